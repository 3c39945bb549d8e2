// The scene player: the 3-D building with one floor per scene and a side panel listing them;
// inside a floor the scene plays in a loop with its captions, step dots and toolbar. It presents
// full screen with keyboard control and moves from scene to scene by itself, and it runs the
// exports that need the live 3-D view (the presentation video, a feature's short video and the
// deck's pictures). What it decides (where next and previous lead, rates, the automatic
// advance, keys) lives in step-clock.ts; scene times in timeline.ts. Timers die with the player.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import type { BilingualText } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import { stagingModels } from '../building/staging/tables';
import type { Flat, StageCaption } from '../building/staging/types';
import type { SceneClock } from '../building/view/context';
import { characterUrl, furnitureUrl, preloadModels } from '../building/view/models';
import { BuildingScene, type View } from '../building/view/scene';
import type { Naming, NamingExample, NamingGroup } from '../analysis/edits';
import type { ShortVideoRequest } from '../exports/requests';
import { usePlayerExports, type ExportInfo, type PlayerStage } from './player-exports';
import { useFlatTransition, useTimers } from './flat-transition';
import { FloorButton, floorRows, type FloorClasses } from './floor-button';
import { SetupDialog } from './setup-dialog';
import { ShortcutsDialog } from './shortcuts-dialog';
import {
  advance,
  clearMarks,
  cycleRate,
  keyCommand,
  nextTarget,
  previousTarget,
  rateLabel,
  stepRate,
  type AdvanceMarks,
  type PlayerCommand,
  type StepTarget,
} from './step-clock';
import { StepControl } from './step-control';
import { playerTexts } from './texts';
import { narratorStory, sceneDuration, sceneSteps, stepJumpTime } from './timeline';
import './player.css';
import type { Lang } from '../analysis/bilingual';

preloadModels([
  ...stagingModels.furniture.map(furnitureUrl),
  ...stagingModels.characters.map(characterUrl),
]);

export type { ExportInfo };

export interface SetupOptions {
  naming: Naming;
  onNaming: (naming: Naming) => void;
  examples: Partial<Record<NamingGroup, NamingExample>>;
  scenes?: { id: string; title: string; on: boolean }[];
  onScene?: (id: string, on: boolean) => void;
}

export interface ScenePlayerProps {
  flows: readonly Flow[];
  flats: readonly Flat[];
  owner: string;
  lang: Lang;
  sceneOf: (n: number, total: number) => BilingualText;
  intro?: ReactNode;
  listTitle: BilingualText;
  listLead?: BilingualText;
  listFooter?: ReactNode;
  sceneExtra?: (flow: Flow, index: number) => ReactNode;
  sceneNotice?: (flow: Flow) => ReactNode;
  tools?: ReactNode;
  note?: BilingualText;
  empty: BilingualText;
  onScene?: (id: string | null) => void;
  keysOff?: boolean;
  setup?: SetupOptions;
  exportInfo?: ExportInfo;
  startAt?: string | null;
  startRequest?: number;
  short?: ShortVideoRequest | null;
}

interface CaptionState {
  text: StageCaption | null;
  step: number;
  total: number;
}

const reducedMotion = () =>
  typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
const touchScreen = () => typeof matchMedia === 'function' && matchMedia('(hover: none)').matches;

const background = 'linear-gradient(180deg,#cfe0ff 0%,#e6ecff 45%,#f1f0ff 100%)';
const noCaption: CaptionState = { text: null, step: -1, total: 0 };

/** Asks for full screen of an element; a refusal changes nothing. */
function askFullscreen(element: Element | null) {
  try {
    void element?.requestFullscreen?.()?.catch(() => {});
  } catch {
    // Refused (no user gesture, or not allowed in this frame).
  }
}

function leaveFullscreen() {
  if (typeof document === 'undefined' || !document.fullscreenElement) return;
  try {
    void document.exitFullscreen?.()?.catch(() => {});
  } catch {
    // Already left.
  }
}

