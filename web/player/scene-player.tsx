// The scene player: the 3-D building with one floor per scene and a side panel listing them;
// inside a floor the scene plays in a loop with its captions, step dots and toolbar. It presents
// full screen with keyboard control and moves from scene to scene by itself, and it runs the
// exports that need the live 3-D view (the presentation video, a feature's short video and the
// deck's pictures). What it decides lives in pure modules: where next and previous lead, rates,
// the automatic advance and keys in step-clock.ts, where the view goes in player-view.ts, scene
// times in timeline.ts; its screen's pieces are in player-parts.tsx and its wiring to the page
// in player-hooks.ts. Timers die with the player.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import type { Lang } from '../analysis/bilingual';
import type { Naming, NamingExample, NamingGroup } from '../analysis/edits';
import type { BilingualText } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import { stagingModels } from '../building/staging/tables';
import type { Flat, StageCaption } from '../building/staging/types';
import type { SceneClock } from '../building/view/context';
import { characterUrl, furnitureUrl, preloadModels } from '../building/view/models';
import { BuildingScene, type View } from '../building/view/scene';
import type { ShortVideoRequest } from '../exports/requests';
import { useFlatTransition, useTimers } from './flat-transition';
import { usePlayerExports, type ExportInfo, type PlayerStage } from './player-exports';
import {
  askFullscreen,
  leaveFullscreen,
  useFullscreenChange,
  useCoveredTop,
  useLatest,
  usePlayerKeys,
  useToast,
} from './player-hooks';
import { ExportStatus, PresentingScreen, SceneDetails, SceneList, Toolbar } from './player-parts';
import {
  afterScene,
  escapeAction,
  firstShowScene,
  playedThrough,
  shownView,
  viewOf,
  watchesPlayThrough,
} from './player-view';
import { SetupDialog } from './setup-dialog';
import { ShortcutsDialog } from './shortcuts-dialog';
import {
  advance,
  clearMarks,
  cycleRate,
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
import { narratorStory, sceneDuration, sceneSteps, stepJumpTime, type StepMark } from './timeline';
import './player.css';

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
  /** The floor the caption belongs to, as the building told it. */
  scene: string | null;
  text: StageCaption | null;
  step: number;
  total: number;
}

const reducedMotion = () =>
  typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
const touchScreen = () => typeof matchMedia === 'function' && matchMedia('(hover: none)').matches;

const background = 'linear-gradient(180deg,#cfe0ff 0%,#e6ecff 45%,#f1f0ff 100%)';
const noCaption: CaptionState = { scene: null, text: null, step: -1, total: 0 };

/**
 * The caption the page shows inside `scene`: the building's last report when it is about that
 * scene; until the building has drawn the scene, its first step (where its clock starts).
 */
function shownCaption(
  reported: CaptionState,
  scene: string | null,
  steps: readonly StepMark[],
): CaptionState {
  if (scene === null) return noCaption;
  if (reported.scene === scene) return reported;
  const first = steps[0];
  return first
    ? { scene, text: first.caption, step: 0, total: steps.length }
    : { scene, text: null, step: -1, total: 0 };
}

