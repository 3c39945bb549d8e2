// The exports the scene player runs on its live 3-D view: the presentation video (every scene
// once), a feature's short video and the slide deck's pictures. Frames are made by advancing the
// building by exact steps through its `drive` and yielding once per frame through a message
// channel, never by recording the screen in real time, so an export goes on in a background tab
// and the same presentation gives the same frames. One export runs at a time; every loop checks
// the cancel mark after each yield. The drawing, encoding and file writing come from the export
// modules, loaded on first use through `exportTools`.
import { useProgress } from '@react-three/drei';
import { useState, type MutableRefObject } from 'react';
import type { BilingualText } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import type { Flat } from '../building/staging/types';
import type { SceneClock } from '../building/view/context';
import { cancelSave, saveBlob, type SaveFollow } from '../exports/save-file';
import type { ExportRequest, ShareKit, ShortVideoRequest } from '../exports/requests';
import type { DeckInput, DeckScene } from '../exports/deck';
import type { FrameOverlay, FrameRenderer } from '../exports/frame-renderer';
import type { Recorder } from '../exports/recorder';
import type { ShortVideoRenderer } from '../exports/short-video';
import {
  deckInput,
  extensionOf,
  progressAt,
  savedToast,
  sceneOverlay,
  shortRefusal,
  showRefusal,
  videoFrames,
  type ExportInfo,
} from './export-plan';
import { exportAnswers, playerTexts } from './texts';
import {
  deckShotSteps,
  deckShotTime,
  deckWarmUpFrames,
  fps,
  frameCount,
  frameStep,
  frameTimeMs,
  narratorStory,
  recordedCaption,
  sceneDuration,
  shortIntroFrames,
  shortOutroFrames,
  videoWarmUpFrames,
} from './timeline';
import type { Lang } from '../analysis/bilingual';
import { isDesktop } from '../shell/bridge';

export type { DeckInput, DeckScene, ExportInfo };
export type Overlay = FrameOverlay;

/** What the export modules give the player; tests put fakes in their place. */
export interface ExportTools {
  nextTick: () => Promise<void>;
  waitForFonts: () => Promise<void>;
  canRecordVideo: () => boolean;
  frameRenderer: (width?: number, height?: number) => FrameRenderer;
  createRecorder: (canvas: HTMLCanvasElement, fps: number, frames: number) => Promise<Recorder>;
  videoFileName: (title: string, lang: Lang, ext: string) => string;
  shortVideoFileName: (name: string, lang: Lang, ext: string) => string;
  deckFileName: (title: string, lang: Lang) => string;
  shortVideoRenderer: (kit: ShareKit) => ShortVideoRenderer;
  buildDeck: (input: DeckInput) => Promise<Blob>;
}

/** Loads the export modules on first use (the deck writer only with the first deck). */
async function loadExportModules(): Promise<ExportTools> {
  const [frames, renderer, recorder, names, short] = await Promise.all([
    import('../exports/frames'),
    import('../exports/frame-renderer'),
    import('../exports/recorder'),
    import('../exports/names'),
    import('../exports/short-video'),
  ]);
  return {
    nextTick: frames.nextTick,
    waitForFonts: frames.waitForFonts,
    canRecordVideo: recorder.canRecordVideo,
    frameRenderer: renderer.frameRenderer,
    createRecorder: recorder.createRecorder,
    videoFileName: names.videoFileName,
    shortVideoFileName: names.shortVideoFileName,
    deckFileName: names.deckFileName,
    shortVideoRenderer: short.shortVideoRenderer,
    buildDeck: async (input) => (await import('../exports/deck')).buildDeck(input),
  };
}

/** Where the player finds the export modules. */
export const exportTools: { load: () => Promise<ExportTools> } = { load: loadExportModules };

/** The player's side of an export: its scenes, clock and view, read fresh on every call. */
export interface PlayerStage {
  flats: readonly Flat[];
  flows: readonly Flow[];
  lang: Lang;
  clock: MutableRefObject<SceneClock | null>;
  sceneOf: (n: number, total: number) => BilingualText;
  exportInfo: ExportInfo | undefined;
  rate: number;
  insideId: string | null;
  enterForExport: (id: string) => void;
  restore: (id: string | null) => void;
  beginShow: () => void;
  closeSetup: () => void;
  say: (text: string) => void;
}