export function ScenePlayer(props: ScenePlayerProps) {
  const { flows, flats, lang, owner } = props;
  const T = playerTexts;
  const [reduced] = useState(reducedMotion);
  const [touch] = useState(touchScreen);
  const hasStart = props.startAt != null && flats.some((f) => f.id === props.startAt);
  const [rawView, setView] = useState<View>(() =>
    hasStart ? { mode: 'inside', id: props.startAt! } : { mode: 'building', entering: null },
  );
  const [rawCaption, setCaption] = useState<CaptionState>(noCaption);
  const [paused, setPaused] = useState(reduced);
  const [rate, setRate] = useState(1);
  const [presenting, setPresenting] = useState(false);
  const [auto, setAuto] = useState(true);
  const [controls, setControls] = useState(true);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [ended, setEnded] = useState(false);
  const [setupOpen, setSetupOpen] = useState(false);
  const [hovered, setHovered] = useState<string | null>(null);
  const [moved, setMoved] = useState(false);
  const [recenter, setRecenter] = useState(0);
  const [veil, setVeil] = useState(false);
  const [toast, setToast] = useState<{ text: string; key: number } | null>(null);
  const [fullscreen, setFullscreen] = useState(false);

  const root = useRef<HTMLDivElement>(null);
  const clock = useRef<SceneClock | null>(null);
  const marks = useRef<AdvanceMarks>(clearMarks);
  const returnTo = useRef<string | null>(null);
  const timers = useTimers();
  const transition = useFlatTransition(timers, setView, setVeil);
  const toastTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // A scene inside that went away from the flows (hidden, or a new reading) leaves the building.
  const rawInside = rawView.mode === 'inside' ? rawView.id : null;
  const view: View =
    rawInside !== null && !flats.some((f) => f.id === rawInside)
      ? { mode: 'building', entering: null }
      : rawView;
  const insideId = view.mode === 'inside' ? view.id : null;
  const caption = insideId ? rawCaption : noCaption;
  const sceneIndex = insideId === null ? -1 : flats.findIndex((f) => f.id === insideId);
  const flat = sceneIndex >= 0 ? flats[sceneIndex]! : null;
  const flow = sceneIndex >= 0 ? (flows[sceneIndex] ?? null) : null;
  const steps = useMemo(() => (flat ? sceneSteps(flat) : []), [flat]);

  const { later, clear: clearTimers } = timers;
  useEffect(
    () => () => {
      if (toastTimer.current) clearTimeout(toastTimer.current);
    },
    [],
  );

  const say = useCallback((text: string) => {
    if (toastTimer.current) clearTimeout(toastTimer.current);
    setToast({ text, key: Date.now() });
    toastTimer.current = setTimeout(() => setToast(null), 1300);
  }, []);

  const enter = useCallback(
    (id: string, quick: boolean) => {
      clearTimers();
      setHovered(null);
      marks.current = clearMarks;
      setPaused(reduced);
      setEnded(false);
      transition.enter(id, quick || reduced ? 'fade' : 'walk');
    },
    [clearTimers, transition, reduced],
  );

  const back = useCallback(() => {
    clearTimers();
    transition.leave();
  }, [clearTimers, transition]);

  const onScene = props.onScene;
  useEffect(() => {
    onScene?.(sceneIndex >= 0 ? insideId : null);
  }, [onScene, insideId, sceneIndex]);

  // A new start request enters its scene quickly.
  const startRequest = props.startRequest ?? 0;
  const seenRequest = useRef(startRequest);
  useEffect(() => {
    if (startRequest === seenRequest.current) return;
    seenRequest.current = startRequest;
    const id = props.startAt;
    if (id != null && flats.some((f) => f.id === id)) later(0, () => enter(id, true));
  }, [startRequest, props.startAt, flats, enter, later]);

  const stageRef = useRef<PlayerStage | null>(null);
  const exportsApi = usePlayerExports(stageRef);
  const exporting = exportsApi.mode !== null;

  const jump = useCallback(
    (i: number) => {
      const t = stepJumpTime(steps, i);
      if (t === null || !clock.current) return;
      clock.current.current = t;
      marks.current = { seenStart: true, reachedEnd: false };
      // The building reports the new caption only with its next frame; a key pressed before
      // that must already count from the step jumped to.
      setCaption((c) => ({ ...c, step: i }));
    },
    [steps],
  );

  const stopPresenting = useCallback(
    (toBuilding = false) => {
      clearTimers();
      setPresenting(false);
      setEnded(false);
      setVeil(false);
      const back = toBuilding ? null : returnTo.current;
      setView(
        back !== null && flats.some((f) => f.id === back)
          ? { mode: 'inside', id: back }
          : { mode: 'building', entering: null },
      );
      leaveFullscreen();
    },
    [clearTimers, flats],
  );

  const startPresenting = useCallback(() => {
    if (flats.length === 0) return;
    returnTo.current = insideId;
    setPresenting(true);
    setControls(true);
    askFullscreen(document.documentElement);
    const first = insideId !== null && sceneIndex >= 0 ? insideId : flats[0]!.id;
    enter(first, true);
    if (!reduced) {
      setPaused(true);
      later(2000, () => setPaused(false));
    }
  }, [flats, insideId, sceneIndex, enter, reduced, later]);

  const goTo = useCallback(
    (target: StepTarget) => {
      if (target.to === 'step') jump(target.step);
      else if (target.to === 'scene') {
        const next = flats[target.scene];
        if (next) enter(next.id, true);
      } else if (target.to === 'end') setEnded(true);
      else say(T.lastScene[lang]);
    },
    [jump, flats, enter, say, T, lang],
  );

  const nextStep = () =>
    goTo(nextTarget(caption.step, steps.length, sceneIndex, flats.length, presenting));
  const previousStep = () => goTo(previousTarget(caption.step, sceneIndex));
  const nextScene = () => {
    if (sceneIndex + 1 < flats.length) enter(flats[sceneIndex + 1]!.id, true);
  };
  const previousScene = () => {
    if (sceneIndex > 0) enter(flats[sceneIndex - 1]!.id, true);
  };
  const toStart = () => jump(0);
  const toEnd = () => {
    jump(steps.length - 1);
    say(T.lastStep[lang]);
  };
  const stop = () => {
    jump(0);
    setPaused(true);
    say(`■ ${T.stopped[lang]}`);
  };
  const playPause = () => {
    say(paused ? `▶ ${T.playing[lang]}` : `⏸ ${T.paused[lang]}`);
    setPaused(!paused);
  };
  const changeRate = (next: number) => {
    setRate(next);
    say(`${T.speed[lang]} ${rateLabel(next)}`);
  };
  const toggleControls = () => {
    if (controls) say(T.controlsHidden[lang]);
    setControls(!controls);
  };
  const toggleFullscreen = () => {
    if (document.fullscreenElement) leaveFullscreen();
    else askFullscreen(root.current);
  };

  // The caption the scene clock reports, and the automatic advance it drives.
  const live = useRef({ presenting, auto, exporting, sceneIndex, flats, enter });
  // The refs the listeners and timers read are brought up to date in the commit itself: a passive
  // effect runs later, after paint, and a key or caption arriving in between (which a slow frame
  // of the building makes likely) would act on the scene before, so PageUp right after a scene
  // change, or Escape just as an export starts, did the wrong thing.
  useLayoutEffect(() => {
    live.current = { presenting, auto, exporting, sceneIndex, flats, enter };
  });
  const onCaption = useCallback((text: unknown, step: number, total: number) => {
    setCaption({ text: (text as StageCaption | null) ?? null, step, total });
    const now = live.current;
    const moving = now.presenting && now.auto && !now.exporting;
    const r = advance(marks.current, step, total, moving);
    marks.current = r.marks;
    if (!r.go) return;
    const next = now.flats[now.sceneIndex + 1];
    if (next) now.enter(next.id, true);
    else setEnded(true);
  }, []);

  // A scene with fewer than two captions never reports a change when its loop wraps, so while
  // presenting it moves on once its story has played through.
  const duration = flat ? sceneDuration(flat) : 0;
  useEffect(() => {
    if (!presenting || !auto || exporting || ended || steps.length >= 2 || !insideId) return;
    const id = setInterval(() => {
      const c = clock.current;
      if (!c || c.paused || c.current < Math.max(duration, 0.5)) return;
      const now = live.current;
      const next = now.flats[now.sceneIndex + 1];
      if (next) now.enter(next.id, true);
      else setEnded(true);
    }, 200);
    return () => clearInterval(id);
  }, [presenting, auto, exporting, ended, steps.length, insideId, duration]);

  // Leaving full screen by other means ends presenting.
  useEffect(() => {
    const change = () => {
      const on = Boolean(document.fullscreenElement);
      setFullscreen(on);
      if (on || !live.current.presenting) return;
      if (live.current.exporting) setPresenting(false);
      else stopPresenting();
    };
    document.addEventListener('fullscreenchange', change);
    return () => document.removeEventListener('fullscreenchange', change);
  }, [stopPresenting]);

  const stage: PlayerStage = {
    flats,
    flows,
    lang,
    clock,
    sceneOf: props.sceneOf,
    exportInfo: props.exportInfo,
    rate,
    insideId,
    enterForExport: (id) => {
      clearTimers();
      setHovered(null);
      setView({ mode: 'inside', id });
    },
    restore: (id) => {
      clearTimers();
      setPresenting(false);
      setVeil(false);
      setView(
        id !== null && flats.some((f) => f.id === id)
          ? { mode: 'inside', id }
          : { mode: 'building', entering: null },
      );
    },
    beginShow: () => {
      setShortcutsOpen(false);
      setSetupOpen(false);
      setControls(true);
      setPresenting(true);
      setPaused(false);
    },
    closeSetup: () => setSetupOpen(false),
    say,
  };
  useLayoutEffect(() => {
    stageRef.current = stage;
  });

  // The studio's export requests.
  useEffect(() => {
    const onExport = (event: Event) => exportsApi.request(event);
    window.addEventListener('brindlecote:export', onExport);
    return () => window.removeEventListener('brindlecote:export', onExport);
  }, [exportsApi]);

  // A short-video request runs whenever the prop changes to one.
  const short = props.short ?? null;
  useEffect(() => {
    if (short) exportsApi.short(short);
  }, [short, exportsApi]);

  const run = (command: PlayerCommand) => {
    switch (command) {
      case 'cancel-export':
        return exportsApi.cancel();
      case 'close-shortcuts':
        return setShortcutsOpen(false);
      case 'escape':
        if (presenting) return stopPresenting(ended);
        if (insideId) back();
        return;
      case 'shortcuts':
        return setShortcutsOpen(true);
      case 'toggle-controls':
        return toggleControls();
      case 'toggle-fullscreen':
        return toggleFullscreen();
      case 'play-pause':
        return playPause();
      case 'next-scene':
        return nextScene();
      case 'previous-scene':
        return previousScene();
      case 'next-step':
        return nextStep();
      case 'previous-step':
        return previousStep();
      case 'start':
        return toStart();
      case 'end':
        return toEnd();
      case 'stop':
        return stop();
      case 'slower':
        return changeRate(stepRate(rate, -1));
      case 'faster':
        return changeRate(stepRate(rate, 1));
    }
  };
  const runRef = useRef(run);
  const keyState = useRef({ off: false, shortcutsOpen, inside: false, exporting });
  useLayoutEffect(() => {
    runRef.current = run;
    keyState.current = {
      off: Boolean(props.keysOff) || setupOpen,
      shortcutsOpen,
      inside: flat !== null,
      exporting,
    };
  });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const target = e.target as HTMLElement | null;
      const typing = Boolean(
        target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)),
      );
      const command = keyCommand(
        {
          key: e.key,
          shiftKey: e.shiftKey,
          altKey: e.altKey,
          ctrlKey: e.ctrlKey,
          metaKey: e.metaKey,
          typing,
        },
        keyState.current,
      );
      if (!command) return;
      e.preventDefault();
      runRef.current(command);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const openPresent = () => {
    if (props.setup) setSetupOpen(true);
    else startPresenting();
  };

  const total = flats.length;
  const kicker = (i: number) => props.sceneOf(i + 1, total)[lang];
  const panelShown = controls && !presenting;
  const story = flat ? narratorStory(flat) : null;
  const captions = useMemo(() => (story ? story.captions.map((c) => c.caption) : []), [story]);
  const currentText = caption.text ? caption.text[lang] : '';

  const toolbar = flat ? (
    <Toolbar
      lang={lang}
      paused={paused}
      rate={rate}
      fullscreen={fullscreen}
      onCommand={run}
      onCycleRate={() => changeRate(cycleRate(rate))}
    />
  ) : null;

  return (
    <div
      ref={root}
      className={`bc-player${presenting ? ' bc-player-presenting' : ''}${exporting ? ' bc-player-exporting' : ''}`}
      style={{ background }}
      data-view={view.mode}
      data-scene={insideId ?? ''}
      data-step={caption.step}
      data-steps={caption.total}
      data-rate={rate}
      data-paused={paused ? '1' : '0'}
      data-setup={setupOpen ? '1' : '0'}
    >
      <div className="bc-player-stage">
        {flats.length === 0 ? (
          <p className="bc-player-empty bc-player-card">{props.empty[lang]}</p>
        ) : (
          <div className="bc-player-canvas">
            {/* A dialog over the player (the setup, the caller's editor) stops the render loop. */}
            <BuildingScene
              lang={lang}
              weather="sun"
              flats={flats}
              owner={owner}
              view={view}
              hovered={hovered}
              onHover={setHovered}
              onSelect={(id) => enter(id, false)}
              onBack={() => {
                if (!presenting && !exporting) back();
              }}
              onCaption={onCaption}
              recenter={recenter}
              onMoved={setMoved}
              lot={0}
              restart={insideId ?? undefined}
              paused={paused}
              rate={rate}
              clock={clock}
              panel={panelShown && !exporting}
              onFrame={exportsApi.onFrame}
              drive={exportsApi.drive}
              asleep={!exporting && (Boolean(props.keysOff) || setupOpen)}
            />
          </div>
        )}
        <div className={`bc-player-veil${veil ? ' bc-player-veil-on' : ''}`} aria-hidden="true" />
        {toast ? (
          <div key={toast.key} className="bc-player-toast bc-player-card" role="status">
            {toast.text}
          </div>
        ) : null}

        {presenting && flat && flow ? (
          <PresentingScreen
            lang={lang}
            controls={controls}
            auto={auto}
            onAuto={setAuto}
            kicker={kicker(sceneIndex)}
            flow={flow}
            caption={caption.text}
            sceneIndex={sceneIndex}
            total={total}
            toolbar={toolbar}
            onHide={toggleControls}
            onExit={() => stopPresenting()}
            onPrevious={previousScene}
            onNext={nextScene}
            exporting={exporting}
          />
        ) : null}

        {!controls && !exporting ? (
          <button type="button" className="bc-player-show-controls" onClick={toggleControls}>
            {T.showControls[lang]}
          </button>
        ) : null}

        {ended ? (
          <div className="bc-player-ended">
            <div className="bc-player-card" role="dialog" aria-label={T.ended[lang]}>
              <h2>{T.ended[lang]}</h2>
              <div className="bc-row">
                <button
                  type="button"
                  className="bc-button bc-button-primary"
                  onClick={() => flats[0] && enter(flats[0].id, true)}
                >
                  {T.restart[lang]}
                </button>
                <button type="button" className="bc-button" onClick={() => stopPresenting(true)}>
                  {T.backToBuilding[lang]}
                </button>
              </div>
            </div>
          </div>
        ) : null}

        {exporting ? (
          <ExportStatus
            lang={lang}
            mode={exportsApi.mode!}
            kicker={sceneIndex >= 0 ? kicker(sceneIndex) : ''}
            progress={exportsApi.progress}
            onCancel={() => exportsApi.cancel()}
          />
        ) : null}

        {!presenting && controls && flats.length > 0 ? (
          <aside className="bc-player-panel bc-player-card" aria-label={T.sceneList[lang]}>
            <button
              type="button"
              className="bc-button bc-button-primary bc-player-present"
              disabled={flats.length === 0}
              onClick={openPresent}
            >
              <span aria-hidden="true">▶ </span>
              {T.present[lang]}
            </button>
            {props.tools}
            {flat && flow ? (
              <SceneDetails
                lang={lang}
                flow={flow}
                flat={flat}
                index={sceneIndex}
                kicker={kicker(sceneIndex)}
                listTitle={props.listTitle[lang]}
                onBack={back}
                extra={props.sceneExtra?.(flow, sceneIndex)}
                notice={props.sceneNotice?.(flow)}
                current={caption.step}
              />
            ) : (
              <SceneList
                lang={lang}
                flats={flats}
                intro={props.intro}
                title={props.listTitle[lang]}
                lead={props.listLead?.[lang]}
                footer={props.listFooter}
                hovered={hovered}
                onHover={setHovered}
                onEnter={(id) => enter(id, false)}
              />
            )}
            {props.note ? <p className="bc-note bc-player-note">{props.note[lang]}</p> : null}
          </aside>
        ) : null}

        {!presenting && controls && flats.length > 0 ? (
          <div className="bc-player-chips">
            {flat ? (
              <button type="button" className="bc-button" onClick={back}>
                ← {props.listTitle[lang]}
              </button>
            ) : null}
            <button type="button" className="bc-button bc-button-primary" onClick={openPresent}>
              <span aria-hidden="true">▶ </span>
              {T.present[lang]}
            </button>
            {flats.map((f, i) => (
              <button
                key={f.id}
                type="button"
                className={`bc-player-chip${f.id === insideId ? ' bc-player-chip-current' : ''}`}
                onClick={() => enter(f.id, true)}
              >
                {i + 1} · {f.repo}
              </button>
            ))}
          </div>
        ) : null}

        {!presenting && controls && flats.length > 0 ? (
          <div className="bc-player-below">
            {flat ? (
              <>
                <StepControl
                  steps={captions}
                  current={caption.step}
                  text={currentText}
                  loopLabel={T.loop[lang]}
                  dotLabel={(n) => `${T.stepNumber[lang]} ${n}`}
                  onPick={jump}
                />
                {toolbar}
              </>
            ) : (
              <p className="bc-player-hint bc-player-card">
                {touch ? T.hintTouch[lang] : T.hint[lang]}
                {moved ? (
                  <button
                    type="button"
                    className="bc-player-recenter"
                    title={T.recenter[lang]}
                    aria-label={T.recenter[lang]}
                    onClick={() => setRecenter((n) => n + 1)}
                  >
                    ↺
                  </button>
                ) : null}
              </p>
            )}
          </div>
        ) : null}
      </div>

      {shortcutsOpen ? (
        <ShortcutsDialog
          lang={lang}
          presenting={presenting}
          onClose={() => setShortcutsOpen(false)}
        />
      ) : null}
      {setupOpen && props.setup ? (
        <SetupDialog
          lang={lang}
          setup={props.setup}
          auto={auto}
          onAuto={setAuto}
          rate={rate}
          onRate={setRate}
          canExport={Boolean(props.exportInfo)}
          onClose={() => setSetupOpen(false)}
          onStart={() => {
            setSetupOpen(false);
            startPresenting();
          }}
          onVideo={() => exportsApi.start({ kind: 'video' })}
          onDeck={() => exportsApi.start({ kind: 'deck' })}
        />
      ) : null}
    </div>
  );
}

