// The street around the building: pavement, road and lawn, planters, trees, lamps, a bench or a
// bus stop, a hydrant, the neighbour buildings, cars, clouds and rain. The static parts are one
// list of boxes merged per colour; the moving ones (cars, clouds, rain) read the render clock.

import { useFrame } from '@react-three/fiber';
import { useMemo, useRef } from 'react';
import * as THREE from 'three';
import { BoxBatch, type Box, type Reach } from './boxes';
import { useGlow } from './context';
import { carAt, cars, cloudAt, cloudCount, cloudShows } from '../street/motion';
import type { Neighbour } from '../street/neighbourhood';
import { rainDropCount, rainDrops, rainLook, stepRain } from '../street/rain';
import { useResources } from './resources';
import { flatLambert } from './shader-tweaks';

const half = 2.2;
const front = 1.2;

interface Tree {
  x: number;
  z: number;
  size: number;
  hue: number;
}

const treesA: Tree[] = [
  { x: -1.1, z: -0.3, size: 1.25, hue: 0 },
  { x: -2.3, z: 0.4, size: 0.95, hue: 1 },
  { x: -1.6, z: 1.95, size: 0.8, hue: 2 },
  { x: 1.15, z: -0.4, size: 1.3, hue: 3 },
  { x: 2.4, z: 0.3, size: 1, hue: 1 },
];
const treesB: Tree[] = [
  { x: -1.3, z: -0.2, size: 1.15, hue: 2 },
  { x: -2.4, z: 0.5, size: 0.9, hue: 3 },
  { x: 1.1, z: -0.3, size: 1.1, hue: 0 },
];
const greens = ['#8fcf8a', '#7cc27f', '#a6d98c', '#6fb87a'];

/** The trees of a street variant, pushed out beside the building and mirrored in variant 1. */
export function streetTrees(variant: number): Tree[] {
  const list = variant === 2 ? treesB : treesA;
  return list.map((t) => {
    const x = t.x + Math.sign(t.x) * half;
    return { ...t, x: variant === 1 ? -x : x };
  });
}

// The paved strip in front of the building, from the near pavement's inner edge (z walk0) over
// the road (road0 to road1) to the far pavement, whose centre is farWalk.
const walk0 = front;
const walk1 = front + 1.3;
const road0 = walk1 + 0.06;
const road1 = road0 + 1.5;
const farWalk = road1 + 0.56;

/**
 * The ground the paved strip covers whatever the camera, in world x and z, for the soft shadows'
 * plane 0.019 below its lowest top: shrunk by 0.4 at its edges, as far as a ray at the lowest
 * elevation the street is ever seen from (0.06) travels across while rising that high.
 */
export const pavedGround = { x0: -100, x1: 100, z0: walk0 + 0.4, z1: farWalk + 0.5 - 0.4 };

/** The street lamps: where they stand, and where and how far their light shines. */
export const lamps = {
  xs: [-(half + 0.55), half + 0.55],
  z: 2.35,
  light: [0, 1.5, 0.1] as const,
  reach: 3.2,
};

/** The lamps' point lights in the world's coordinates (the street stands at the origin). */
export const lampLights: readonly Reach[] = lamps.xs.map((x) => ({
  at: [x + lamps.light[0], lamps.light[1], lamps.z + lamps.light[2]],
  reach: lamps.reach,
}));

const lawnTop = -0.02;

/**
 * Where the lawn before the street passes beyond the lamps' reach (rounded up to a centimetre).
 * Nothing stands beyond the far pavement and the sun shines from the front, so no shadow falls
 * there either: from there on the lawn is lit by the sky and the sun alone.
 */
export const lawnBeyondLamps =
  Math.ceil(
    100 *
      (lamps.z + lamps.light[2] + Math.sqrt(lamps.reach ** 2 - (lamps.light[1] - lawnTop) ** 2)),
  ) / 100;

