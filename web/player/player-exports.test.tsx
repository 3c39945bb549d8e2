// @vitest-environment jsdom
// The player's export loops against a stand-in building: a drive that advances the scene clock
// as the real one does, and export modules that count what they are given. What is checked is
// what a user gets: how many frames a video has, what its frames show, what is saved under which
// name, and that a second request or a cancel leaves nothing half done.
import { act, cleanup, render } from '@testing-library/react';
import { useEffect, useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stageFlow } from '../building/staging/stage';
import type { SceneClock } from '../building/view/context';
import { deckFileName, shortVideoFileName, videoFileName } from '../exports/names';
import type { ShareKit } from '../exports/requests';
import type { SaveFollow } from '../exports/save-file';
import { allDropped, orders } from './__fixtures__/scenes';
import {
  exportTools,
  usePlayerExports,
  type DeckInput,
  type ExportTools,
  type Overlay,
  type PlayerStage,
} from './player-exports';
import { exportAnswers } from './texts';
import { deckShotTime, frameCount, sceneDuration, shortPlan } from './timeline';

const saved = vi.hoisted(() => [] as { name: string; blob: Blob }[]);
// A save the back end is still writing (`hold`) answers only when it is cancelled.
const saving = vi.hoisted(() => ({
  hold: false,
  follows: [] as SaveFollow[],
  cancelled: [] as string[],
  answer: null as ((outcome: string) => void) | null,
}));
vi.mock('../exports/save-file', () => ({
  saveBlob: (name: string, blob: Blob, _deps: unknown, follow?: SaveFollow) => {
    saved.push({ name, blob });
    if (follow) saving.follows.push(follow);
    if (!saving.hold) return Promise.resolve('saved');
    return new Promise((resolve) => (saving.answer = resolve));
  },
  cancelSave: (id: string) => {
    saving.cancelled.push(id);
    saving.answer?.('cancelled');
    return Promise.resolve();
  },
}));

const flows = [orders, allDropped];
const flats = flows.map((f) => stageFlow(f, 'en'));

interface Fakes {
  tools: ExportTools;
  frames: { time: number | undefined; overlay: Overlay | null }[];
  added: number;
  /** The frame count each recorder was opened for (its MP4 index room is sized by it). */
  announced: number[];
  cancelled: number;
  stills: number[];
  decks: DeckInput[];
  shortParts: string[];
}

function fakeTools(canRecord = true): Fakes {
  const fakes: Fakes = {
    frames: [],
    added: 0,
    announced: [],
    cancelled: 0,
    stills: [],
    decks: [],
    shortParts: [],
    tools: null as unknown as ExportTools,
  };
  const canvas = document.createElement('canvas');
  fakes.tools = {
    nextTick: () => new Promise((resolve) => setTimeout(resolve, 0)),
    waitForFonts: () => Promise.resolve(),
    canRecordVideo: () => canRecord,
    frameRenderer: () => ({
      canvas,
      draw: (_source, overlay, time) => fakes.frames.push({ time, overlay }),
      still: () => {
        fakes.stills.push(clock.current);
        return 'data:image/jpeg;base64,AAAA';
      },
    }),
    createRecorder: (_canvas, _fps, frames) => {
      fakes.announced.push(frames);
      return Promise.resolve({
        ext: 'mp4',
        add: () => {
          fakes.added++;
          return Promise.resolve();
        },
        finish: () => Promise.resolve(new Blob([new Uint8Array(4)], { type: 'video/mp4' })),
        cancel: () => {
          fakes.cancelled++;
          return Promise.resolve();
        },
      });
    },
    videoFileName,
    shortVideoFileName,
    deckFileName,
    shortVideoRenderer: () => ({
      canvas,
      intro: () => fakes.shortParts.push('intro'),
      scene: () => fakes.shortParts.push('scene'),
      outro: () => fakes.shortParts.push('outro'),
    }),
    buildDeck: (input) => {
      fakes.decks.push(input);
      return Promise.resolve(new Blob(['deck']));
    },
  };
  return fakes;
}

let clock: SceneClock;
let toasts: string[];
let api: ReturnType<typeof usePlayerExports>;
let stage: PlayerStage;

function makeStage(rate = 1): PlayerStage {
  const s: PlayerStage = {
    flats,
    flows,
    lang: 'en',
    clock: { current: clock },
    sceneOf: (n, t) => ({ en: `Scene ${n} of ${t}`, pt: `Cena ${n} de ${t}` }),
    exportInfo: { title: 'Loja Virtual', summary: 'A shop', subtitle: 'Read today' },
    rate,
    insideId: null,
    enterForExport: (id) => {
      s.insideId = id;
    },
    restore: (id) => {
      s.insideId = id;
    },
    beginShow: () => {},
    closeSetup: () => {},
    say: (text) => toasts.push(text),
  };
  return s;
}