/** Four corners: the full-screen glyph, drawn, since the page's fonts lack one. */
const fullscreenIcon = (
  <svg width="16" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="2">
    <path d="M1 6V1h5M10 1h5v5M15 10v5h-5M6 15H1v-5" />
  </svg>
);

function Toolbar({
  lang,
  paused,
  rate,
  fullscreen,
  onCommand,
  onCycleRate,
}: {
  lang: Lang;
  paused: boolean;
  rate: number;
  fullscreen: boolean;
  onCommand: (command: PlayerCommand) => void;
  onCycleRate: () => void;
}) {
  const T = playerTexts;
  const button = (command: PlayerCommand, icon: ReactNode, label: BilingualText, big = false) => (
    <button
      type="button"
      className={`bc-tool${big ? ' bc-tool-big' : ''}`}
      aria-label={label[lang]}
      title={label[lang]}
      data-command={command}
      onClick={() => onCommand(command)}
    >
      <span aria-hidden="true">{icon}</span>
    </button>
  );
  return (
    <div className="bc-toolbar bc-player-card" role="toolbar" aria-label={T.controls[lang]}>
      {button('start', '⏮', T.toStart)}
      {button('previous-step', '⏪', T.previousStep)}
      {button('play-pause', paused ? '▶' : '⏸', paused ? T.play : T.pause, true)}
      {button('next-step', '⏩', T.nextStep)}
      {button('end', '⏭', T.toEnd)}
      {button('stop', '⏹', T.stop)}
      <span className="bc-tool-separator" aria-hidden="true" />
      <button
        type="button"
        className={`bc-tool bc-tool-speed${rate !== 1 ? ' bc-tool-on' : ''}`}
        title={`${T.speed[lang]}: ${rateLabel(rate)}`}
        onClick={onCycleRate}
      >
        {rateLabel(rate)}
      </button>
      {button('toggle-fullscreen', fullscreenIcon, fullscreen ? T.exitFullscreen : T.fullscreen)}
      {button('shortcuts', '⌨', T.shortcuts)}
    </div>
  );
}

