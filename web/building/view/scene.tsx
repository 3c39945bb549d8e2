// The root of the 3-D view: the canvas with its orthographic camera and rig, the weather's lights
// easing from one kind to the next, the scene clock, and either the building in its street or the
// stage of one floor seen from inside. The render loop is ours: the canvas never draws by itself
// (frameloop "never"); a timer advances it in real time, or the caller drives it by exact steps,
// so the same scene advanced to the same time draws the same picture. Closing the view disposes
// everything the scene made for itself.

import { ContactShadows } from '@react-three/drei';
import { Canvas, useFrame, useThree } from '@react-three/fiber';
import {
  Suspense,
  useEffect,
  useMemo,
  useRef,
  useState,
  type MutableRefObject,
  type ReactNode,
} from 'react';
import * as THREE from 'three';
import type { Lang } from '../../analysis/text';
import { captionAt, poseAt } from '../planner/story';
import type { Flat } from '../staging/types';
import { Building } from './building';
import {
  ClockContext,
  GlowContext,
  LangContext,
  WallTimeContext,
  WeatherContext,
  type SceneClock,
  type Weather,
} from './context';
import { FlatView } from './flat-view';
import {
  buildingHeight,
  indoorSettings,
  neighbourhood,
  wantedFraming,
  weatherSettings,
  type Framing,
  type View,
} from './interim';
import { ResourcesContext, SceneResources, useResources } from './resources';
import { Sky } from './sky';
import { Cars, Clouds, Neighbors, Rain, Street } from './street';
import { BoxBatch, type Box } from './boxes';

export type { View };

export interface CameraOffset {
  az: number;
  zoom: number;
  s: number;
  y: number;
}
export const restOffset: CameraOffset = { az: 0, zoom: 1, s: 0, y: 0 };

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
  onCaption?: (caption: unknown, index: number, count: number) => void;
  recenter?: unknown;
  onMoved?: (moved: boolean) => void;
  lot?: number;
  restart?: unknown;
  paused?: boolean;
  rate?: number;
  clock?: MutableRefObject<SceneClock | null>;
  panel?: boolean;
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
  const restartSeen = useRef(props.restart);
  useEffect(() => {
    if (props.restart !== restartSeen.current) {
      restartSeen.current = props.restart;
      if (props.restart != null && !reduced) clock.current = 0;
    }
  }, [props.restart, reduced, clock]);
  return (
    <div
      className="bc-building-scene"
      style={{ position: 'relative', width: '100%', height: '100%', overflow: 'hidden' }}
    >
      <Sky near={inside} weather={weather} mirror={hood.mirror} />
      <Canvas
        orthographic
        frameloop="never"
        shadows
        flat
        dpr={Math.min(typeof devicePixelRatio === 'number' ? devicePixelRatio : 1, 1.5)}
        gl={{ antialias: true, alpha: true, preserveDrawingBuffer: Boolean(props.onFrame) }}
        camera={{ position: [10, 8, 30], near: 0.1, far: 200, zoom: 60 }}
        style={{ position: 'absolute', inset: 0 }}
        onPointerMissed={() => {
          if (inside) props.onBack?.();
        }}
      >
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
  hood: ReturnType<typeof neighbourhood>;
  clock: SceneClock;
  reduced: boolean;
  panel: boolean;
}

