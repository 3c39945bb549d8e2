// The root of the 3-D view: the canvas with its orthographic camera and rig, the weather's lights
// easing from one kind to the next, the scene clock, and either the building in its street or the
// stage of one floor seen from inside. The render loop is ours: the canvas never draws by itself
// (frameloop "never"); it draws on demand in real time, or the caller drives it by exact steps,
// so the same scene advanced to the same time draws the same picture. Closing the view disposes
// everything the scene made for itself.

import { Canvas, useFrame, useStore, useThree } from '@react-three/fiber';
import {
  Suspense,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MutableRefObject,
  type ReactNode,
} from 'react';
import * as THREE from 'three';
import type { Lang } from '../../analysis/model';
import {
  actingMeanX,
  blendFactor,
  blendFraming,
  cameraPosition,
  followX as followedX,
  frameZoom,
  jumpFraming,
  parallax,
  viewKey,
  wantedFraming,
  type Framing,
  type View,
} from '../camera/framing';
import {
  clampOffset,
  isRest,
  offsetFraming,
  restOffset,
  type CameraOffset,
} from '../camera/control';
import { buildingHeight } from '../facade/facade';
import { walkedRange, watchCaption, type CaptionReport } from '../planner/sampling';
import { poseAt } from '../planner/story';
import type { Flat } from '../staging/types';
import { neighbourhood, type Neighbourhood } from '../street/neighbourhood';
import { streetResidents } from '../street/passers';
import { lightTarget, weatherEase, weatherSettings } from '../street/weather';
import { Building } from './building';
import { useCameraGestures } from './camera-gestures';
import { Character, residentLayer } from './character';
import {
  ClockContext,
  GlowContext,
  LangContext,
  shadowOnlyLayer,
  WallTimeContext,
  WeatherContext,
  type SceneClock,
  type Weather,
} from './context';
import { FlatView } from './flat-view';
import { freshWatch, pixelRatio, watchFrame } from './pixel-ratio';
import { nearestFirst, renderFrame } from './frame';
import { nextFrame, settleTime, smoothCost } from './frame-schedule';
import { commandsInFlight, onCommandsAnswered } from '../../shell/bridge';
import { ResourcesContext, SceneResources, useResources } from './resources';
import { WithLabelFonts } from './fonts';
import { Sky } from './sky';
import { Cars, Clouds, lampLights, Neighbors, pavedGround, Rain, Street } from './street';
import { CutContactShadows, type GroundRect } from './contact-shadows';
import { BoxBatch, type Box } from './boxes';

export type { View };

export type { CameraOffset };
export { restOffset };

export interface BuildingSceneProps {
  lang: Lang;
  weather: Weather;
  flats: readonly Flat[];
  owner: string;
  view: View;
  hovered?: string | null;
  onHover?: (id: string | null) => void;
  onSelect?: (id: string) => void;
  onBack?: () => void;
  /** Told whenever the caption changes, with the id of the floor it belongs to (null outside). */
  onCaption?: (caption: unknown, index: number, count: number, scene: string | null) => void;
  recenter?: unknown;
  onMoved?: (moved: boolean) => void;
  lot?: number;
  restart?: unknown;
  paused?: boolean;
  rate?: number;
  clock?: MutableRefObject<SceneClock | null>;
  panel?: boolean;
  /** Pixels along the top that something on the page covers (a show's title card). */
  coveredTop?: number;
  onFrame?: (canvas: HTMLCanvasElement) => void;
  asleep?: boolean;
  drive?: MutableRefObject<((step: number) => void) | null>;
  /** The local time wall clocks show; fixed in tests so a picture repeats. */
  wallTime?: () => Date;
  /** Called once the models are loaded and the first frame is drawn. */
  onReady?: () => void;
}

const reducedMotion = () =>
  typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