/** The static boxes of the street for a variant. */
export function streetBoxes(variant: number): Box[] {
  const out: Box[] = [];
  const length = 2 * half + 30;
  // The lawn reaches far towards the viewer, so its edge never shows.
  const [lawn0, lawn1] = [-9, 31];
  const lawn = (z0: number, z1: number) =>
    ({
      size: [200, 0.02, z1 - z0],
      at: [0, lawnTop - 0.01, (z0 + z1) / 2],
      color: '#d3ebc4',
    }) as const;
  out.push({ ...lawn(lawn0, lawnBeyondLamps), lit: true });
  out.push({ ...lawn(lawnBeyondLamps, lawn1), lit: true, sunOnly: true });
  out.push({ size: [length, 0.04, 1.3], at: [0, -0.0, (walk0 + walk1) / 2], color: '#ece7df' });
  for (let x = -length / 2 + 0.5, k = 0; x < length / 2; x += 0.5, k++) {
    out.push({ size: [0.015, 0.042, 1.3], at: [x, 0, (walk0 + walk1) / 2], color: '#ddd5ca' });
    if (k % 3 === 0)
      out.push({ size: [0.28, 0.022, 0.05], at: [x, 0.0, (road0 + road1) / 2], color: '#f4f1ea' });
  }
  out.push({ size: [length, 0.07, 0.08], at: [0, 0.0, walk1 + 0.02], color: '#d5cfc6' });
  out.push({ size: [length, 0.02, 1.5], at: [0, -0.01, (road0 + road1) / 2], color: '#8c90a3' });
  out.push({ size: [length, 0.07, 0.08], at: [0, 0.0, road1 + 0.02], color: '#d5cfc6' });
  out.push({ size: [length, 0.04, 1.0], at: [0, 0, farWalk], color: '#ece7df' });
  // Planters at the building's corners.
  for (const s of [-1, 1]) {
    out.push({ size: [0.5, 0.2, 0.3], at: [s * (half + 0.1), 0.1, front + 0.2], color: '#b98a5e' });
    out.push({
      size: [0.44, 0.04, 0.24],
      at: [s * (half + 0.1), 0.2, front + 0.2],
      color: '#7a5a44',
    });
  }
  const m = variant === 1 ? -1 : 1;
  if (variant === 2) {
    // A bus stop: roof, back pane, posts and a seat.
    const x = 4.1;
    out.push({ size: [1.2, 0.04, 0.5], at: [x, 0.9, 2.15], color: '#5b8def' });
    out.push({ size: [1.1, 0.6, 0.02], at: [x, 0.5, 1.93], color: '#cfe6f7' });
    out.push({ size: [0.04, 0.9, 0.04], at: [x - 0.56, 0.45, 1.93], color: '#5a5f75' });
    out.push({ size: [0.04, 0.9, 0.04], at: [x + 0.56, 0.45, 1.93], color: '#5a5f75' });
    out.push({ size: [0.9, 0.04, 0.18], at: [x, 0.22, 2.02], color: '#dcb386' });
  } else {
    const x = 3.9 * m;
    out.push({ size: [0.8, 0.04, 0.22], at: [x, 0.2, 1.75], color: '#dcb386' });
    out.push({ size: [0.8, 0.16, 0.04], at: [x, 0.32, 1.64], color: '#dcb386' });
    for (const dx of [-0.34, 0.34])
      out.push({ size: [0.04, 0.2, 0.2], at: [x + dx, 0.1, 1.74], color: '#5a5f75' });
  }
  // The fire hydrant.
  const hx = -3.4 * m;
  out.push({ size: [0.1, 0.2, 0.1], at: [hx, 0.1, 2.3], color: '#e2554f' });
  out.push({ size: [0.16, 0.04, 0.05], at: [hx, 0.13, 2.3], color: '#e2554f' });
  out.push({ size: [0.12, 0.04, 0.12], at: [hx, 0.22, 2.3], color: '#c9443f' });
  return out;
}

export function Street({ variant }: { variant: number }) {
  const boxes = useMemo(() => streetBoxes(variant), [variant]);
  const trees = useMemo(() => streetTrees(variant), [variant]);
  return (
    <group>
      {/* Flat street pieces only receive shadows: they would cast onto nothing but themselves. */}
      <BoxBatch boxes={boxes} cast={false} backdrop lights={lampLights} />
      {trees.map((t, k) => (
        <TreeShape key={k} tree={t} />
      ))}
      {lamps.xs.map((x) => (
        <Lamp key={x} x={x} />
      ))}
    </group>
  );
}