/** Which export runs: the presentation video, the slide deck or a feature's short video. */
export type ExportMode = 'video' | 'deck' | 'short';

class Cancelled extends Error {}

/** One export's own marks, so a cancelled loop that is still winding down cannot touch the next. */
interface Run {
  cancelled: boolean;
  /** The name of the video's save while the back end writes it, to cancel it by. */
  saveId?: string;
}

/**
 * The share of a video export's progress its frames fill. The desktop writes the saved video
 * again at the export's bit rate, the export's last step, which fills the rest.
 */
const framesShare = () => (isDesktop() ? 0.9 : 1);

/**
 * The player's export machinery. `stageRef` is read fresh on every step, so the loops see the
 * view the player last rendered (which scene is inside, its clock).
 */
export function usePlayerExports(stage: { current: PlayerStage | null }) {
  const [mode, setMode] = useState<ExportMode | null>(null);
  const [subject, setSubject] = useState('');
  const [progress, setProgress] = useState(0);
  const [runs] = useState(() =>
    exportRuns(
      stage,
      (next, about = '') => {
        setMode(next);
        setSubject(about);
      },
      setProgress,
    ),
  );
  const { onFrame, drive, ...api } = runs;
  return {
    mode,
    /** What a short video is about (its feature's name); empty for the other exports. */
    subject,
    progress,
    onFrame: mode !== null ? onFrame : undefined,
    drive: mode !== null ? drive : undefined,
    ...api,
  };
}

/**
 * The export loops and their entry points, made once per player. `stageRef` is read fresh on
 * every step; `setMode` and `setProgress` report to the player's screen. The loops' own marks
 * (the run, its recorder, the frame hook, the building's drive) live here between renders.
 */
