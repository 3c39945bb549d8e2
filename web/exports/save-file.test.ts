// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveBlob, saveJson, saveProgressInterval } from './save-file';

describe('saveBlob', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });
  const blob = new Blob(['x']);

  it.each([
    ['written', true, 'saved'],
    ['cancelled', false, 'cancelled'],
    ['an odd answer', 'yes', 'failed'],
  ])('answers %s from the desktop save', async (_, answer, outcome) => {
    const saveFile = vi.fn(async () => answer);
    expect(await saveBlob('a.json', blob, { desktop: true, saveFile })).toBe(outcome);
    expect(saveFile).toHaveBeenCalledWith('a.json', blob);
  });

  it('asks for a followed save’s progress while it runs, and not after', async () => {
    vi.useFakeTimers();
    let answer: (value: boolean) => void = () => {};
    const saveFile = vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve)));
    const asked: string[] = [];
    const saveProgress = vi.fn(async (id: string) => {
      asked.push(id);
      return asked.length === 1 ? 0.25 : null;
    });
    const reported: number[] = [];
    const outcome = saveBlob(
      'v.mp4',
      blob,
      { desktop: true, saveFile, saveProgress },
      {
        id: 'export-1',
        onProgress: (share) => reported.push(share),
      },
    );
    await vi.advanceTimersByTimeAsync(2 * saveProgressInterval);
    expect(saveFile).toHaveBeenCalledWith('v.mp4', blob, 'export-1');
    expect(asked).toEqual(['export-1', 'export-1']);
    // A null answer (no such save running) is no progress.
    expect(reported).toEqual([0.25]);
    answer(false);
    expect(await outcome).toBe('cancelled');
    await vi.advanceTimersByTimeAsync(4 * saveProgressInterval);
    expect(asked).toHaveLength(2);
  });

  it('reports a failed save with an alert for 8 seconds, in the document language', async () => {
    vi.useFakeTimers();
    document.documentElement.lang = 'en';
    const outcome = await saveBlob('a.json', blob, {
      desktop: true,
      saveFile: () => Promise.reject('disk full'),
    });
    expect(outcome).toBe('failed');
    const alert = document.querySelector('[role="alert"]');
    expect(alert?.textContent).toBe('Couldn’t save the file. Try again, or choose another folder.');
    vi.advanceTimersByTime(8000);
    expect(document.querySelector('[role="alert"]')).toBeNull();
  });

  it('never reports a cancelled save as done, and shows nothing for it', async () => {
    const outcome = await saveJson(
      'a.json',
      { a: 1 },
      { desktop: true, saveFile: async () => false },
    );
    expect(outcome).toBe('cancelled');
    expect(document.querySelector('[role="alert"]')).toBeNull();
  });

  it('fails a value that cannot be written as JSON', async () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(await saveJson('a.json', cyclic, { desktop: true, saveFile: async () => true })).toBe(
      'failed',
    );
  });
});