export function BuildingScene(props: BuildingSceneProps) {
  const { weather, view, lot = 0, owner, panel = true } = props;
  const hood = useMemo(() => neighbourhood(owner, lot), [owner, lot]);
  const inside = view.mode === 'inside';
  const [resources] = useState(() => new SceneResources());
  useEffect(() => () => resources.dispose(), [resources]);
  const [reduced] = useState(reducedMotion);
  // Lowered while frames drawn in real time stay slow; a view driven by exact steps (an export)
  // always draws at the full ratio.
  const [lowered, setLowered] = useState(false);
  const realTime = !props.drive && !props.asleep;
  const [clock] = useState<SceneClock>(() => ({
    current: reduced ? 9 : 0,
    paused: props.paused ?? reduced,
    rate: props.rate ?? 1,
  }));
  clock.paused = props.paused ?? reduced;
  clock.rate = props.rate ?? 1;
  useEffect(() => {
    if (props.clock) props.clock.current = clock;
  }, [props.clock, clock]);
  return (
    <div
      className="bc-building-scene"
      style={{ position: 'relative', width: '100%', height: '100%', overflow: 'hidden' }}
    >
      <Sky near={inside} weather={weather} mirror={hood.mirror} />
      <Canvas
        orthographic
        frameloop="never"
        shadows="percentage"
        flat
        dpr={pixelRatio(typeof devicePixelRatio === 'number' ? devicePixelRatio : 1, {
          lowered: lowered && realTime,
        })}
        gl={{ antialias: true, alpha: true, preserveDrawingBuffer: Boolean(props.onFrame) }}
        camera={{ position: [10, 8, 30], near: 0.1, far: 200, zoom: 60 }}
        style={{ position: 'absolute', inset: 0 }}
        onCreated={({ gl }) => gl.setOpaqueSort(nearestFirst)}
        onPointerMissed={() => {
          if (inside) props.onBack?.();
        }}
      >
        {realTime ? <FrameRateWatch onLowered={setLowered} /> : null}
        <ResourcesContext.Provider value={resources}>
          <LangContext.Provider value={props.lang}>
            <WeatherContext.Provider value={weather}>
              <ClockContext.Provider value={clock}>
                <WallTimeContext.Provider value={props.wallTime ?? (() => new Date())}>
                  <SceneContent
                    {...props}
                    hood={hood}
                    clock={clock}
                    reduced={reduced}
                    panel={panel}
                  />
                </WallTimeContext.Provider>
              </ClockContext.Provider>
            </WeatherContext.Provider>
          </LangContext.Provider>
        </ResourcesContext.Provider>
      </Canvas>
    </div>
  );
}

interface ContentProps extends Omit<BuildingSceneProps, 'clock'> {
  hood: Neighbourhood;
  clock: SceneClock;
  reduced: boolean;
  panel: boolean;
}

/** Where the sun shines from: the front, so shadows fall behind what casts them. */
export const sunPosition = [5, 11, 9] as const;