function TreeShape({ tree }: { tree: Tree }) {
  const resources = useResources();
  const [trunk, crown] = useMemo(
    () => [
      resources.own(new THREE.CylinderGeometry(0.05, 0.07, 0.6, 7)),
      resources.own(new THREE.IcosahedronGeometry(0.38, 0)),
    ],
    [resources],
  );
  const s = tree.size;
  return (
    <group position={[tree.x, 0, tree.z]} scale={s}>
      <mesh
        geometry={trunk}
        material={resources.material('#9a7356')}
        position={[0, 0.3, 0]}
        castShadow
      />
      {[
        [0, 0.78, 0, 1],
        [0.16, 1.02, 0.05, 0.78],
        [-0.12, 1.2, -0.06, 0.6],
      ].map(([x, y, z, r], k) => (
        <mesh
          key={k}
          geometry={crown}
          material={resources.flatMaterial(greens[(tree.hue + k) % 4]!)}
          position={[x!, y!, z!]}
          scale={r}
          castShadow
        />
      ))}
    </group>
  );
}

/** The glow from which the lamps' point lights are on (rain is 0.5, night 1). */
const lampLightFrom = 0.4;

function Lamp({ x }: { x: number }) {
  const resources = useResources();
  const glow = useGlow();
  const [pole, globe] = useMemo(
    () => [
      resources.own(new THREE.CylinderGeometry(0.025, 0.03, 1.5, 8)),
      resources.own(new THREE.SphereGeometry(0.09, 14, 10)),
    ],
    [resources],
  );
  const light = useMemo(
    () =>
      resources.own(
        new THREE.MeshStandardMaterial({
          color: '#fff6dc',
          emissive: '#ffd98a',
          emissiveIntensity: 0.2,
        }),
      ),
    [resources],
  );
  const point = useRef<THREE.PointLight>(null);
  useFrame(() => {
    light.emissiveIntensity = 0.2 + 1.6 * glow.current;
    // Point lights are costly for every lit pixel: they only light up in rain and at night.
    if (point.current) {
      point.current.visible = glow.current > lampLightFrom;
      point.current.intensity = 1.4 * glow.current;
    }
  });
  return (
    <group position={[x, 0, lamps.z]}>
      <mesh
        geometry={pole}
        material={resources.material('#5a5f75')}
        position={[0, 0.75, 0]}
        castShadow
      />
      <mesh geometry={globe} material={light} position={[0, 1.55, 0]} />
      <pointLight
        ref={point}
        position={lamps.light}
        color="#ffd9a3"
        distance={lamps.reach}
        decay={1.6}
        intensity={0}
      />
    </group>
  );
}

/** The neighbour buildings, as boxes: body, storeys of windows, roof trim, shop or door. */
export function neighbourBoxes(neighbors: readonly Neighbour[]): Box[] {
  const out: Box[] = [];
  for (const n of neighbors) {
    const h = 1 + 0.9 * n.floors;
    const zc = front - n.depth / 2;
    out.push({ size: [n.width, h, n.depth], at: [n.x, h / 2, zc], color: n.color });
    out.push({
      size: [n.width + 0.08, 0.08, n.depth + 0.08],
      at: [n.x, h + 0.04, zc],
      color: n.trim,
    });
    if (n.floors > 3)
      out.push({
        size: [0.6, 0.3, 0.5],
        at: [n.x - n.width * 0.2, h + 0.23, zc - 0.2],
        color: '#b8bfd0',
      });
    const cols = Math.max(2, Math.floor(n.width / 0.75));
    const colW = n.width / cols;
    for (let f = 0; f < n.floors; f++) {
      const y = 1 + 0.9 * f + 0.45;
      for (let c = 0; c < cols; c++) {
        const x = n.x - n.width / 2 + colW * (c + 0.5);
        out.push({ size: [colW * 0.52, 0.42, 0.03], at: [x, y, front + 0.005], color: '#eef3fb' });
        out.push({
          size: [colW * 0.62, 0.04, 0.06],
          at: [x, y - 0.23, front + 0.02],
          color: n.trim,
        });
      }
    }
    if (n.shop) {
      out.push({
        size: [n.width * 0.72, 0.55, 0.03],
        at: [n.x, 0.38, front + 0.005],
        color: '#d7ecf8',
      });
      out.push({
        size: [n.width * 0.8, 0.04, 0.4],
        at: [n.x, 0.78, front + 0.18],
        color: n.shop,
        rotX: 0.3,
      });
    } else {
      out.push({ size: [0.36, 0.66, 0.03], at: [n.x, 0.33, front + 0.005], color: '#8a6f5a' });
      for (const s of [-1, 1])
        out.push({
          size: [0.36, 0.34, 0.03],
          at: [n.x + s * n.width * 0.3, 0.5, front + 0.005],
          color: '#eef3fb',
        });
    }
  }
  return out;
}

