// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { PresentIntro } from './present-tab';
import { component, model } from './map/__fixtures__/model';

afterEach(cleanup);

describe('PresentIntro', { timeout: 30_000 }, () => {
  const stats = { analyzed: 700, files: 50_000, lines: 90_000, languages: [] };
  it.each([
    [
      'en',
      true,
      'The repository is too big to read whole, so this presentation covers 700 of 50,000 files.',
    ],
    [
      'pt',
      true,
      'O repositório é grande demais para ser lido por inteiro, então esta apresentação cobre 700 de 50.000 arquivos.',
    ],
    ['en', false, null],
  ] as const)('%s, truncated %s: says how much of the repository it covers', (lang, cut, note) => {
    const read = model([component('api', 'api')], [], [], {
      stats: { ...stats, truncated: cut },
    });
    const { container } = render(<PresentIntro model={read} summary={read.summary} lang={lang} />);
    expect(container.querySelector('[data-coverage]')?.textContent ?? null).toBe(note);
  });
});