const floorClasses: FloorClasses = {
  button: 'bc-player-floor',
  hover: 'bc-player-floor-hover',
  number: 'bc-player-floor-number',
};

function SceneList({
  lang,
  flats,
  intro,
  title,
  lead,
  footer,
  hovered,
  onHover,
  onEnter,
}: {
  lang: Lang;
  flats: readonly Flat[];
  intro?: ReactNode;
  title: string;
  lead?: string;
  footer?: ReactNode;
  hovered: string | null;
  onHover: (id: string | null) => void;
  onEnter: (id: string) => void;
}) {
  const T = playerTexts;
  return (
    <div className="bc-player-list">
      {intro}
      <h2 className="bc-player-list-title">{title}</h2>
      {lead ? <p className="bc-lead">{lead}</p> : null}
      <ol className="bc-player-floors">
        {floorRows(flats).map(({ flat, floor }) => {
          const count = sceneSteps(flat).length;
          return (
            <li key={flat.id}>
              <FloorButton
                id={flat.id}
                floor={floor}
                hovered={hovered === flat.id}
                classes={floorClasses}
                onHover={onHover}
                onEnter={onEnter}
              >
                <span className="bc-player-floor-text">
                  <span className="bc-player-floor-title">{flat.repo}</span>
                  <span className="bc-player-floor-kind">
                    <span
                      className="bc-dot"
                      style={{ background: flat.language.color }}
                      aria-hidden="true"
                    />
                    {flat.language.name}
                    {' · '}
                    {count === 1 ? T.oneStep[lang] : `${count} ${T.steps[lang]}`}
                  </span>
                </span>
              </FloorButton>
            </li>
          );
        })}
      </ol>
      {footer}
    </div>
  );
}

