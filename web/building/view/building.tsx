// The apartment building seen from the street: the facade as merged boxes, one floor front per
// flat (glowing window panes, the label plate, the hover frame and the hit box), residents moving
// behind the windows as instanced silhouettes, the entrance with its awning and sign, and the
// roof's tank, antenna and planter. With `arrival` the top floor and the roof drop into place.

import { useFrame } from '@react-three/fiber';
import { useMemo, useRef } from 'react';
import * as THREE from 'three';
import type { Flat } from '../staging/types';
import { BoxBatch, type Box, type Reach } from './boxes';
import {
  arrivalPose,
  buildingHeight,
  facadeBoxes,
  lobbyWindowCentres,
  lobbyWindowY,
  roofPieces,
  windowPanes,
} from '../facade/facade';
import { buildingTexts, entranceSign, floorLanguageName, floorTitle } from '../facade/labels';
import { silhouetteAt, silhouettesPerFloor } from '../street/motion';
import type { Neighbourhood } from '../street/neighbourhood';
import { useGlow, useLang } from './context';
import { floorPlate, plate } from './labels';
import { HitBox } from './hit';
import { useResources } from './resources';

export interface BuildingProps {
  flats: readonly Flat[];
  owner: string;
  hood: Pick<Neighbourhood, 'palette' | 'block' | 'awning'>;
  hovered?: string | null;
  onHover?: (id: string | null) => void;
  onSelect?: (id: string) => void;
  /** A number running from 0 to 1 that animates the top floor arriving. */
  arrival?: { current: number };
  still?: boolean;
  /** The street's point lights: the facade beyond their reach is drawn without them. */
  lights?: readonly Reach[];
}

export function Building({
  flats,
  owner,
  hood,
  hovered = null,
  onHover,
  onSelect,
  arrival,
  still = false,
  lights,
}: BuildingProps) {
  const n = flats.length;
  const split = Boolean(arrival) && n > 0;
  // With an arrival, the top floor, its stretch of wall and the roof are a group of their own.
  const boxes = useMemo(
    () => facadeBoxes(flats, hood.palette, split),
    [flats, hood.palette, split],
  );
  const lower = boxes.still;
  const upper = boxes.arriving;
  const topGroup = useRef<THREE.Group>(null);
  useFrame(() => {
    const g = topGroup.current;
    if (!g || !arrival) return;
    const pose = arrivalPose(arrival.current);
    const base = buildingHeight(n - 1);
    g.visible = pose.visible;
    // Stretched about the floor's base, not the ground.
    g.position.y = pose.lift + base * (1 - pose.stretch);
    g.scale.y = pose.stretch;
  });
  return (
    <group>
      <BoxBatch boxes={lower} lights={lights} />
      {flats.map((flat, i) =>
        split && i === n - 1 ? null : (
          <FloorFront
            key={flat.id}
            flat={flat}
            index={i}
            hovered={hovered === flat.id}
            onHover={onHover}
            onSelect={onSelect}
          />
        ),
      )}
      {split ? (
        <group ref={topGroup}>
          <BoxBatch boxes={upper} />
          <FloorFront
            flat={flats[n - 1]!}
            index={n - 1}
            hovered={hovered === flats[n - 1]!.id}
            onHover={onHover}
            onSelect={onSelect}
          />
          <Roof floors={n} />
        </group>
      ) : (
        <Roof floors={n} />
      )}
      {still ? null : <Silhouettes flats={flats} />}
      <Entrance owner={owner} block={hood.block} awning={hood.awning} lights={lights} />
    </group>
  );
}