function SceneContent(props: ContentProps) {
  const { weather, view, flats, hood, clock, reduced } = props;
  // The clock starts again in the same commit that brings the new floor into the 3-D tree, so
  // no frame ever shows a floor at the time the one before it had reached.
  const restartSeen = useRef(props.restart);
  useLayoutEffect(() => {
    if (props.restart === restartSeen.current) return;
    restartSeen.current = props.restart;
    if (props.restart != null && !reduced) clock.current = 0;
  }, [props.restart, reduced, clock]);
  const inside = view.mode === 'inside';
  const [glow] = useState(() => ({ current: weatherSettings[weather].glow }));
  const lightState = useWeatherLights(weather, inside, glow);
  const flat = inside ? flats.find((f) => f.id === view.id) : undefined;
  const covered = useMemo<GroundRect[]>(() => (flat ? [stageGround(flat)] : [pavedGround]), [flat]);
  // A new value whenever a prop that the picture shows changes (a render with the same props, as
  // when a parent renders again, changes nothing).
  const { hovered, lang, owner, lot, panel, coveredTop, recenter, restart } = props;
  const shown = useMemo(
    () => ({}),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the props are the point, not read
    [
      weather,
      view,
      flats,
      hovered,
      lang,
      owner,
      lot,
      panel,
      coveredTop,
      recenter,
      restart,
      clock.paused,
      clock.rate,
    ],
  );
  return (
    <GlowContext.Provider value={glow}>
      <Loop
        clock={clock}
        shown={shown}
        asleep={props.asleep}
        drive={props.drive}
        onFrame={props.onFrame}
      />
      <hemisphereLight ref={lightState.hemi} />
      <directionalLight
        ref={lightState.sun}
        position={sunPosition}
        castShadow
        shadow-mapSize={[1024, 1024]}
        shadow-bias={-0.0004}
        shadow-normalBias={0.02}
        shadow-camera-left={-8}
        shadow-camera-right={8}
        shadow-camera-bottom={-3}
        shadow-camera-top={inside ? 4 : 12}
        shadow-camera-near={0.5}
        shadow-camera-far={60}
      />
      <directionalLight ref={lightState.fill} position={[-6, 4, 5]} color="#ffe9d6" />
      <CameraRig {...props} />
      <Suspense fallback={null}>
        <WithLabelFonts>
          {flat ? (
            <InsideStage flat={flat} />
          ) : (
            <group>
              <Building
                flats={flats}
                owner={props.owner}
                hood={hood}
                lights={lampLights}
                hovered={props.hovered}
                onHover={props.onHover}
                onSelect={props.onSelect}
              />
              <Street variant={hood.street} />
              <Neighbors neighbors={hood.neighbors} />
              <Cars />
              <Passers owner={props.owner} lang={props.lang} />
              <Clouds
                top={buildingHeight(flats.length)}
                amount={lightState.clouds}
                color={lightState.cloudColor}
              />
              <Rain top={buildingHeight(flats.length)} amount={lightState.rain} />
            </group>
          )}
          {/* Drawn once per view: the soft shadows of what stands still (residents cast their own). */}
          <CutContactShadows
            key={inside ? `in:${view.mode === 'inside' ? view.id : ''}` : 'out'}
            covered={covered}
            frames={1}
            opacity={0.22}
            blur={2.4}
            far={3}
            resolution={256}
            scale={inside ? 14 : 22}
            position={[0, inside ? -0.33 : -0.019, 0]}
          />
          <Ready onReady={props.onReady} />
        </WithLabelFonts>
      </Suspense>
    </GlowContext.Provider>
  );
}

/** The passers-by, the visitors, the stroller and the manager in front of the building. */
function Passers({ owner, lang }: { owner: string; lang: Lang }) {
  const residents = useMemo(() => streetResidents(owner), [owner]);
  return (
    <group>
      {residents.map((r) => (
        <Character
          key={r.id}
          id={r.id}
          model={r.model}
          story={r.story}
          label={r.label ? r.label[lang] : ''}
          color={r.color}
          offset={r.offset}
          hideFlag={r.hideFlag}
          umbrella={r.umbrella}
          far
        />
      ))}
    </group>
  );
}

/** Reads the steps between frames drawn in real time and says when the pixel ratio changes. */
function FrameRateWatch({ onLowered }: { onLowered: (lowered: boolean) => void }) {
  const watch = useRef(freshWatch());
  useFrame((_, step) => {
    const next = watchFrame(watch.current, step);
    if (next.lowered !== watch.current.lowered) onLowered(next.lowered);
    watch.current = next;
  });
  return null;
}

/** Reports once that everything under the suspense boundary has loaded. */
function Ready({ onReady }: { onReady?: () => void }) {
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    onReady?.();
  }, [onReady]);
  return null;
}

/**
 * The render loop: each frame advances the scene clock (unless paused, by at most 0.1 s times the
 * rate) and draws. Real time comes from animation frames, drawn on demand (frame-schedule.ts):
 * while residents move, at a capped rate; while the clock is paused, for a while after each
 * change (a prop, the store's `invalidate`, a resize, the pointer); never while the page is
 * hidden or a modal dialog covers it. With `asleep` or `drive` no timer runs, and `drive(step)`
 * advances by exactly `step` seconds. When the loop wakes from sleep, the time it slept is not
 * counted.
 */
