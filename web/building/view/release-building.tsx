// The release building beside the release notes: one floor per release, the newest dropping into
// place, a neighbour carrying a box in and another waving from the top floor. It draws frames only
// while something moves (the first 3 seconds, each replay second, a change of highlight) and
// stands still and complete with reduced motion. Loaded only when the notes open.

import { Canvas, useFrame, useThree } from '@react-three/fiber';
import { Suspense, useEffect, useMemo, useRef, useState } from 'react';
import * as THREE from 'three';
import type { Lang } from '../../analysis/text';
import { buildingHeight } from '../facade/facade';
import { buildStory, type Story } from '../planner/story';
import type { Flat } from '../staging/types';
import { Building } from './building';
import { Character, residentLayer } from './character';
import { ClockContext, LangContext, type SceneClock } from './context';
import { WithLabelFonts } from './fonts';
import { MovingBox } from './models';
import { ResourcesContext, SceneResources, useResources } from './resources';

const hood = { palette: 1, block: null, awning: '#9b7ac1' } as const;
const replayEvery = 35_000;

/** The neighbour walking in with a box: to the pavement before the door, to the door, inside. */
export const arrivalStory: Story = buildStory(
  new Map([['neighbor', { at: [-1.8, 2.1] as const, yaw: Math.PI / 2 }]]),
  [
    {
      dur: 0.8,
      acts: new Map([['neighbor', { walk: [0, 1.65] as const }]]),
      props: new Map([['box', 'neighbor']]),
      flags: new Map([['inside', false]]),
    },
    { dur: 0.5, acts: new Map([['neighbor', { walk: [0, 1.05] as const }]]) },
    { dur: 3600, flags: new Map([['inside', true]]), props: new Map([['box', null]]) },
  ],
  1.8,
);

/** The neighbour at the top floor's window: hidden, then a wave, then standing there. */
export const windowStory: Story = buildStory(
  new Map([['window', { at: [0.8, 1.32] as const, yaw: 0 }]]),
  [
    { dur: 1.8, flags: new Map([['waiting', true]]) },
    {
      dur: 0.9,
      flags: new Map([['waiting', false]]),
      acts: new Map([['window', { anim: 'interact-right' }]]),
    },
    { dur: 3600, acts: new Map([['window', { anim: 'idle' }]]) },
  ],
);

/** One floor per release, oldest at the bottom. */
export function releaseFlats(versions: readonly string[]): Flat[] {
  return versions.map((v) => ({
    id: v,
    repo: v,
    language: { name: 'Brindlecote', color: '#9b7ac1' },
    docker: false,
    layout: { width: 4.4, depth: 2.4, height: 1.15, rooms: [], door: [0, 1] as const },
    cast: [],
    stories: {},
    narrator: '',
    intro: { pt: v, en: v },
    visitors: [],
    status: {},
  }));
}

/**
 * The scene clock at t seconds since the first frame, r seconds since the last replay tick
 * (null before the first): 1.8 + r during a replay's first second, else min(t, 3); paused from
 * t = 3 unless a replay runs. Also the glow's opacity.
 */
export function releaseClock(
  t: number,
  r: number | null,
): { current: number; paused: boolean; glow: number } {
  const replaying = r !== null && r < 1;
  return {
    current: replaying ? 1.8 + r : Math.min(t, 3),
    paused: t >= 3 && !replaying,
    glow: 0.6 * Math.max(0, 1 - Math.abs(t - 1.05) / 0.35),
  };
}

const reducedQuery = '(prefers-reduced-motion: reduce)';

function useReducedMotion(): boolean {
  const [reduced, setReduced] = useState(
    () => typeof matchMedia === 'function' && matchMedia(reducedQuery).matches,
  );
  useEffect(() => {
    if (typeof matchMedia !== 'function') return;
    const q = matchMedia(reducedQuery);
    const change = () => setReduced(q.matches);
    q.addEventListener('change', change);
    return () => q.removeEventListener('change', change);
  }, []);
  return reduced;
}

export interface ReleaseBuildingProps {
  /** Oldest first. */
  versions: readonly string[];
  selected: string;
  onSelect: (version: string) => void;
  lang: Lang;
}