function FloorFront({
  flat,
  index,
  hovered,
  onHover,
  onSelect,
}: {
  flat: Flat;
  index: number;
  hovered: boolean;
  onHover?: (id: string | null) => void;
  onSelect?: (id: string) => void;
}) {
  const resources = useResources();
  const lang = useLang();
  const glow = useGlow();
  const base = buildingHeight(index);
  const panes = useMemo(() => windowPanes(index), [index]);
  const pane = useMemo(
    () => resources.own(new THREE.PlaneGeometry(panes[0]!.size[0], panes[0]!.size[1])),
    [resources, panes],
  );
  const glass = useMemo(
    () =>
      resources.own(
        new THREE.MeshStandardMaterial({
          color: '#eef4ff',
          transparent: true,
          opacity: 0.62,
          roughness: 0.3,
          emissive: '#ffdca0',
          emissiveIntensity: 0.12,
        }),
      ),
    [resources],
  );
  const name = floorLanguageName(flat.language.name, lang);
  const docker = flat.docker ? buildingTexts.docker[lang] : null;
  const label = resources.texture(
    `plate:${flat.repo}|${flat.language.color}|${name}|${docker}`,
    () => floorPlate(floorTitle(flat.repo), flat.language.color, name, docker).texture,
  );
  const img = label.image as HTMLCanvasElement;
  const labelMaterial = resources.cachedMaterial(
    `platem:${label.uuid}`,
    () => new THREE.MeshBasicMaterial({ map: label, transparent: true }),
  );
  const plane = useMemo(() => resources.own(new THREE.PlaneGeometry(1, 1)), [resources]);
  const plateMesh = useRef<THREE.Mesh>(null);
  const hit = useMemo(() => resources.own(new THREE.BoxGeometry(4.4, 1.15, 0.2)), [resources]);
  useFrame((_, dt) => {
    const target = (hovered ? 0.55 : 0.12) + glow.current / 2;
    glass.emissiveIntensity += (target - glass.emissiveIntensity) * Math.min(1, 8 * dt);
    if (plateMesh.current) {
      const s = hovered ? 1.06 : 1;
      plateMesh.current.scale.set((0.2 * s * img.width) / img.height, 0.2 * s, 1);
    }
  });
  const frame = useMemo<Box[]>(() => {
    const t = 0.04;
    const z = 1.27;
    return [
      { size: [4.5, t, t], at: [0, base + 1.15, z], color: '#ffffff' },
      { size: [4.5, t, t], at: [0, base + 0.02, z], color: '#ffffff' },
      { size: [t, 1.15, t], at: [-2.25, base + 0.575, z], color: '#ffffff' },
      { size: [t, 1.15, t], at: [2.25, base + 0.575, z], color: '#ffffff' },
    ];
  }, [base]);
  return (
    <group>
      {panes.map((p) => (
        <mesh
          key={p.at[0]}
          geometry={pane}
          material={glass}
          position={p.at as [number, number, number]}
        />
      ))}
      <mesh
        ref={plateMesh}
        geometry={plane}
        material={labelMaterial}
        // On balcony floors the plate hangs on the balcony's rail, in front of it.
        position={[0, base + 0.3, index % 2 === 1 ? 1.62 : 1.262]}
      />
      {hovered ? <BoxBatch boxes={frame} cast={false} unlit /> : null}
      <HitBox
        id={flat.id}
        geometry={hit}
        position={[0, base + 0.575, 1.25]}
        onHover={onHover}
        onSelect={onSelect}
      />
    </group>
  );
}

// The residents behind the windows are unlit, so a capsule and a ball show only their outlines:
// they are drawn as those outlines, flat and turned to the camera (a stadium and a disc, some 50
// triangles where the round bodies took some 200 each; the software renderer pays per triangle).
const bodyRadius = 0.11;
const bodyStraight = 0.2;
const capSegments = 8;
const headRadius = 0.12;

/** A capsule's outline seen from `elevation` radians above or below: the straight part shortens. */
function bodyOutline(elevation: number): THREE.BufferGeometry {
  const geometry = new THREE.BufferGeometry();
  const rim = 2 * (capSegments + 1);
  geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(3 * (rim + 1)), 3));
  const index: number[] = [];
  for (let i = 0; i < rim; i++) index.push(0, 1 + i, 1 + ((i + 1) % rim));
  geometry.setIndex(index);
  setBodyOutline(geometry, elevation);
  return geometry;
}