function Loop({
  clock,
  shown,
  asleep,
  drive,
  onFrame,
}: {
  clock: SceneClock;
  shown: object;
  asleep?: boolean;
  drive?: MutableRefObject<((step: number) => void) | null>;
  onFrame?: (c: HTMLCanvasElement) => void;
}) {
  const store = useStore();
  const gl = useThree((s) => s.gl);
  const elapsed = useRef(0);
  const onFrameRef = useRef(onFrame);
  const changed = useRef<(() => void) | null>(null);
  const shownNow = useRef(shown);
  const shownDrawn = useRef<object | null>(null);
  const clockDrawn = useRef<number | null>(null);
  useEffect(() => {
    onFrameRef.current = onFrame;
  });
  // A render of the scene asks for frames when what it shows changed since the last frame: its
  // props, or the scene clock set from outside (a jump to a step while paused).
  useEffect(() => {
    shownNow.current = shown;
    if (shown !== shownDrawn.current || clock.current !== clockDrawn.current) changed.current?.();
  });
  const step = useMemo(
    () => (dt: number) => {
      if (!clock.paused) clock.current += Math.min(dt, 0.1) * clock.rate;
      clockDrawn.current = clock.current;
      shownDrawn.current = shownNow.current;
      elapsed.current += dt;
      renderFrame(store.getState(), elapsed.current);
      onFrameRef.current?.(gl.domElement);
    },
    [clock, store, gl],
  );
  useEffect(() => {
    if (!drive) return;
    drive.current = step;
    return () => {
      if (drive.current === step) drive.current = null;
    };
  }, [drive, step]);
  useEffect(() => {
    if (asleep || drive) return;
    let frameId = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let last: number | null = null;
    let lastFrame: number | null = null;
    let cost: number | null = null;
    let settleUntil = performance.now() + settleTime;
    const look = (now: number) => {
      frameId = 0;
      const decision = nextFrame({
        now,
        hidden: document.hidden || coveredByDialog(gl.domElement),
        running: !clock.paused,
        settleUntil,
        lastFrame,
        frameCost: cost ?? 0,
        commandsInFlight: commandsInFlight(),
      });
      if (!decision.draw) {
        if (decision.at === null) last = null;
        else timer = setTimeout(request, decision.at - now);
        return;
      }
      const dt = last === null ? 0 : Math.min((now - last) / 1000, 0.25);
      last = lastFrame = now;
      const started = performance.now();
      step(dt);
      cost = smoothCost(cost, performance.now() - started);
      request();
    };
    // One look at the next animation frame, however many changes ask for it.
    function request() {
      clearTimeout(timer);
      timer = undefined;
      if (!frameId) frameId = requestAnimationFrame(look);
    }
    const change = () => {
      settleUntil = performance.now() + settleTime;
      request();
    };
    // Back from hidden, the time away is not counted.
    const shown = () => {
      if (document.hidden) last = null;
      change();
    };
    changed.current = change;
    const own = store.getState().invalidate;
    store.setState({ invalidate: change });
    const unsubscribe = store.subscribe(change);
    const stopAnswered = onCommandsAnswered(request);
    const canvas = gl.domElement;
    canvas.addEventListener('pointermove', change);
    document.addEventListener('visibilitychange', shown);
    // A dialog opening or closing over the view.
    const dialogs = new MutationObserver((records) => {
      if (records.some((r) => r.target instanceof HTMLDialogElement)) change();
    });
    dialogs.observe(document.body, { subtree: true, attributeFilter: ['open'] });
    request();
    return () => {
      changed.current = null;
      cancelAnimationFrame(frameId);
      clearTimeout(timer);
      unsubscribe();
      stopAnswered();
      dialogs.disconnect();
      canvas.removeEventListener('pointermove', change);
      document.removeEventListener('visibilitychange', shown);
      store.setState({ invalidate: own });
    };
  }, [asleep, drive, step, clock, store, gl]);
  return null;
}