function SceneDetails({
  lang,
  flow,
  flat,
  index,
  kicker,
  listTitle,
  onBack,
  extra,
  notice,
  current,
}: {
  lang: Lang;
  flow: Flow;
  flat: Flat;
  index: number;
  kicker: string;
  listTitle: string;
  onBack: () => void;
  extra: ReactNode;
  notice: ReactNode;
  current: number;
}) {
  const T = playerTexts;
  const colours = new Map(flat.cast.map((m) => [m.id, m.color]));
  const cast = flow.actors.filter((a) => colours.has(a.id));
  const steps = sceneSteps(flat);
  return (
    <div className="bc-player-details" data-scene-index={index}>
      <button type="button" className="bc-player-back" onClick={onBack}>
        ← {listTitle}
      </button>
      <p className="bc-player-kicker">{kicker}</p>
      <h2 className="bc-player-title">{flow.title[lang]}</h2>
      <p className="bc-lead">{flow.summary[lang]}</p>
      {notice}
      {extra}
      {cast.length > 0 ? (
        <>
          <h3 className="bc-small-heading">{T.whoTakesPart[lang]}</h3>
          <ul className="bc-player-cast">
            {cast.map((a) => (
              <li key={a.id}>
                <span
                  className="bc-dot"
                  style={{ background: colours.get(a.id) }}
                  aria-hidden="true"
                />
                <strong>{a.name[lang]}</strong>
                {a.note[lang] ? <span className="bc-note"> {a.note[lang]}</span> : null}
              </li>
            ))}
          </ul>
        </>
      ) : null}
      {steps.length > 0 ? (
        <>
          <h3 className="bc-small-heading">{T.stepByStep[lang]}</h3>
          <ol className="bc-player-steps">
            {steps.map((s) => (
              <li
                key={s.index}
                className={s.index === current ? 'bc-player-step-current' : undefined}
                aria-current={s.index === current ? 'step' : undefined}
              >
                {s.caption[lang]}
              </li>
            ))}
          </ol>
        </>
      ) : null}
    </div>
  );
}