/** The player's side: the hook, and a drive installed while an export runs, as the building does. */
function Harness({ at }: { at: PlayerStage }) {
  const stageRef = useRef<PlayerStage | null>(at);
  const exports = usePlayerExports(stageRef);
  const { drive: driveRef, onFrame } = exports;
  useEffect(() => {
    api = exports;
  });
  useEffect(() => {
    if (!driveRef) return;
    const canvas = document.createElement('canvas');
    driveRef.current = (dt) => {
      if (!clock.paused) clock.current += Math.min(dt, 0.1) * clock.rate;
      onFrame?.(canvas);
    };
    return () => {
      driveRef.current = null;
    };
  }, [driveRef, onFrame]);
  return null;
}

/** Runs until the export has ended. */
async function settle() {
  for (let k = 0; k < 2000 && (api.mode !== null || k < 3); k++) {
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  }
}

beforeEach(() => {
  saved.length = 0;
  Object.assign(saving, { hold: false, follows: [], cancelled: [], answer: null });
  toasts = [];
  clock = { current: 0, paused: false, rate: 1 };
});
afterEach(() => cleanup());

function setUp(fakes: Fakes, rate = 1) {
  exportTools.load = () => Promise.resolve(fakes.tools);
  clock.rate = rate;
  stage = makeStage(rate);
  render(<Harness at={stage} />);
}

const request = () => {
  const answers: (string | undefined)[] = [];
  return {
    answers,
    detail: { kind: 'video' as const, received: vi.fn(), onStart: (e?: string) => answers.push(e) },
  };
};

describe('the presentation video', () => {
  it('records each scene once at the rate, frames timed from 0, and saves it', async () => {
    const fakes = fakeTools();
    setUp(fakes, 2);
    const r = request();
    act(() => api.start(r.detail));
    await settle();
    const counts = flats.map((f) => frameCount(sceneDuration(f), 2));
    expect(r.answers).toEqual([undefined]);
    expect(fakes.added).toBe(counts[0]! + counts[1]!);
    expect(fakes.announced).toEqual([fakes.added]);
    expect(saved.map((s) => s.name)).toEqual(['Loja-Virtual-presentation.mp4']);
    expect(toasts).toContain('Video saved (MP4)');
    // Warm-up frames are drawn too; the recorded ones are the last of each scene's run.
    const times = fakes.frames.map((f) => f.time!);
    expect(times.every(Number.isFinite)).toBe(true);
    expect(times.at(-1)).toBeCloseTo(((counts[0]! + counts[1]! - 1) * 1000) / 30, 6);
    // The scene whose steps were all dropped is titled and kicked but never captioned.
    const dropped = fakes.frames.filter((f) => f.overlay?.title === 'Dropped');
    expect(dropped.length).toBeGreaterThan(counts[1]!);
    expect(dropped.every((f) => f.overlay!.caption === null)).toBe(true);
    expect(dropped[0]!.overlay!.kicker).toBe('Scene 2 of 2 · Request');
    const captions = fakes.frames.flatMap((f) => (f.overlay?.caption ? [f.overlay.caption] : []));
    expect(new Set(captions)).toEqual(new Set(orders.steps.map((s) => s.text.en)));
    expect(stage.insideId).toBeNull();
  });

  it('answers a second request as busy and lets the first one finish', async () => {
    const fakes = fakeTools();
    setUp(fakes);
    const first = request();
    const second = request();
    act(() => api.start(first.detail));
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    act(() => api.start({ kind: 'deck', onStart: second.detail.onStart }));
    await settle();
    expect(second.answers).toEqual([exportAnswers.busy]);
    expect(first.answers).toEqual([undefined]);
    expect(saved).toHaveLength(1);
  });

  it('saves nothing when cancelled, and says so', async () => {
    const fakes = fakeTools();
    setUp(fakes);
    act(() => api.start(request().detail));
    for (let k = 0; k < 200 && fakes.added < 10; k++) {
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    }
    act(() => api.cancel());
    await settle();
    const added = fakes.added;
    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    expect(fakes.added).toBe(added);
    expect(saved).toEqual([]);
    expect(fakes.cancelled).toBeGreaterThan(0);
    expect(toasts).toEqual(['Cancelled']);
    expect(api.mode).toBeNull();
  });

  it('in the desktop, follows the saved video being written again as its last step, and a cancel stops that', async () => {
    window.__BRINDLECOTE__ = { ipc: '/ipc/' };
    try {
      saving.hold = true;
      const fakes = fakeTools();
      setUp(fakes);
      act(() => api.start(request().detail));
      for (let k = 0; k < 2000 && saving.follows.length === 0; k++) {
        await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
      }
      expect(saving.follows).toHaveLength(1);
      // The desktop is told how many frames it may take.
      expect(saving.follows[0]!.frames).toBe(fakes.added);
      // The frames filled nine tenths of the bar; the re-encoding fills the rest.
      expect(api.progress).toBeLessThanOrEqual(0.9);
      act(() => saving.follows[0]!.onProgress(0.5));
      expect(api.progress).toBeCloseTo(0.95, 6);
      expect(api.mode).toBe('video');
      act(() => api.cancel());
      await settle();
      expect(saving.cancelled).toEqual([saving.follows[0]!.id]);
      expect(toasts).toEqual(['Cancelled']);
      expect(api.mode).toBeNull();
    } finally {
      delete window.__BRINDLECOTE__;
    }
  });

  it.each([
    ['no video encoding', () => fakeTools(false), exportAnswers.noWebCodecs],
    ['no export information', () => fakeTools(), exportAnswers.noScenes],
  ])('is refused with %s', async (_, make, answer) => {
    const fakes = make();
    setUp(fakes);
    if (answer === exportAnswers.noScenes) stage.exportInfo = undefined;
    const r = request();
    act(() => api.start(r.detail));
    await settle();
    expect(r.answers).toEqual([answer]);
    expect(saved).toEqual([]);
    expect(fakes.added).toBe(0);
  });
});