/** Whether a modal dialog other than one holding `canvas` is open over the page. */
function coveredByDialog(canvas: HTMLCanvasElement): boolean {
  for (const dialog of document.querySelectorAll('dialog[open]'))
    if ((dialog as HTMLDialogElement).matches(':modal') && !dialog.contains(canvas)) return true;
  return false;
}

/** The lights ease towards the weather's values (outdoor, or indoor while inside a floor). */
function useWeatherLights(weather: Weather, inside: boolean, glow: { current: number }) {
  const hemi = useRef<THREE.HemisphereLight>(null);
  const sun = useRef<THREE.DirectionalLight>(null);
  const fill = useRef<THREE.DirectionalLight>(null);
  const [clouds] = useState(() => ({ current: weatherSettings[weather].clouds }));
  const [rain] = useState(() => ({ current: weatherSettings[weather].rain }));
  const [cloudColor] = useState(() => ({
    current: new THREE.Color(weatherSettings[weather].cloudColor),
  }));
  const first = useRef(true);
  const [colors] = useState(() => ({
    sky: new THREE.Color(),
    ground: new THREE.Color(),
    sun: new THREE.Color(),
    cloud: new THREE.Color(),
  }));
  useFrame((_, dt) => {
    const want = lightTarget(weather, inside);
    const k = first.current ? 1 : weatherEase(dt);
    first.current = false;
    const ease = (a: number, b: number) => a + (b - a) * k;
    if (hemi.current) {
      hemi.current.intensity = ease(hemi.current.intensity, want.hemisphere);
      hemi.current.color.lerp(colors.sky.set(want.sky), k);
      hemi.current.groundColor.lerp(colors.ground.set(want.ground), k);
    }
    if (sun.current) {
      sun.current.shadow.camera.layers.enable(residentLayer);
      sun.current.shadow.camera.layers.enable(shadowOnlyLayer);
      sun.current.intensity = ease(sun.current.intensity, want.sun);
      sun.current.color.lerp(colors.sun.set(want.sunColor), k);
    }
    if (fill.current) fill.current.intensity = ease(fill.current.intensity, want.fill);
    glow.current = ease(glow.current, want.glow);
    clouds.current = ease(clouds.current, want.clouds);
    rain.current = ease(rain.current, want.rain);
    cloudColor.current.lerp(colors.cloud.set(want.cloudColor), k);
  });
  return { hemi, sun, fill, clouds, rain, cloudColor };
}

/**
 * The orthographic camera 40 from its target, easing towards the framing the view wants, with
 * the user's own offset outside (drag to turn, right or shift drag to pan, wheel and pinch to
 * zoom, keys) and, inside, following the residents who are acting.
 */