function PresentingScreen({
  lang,
  controls,
  auto,
  onAuto,
  kicker,
  flow,
  caption,
  sceneIndex,
  total,
  toolbar,
  onHide,
  onExit,
  onPrevious,
  onNext,
  exporting,
}: {
  lang: Lang;
  controls: boolean;
  auto: boolean;
  onAuto: (on: boolean) => void;
  kicker: string;
  flow: Flow;
  caption: StageCaption | null;
  sceneIndex: number;
  total: number;
  toolbar: ReactNode;
  onHide: () => void;
  onExit: () => void;
  onPrevious: () => void;
  onNext: () => void;
  exporting: boolean;
}) {
  const T = playerTexts;
  return (
    <>
      <div className="bc-present-top">
        <div className="bc-player-card bc-present-title">
          <p className="bc-player-kicker">{kicker}</p>
          <h2 className="bc-player-title">{flow.title[lang]}</h2>
          <p className="bc-lead">{flow.summary[lang]}</p>
        </div>
        {controls && !exporting ? (
          <div className="bc-present-actions">
            <label className="bc-player-card bc-present-auto">
              <input type="checkbox" checked={auto} onChange={(e) => onAuto(e.target.checked)} />
              {T.autoAdvance[lang]}
            </label>
            <button type="button" className="bc-button" onClick={onHide}>
              {T.hideControls[lang]}
            </button>
            <button type="button" className="bc-button bc-button-primary" onClick={onExit}>
              {T.exit[lang]}
            </button>
          </div>
        ) : null}
      </div>
      <div className="bc-present-bottom">
        {caption ? (
          <p className="bc-present-caption bc-player-card" aria-live="polite">
            {caption.icon ? <span aria-hidden="true">{caption.icon} </span> : null}
            {caption[lang]}
          </p>
        ) : null}
        {controls && !exporting ? (
          <div className="bc-present-nav">
            <button
              type="button"
              className="bc-tool"
              aria-label={T.previous[lang]}
              title={`${T.previous[lang]} (PgUp)`}
              disabled={sceneIndex <= 0}
              onClick={onPrevious}
            >
              ←
            </button>
            {toolbar}
            <button
              type="button"
              className="bc-tool"
              aria-label={T.next[lang]}
              title={`${T.next[lang]} (PgDn)`}
              disabled={sceneIndex + 1 >= total}
              onClick={onNext}
            >
              →
            </button>
          </div>
        ) : null}
        <div className="bc-present-dots" aria-hidden="true">
          {Array.from({ length: total }, (_, i) => (
            <span
              key={i}
              className={`bc-present-dot${i === sceneIndex ? ' bc-present-dot-on' : ''}`}
            />
          ))}
        </div>
      </div>
    </>
  );
}

function ExportStatus({
  lang,
  mode,
  kicker,
  progress,
  onCancel,
}: {
  lang: Lang;
  mode: 'video' | 'deck';
  kicker: string;
  progress: number;
  onCancel: () => void;
}) {
  const T = playerTexts;
  return (
    <div className="bc-export-status bc-player-card" role="status">
      <p>
        <span className="bc-export-dot" aria-hidden="true" />
        {mode === 'video' ? T.recording[lang] : T.makingDeck[lang]}
        {kicker ? ` · ${kicker}` : ''} · {Math.floor(100 * progress)}%
      </p>
      <p className="bc-note">{T.exportHint[lang]}</p>
      <button type="button" className="bc-button" onClick={onCancel}>
        {`${T.cancel[lang]} (Esc)`}
      </button>
    </div>
  );
}
