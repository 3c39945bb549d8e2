import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ExportRequest, ShortVideoRequest } from '../exports/requests';
import type { SaveOutcome } from '../exports/save-file';
import { exampleModel } from './example';
import { exportMessages, runExport, type ExportView } from './export-controller';
import type { ShareKit } from '../exports/requests';
import { noMemberColor } from './share-kit';

const example = exampleModel(new Date('2026-12-01T12:00:00Z'));

function view(over: Partial<ExportView> = {}): ExportView & { sent: ExportRequest[] } {
  const sent: ExportRequest[] = [];
  return {
    model: example.model,
    reading: false,
    project: 'exemplo/mercado',
    lang: 'pt',
    isCurrent: () => true,
    presentationScenes: example.model.flows,
    editedFlows: example.model.flows,
    hidden: [],
    guides: example.model.guides ?? [],
    callToAction: () => ({ cta: 'Fale comigo', link: 'https://example.com' }),
    savePresentation: async () => 'saved',
    canRecordVideo: () => true,
    playerBuilt: true,
    social: null,
    saveBlob: async () => 'saved',
    writeClipboard: async () => {},
    navigate: () => {},
    setShortRequest: () => {},
    dispatch: (r) => sent.push(r),
    reportError: () => {},
    sent,
    ...over,
  };
}

const always = () => true;