function exportRuns(
  stageRef: { current: PlayerStage | null },
  setMode: (mode: ExportMode | null, subject?: string) => void,
  setProgress: (progress: number) => void,
) {
  const running: { current: Run | null } = { current: null };
  const recorder: { current: Recorder | null } = { current: null };
  const frameHook: { current: ((canvas: HTMLCanvasElement) => void) | null } = { current: null };
  const drive: MutableRefObject<((step: number) => void) | null> = { current: null };
  const remembered: { current: string | null } = { current: null };
  const onFrame = (canvas: HTMLCanvasElement) => frameHook.current?.(canvas);
  const stage = () => stageRef.current!;

  const begin = (): Run => {
    const run = { cancelled: false };
    running.current = run;
    remembered.current = stage().insideId;
    return run;
  };

  /** The export's end: nothing runs, the frame hook is gone, the remembered scene is back. */
  const end = (run: Run) => {
    if (running.current !== run) return;
    running.current = null;
    recorder.current = null;
    frameHook.current = null;
    setMode(null);
    stage().restore(remembered.current);
  };

  let saves = 0;
  /**
   * A video's save of `frames` frames, followed so that its re-encoding moves the progress and
   * can be cancelled.
   */
  const followSave = (run: Run, frames: number): SaveFollow => {
    const id = `export-${Date.now()}-${++saves}`;
    run.saveId = id;
    const start = framesShare();
    return { id, frames, onProgress: (share) => setProgress(start + (1 - start) * share) };
  };

  const check = (run: Run) => {
    if (run.cancelled) throw new Cancelled();
  };

  /**
   * One frame step: the building advances by 1/30 s (its clock by that times the rate) and the
   * loop yields once. `hold` keeps the scene clock still for this step.
   */
  const frame = async (tools: ExportTools, run: Run, hold: boolean) => {
    const step = drive.current;
    const clock = stage().clock.current;
    if (!step || !clock) throw new Error('no drive');
    clock.paused = hold;
    step(frameStep);
    await tools.nextTick();
    check(run);
  };

  /** Waits frame ticks, at most 10 s, until `ready` holds. */
  const waitFor = async (tools: ExportTools, run: Run, ready: () => boolean) => {
    const until = Date.now() + 10_000;
    while (!ready()) {
      if (Date.now() > until) throw new Error('not shown');
      await tools.nextTick();
      check(run);
    }
  };

  /** Shows a scene for export: inside it, its clock held, warmed up while models still load. */
  const show = async (tools: ExportTools, run: Run, id: string, warm: number) => {
    stage().enterForExport(id);
    await waitFor(
      tools,
      run,
      () => stage().insideId === id && stage().clock.current !== null && drive.current !== null,
    );
    for (let k = 0; k < 600 && (k < warm || useProgress.getState().active); k++) {
      await frame(tools, run, true);
    }
  };

  const loadTools = (): Promise<ExportTools | null> => exportTools.load().catch(() => null);

  const overlayAt = (i: number, flat: Flat, flow: Flow | undefined): Overlay => {
    const s = stage();
    const caption = recordedCaption(narratorStory(flat), s.clock.current?.current ?? 0);
    return sceneOverlay(s.sceneOf(i + 1, s.flats.length), flat, flow, caption, s.lang);
  };

  /** The recorder of `frames` frames for a canvas, or null when none could be made (then nothing runs). */
  const openRecorder = async (
    tools: ExportTools,
    canvas: () => HTMLCanvasElement,
    frames: number,
  ) => {
    try {
      recorder.current = await tools.createRecorder(canvas(), fps, frames);
      return recorder.current;
    } catch {
      recorder.current = null;
      return null;
    }
  };

  async function video(request: ExportRequest) {
    const s = stage();
    const T = playerTexts;
    const lang = s.lang;
    const onStart = (error?: string) => request.onStart?.(error);
    const active = () => !request.active || request.active();
    s.closeSetup();
    const refusal = showRefusal(s.flats.length, Boolean(s.exportInfo), running.current !== null);
    if (refusal || !s.exportInfo) return onStart(refusal ?? exportAnswers.noScenes);
    const run = begin();
    const info = s.exportInfo;
    const tools = await loadTools();
    if (!tools || !tools.canRecordVideo()) {
      running.current = null;
      s.say(T.noVideoHere[lang]);
      return onStart(exportAnswers.noWebCodecs);
    }
    await tools.waitForFonts().catch(() => {});
    if (!active()) {
      running.current = null;
      return onStart(exportAnswers.cancelled);
    }
    const flats = [...s.flats];
    const flows = [...s.flows];
    const { counts, total } = videoFrames(flats, s.rate);
    let renderer: FrameRenderer | null = null;
    const rec = await openRecorder(
      tools,
      () => (renderer = tools.frameRenderer(1920, 1080)).canvas,
      total,
    );
    if (!rec || !renderer) {
      running.current = null;
      s.say(T.noVideoHere[lang]);
      return onStart(exportAnswers.videoStart);
    }
    const frames: FrameRenderer = renderer;
    if (!active()) {
      await Promise.resolve(rec.cancel()).catch(() => {});
      running.current = null;
      recorder.current = null;
      return onStart(exportAnswers.cancelled);
    }
    const share = framesShare();
    // Where the loop is, as the frame hook reads it: kept on an object the loop and the hook share,
    // never in variables of the async loop that the hook closes over. WebKitGTK's optimising
    // compiler has left such a hook reading a stale copy of the loop's counter for minutes (every
    // frame drawn at one time, so the next scene's white flash never faded). The deck's and the
    // short video's hooks read their marks the same way.
    const at = { scene: 0, done: 0 };
    try {
      frameHook.current = (canvas) => {
        const flat = flats[at.scene];
        if (flat)
          frames.draw(canvas, overlayAt(at.scene, flat, flows[at.scene]), frameTimeMs(at.done));
      };
      setProgress(0);
      setMode('video');
      onStart();
      stage().beginShow();
      await waitFor(tools, run, () => drive.current !== null);
      for (at.scene = 0; at.scene < flats.length; at.scene++) {
        await show(tools, run, flats[at.scene]!.id, videoWarmUpFrames);
        stage().clock.current!.current = 0;
        for (let k = 0; k < counts[at.scene]!; k++) {
          await frame(tools, run, false);
          await rec.add();
          at.done++;
          const progress = progressAt(at.done, total);
          if (progress !== null) setProgress(progress * share);
        }
      }
      check(run);
      const blob = await rec.finish();
      recorder.current = null;
      const ext = extensionOf(blob.type, rec.ext);
      const name = tools.videoFileName(info.title, lang, ext);
      const outcome = await saveBlob(name, blob, undefined, followSave(run, at.done));
      if (run.cancelled) return;
      const text = savedToast(outcome, `${T.videoSaved[lang]} (${ext.toUpperCase()})`, lang);
      if (text) stage().say(text);
    } catch (error) {
      if (error instanceof Cancelled) return;
      await Promise.resolve(rec.cancel()).catch(() => {});
      stage().say(T.videoFailed[lang]);
    } finally {
      end(run);
    }
  }

  async function deck(request: ExportRequest) {
    const s = stage();
    const T = playerTexts;
    const lang = s.lang;
    const onStart = (error?: string) => request.onStart?.(error);
    s.closeSetup();
    const refusal = showRefusal(s.flats.length, Boolean(s.exportInfo), running.current !== null);
    if (refusal || !s.exportInfo) return onStart(refusal ?? exportAnswers.noScenes);
    if (request.active && !request.active()) return onStart(exportAnswers.cancelled);
    const run = begin();
    const info = s.exportInfo;
    const flats = [...s.flats];
    const flows = [...s.flows];
    try {
      setProgress(0);
      setMode('deck');
      onStart();
      const tools = await loadTools();
      if (!tools) throw new Error('no export tools');
      const renderer = tools.frameRenderer(1600, 900);
      const shot: { capture: boolean; picture: string | null } = { capture: false, picture: null };
      frameHook.current = (canvas) => {
        if (shot.capture) shot.picture = renderer.still(canvas);
      };
      stage().beginShow();
      await waitFor(tools, run, () => drive.current !== null);
      const pictures: (string | null)[] = [];
      for (const [i, flat] of flats.entries()) {
        await show(tools, run, flat.id, deckWarmUpFrames);
        stage().clock.current!.current = deckShotTime(flat);
        shot.picture = null;
        for (let k = 0; k < deckShotSteps; k++) {
          shot.capture = k === deckShotSteps - 1;
          await frame(tools, run, true);
        }
        shot.capture = false;
        pictures.push(shot.picture);
        setProgress((i + 1) / flats.length);
      }
      const blob = await tools.buildDeck(deckInput(lang, info, flats, flows, pictures));
      check(run);
      const outcome = await saveBlob(tools.deckFileName(info.title, lang), blob);
      const text = savedToast(outcome, T.deckSaved[lang], lang);
      if (text) stage().say(text);
    } catch (error) {
      if (error instanceof Cancelled) return;
      stage().say(T.deckFailed[lang]);
    } finally {
      end(run);
    }
  }

  async function shortVideo(request: ShortVideoRequest) {
    const s = stage();
    const T = playerTexts;
    const lang = s.lang;
    const active = () => !request.active || request.active();
    const refuse = (answer: string) => {
      request.onStart?.(answer);
      request.done();
    };
    const flat = s.flats.find((f) => f.id === request.scene);
    const refusal = shortRefusal(active(), running.current !== null, flat !== undefined);
    if (refusal || !flat) return refuse(refusal ?? exportAnswers.noScene);
    const run = begin();
    const tools = await loadTools();
    if (!tools || !tools.canRecordVideo()) {
      running.current = null;
      s.say(T.noVideoHere[lang]);
      return refuse(exportAnswers.noWebCodecs);
    }
    await tools.waitForFonts().catch(() => {});
    if (!active()) {
      running.current = null;
      return refuse(exportAnswers.cancelled);
    }
    const sceneFrames = frameCount(sceneDuration(flat), s.rate);
    const total = shortIntroFrames + sceneFrames + shortOutroFrames;
    let renderer: ShortVideoRenderer | null = null;
    const rec = await openRecorder(
      tools,
      () => (renderer = tools.shortVideoRenderer(request.kit)).canvas,
      total,
    );
    if (!rec || !renderer) {
      running.current = null;
      s.say(T.noVideoHere[lang]);
      return refuse(exportAnswers.shortStart);
    }
    const cards: ShortVideoRenderer = renderer;
    const story = narratorStory(flat);
    const share = framesShare();
    // Shared with the frame hook as the video's marks are: the frames recorded so far, and the count
    // where the scene's frames began (-1 outside them).
    const at = { done: 0, sceneStart: -1 };
    try {
      frameHook.current = (canvas) => {
        if (at.sceneStart < 0) return;
        const caption = recordedCaption(story, stage().clock.current?.current ?? 0);
        const overlay: Overlay | null = caption
          ? { kicker: '', title: '', caption: caption[lang], icon: caption.icon }
          : null;
        cards.scene(canvas, overlay, (at.done - at.sceneStart) / fps);
      };
      setProgress(0);
      setMode('short', request.kit.name);
      request.onStart?.();
      stage().beginShow();
      await waitFor(tools, run, () => drive.current !== null);
      await show(tools, run, flat.id, videoWarmUpFrames);
      const add = async () => {
        await rec.add();
        at.done++;
        const progress = progressAt(at.done, total);
        if (progress !== null) setProgress(progress * share);
      };
      for (let k = 0; k < shortIntroFrames; k++) {
        cards.intro(k / fps);
        await tools.nextTick();
        check(run);
        await add();
      }
      stage().clock.current!.current = 0;
      at.sceneStart = at.done;
      for (let k = 0; k < sceneFrames; k++) {
        await frame(tools, run, false);
        await add();
      }
      at.sceneStart = -1;
      for (let k = 0; k < shortOutroFrames; k++) {
        cards.outro(k / fps);
        await tools.nextTick();
        check(run);
        await add();
      }
      const blob = await rec.finish();
      recorder.current = null;
      const ext = extensionOf(blob.type, rec.ext);
      const name = tools.shortVideoFileName(request.kit.name, lang, ext);
      const outcome = await saveBlob(name, blob, undefined, followSave(run, at.done));
      if (run.cancelled) return;
      const text = savedToast(outcome, `${T.videoSaved[lang]} (${ext.toUpperCase()})`, lang);
      if (text) stage().say(text);
    } catch (error) {
      if (!(error instanceof Cancelled)) {
        await Promise.resolve(rec.cancel()).catch(() => {});
        stage().say(T.videoFailed[lang]);
      }
    } finally {
      end(run);
      request.done();
    }
  }

  return {
    /** Draws an export's frame from the building's canvas, while an export runs. */
    onFrame,
    /** The building's frame stepper, which it fills in while an export runs. */
    drive,
    /** A "brindlecote:export" event: taken at once, then the deck, the video or a refusal. */
    request(event: Event) {
      const detail = ((event as CustomEvent).detail ?? {}) as Partial<ExportRequest>;
      detail.received?.();
      const ended = () => detail.ended?.();
      if (detail.kind === 'deck') void deck(detail as ExportRequest).finally(ended);
      else if (detail.kind === 'video') void video(detail as ExportRequest).finally(ended);
      else {
        detail.onStart?.(exportAnswers.unknown);
        ended();
      }
    },
    /** The setup dialog's video and deck buttons. */
    start(request: ExportRequest) {
      if (request.kind === 'deck') void deck(request);
      else void video(request);
    },
    short(request: ShortVideoRequest) {
      void shortVideo(request);
    },
    /** Escape or the Cancel button while an export runs: nothing is saved. */
    cancel() {
      const run = running.current;
      if (!run) return;
      run.cancelled = true;
      void Promise.resolve(recorder.current?.cancel()).catch(() => {});
      if (run.saveId) void cancelSave(run.saveId);
      end(run);
      stage().say(playerTexts.cancelled[stage().lang]);
    },
  };
}
