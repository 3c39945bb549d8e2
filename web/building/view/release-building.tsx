// The release building beside the release notes: one floor per release, the newest dropping into
// place, a neighbour carrying a box in and another waving from the top floor. It draws frames only
// while something moves (the first 3 seconds, each replay second, a change of highlight) and
// stands still and complete with reduced motion. Loaded only when the notes open.

import { Canvas, useFrame, useThree } from '@react-three/fiber';
import { Suspense, useEffect, useMemo, useRef, useState } from 'react';
import * as THREE from 'three';
import type { Lang } from '../../analysis/model';
import { buildingHeight } from '../facade/facade';
import {
  arrivalStory,
  releaseClock,
  releaseFlats,
  releaseHood,
  releaseNeighbour,
  releaseOwner,
  replayInterval,
  windowNeighbour,
  windowNeighbourY,
  windowStory,
} from '../release/stories';
import type { Flat } from '../staging/types';

export { arrivalStory, windowStory };
import { Building } from './building';
import { Character, residentLayer } from './character';
import { ClockContext, LangContext, type SceneClock } from './context';
import { WithLabelFonts } from './fonts';
import { DemandLoop } from './frame';
import { MovingBox } from './models';
import { ResourcesContext, SceneResources, useResources } from './resources';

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
      frameloop="never"
      dpr={[1, 1.5]}
      gl={{ antialias: true, preserveDrawingBuffer: true }}
      camera={{ position: [12, 10, 25], zoom: 25, near: 0.1, far: 100 }}
      onCreated={({ camera }) => {
        camera.lookAt(0, H / 2, 0);
        camera.layers.enable(residentLayer);
      }}
      resize={{ debounce: 0 }}
    >
      <DemandLoop />
      <color attach="background" args={['#f1ecfb']} />
      <FitTall height={H} />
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

/**
 * Zoom 25, or less when the building would not fit the box: with many releases the building grows
 * taller than the 20rem it stands in, and its roof and ground must stay in view.
 */
function FitTall({ height }: { height: number }) {
  const camera = useThree((s) => s.camera) as THREE.OrthographicCamera;
  const size = useThree((s) => s.size);
  const invalidate = useThree((s) => s.invalidate);
  useEffect(() => {
    camera.zoom = Math.min(25, (0.88 * size.height) / (height + 2.2));
    camera.updateProjectionMatrix();
    invalidate();
  }, [camera, size.height, height, invalidate]);
  return null;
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
  const windowY = windowNeighbourY(n);

  // A replay tick every 35 s makes the window neighbour wave again.
  useEffect(() => {
    if (reduced) return;
    const id = setInterval(() => {
      replay.current = performance.now();
      invalidate();
    }, replayInterval * 1000);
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
    const state = releaseClock(t, r, reduced);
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
          owner={releaseOwner}
          hood={releaseHood}
          hovered={highlighted}
          onHover={setHovered}
          onSelect={onSelect}
          arrival={clock}
          still
        />
        <Character
          id={releaseNeighbour.id}
          model={releaseNeighbour.model}
          story={arrivalStory}
          label=""
          color={releaseNeighbour.color}
          hideFlag="inside"
        />
        <MovingBox id="box" story={arrivalStory} />
        {n > 0 ? (
          <Character
            id={windowNeighbour.id}
            model={windowNeighbour.model}
            story={windowStory}
            label=""
            color={releaseNeighbour.color}
            hideFlag={windowNeighbour.hideFlag}
            y={windowY}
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