describe('the export event', () => {
  it('is taken at once, and an unknown kind is refused', () => {
    setUp(fakeTools());
    const received = vi.fn();
    const onStart = vi.fn();
    act(() =>
      api.request(
        new CustomEvent('brindlecote:export', { detail: { kind: 'gif', received, onStart } }),
      ),
    );
    expect(received).toHaveBeenCalledOnce();
    expect(onStart).toHaveBeenCalledWith('Formato desconhecido.');
  });

  it('says the export ended only once its save dialog has closed, and a refusal at once', async () => {
    saving.hold = true;
    setUp(fakeTools());
    const ended = vi.fn();
    const onStart = vi.fn();
    act(() =>
      api.request(
        new CustomEvent('brindlecote:export', { detail: { kind: 'deck', onStart, ended } }),
      ),
    );
    for (let k = 0; k < 2000 && saved.length === 0; k++) {
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    }
    expect(onStart).toHaveBeenCalledWith(undefined);
    expect(saved).toHaveLength(1);
    expect(ended).not.toHaveBeenCalled();
    act(() => saving.answer?.('saved'));
    await settle();
    expect(ended).toHaveBeenCalledOnce();

    const refusedEnd = vi.fn();
    act(() =>
      api.request(
        new CustomEvent('brindlecote:export', { detail: { kind: 'gif', ended: refusedEnd } }),
      ),
    );
    expect(refusedEnd).toHaveBeenCalledOnce();
  });
});

describe('the deck', () => {
  it('takes one picture per scene at its picked caption, finite for a scene without any', async () => {
    const fakes = fakeTools();
    setUp(fakes);
    const answers: (string | undefined)[] = [];
    act(() => api.start({ kind: 'deck', onStart: (e) => answers.push(e) }));
    await settle();
    expect(answers).toEqual([undefined]);
    expect(fakes.stills).toEqual(flats.map(deckShotTime));
    expect(fakes.stills.every(Number.isFinite)).toBe(true);
    const deck = fakes.decks[0]!;
    expect(deck.scenes.map((s) => [s.title, s.kind, s.image !== null])).toEqual([
      ['Orders', 'Request', true],
      ['Dropped', 'Request', true],
    ]);
    expect(deck.scenes[0]!.cast.map((c) => c.name)).toEqual([
      'customer (en)',
      'api (en)',
      'db (en)',
    ]);
    expect(saved.map((s) => s.name)).toEqual(['Loja-Virtual-presentation.pptx']);
    expect(toasts).toContain('PowerPoint saved');
  });
});

describe('the short video', () => {
  const kit: ShareKit = {
    lang: 'pt',
    project: 'acme/loja',
    name: 'Ação rápida!',
    does: '',
    why: '',
    use: [],
    steps: [],
    cta: '',
    link: '',
  };

  it('records the intro, the scene once and the outro, and is named after the feature', async () => {
    const fakes = fakeTools();
    setUp(fakes, 1.5);
    const onStart = vi.fn();
    const done = vi.fn();
    act(() => api.short({ scene: 'orders', kit, onStart, done }));
    // While it records, the status names the short and its feature, not a scene of the show.
    for (let k = 0; k < 200 && api.mode === null; k++) {
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    }
    expect([api.mode, api.subject]).toEqual(['short', 'Ação rápida!']);
    await settle();
    const plan = shortPlan(flats[0]!, 1.5);
    expect(fakes.added).toBe(plan.total);
    expect(fakes.announced).toEqual([plan.total]);
    expect(fakes.shortParts.filter((p) => p === 'intro')).toHaveLength(plan.intro);
    expect(fakes.shortParts.filter((p) => p === 'outro')).toHaveLength(plan.outro);
    expect(onStart).toHaveBeenCalledWith();
    expect(done).toHaveBeenCalledOnce();
    expect(saved.map((s) => s.name)).toEqual(['acao-rapida-short.mp4']);
  });

  it('refuses a scene that is not among the flows, and is done at once', async () => {
    setUp(fakeTools());
    const onStart = vi.fn();
    const done = vi.fn();
    act(() => api.short({ scene: 'nowhere', kit, onStart, done }));
    await settle();
    expect(onStart).toHaveBeenCalledWith(exportAnswers.noScene);
    expect(done).toHaveBeenCalledOnce();
    expect(saved).toEqual([]);
  });
});