function SceneContent(props: ContentProps) {
  const { weather, view, flats, hood, clock } = props;
  const inside = view.mode === 'inside';
  const [glow] = useState(() => ({ current: weatherSettings[weather].glow }));
  const lightState = useWeatherLights(weather, inside, glow);
  const flat = inside ? flats.find((f) => f.id === view.id) : undefined;
  return (
    <GlowContext.Provider value={glow}>
      <Loop clock={clock} asleep={props.asleep} drive={props.drive} onFrame={props.onFrame} />
      <hemisphereLight ref={lightState.hemi} />
      <directionalLight
        ref={lightState.sun}
        position={[5, 11, 9]}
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
        {flat ? (
          <InsideStage flat={flat} />
        ) : (
          <group>
            <Building
              flats={flats}
              owner={props.owner}
              hood={hood}
              hovered={props.hovered}
              onHover={props.onHover}
              onSelect={props.onSelect}
            />
            <Street variant={hood.street} />
            <Neighbors neighbors={hood.neighbors} />
            <Cars />
            <Clouds
              top={buildingHeight(flats.length)}
              amount={lightState.clouds}
              color={lightState.cloudColor}
            />
            <Rain top={buildingHeight(flats.length)} amount={lightState.rain} />
          </group>
        )}
        <ContactShadows
          opacity={0.22}
          blur={2.4}
          far={3}
          resolution={256}
          scale={inside ? 14 : 22}
          position={[0, inside ? -0.33 : -0.019, 0]}
        />
        <Ready onReady={props.onReady} />
      </Suspense>
    </GlowContext.Provider>
  );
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
 * The render loop: each tick advances the scene clock (unless paused, by at most 0.1 s times the
 * rate) and draws one frame. Real time comes from animation frames; with `asleep` or `drive` no
 * timer runs, and `drive(step)` advances by exactly `step` seconds. When the loop wakes, the time
 * it slept is not counted.
 */
function Loop({
  clock,
  asleep,
  drive,
  onFrame,
}: {
  clock: SceneClock;
  asleep?: boolean;
  drive?: MutableRefObject<((step: number) => void) | null>;
  onFrame?: (c: HTMLCanvasElement) => void;
}) {
  const advance = useThree((s) => s.advance);
  const gl = useThree((s) => s.gl);
  const elapsed = useRef(0);
  const onFrameRef = useRef(onFrame);
  useEffect(() => {
    onFrameRef.current = onFrame;
  });
  const step = useMemo(
    () => (dt: number) => {
      if (!clock.paused) clock.current += Math.min(dt, 0.1) * clock.rate;
      elapsed.current += dt;
      advance(elapsed.current);
      onFrameRef.current?.(gl.domElement);
    },
    [clock, advance, gl],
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
    let last: number | null = null;
    let id = 0;
    const tick = (now: number) => {
      const dt = last === null ? 0 : Math.min((now - last) / 1000, 0.25);
      last = now;
      step(dt);
      id = requestAnimationFrame(tick);
    };
    id = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(id);
  }, [asleep, drive, step]);
  return null;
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
  const target = useMemo(
    () => ({
      sky: new THREE.Color(),
      ground: new THREE.Color(),
      sunColor: new THREE.Color(),
      cloud: new THREE.Color(),
    }),
    [],
  );
  useFrame((_, dt) => {
    const o = weatherSettings[weather];
    const i = indoorSettings[weather];
    const k = first.current ? 1 : 1 - Math.exp(-1.6 * dt);
    first.current = false;
    const ease = (a: number, b: number) => a + (b - a) * k;
    target.sky.set(inside ? i.sky : o.sky);
    target.ground.set(inside ? '#c3cdf5' : o.ground);
    target.sunColor.set(inside ? i.sunColor : o.sunColor);
    target.cloud.set(o.cloudColor);
    if (hemi.current) {
      hemi.current.intensity = ease(hemi.current.intensity, inside ? i.hemisphere : o.hemisphere);
      hemi.current.color.lerp(target.sky, k);
      hemi.current.groundColor.lerp(target.ground, k);
    }
    if (sun.current) {
      sun.current.intensity = ease(sun.current.intensity, inside ? i.sun : o.sun);
      sun.current.color.lerp(target.sunColor, k);
    }
    if (fill.current) fill.current.intensity = ease(fill.current.intensity, o.fill);
    glow.current = ease(glow.current, o.glow);
    clouds.current = ease(clouds.current, o.clouds);
    rain.current = ease(rain.current, o.rain);
    cloudColor.current.lerp(target.cloud, k);
  });
  return { hemi, sun, fill, clouds, rain, cloudColor };
}