function CameraRig(props: ContentProps) {
  const { view, flats, clock, reduced, panel } = props;
  const camera = useThree((s) => s.camera) as THREE.OrthographicCamera;
  const size = useThree((s) => s.size);
  const pointer = useThree((s) => s.pointer);
  const canvas = useThree((s) => s.gl.domElement);
  const invalidate = useThree((s) => s.invalidate);
  const current = useRef<Framing | null>(null);
  const key = useRef<string>('');
  const follow = useRef<number | null>(null);
  const lastCaption = useRef<CaptionReport<unknown> | null>(null);
  const offset = useRef<CameraOffset>({ ...restOffset });
  const sinceGesture = useRef(Infinity);
  const moved = useRef(false);
  const ppm = useRef(60);
  const inside = view.mode === 'inside';
  const entering = view.mode === 'building' && view.entering !== null;
  const flat = inside ? flats.find((f) => f.id === view.id) : undefined;
  const controllable = !inside && !entering;
  const onMoved = props.onMoved;

  const setOffset = (next: CameraOffset, wanted: Framing) => {
    offset.current = clampOffset(next, wanted);
    sinceGesture.current = 0;
    invalidate();
    const now = !isRest(offset.current);
    if (now !== moved.current) {
      moved.current = now;
      onMoved?.(now);
    }
  };
  const setOffsetRef = useRef(setOffset);
  setOffsetRef.current = setOffset;
  const wantedRef = useRef<Framing | null>(null);

  // Back to rest whenever the caller recentres, the floors change or the view changes mode.
  useEffect(() => {
    offset.current = { ...restOffset };
    if (moved.current) {
      moved.current = false;
      onMoved?.(false);
    }
  }, [props.recenter, flats, view.mode, onMoved]);

  // Pointer, wheel and keys.
  useCameraGestures(canvas, controllable, offset, ppm, (next) => {
    if (wantedRef.current) setOffsetRef.current(next, wantedRef.current);
  });

  useFrame((_, dt) => {
    sinceGesture.current += dt;
    const portrait = size.width < size.height;
    const enteringFloor = entering
      ? flats.findIndex((f) => f.id === (view as { entering: string }).entering)
      : -1;
    let wanted = wantedFraming(view, {
      portrait,
      floors: flats.length,
      enteringFloor: enteringFloor >= 0 ? enteringFloor : undefined,
      flat: flat?.layout ?? null,
    });
    wantedRef.current = wanted;
    const k = viewKey(view, props.lot ?? 0);
    if (k !== key.current || !current.current) {
      key.current = k;
      current.current = jumpFraming(wanted);
      follow.current = null;
    }
    if (controllable) wanted = offsetFraming(wanted, offset.current);
    if (flat) {
      const story = flat.stories[flat.narrator];
      const poses = story ? flat.cast.map((m) => poseAt(story, m.id, clock.current)) : [];
      const centre = flat.layout.width / 2;
      const acting = actingMeanX(poses);
      // Only the part of the canvas that the side panel leaves free counts.
      const free =
        size.width - 2 * frameZoom(size.width, size.height, wanted, panel, props.coveredTop).shift;
      const viewWidth = free / Math.max(1e-6, ppm.current);
      follow.current = followedX(
        follow.current ?? 0,
        acting === null ? null : acting - centre,
        reduced ? 1e9 : dt,
        flat.layout.width,
        viewWidth,
      );
      wanted = { ...wanted, target: [follow.current, wanted.target[1], wanted.target[2]] };
    }
    const report = watchCaption(
      lastCaption.current,
      flat?.id ?? null,
      (flat && flat.stories[flat.narrator]) || null,
      clock.current,
    );
    if (report) {
      lastCaption.current = report;
      props.onCaption?.(report.caption, report.index, report.count, report.scene);
    }
    const f = blendFactor(dt, {
      sinceGesture: sinceGesture.current,
      entering,
      reducedMotion: reduced,
    });
    const c = (current.current = blendFraming(current.current, wanted, f));
    const [pa, pe] = parallax(pointer.x, pointer.y, reduced);
    const shown: Framing = { ...c, azimuth: c.azimuth + pa, elevation: c.elevation + pe };
    const [x, y, z] = cameraPosition(shown);
    camera.position.set(x, y, z);
    camera.lookAt(c.target[0], c.target[1], c.target[2]);
    camera.layers.enable(residentLayer);
    const { zoom, shift, lift } = frameZoom(size.width, size.height, c, panel, props.coveredTop);
    ppm.current = zoom;
    camera.zoom = zoom;
    if (shift || lift) {
      camera.setViewOffset(size.width, size.height, shift, -lift, size.width, size.height);
    } else camera.clearViewOffset();
    camera.updateProjectionMatrix();
  }, -1);
  return null;
}

/** The inside floor's base slab, centred on the origin, from 0.32 to 0.04 below the floor. */
const slabSize = (width: number, depth: number) => [width + 0.36, depth + 0.2] as const;

/**
 * What the slab hides of the soft shadows' plane 0.01 below it, seen from above at any
 * elevation over 6°: its footprint shrunk by 0.1.
 */