export function Neighbors({ neighbors }: { neighbors: readonly Neighbour[] }) {
  const boxes = useMemo(() => neighbourBoxes(neighbors), [neighbors]);
  // The neighbours stand beside the building, not in front of it: their shadows would fall on
  // the lawn only, so they only receive.
  return <BoxBatch boxes={boxes} cast={false} lights={lampLights} />;
}

export function Cars() {
  return (
    <group>
      {cars.map((c, k) => (
        <CarShape key={k} car={c} />
      ))}
    </group>
  );
}

function CarShape({ car }: { car: (typeof cars)[number] }) {
  const { color, z, direction: dir } = car;
  const resources = useResources();
  const glow = useGlow();
  const group = useRef<THREE.Group>(null);
  const [body, cabin, wheel, lamp] = useMemo(
    () => [
      resources.own(new THREE.BoxGeometry(0.9, 0.2, 0.44)),
      resources.own(new THREE.BoxGeometry(0.5, 0.17, 0.4)),
      resources.own(new THREE.CylinderGeometry(0.075, 0.075, 0.06, 12)),
      resources.own(new THREE.BoxGeometry(0.02, 0.05, 0.08)),
    ],
    [resources],
  );
  const glass = resources.cachedMaterial(
    'car-glass',
    () => new THREE.MeshStandardMaterial({ color: '#cfe6f7', roughness: 0.2 }),
  );
  const lights = useMemo(
    () =>
      resources.own(
        new THREE.MeshStandardMaterial({
          color: '#fff6dc',
          emissive: '#ffe9a8',
          emissiveIntensity: 0.2,
        }),
      ),
    [resources],
  );
  useFrame((state) => {
    const g = group.current;
    if (!g) return;
    const { x, bounce } = carAt(car, state.clock.elapsedTime);
    g.position.set(x, 0.1 + bounce, z);
    lights.emissiveIntensity = 0.2 + 2 * glow.current;
  });
  return (
    <group ref={group} rotation-y={dir > 0 ? 0 : Math.PI}>
      <mesh
        geometry={body}
        material={resources.material(color)}
        position={[0, 0.06, 0]}
        castShadow
      />
      <mesh geometry={cabin} material={glass} position={[-0.05, 0.245, 0]} castShadow />
      {[
        [-0.28, -0.2],
        [0.28, -0.2],
        [-0.28, 0.2],
        [0.28, 0.2],
      ].map(([x, wz]) => (
        <mesh
          key={`${x}${wz}`}
          geometry={wheel}
          material={resources.material('#33374d')}
          position={[x!, -0.025, wz!]}
          rotation-x={Math.PI / 2}
        />
      ))}
      {[-0.14, 0.14].map((wz) => (
        <mesh key={wz} geometry={lamp} material={lights} position={[0.45, 0.08, wz]} />
      ))}
    </group>
  );
}

