// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const save = vi.hoisted(() => ({ answer: 'saved' as 'saved' | 'cancelled' | 'failed' }));
vi.mock('../../exports/save-file', () => ({ saveBlob: async () => save.answer }));

const { CopyButton } = await import('./copy-button');

afterEach(cleanup);

describe('the copy button', () => {
  it.each([
    ['the clipboard takes the text', true, 'saved', 'Copied!'],
    [
      'the clipboard refuses and the file is saved',
      false,
      'saved',
      "Couldn't copy: saved as a file",
    ],
    [
      'the clipboard refuses and the save is cancelled',
      false,
      'cancelled',
      "Couldn't copy, and nothing was saved",
    ],
    [
      'the clipboard refuses and the save fails',
      false,
      'failed',
      "Couldn't copy, and nothing was saved",
    ],
  ] as const)('says what happened when %s', async (_, clipboard, answer, shown) => {
    save.answer = answer;
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: {
        writeText: () => (clipboard ? Promise.resolve() : Promise.reject(new Error('denied'))),
      },
    });
    render(<CopyButton text={() => 'prompt'} fileName="p.txt" label="Copy prompt" lang="en" />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button'));
      await Promise.resolve();
    });
    expect(screen.getByRole('button').textContent).toBe(`📋 ${shown}`);
  });
});
