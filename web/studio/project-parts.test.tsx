// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { SaveOutcome } from '../exports/save-file';
import { SaveMenu } from './project-parts';

afterEach(cleanup);

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe('SaveMenu', { timeout: 30_000 }, () => {
  it.each<[SaveOutcome, 'en' | 'pt', string | null]>([
    ['saved', 'en', 'Presentation saved'],
    ['saved', 'pt', 'Apresentação salva'],
    ['cancelled', 'en', 'Cancelled'],
    // a failed save shows its own alert
    ['failed', 'en', null],
  ])('a presentation file save that ends %s says so in %s', async (outcome, lang, said) => {
    render(
      <SaveMenu
        lang={lang}
        tab="map"
        anySceneVisible
        held={false}
        playerBuilt={false}
        save={async () => outcome}
        slots={{ start: () => null, canPublish: false, publish: () => null }}
        publish={{ file: () => null as never, projectId: 'p', origin: null }}
      />,
    );
    fireEvent.click(document.querySelector('[data-save-json]')!);
    await settle();
    expect(screen.queryByRole('status')?.textContent ?? null).toBe(said);
  });
});