function setBodyOutline(geometry: THREE.BufferGeometry, elevation: number) {
  const position = geometry.getAttribute('position') as THREE.BufferAttribute;
  const half = (bodyStraight * Math.cos(elevation)) / 2;
  position.setXYZ(0, 0, 0, 0);
  // Counter-clockwise seen from the front: the top cap from right to left, then the bottom one.
  for (let side = 0; side < 2; side++) {
    for (let k = 0; k <= capSegments; k++) {
      const a = side * Math.PI + (k / capSegments) * Math.PI;
      const y = (side === 0 ? half : -half) + bodyRadius * Math.sin(a);
      position.setXYZ(1 + side * (capSegments + 1) + k, bodyRadius * Math.cos(a), y, 0);
    }
  }
  position.needsUpdate = true;
  geometry.computeBoundingSphere();
}

/** Residents moving behind the windows: two instanced meshes (bodies and heads), drawn unlit. */
export function Silhouettes({ flats }: { flats: readonly Flat[] }) {
  const resources = useResources();
  const members = useMemo(() => {
    const out: { floor: number; k: number; n: number; color: string }[] = [];
    flats.forEach((flat, floor) => {
      const shown = flat.cast.slice(0, silhouettesPerFloor);
      shown.forEach((m, k) => out.push({ floor, k, n: shown.length, color: m.color }));
    });
    return out;
  }, [flats]);
  const [body, head] = useMemo(
    () => [resources.own(bodyOutline(0)), resources.own(new THREE.CircleGeometry(headRadius, 16))],
    [resources],
  );
  const bodyMaterial = resources.cachedMaterial(
    'silhouette-body',
    () => new THREE.MeshBasicMaterial({ color: '#ffffff' }),
  );
  const headMaterial = resources.material('#f2c7a5', true);
  const bodies = useRef<THREE.InstancedMesh>(null);
  const heads = useRef<THREE.InstancedMesh>(null);
  const m = useMemo(() => new THREE.Matrix4(), []);
  const c = useMemo(() => new THREE.Color(), []);
  const p = useMemo(() => new THREE.Vector3(), []);
  const q = useMemo(() => new THREE.Quaternion(), []);
  const one = useMemo(() => new THREE.Vector3(1, 1, 1), []);
  const look = useMemo(() => new THREE.Vector3(), []);
  const seenFrom = useRef(0);
  // Which members the bodies were last coloured for, on which mesh: a new member list, or a new
  // mesh when their number changes, is coloured again (a fresh mesh has no colours at all).
  const coloured = useRef<{ members: typeof members; mesh: THREE.InstancedMesh } | null>(null);
  useFrame((state) => {
    const b = bodies.current;
    const h = heads.current;
    if (!b || !h) return;
    const colour = coloured.current?.members !== members || coloured.current.mesh !== b;
    const { camera } = state;
    camera.getWorldQuaternion(q);
    const elevation = Math.asin(Math.max(-1, Math.min(1, -camera.getWorldDirection(look).y)));
    if (Math.abs(elevation - seenFrom.current) > 0.01) {
      setBodyOutline(body, elevation);
      seenFrom.current = elevation;
    }
    const tau = state.clock.elapsedTime;
    members.forEach((mem, i) => {
      const at = silhouetteAt(mem.floor, mem.k, mem.n, tau);
      const x = at.x - 2.2;
      const bob = at.bob;
      const z = at.z;
      const y = buildingHeight(mem.floor) + 0.12;
      // Each outline stands where its round body's nearest point was, so the head stays in
      // front of the shoulders it overlaps.
      p.set(x, y + 0.21 + bob, z).addScaledVector(look, -bodyRadius);
      b.setMatrixAt(i, m.compose(p, q, one));
      p.set(x, y + 0.5 + bob, z).addScaledVector(look, -headRadius);
      h.setMatrixAt(i, m.compose(p, q, one));
      if (colour) b.setColorAt(i, c.set(mem.color));
    });
    b.instanceMatrix.needsUpdate = true;
    h.instanceMatrix.needsUpdate = true;
    if (colour && b.instanceColor) b.instanceColor.needsUpdate = true;
    coloured.current = { members, mesh: b };
  });
  if (members.length === 0) return null;
  return (
    <group>
      <instancedMesh
        ref={bodies}
        args={[body, bodyMaterial, members.length]}
        frustumCulled={false}
      />
      <instancedMesh
        ref={heads}
        args={[head, headMaterial, members.length]}
        frustumCulled={false}
      />
    </group>
  );
}