export function ScenePlayer(props: ScenePlayerProps) {
  const { flows, flats, lang, owner } = props;
  const T = playerTexts;
  const [reduced] = useState(reducedMotion);
  const [touch] = useState(touchScreen);
  const [rawView, setView] = useState<View>(() => viewOf(props.startAt, flats));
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
  const [fullscreen, setFullscreen] = useState(false);

  const root = useRef<HTMLDivElement>(null);
  const clock = useRef<SceneClock | null>(null);
  const marks = useRef<AdvanceMarks>(clearMarks);
  const returnTo = useRef<string | null>(null);
  const timers = useTimers();
  const transition = useFlatTransition(timers, setView, setVeil);
  const { toast, say } = useToast();

  const view = shownView(rawView, flats);
  const insideId = view.mode === 'inside' ? view.id : null;
  const sceneIndex = insideId === null ? -1 : flats.findIndex((f) => f.id === insideId);
  const flat = sceneIndex >= 0 ? flats[sceneIndex]! : null;
  const flow = sceneIndex >= 0 ? (flows[sceneIndex] ?? null) : null;
  const steps = useMemo(() => (flat ? sceneSteps(flat) : []), [flat]);
  const caption = shownCaption(rawCaption, insideId, steps);

  const { later, clear: clearTimers } = timers;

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
      setCaption((c) => ({ ...shownCaption(c, insideId, steps), step: i }));
    },
    [steps, insideId],
  );

  const stopPresenting = useCallback(
    (toBuilding = false) => {
      clearTimers();
      setPresenting(false);
      setEnded(false);
      setVeil(false);
      setView(viewOf(toBuilding ? null : returnTo.current, flats));
      leaveFullscreen();
    },
    [clearTimers, flats],
  );

  const startPresenting = useCallback(() => {
    const first = firstShowScene(insideId, flats);
    if (first === null) return;
    returnTo.current = insideId;
    setPresenting(true);
    setControls(true);
    askFullscreen(document.documentElement);
    enter(first, true);
    if (!reduced) {
      setPaused(true);
      later(2000, () => setPaused(false));
    }
  }, [flats, insideId, enter, reduced, later]);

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
  const liveRef = useLatest({
    presenting,
    auto,
    exporting,
    sceneIndex,
    insideId,
    flats,
    enter,
  });
  const moveOn = useCallback(() => {
    const now = liveRef.current;
    const after = afterScene(now.flats, now.sceneIndex);
    if (after.to === 'scene') now.enter(after.id, true);
    else setEnded(true);
  }, [liveRef]);
  const onCaption = useCallback(
    (text: unknown, step: number, total: number, scene: string | null) => {
      setCaption({ scene, text: (text as StageCaption | null) ?? null, step, total });
      const now = liveRef.current;
      // A late word about the floor before a change neither shows nor moves the show on.
      if (scene !== now.insideId) return;
      const moving = now.presenting && now.auto && !now.exporting;
      const r = advance(marks.current, step, total, moving);
      marks.current = r.marks;
      if (r.go) moveOn();
    },
    [liveRef, moveOn],
  );

  const duration = flat ? sceneDuration(flat) : 0;
  const watching = watchesPlayThrough({
    presenting,
    auto,
    exporting,
    ended,
    steps: steps.length,
    inside: insideId !== null,
  });
  useEffect(() => {
    if (!watching) return;
    const id = setInterval(() => {
      if (playedThrough(clock.current, duration)) moveOn();
    }, 200);
    return () => clearInterval(id);
  }, [watching, insideId, duration, moveOn]);

  // Leaving full screen by other means ends presenting.
  useFullscreenChange((on) => {
    setFullscreen(on);
    if (on || !liveRef.current.presenting) return;
    if (liveRef.current.exporting) setPresenting(false);
    else stopPresenting();
  });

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
      setView(viewOf(id, flats));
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
      case 'escape': {
        const action = escapeAction(presenting, ended, insideId !== null);
        if (action === 'back') back();
        else if (action !== null) stopPresenting(action === 'stop-to-building');
        return;
      }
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
  usePlayerKeys(
    { off: Boolean(props.keysOff) || setupOpen, shortcutsOpen, inside: flat !== null, exporting },
    run,
  );

  const openPresent = () => {
    if (props.setup) setSetupOpen(true);
    else startPresenting();
  };

  const total = flats.length;
  const kicker = (i: number) => props.sceneOf(i + 1, total)[lang];
  const showsTitle = presenting && !exporting && flat !== null && flow !== null;
  const coveredTop = useCoveredTop(root, showsTitle);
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
      className={`bc-player${presenting ? ' bc-player-presenting' : ''}${exporting ? ` bc-player-exporting bc-player-exporting-${exportsApi.mode}` : ''}`}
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
              coveredTop={showsTitle ? coveredTop : 0}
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
            kicker={
              exportsApi.mode === 'short'
                ? exportsApi.subject
                : sceneIndex >= 0
                  ? kicker(sceneIndex)
                  : ''
            }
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