function stageGround(flat: Flat): GroundRect {
  const [W, D] = slabSize(flat.layout.width, flat.layout.depth);
  return { x0: -W / 2 + 0.1, x1: W / 2 - 0.1, z0: -D / 2 + 0.1, z1: D / 2 - 0.1 };
}

/** The inside of one floor on its base slab with side walls and the dashed walking lane. */
function InsideStage({ flat }: { flat: Flat }) {
  const { width, depth } = flat.layout;
  const office = flat.layout.plan === 'office';
  const boxes = useMemo<Box[]>(() => {
    const [W, D] = slabSize(width, depth);
    const out: Box[] = [
      { size: [W, 0.28, D], at: [0, -0.18, 0], color: '#fbf6ee' },
      { size: [W, 0.06, 0.08], at: [0, -0.02, D / 2 - 0.04], color: '#efe2d0' },
      { size: [W, 1.55, 0.18], at: [0, 0.775, -depth / 2 - 0.15], color: '#efe2d0' },
    ];
    for (const s of [-1, 1]) {
      const x = s * (width / 2 + 0.09);
      if (office) {
        out.push({ size: [0.18, 1.55, 2.9], at: [x, 0.775, -depth / 2 + 1.45], color: '#efe2d0' });
        out.push({ size: [0.18, 0.24, 1.7], at: [x, 0.12, depth / 2 - 0.85], color: '#efe2d0' });
      } else out.push({ size: [0.18, 1.55, depth], at: [x, 0.775, 0], color: '#efe2d0' });
    }
    return out;
  }, [width, depth, office]);
  // The room's volume takes a click, so that only a click beside it counts as missed and leaves
  // the flat. It is never drawn.
  const resources = useResources();
  const { height } = flat.layout;
  const room = useMemo(
    () => resources.own(new THREE.BoxGeometry(width, height, depth)),
    [resources, width, height, depth],
  );
  const hidden = resources.cachedMaterial(
    'hit',
    () => new THREE.MeshBasicMaterial({ visible: false }),
  );
  return (
    <group>
      <BoxBatch boxes={boxes} backdrop />
      <mesh
        geometry={room}
        material={hidden}
        position={[0, height / 2, 0]}
        onClick={(e) => e.stopPropagation()}
      />
      <group position={[-width / 2, 0, 0]}>
        <FlatView flat={flat} />
        <LaneMarker flat={flat} />
      </group>
    </group>
  );
}

/** White dashes along the walking lane over the stretch the cast walks, scrolling slowly. */
function LaneMarker({ flat }: { flat: Flat }) {
  const resources = useResources();
  const story = flat.stories[flat.narrator];
  const [x0, x1] = useMemo(() => (story && walkedRange(story)) || [0, 0], [story]);
  const count = Math.max(0, Math.floor((x1 - x0) / 0.22));
  const geometry = useMemo(() => resources.own(new THREE.PlaneGeometry(0.11, 0.05)), [resources]);
  const material = resources.cachedMaterial(
    'lane',
    () => new THREE.MeshBasicMaterial({ color: '#ffffff', transparent: true, opacity: 0.85 }),
  );
  const mesh = useRef<THREE.InstancedMesh>(null);
  const m = useMemo(() => new THREE.Matrix4(), []);
  const rot = useMemo(() => new THREE.Matrix4().makeRotationX(-Math.PI / 2), []);
  const lane = flat.layout.lane ?? 0.55;
  useFrame((state) => {
    const im = mesh.current;
    if (!im) return;
    const shift = (state.clock.elapsedTime * 0.5) % 0.22;
    for (let i = 0; i < count; i++) {
      m.makeTranslation(x0 + ((i * 0.22 + shift) % (x1 - x0)), 0.004, lane).multiply(rot);
      im.setMatrixAt(i, m);
    }
    im.instanceMatrix.needsUpdate = true;
  });
  if (count === 0) return null;
  return <instancedMesh ref={mesh} args={[geometry, material, count]} frustumCulled={false} />;
}

export type { ReactNode };