/** The roof's round pieces (the boxes are part of the facade): the water tank and the bush. */
function Roof({ floors }: { floors: number }) {
  const resources = useResources();
  const pieces = roofPieces(floors);
  const { tank } = pieces;
  const [cyl, cone, ball] = useMemo(
    () => [
      resources.own(new THREE.CylinderGeometry(tank.radius, tank.radius, tank.height, 18)),
      resources.own(new THREE.ConeGeometry(tank.radius + 0.02, 0.18, 18)),
      resources.own(new THREE.IcosahedronGeometry(0.2, 0)),
    ],
    [resources, tank.radius, tank.height],
  );
  const [tx, ty, tz] = tank.at;
  return (
    <group>
      <mesh
        geometry={cyl}
        material={resources.material(tank.color)}
        position={[tx, ty + tank.height / 2 + 0.15, tz]}
        castShadow
      />
      <mesh
        geometry={cone}
        material={resources.material(tank.cone)}
        position={[tx, ty + tank.height + 0.24, tz]}
        castShadow
      />
      <mesh
        geometry={ball}
        material={resources.flatMaterial('#7cc27f')}
        position={pieces.bush as [number, number, number]}
        scale={[1.4, 1, 1]}
        castShadow
      />
    </group>
  );
}

function Entrance({
  owner,
  block,
  awning,
  lights,
}: {
  owner: string;
  block: string | null;
  awning: string;
  lights?: readonly Reach[];
}) {
  const resources = useResources();
  const lang = useLang();
  const text = entranceSign(owner, block, lang);
  const sign = resources.texture(
    `entrance:${text}`,
    () =>
      plate(text, { bg: '#2e3350', fg: '#ffe9b0', weight: 800, height: 100, radius: 16 }).texture,
  );
  const img = sign.image as HTMLCanvasElement;
  const signMaterial = resources.cachedMaterial(
    `entrancem:${sign.uuid}`,
    () => new THREE.MeshBasicMaterial({ map: sign }),
  );
  const plane = useMemo(() => resources.own(new THREE.PlaneGeometry(1, 1)), [resources]);
  const glass = resources.cachedMaterial(
    'door-glass',
    () =>
      new THREE.MeshStandardMaterial({
        color: '#cfe6f7',
        transparent: true,
        opacity: 0.8,
        roughness: 0.2,
        emissive: '#ffdca0',
        emissiveIntensity: 0.15,
      }),
  );
  // The lobby's walls, door frame and window frames are part of the facade; here the glass,
  // the awning over the door and the step in front of it.
  const boxes = useMemo<Box[]>(
    () => [
      { size: [1.16, 0.04, 0.5], at: [0, 1.0, 1.47], color: awning, rotX: 0.35 },
      { size: [1.0, 0.06, 0.3], at: [0, 0.03, 1.37], color: '#ddd5ca' },
      ...lobbyWindowCentres.map<Box>((u) => ({
        size: [0.6, 0.46, 0.01],
        at: [u - 2.2, lobbyWindowY, 1.215],
        color: '#cfe6f7',
      })),
    ],
    [awning],
  );
  const signW = Math.min(1.5, (0.25 * img.width) / img.height);
  return (
    <group>
      <BoxBatch boxes={boxes} lights={lights} />
      <mesh geometry={plane} material={glass} position={[0, 0.425, 1.212]} scale={[0.8, 0.85, 1]} />
      <mesh
        geometry={plane}
        material={signMaterial}
        position={[0, 1.14, 1.255]}
        scale={[signW, (signW * img.height) / img.width, 1]}
      />
    </group>
  );
}