/** The orthographic camera 40 from its target, easing towards the framing the view wants. */
function CameraRig(props: ContentProps) {
  const { view, flats, clock, reduced, panel } = props;
  const camera = useThree((s) => s.camera) as THREE.OrthographicCamera;
  const size = useThree((s) => s.size);
  const current = useRef<Framing | null>(null);
  const key = useRef<string>('');
  const followX = useRef<number | null>(null);
  const lastCaption = useRef<unknown>(undefined);
  const inside = view.mode === 'inside';
  const flat = inside ? flats.find((f) => f.id === view.id) : undefined;
  useFrame((_, dt) => {
    const portrait = size.width < size.height;
    const wanted = wantedFraming(view, flats, portrait);
    const viewKey = inside ? `in:${view.id}` : `out:${props.lot ?? 0}`;
    if (viewKey !== key.current || !current.current) {
      key.current = viewKey;
      current.current = {
        ...wanted,
        target: [...wanted.target],
        fitW: wanted.fitW * 1.35,
        fitH: wanted.fitH * 1.35,
      };
      followX.current = null;
    }
    const entering = view.mode === 'building' && view.entering !== null;
    const k = reduced ? 1 : 1 - Math.exp(-(entering ? 6 : 3.2) * dt);
    const c = current.current;
    // Inside, the camera follows the residents who are doing something.
    if (flat) {
      const story = flat.stories[flat.narrator];
      let sum = 0;
      let n = 0;
      if (story)
        for (const m of flat.cast) {
          const p = poseAt(story, m.id, clock.current);
          if (p && p.anim !== 'idle' && !p.rest) {
            sum += p.x;
            n++;
          }
        }
      const centre = flat.layout.width / 2;
      const want = n > 0 ? sum / n : centre;
      followX.current =
        followX.current === null
          ? centre
          : followX.current + (want - followX.current) * (reduced ? 1 : 1 - Math.exp(-1.4 * dt));
      const zoomNow = Math.min(size.width / c.fitW, size.height / c.fitH);
      const halfView = size.width / zoomNow / 2;
      const span = Math.max(0, flat.layout.width / 2 - halfView + 0.25);
      const x = Math.max(-span, Math.min(span, followX.current - centre));
      wanted.target[0] = x;
      // Captions: report each change with its index among the story's captions.
      if (story) {
        const caption = captionAt(story, clock.current);
        if (caption !== lastCaption.current) {
          lastCaption.current = caption;
          props.onCaption?.(
            caption,
            story.captions.findIndex((s) => s.caption === caption),
            story.captions.length,
          );
        }
      }
    } else if (lastCaption.current !== null) {
      lastCaption.current = null;
      props.onCaption?.(null, -1, 0);
    }
    for (let i = 0; i < 3; i++) c.target[i] = c.target[i]! + (wanted.target[i]! - c.target[i]!) * k;
    c.azimuth += (wanted.azimuth - c.azimuth) * k;
    c.elevation += (wanted.elevation - c.elevation) * k;
    c.fitW += (wanted.fitW - c.fitW) * k;
    c.fitH += (wanted.fitH - c.fitH) * k;
    const [tx, ty, tz] = c.target;
    const r = 40;
    camera.position.set(
      tx + r * Math.sin(c.azimuth) * Math.cos(c.elevation),
      ty + r * Math.sin(c.elevation),
      tz + r * Math.cos(c.azimuth) * Math.cos(c.elevation),
    );
    camera.lookAt(tx, ty, tz);
    const side = panel && size.width >= 1024 ? 360 : 0;
    camera.zoom = Math.min((size.width - side) / c.fitW, size.height / c.fitH);
    if (side) camera.setViewOffset(size.width, size.height, side / 2, 0, size.width, size.height);
    else camera.clearViewOffset();
    camera.updateProjectionMatrix();
  }, -1);
  return null;
}

/** The inside of one floor on its base slab with side walls and the dashed walking lane. */
function InsideStage({ flat }: { flat: Flat }) {
  const { width, depth } = flat.layout;
  const office = flat.layout.plan === 'office';
  const boxes = useMemo<Box[]>(() => {
    const W = width + 0.36;
    const D = depth + 0.2;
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
  return (
    <group>
      <BoxBatch boxes={boxes} />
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
  const [x0, x1] = useMemo(() => {
    let lo = Infinity;
    let hi = -Infinity;
    for (const m of flat.cast)
      for (const s of story?.tracks.get(m.id) ?? [])
        for (const p of [s.from, s.to]) {
          lo = Math.min(lo, p[0]);
          hi = Math.max(hi, p[0]);
        }
    return lo < hi ? [lo, hi] : [0, 0];
  }, [flat, story]);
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