/** Eight drifting clouds; cloud k shows while k/8 is below the weather's cloud amount. */
export function Clouds({
  top,
  amount,
  color,
}: {
  top: number;
  amount: { current: number };
  color: { current: THREE.Color };
}) {
  const resources = useResources();
  // Faceted: each face's normal its own, so it is lit per vertex like a box.
  const puff = useMemo(() => {
    const g = new THREE.IcosahedronGeometry(0.5, 1);
    g.computeVertexNormals();
    return resources.own(g);
  }, [resources]);
  // Matte, and lit by the sky and the sun alone: high above the lamps, and above every caster.
  const material = useMemo(
    () =>
      resources.own(
        flatLambert({ color: '#ffffff', emissive: '#ffffff', emissiveIntensity: 0.25 }, 'sun only'),
      ),
    [resources],
  );
  const groups = useRef<(THREE.Group | null)[]>([]);
  const sizes = useRef<number[]>(Array(cloudCount).fill(0));
  const white = useMemo(() => new THREE.Color('#ffffff'), []);
  useFrame((state, dt) => {
    const tau = state.clock.elapsedTime;
    material.color.copy(color.current).lerp(white, 0.35);
    material.emissive.copy(material.color);
    groups.current.forEach((g, k) => {
      if (!g) return;
      const cloud = cloudAt(k, tau, top);
      const want = cloudShows(k, amount.current) ? 1 : 0;
      sizes.current[k]! += (want - sizes.current[k]!) * Math.min(1, 1.5 * dt);
      const s = sizes.current[k]!;
      g.visible = s > 0.01;
      g.position.set(cloud.x, cloud.y, cloud.z);
      g.scale.setScalar(cloud.scale * s);
    });
  });
  return (
    <group>
      {Array.from({ length: cloudCount }, (_, k) => (
        <group key={k} ref={(el) => void (groups.current[k] = el)}>
          {[
            [0, 0, 0, 1],
            [0.55, -0.1, 0.1, 0.75],
            [-0.55, -0.12, 0.05, 0.7],
            [0.15, 0.3, -0.05, 0.7],
          ].map(([x, y, z, r], i) => (
            <mesh
              key={i}
              geometry={puff}
              material={material}
              position={[x!, y!, z!]}
              scale={[r! * 1.2, r! * 0.85, r!]}
            />
          ))}
        </group>
      ))}
    </group>
  );
}

const rainDropWidth = 0.012;

/** The rain: floor(700 · amount) of the seeded drops, falling and drifting, instanced. */
export function Rain({ top, amount }: { top: number; amount: { current: number } }) {
  const resources = useResources();
  // A drop is a thin square stick, 0.012 m across and 0.22 m long; drawn as the two triangles of
  // its outline turned to the camera, not as a box's twelve: the software renderer pays for every
  // triangle it is given, and the drops are the most numerous thing on the street.
  const geometry = useMemo(() => resources.own(new THREE.PlaneGeometry(1, 0.22)), [resources]);
  const material = useMemo(
    () =>
      resources.own(
        new THREE.MeshBasicMaterial({
          color: '#dfe9ff',
          transparent: true,
          opacity: 0,
          depthWrite: false,
        }),
      ),
    [resources],
  );
  const drops = useMemo(() => rainDrops(top), [top]);
  const mesh = useRef<THREE.InstancedMesh>(null);
  const m = useMemo(() => new THREE.Matrix4(), []);
  const tilt = useMemo(() => new THREE.Quaternion().setFromEuler(new THREE.Euler(0, 0, -0.08)), []);
  const turn = useMemo(() => new THREE.Quaternion(), []);
  const q = useMemo(() => new THREE.Quaternion(), []);
  const size = useMemo(() => new THREE.Vector3(1, 1, 1), []);
  const p = useMemo(() => new THREE.Vector3(), []);
  const look = useMemo(() => new THREE.Vector3(), []);
  const up = useMemo(() => new THREE.Vector3(0, 1, 0), []);
  useFrame(({ camera }, dt) => {
    const im = mesh.current;
    if (!im) return;
    const { count, opacity } = rainLook(amount.current);
    im.count = count;
    im.visible = count > 0;
    // No rain, no work: the drops stand still until it rains again.
    if (count === 0) return;
    material.opacity = opacity;
    stepRain(drops, dt, top);
    // Every drop faces the camera about the upright axis and is as wide as the square stick
    // looks from there.
    camera.getWorldDirection(look);
    const azimuth = Math.atan2(-look.x, -look.z);
    q.multiplyQuaternions(tilt, turn.setFromAxisAngle(up, azimuth));
    size.x = rainDropWidth * (Math.abs(Math.cos(azimuth)) + Math.abs(Math.sin(azimuth)));
    for (let i = 0; i < count; i++) {
      im.setMatrixAt(i, m.compose(p.set(drops.x[i]!, drops.y[i]!, drops.z[i]!), q, size));
    }
    im.instanceMatrix.needsUpdate = true;
  });
  return (
    <instancedMesh ref={mesh} args={[geometry, material, rainDropCount]} frustumCulled={false} />
  );
}