export default function ReleaseBuilding({
  versions,
  selected,
  onSelect,
  lang,
}: ReleaseBuildingProps) {
  const [resources] = useState(() => new SceneResources());
  useEffect(() => () => resources.dispose(), [resources]);
  const reduced = useReducedMotion();
  const [clock] = useState<SceneClock>(() => ({ current: 0, paused: false, rate: 1 }));
  const flats = useMemo(() => releaseFlats(versions), [versions]);
  const H = buildingHeight(versions.length);
  return (
    <Canvas
      orthographic
      frameloop="demand"
      dpr={[1, 1.5]}
      gl={{ antialias: true, preserveDrawingBuffer: true }}
      camera={{ position: [12, 10, 25], zoom: 25, near: 0.1, far: 100 }}
      onCreated={({ camera }) => {
        camera.lookAt(0, H / 2, 0);
        camera.layers.enable(residentLayer);
      }}
    >
      <color attach="background" args={['#f1ecfb']} />
      <ambientLight intensity={1} />
      <directionalLight position={[6, 12, 10]} intensity={1.6} />
      <ResourcesContext.Provider value={resources}>
        <LangContext.Provider value={lang}>
          <ClockContext.Provider value={clock}>
            <ReleaseScene
              flats={flats}
              selected={selected}
              onSelect={onSelect}
              clock={clock}
              reduced={reduced}
            />
          </ClockContext.Provider>
        </LangContext.Provider>
      </ResourcesContext.Provider>
    </Canvas>
  );
}

function ReleaseScene({
  flats,
  selected,
  onSelect,
  clock,
  reduced,
}: {
  flats: Flat[];
  selected: string;
  onSelect: (v: string) => void;
  clock: SceneClock;
  reduced: boolean;
}) {
  const [hovered, setHovered] = useState<string | null>(null);
  const invalidate = useThree((s) => s.invalidate);
  const start = useRef<number | null>(null);
  const replay = useRef<number | null>(null);
  const settle = useRef(0);
  const glow = useRef<THREE.Mesh>(null);
  const resources = useResources();
  const n = flats.length;
  const topBase = buildingHeight(Math.max(0, n - 1));

  // A replay tick every 35 s makes the window neighbour wave again.
  useEffect(() => {
    if (reduced) return;
    const id = setInterval(() => {
      replay.current = performance.now();
      invalidate();
    }, replayEvery);
    return () => clearInterval(id);
  }, [reduced, invalidate]);
  // A change of highlight eases the window glow: draw for a moment.
  const highlighted = hovered ?? selected;
  useEffect(() => {
    settle.current = performance.now() + 800;
    invalidate();
  }, [highlighted, invalidate, reduced]);

  useFrame(() => {
    const now = performance.now();
    start.current ??= now;
    const t = (now - start.current) / 1000;
    const r = replay.current === null ? null : (now - replay.current) / 1000;
    const state = reduced ? { current: 3, paused: true, glow: 0 } : releaseClock(t, r);
    clock.current = state.current;
    clock.paused = state.paused;
    if (glow.current) (glow.current.material as THREE.MeshStandardMaterial).opacity = state.glow;
    if (!state.paused || now < settle.current) invalidate();
  });
  const [plane, glowMaterial, ground] = useMemo(
    () => [
      resources.own(new THREE.PlaneGeometry(4.6, 1.2)),
      resources.own(
        new THREE.MeshStandardMaterial({
          color: '#ffecb5',
          emissive: '#ffe8a5',
          emissiveIntensity: 2,
          transparent: true,
          opacity: 0,
          depthWrite: false,
        }),
      ),
      resources.own(new THREE.BoxGeometry(7, 0.25, 5)),
    ],
    [resources],
  );
  return (
    <Suspense fallback={null}>
      <WithLabelFonts>
        <mesh geometry={ground} material={resources.material('#d9cef0')} position={[0, -0.15, 0]} />
        <Building
          flats={flats}
          owner="Brindlecote"
          hood={hood}
          hovered={highlighted}
          onHover={setHovered}
          onSelect={onSelect}
          arrival={clock}
          still
        />
        <Character
          id="neighbor"
          model="character-female-d"
          story={arrivalStory}
          label=""
          color="#eaa26c"
          hideFlag="inside"
        />
        <MovingBox id="box" story={arrivalStory} />
        {n > 0 ? (
          <Character
            id="window"
            model="character-male-a"
            story={windowStory}
            label=""
            color="#eaa26c"
            hideFlag="waiting"
            y={topBase + 0.15}
          />
        ) : null}
        <mesh
          ref={glow}
          geometry={plane}
          material={glowMaterial}
          position={[0, topBase + 0.58, 1.27]}
        />
      </WithLabelFonts>
    </Suspense>
  );
}
