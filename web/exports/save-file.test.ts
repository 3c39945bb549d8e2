// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveBlob, saveJson, saveNoticeMs, saveProgressInterval } from './save-file';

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
        frames: 300,
        onProgress: (share) => reported.push(share),
      },
    );
    await vi.advanceTimersByTimeAsync(2 * saveProgressInterval);
    expect(saveFile).toHaveBeenCalledWith('v.mp4', blob, 'export-1', 300);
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

  it.each([
    ['en', 'disk full', 'Couldn’t save the file. Try again, or choose another folder.'],
    ['pt', 'disk full', 'Não deu para salvar o arquivo. Tente de novo ou escolha outra pasta.'],
    ['en', 'too-big', 'The file wasn’t saved: it is over 2 GB, the most the program takes.'],
    [
      'en',
      'video-codec',
      'The video wasn’t saved: it isn’t one Brindlecote records (H.264 in MP4, VP8 or VP9 in WebM, no sound). No file was replaced.',
    ],
    [
      'pt',
      'video-size',
      'O vídeo não foi salvo: a imagem dele é maior que a de uma exportação (1920 × 1080). Nenhum arquivo foi substituído.',
    ],
    [
      'en',
      'video-empty',
      'The video wasn’t saved: it holds no frame that can be shown. No file was replaced.',
    ],
    [
      'pt',
      'video-unreadable',
      'O vídeo não foi salvo: o arquivo está danificado ou incompleto. Nenhum arquivo foi substituído.',
    ],
  ])(
    'in %s, says why the back end refused a file (%s) without blaming the folder when it was not',
    async (lang, reason, text) => {
      document.documentElement.lang = lang;
      const outcome = await saveBlob('v.mp4', blob, {
        desktop: true,
        saveFile: () => Promise.reject(reason),
      });
      expect(outcome).toBe('failed');
      expect(document.querySelector('[role="alert"]')?.textContent).toBe(text);
    },
  );

  it.each([
    [
      'en',
      { reencoded: false, reason: 'missing', missing: 'x264enc (gstreamer1.0-plugins-ugly)' },
      'Video saved as recorded, without the size reduction (so the file is larger): this computer lacks the GStreamer component x264enc (gstreamer1.0-plugins-ugly).',
    ],
    [
      'pt',
      { reencoded: false, reason: 'missing', missing: 'avdec_h264 (gstreamer1.0-libav)' },
      'Vídeo salvo como foi gravado, sem a redução de tamanho (o arquivo fica maior): falta neste computador o componente avdec_h264 (gstreamer1.0-libav) do GStreamer.',
    ],
    [
      'en',
      { reencoded: false, reason: 'failed' },
      'Video saved as recorded, without the size reduction (so the file is larger): re-encoding it didn’t work on this computer.',
    ],
    [
      'pt',
      { reencoded: false, reason: 'failed' },
      'Vídeo salvo como foi gravado, sem a redução de tamanho (o arquivo fica maior): a recodificação não deu certo neste computador.',
    ],
  ])(
    'in %s, a video written as recorded is saved, with a notice that says why',
    async (lang, answer, text) => {
      vi.useFakeTimers();
      document.documentElement.lang = lang;
      const outcome = await saveBlob('v.mp4', blob, {
        desktop: true,
        saveFile: async () => answer,
      });
      expect(outcome).toBe('saved');
      expect(document.querySelector('[role="alert"]')).toBeNull();
      expect(document.querySelector('[role="status"]')?.textContent).toBe(text);
      vi.advanceTimersByTime(saveNoticeMs);
      expect(document.querySelector('[role="status"]')).toBeNull();
    },
  );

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