describe('runExport', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    ['no model', { model: null }, 'slides', exportMessages.readFirst],
    ['a reading in progress', { reading: true }, 'slides', exportMessages.readFirst],
    ['another project registered', { isCurrent: () => false }, 'slides', exportMessages.cancelled],
    ['no video encoding', { canRecordVideo: () => false }, 'video', exportMessages.noWebCodecs],
    [
      'every scene hidden',
      { hidden: example.model.flows.map((f) => f.id) },
      'slides',
      exportMessages.noScene,
    ],
    ['no player built', { playerBuilt: false }, 'video', exportMessages.playerNotBuilt],
  ] as const)('refuses with %s', async (_, over, format, message) => {
    await expect(runExport(view(over), format, undefined, always)).rejects.toThrow(message);
  });

  it('never reports a cancelled or failed presentation save as done', async () => {
    await expect(runExport(view(), 'apresentacao', undefined, always)).resolves.toBeUndefined();
    await expect(
      runExport(
        view({ savePresentation: async () => 'cancelled' }),
        'apresentacao',
        undefined,
        always,
      ),
    ).rejects.toThrow(exportMessages.saveCancelled);
    await expect(
      runExport(
        view({ savePresentation: async () => 'failed' }),
        'apresentacao',
        undefined,
        always,
      ),
    ).rejects.toThrow(exportMessages.saveFailed);
  });

  it('gives up after 10 seconds without a player, trying every 50 ms', async () => {
    const v = view();
    const result = runExport(v, 'slides', undefined, always);
    const caught = result.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(9_990);
    expect(v.sent.length).toBeGreaterThan(150);
    expect(v.sent.every((r) => r.kind === 'deck')).toBe(true);
    await vi.advanceTimersByTimeAsync(100);
    expect(await caught).toBe(exportMessages.notReady);
  });

  it('fails 15 seconds after a player took the request without starting, and marks it inactive', async () => {
    const v = view({ dispatch: (r) => (v.sent.push(r), r.received?.()) });
    const caught = runExport(v, 'video', undefined, always).catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(14_900);
    expect(v.sent).toHaveLength(1);
    expect(v.sent[0]?.active?.()).toBe(true);
    await vi.advanceTimersByTimeAsync(200);
    expect(await caught).toBe(exportMessages.startLate);
    expect(v.sent[0]?.active?.()).toBe(false);
  });

  it('ends when the player starts, or fails with the player’s text', async () => {
    let taken: ExportRequest | undefined;
    const starting = view({
      dispatch: (r) => ((taken = r), r.received?.(), setTimeout(() => r.onStart?.(), 300)),
    });
    const done = runExport(starting, 'slides', undefined, always);
    await vi.advanceTimersByTimeAsync(300);
    await expect(done).resolves.toBeUndefined();
    taken?.ended?.(); // the player's end, after its save
    const refusing = view({ dispatch: (r) => (r.received?.(), r.onStart?.('sem cenas')) });
    await expect(runExport(refusing, 'slides', undefined, always)).rejects.toThrow('sem cenas');
  });

  it('cancels when the caller stops allowing it between tries', async () => {
    let allowed = true;
    const v = view();
    const caught = runExport(v, 'slides', undefined, () => allowed).catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(200);
    allowed = false;
    await vi.advanceTimersByTimeAsync(100);
    expect(await caught).toBe(exportMessages.cancelled);
  });

  it('asks the player for a short video of a feature’s scene and times out after 10 seconds', async () => {
    const requests: unknown[] = [];
    const v = view({ setShortRequest: (r) => requests.push(r) });
    const caught = runExport(v, 'video_curto', 0, always).catch((e: Error) => e.message);
    expect(requests[0]).toMatchObject({
      scene: 'journey:POST /orders',
      kit: { name: 'Finalizar compra', cta: 'Fale comigo' },
    });
    await vi.advanceTimersByTimeAsync(10_001);
    expect(await caught).toBe(exportMessages.shortLate);
    expect(requests.at(-1)).toBeNull();
  });

  it('refuses a short video of a hidden scene and the social formats while they are not built', async () => {
    await expect(
      runExport(view({ hidden: ['journey:POST /orders'] }), 'video_curto', 0, always),
    ).rejects.toThrow(exportMessages.shortNeedsScene);
    await expect(runExport(view(), 'legenda', 0, always)).rejects.toThrow(
      exportMessages.socialNotBuilt,
    );
    await expect(runExport(view(), 'carrossel', 9, always)).rejects.toThrow(
      exportMessages.noFeature,
    );
  });

  describe('one export at a time', () => {
    const refused = () =>
      expect(runExport(view(), 'apresentacao', undefined, always)).rejects.toThrow(
        exportMessages.stillOpen,
      );
    const accepted = () =>
      expect(runExport(view(), 'apresentacao', undefined, always)).resolves.toBeUndefined();

    it('refuses every export while the presentation’s save dialog is open', async () => {
      let close: (outcome: SaveOutcome) => void = () => {};
      const dialog = view({ savePresentation: () => new Promise((r) => (close = r)) });
      const first = runExport(dialog, 'apresentacao', undefined, always);
      await refused();
      await expect(runExport(view(), 'slides', undefined, always)).rejects.toThrow(
        exportMessages.stillOpen,
      );
      close('cancelled');
      await expect(first).rejects.toThrow(exportMessages.saveCancelled);
      await accepted();
    });

    it('keeps a started deck open until the player says it ended, and only that deck', async () => {
      const taken: ExportRequest[] = [];
      const starting = view({ dispatch: (r) => (taken.push(r), r.received?.(), r.onStart?.()) });
      await runExport(starting, 'slides', undefined, always);
      await refused();
      taken[0]?.ended?.();
      await runExport(starting, 'video', undefined, always);
      taken[0]?.ended?.(); // a late word from the first export frees nothing
      await refused();
      taken[1]?.ended?.();
      // A start the player refuses ends the export at once.
      const refusing = view({ dispatch: (r) => (r.received?.(), r.onStart?.('sem cenas')) });
      await expect(runExport(refusing, 'slides', undefined, always)).rejects.toThrow('sem cenas');
      await accepted();
    });

    it('keeps a short video open until the player is done with it', async () => {
      let request: ShortVideoRequest | null = null;
      const v = view({ setShortRequest: (r) => (request = r ?? request) });
      const started = runExport(v, 'video_curto', 0, always);
      request!.onStart?.();
      await started;
      await refused();
      request!.done();
      await accepted();
    });

    it('keeps the carousel open while its save dialog is', async () => {
      let close: (outcome: SaveOutcome) => void = () => {};
      const v = view({
        social: {
          captionText: () => '',
          buildCarousel: async () => new Blob(['zip']),
        },
        saveBlob: () => new Promise((r) => (close = r)),
      });
      await runExport(v, 'carrossel', 0, always);
      await vi.runAllTimersAsync();
      await refused();
      close('saved');
      await vi.runAllTimersAsync();
      await accepted();
    });
  });

  describe('the caption and the carousel of a feature', () => {
    const social = () => {
      const made: ShareKit[] = [];
      return {
        made,
        captionText: (kit: ShareKit) => `caption of ${kit.name}`,
        buildCarousel: async (kit: ShareKit) => {
          made.push(kit);
          return new Blob(['zip'], { type: 'application/zip' });
        },
      };
    };

    it('copies the caption of the feature to the clipboard', async () => {
      const copied: string[] = [];
      const v = view({ social: social(), writeClipboard: async (t) => void copied.push(t) });
      await runExport(v, 'legenda', 0, always);
      expect(copied).toEqual(['caption of Finalizar compra']);
    });

    it('answers a refused clipboard with its own text, not the browser’s', async () => {
      const v = view({
        social: social(),
        writeClipboard: () => Promise.reject(new DOMException('Write permission denied.')),
      });
      await expect(runExport(v, 'legenda', 0, always)).rejects.toThrow(
        exportMessages.clipboardRefused,
      );
    });

    it('saves the carousel under the feature slug, with the steps in their cast colours', async () => {
      const s = social();
      const saved: [string, string][] = [];
      const errors: string[] = [];
      const v = view({
        social: s,
        saveBlob: async (name, blob) => {
          saved.push([name, blob.type]);
          return 'saved';
        },
        reportError: (t) => errors.push(t),
      });
      await runExport(v, 'carrossel', 0, always);
      await vi.runAllTimersAsync();
      expect(saved).toEqual([['finalizar-compra-carrossel.zip', 'application/zip']]);
      expect(errors).toEqual([]);
      const colours = s.made[0]!.steps.map((step) => step.color);
      expect(colours.length).toBeGreaterThan(0);
      expect(colours).not.toContain(noMemberColor);
    });

    it.each([
      ['a failed save', { outcome: 'failed' as const }, exportMessages.saveFailed],
      ['a cancelled save', { outcome: 'cancelled' as const }, exportMessages.saveCancelled],
      ['a failed archive', { broken: true }, 'no picture'],
      ['the project changing meanwhile', { current: false }, exportMessages.cancelled],
    ])('reports %s as an action error, saving nothing more', async (_, c, message) => {
      const errors: string[] = [];
      const saved: string[] = [];
      let current = true;
      const s = social();
      const v = view({
        isCurrent: () => current,
        social: {
          captionText: s.captionText,
          buildCarousel: async (kit) => {
            if ('broken' in c) throw new Error('no picture');
            const zip = await s.buildCarousel(kit);
            if ('current' in c) current = c.current;
            return zip;
          },
        },
        saveBlob: async (name) => {
          saved.push(name);
          return 'outcome' in c ? c.outcome : 'saved';
        },
        reportError: (t) => errors.push(t),
      });
      await runExport(v, 'carrossel', 0, always);
      await vi.runAllTimersAsync();
      expect(errors).toEqual([message]);
      expect(saved.length).toBe('outcome' in c ? 1 : 0);
    });
  });
});
