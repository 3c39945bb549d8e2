// The apartment building seen from the street: the facade as merged boxes, one floor front per
// flat (glowing window panes, the label plate, the hover frame and the hit box), residents moving
// behind the windows as instanced silhouettes, the entrance with its awning and sign, and the
// roof's tank, antenna and planter. With `arrival` the top floor and the roof drop into place.

import type { ThreeEvent } from '@react-three/fiber';
import { useFrame } from '@react-three/fiber';
import { useMemo, useRef } from 'react';
import * as THREE from 'three';
import type { Flat } from '../staging/types';
import { BoxBatch, type Box } from './boxes';
import { useGlow, useLang } from './context';
import { buildingHeight, facadeBoxes, type Neighbourhood } from './interim';
import { floorPlate, plate } from './labels';
import { useResources } from './resources';

const texts = {
  block: { en: 'Block', pt: 'Bloco' },
  noCode: { en: 'no code', pt: 'sem código' },
} as const;

/** A floor's title as its plate shows it: up to 28 characters whole, longer ones cut to 27 and "…". */
export function plateTitle(repo: string): string {
  const chars = [...repo];
  return chars.length > 28 ? `${chars.slice(0, 27).join('')}…` : repo;
}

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
}: BuildingProps) {
  const boxes = useMemo(() => facadeBoxes(flats, hood.palette), [flats, hood.palette]);
  const n = flats.length;
  const split = Boolean(arrival) && n > 0;
  // With an arrival, the top floor's boxes and the roof are a group of their own.
  const [lower, upper] = useMemo(() => {
    if (!split) return [boxes.static.concat(boxes.top), [] as Box[]];
    const cut = buildingHeight(n - 1) - 1e-6;
    const low: Box[] = [];
    const high: Box[] = [];
    for (const b of boxes.static.concat(boxes.top)) {
      const bottom = b.at[1] - b.size[1] / 2;
      if (bottom >= cut) high.push(b);
      else if (b.at[1] + b.size[1] / 2 > cut + 0.01 && b.size[1] > 1.2) {
        // Full-height walls: cut at the top floor's base.
        const h0 = cut - bottom;
        low.push({
          ...b,
          size: [b.size[0], h0, b.size[2]],
          at: [b.at[0], bottom + h0 / 2, b.at[2]],
        });
        const h1 = b.size[1] - h0;
        high.push({ ...b, size: [b.size[0], h1, b.size[2]], at: [b.at[0], cut + h1 / 2, b.at[2]] });
      } else low.push(b);
    }
    return [low, high];
  }, [boxes, split, n]);
  const topGroup = useRef<THREE.Group>(null);
  useFrame(() => {
    const g = topGroup.current;
    if (!g || !arrival) return;
    const p = Math.min(1, Math.max(0, (arrival.current - 0.15) / 0.85));
    const e = 1 - (1 - p) ** 3;
    g.visible = p > 0;
    const base = buildingHeight(n - 1);
    g.position.y = (1 - e) * 1.5 + base * (1 - Math.max(0.01, e));
    g.scale.y = Math.max(0.01, e);
  });
  return (
    <group>
      <BoxBatch boxes={lower} />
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
      <Entrance owner={owner} block={hood.block} awning={hood.awning} />
    </group>
  );
}

const paneXs = [0.9, 2.2, 3.5].map((x) => x - 2.2);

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
  const pane = useMemo(() => resources.own(new THREE.PlaneGeometry(1.02, 0.47)), [resources]);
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
  const name = flat.language.name === '—' ? texts.noCode[lang] : flat.language.name;
  const label = resources.texture(
    `plate:${flat.repo}|${flat.language.color}|${name}|${flat.docker}`,
    () =>
      floorPlate(plateTitle(flat.repo), flat.language.color, name, flat.docker ? 'Docker' : null)
        .texture,
  );
  const img = label.image as HTMLCanvasElement;
  const labelMaterial = resources.cachedMaterial(
    `platem:${label.uuid}`,
    () => new THREE.MeshBasicMaterial({ map: label, transparent: true }),
  );
  const plane = useMemo(() => resources.own(new THREE.PlaneGeometry(1, 1)), [resources]);
  const plateMesh = useRef<THREE.Mesh>(null);
  const hidden = resources.cachedMaterial(
    'hit',
    () => new THREE.MeshBasicMaterial({ visible: false }),
  );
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
      {paneXs.map((x) => (
        <mesh key={x} geometry={pane} material={glass} position={[x, base + 0.695, 1.185]} />
      ))}
      <mesh
        ref={plateMesh}
        geometry={plane}
        material={labelMaterial}
        position={[0, base + 0.3, 1.262]}
      />
      {hovered ? <BoxBatch boxes={frame} cast={false} unlit /> : null}
      <mesh
        geometry={hit}
        material={hidden}
        position={[0, base + 0.575, 1.25]}
        onPointerOver={(e: ThreeEvent<PointerEvent>) => {
          e.stopPropagation();
          document.body.style.cursor = 'pointer';
          onHover?.(flat.id);
        }}
        onPointerOut={() => {
          document.body.style.cursor = '';
          onHover?.(null);
        }}
        onClick={(e: ThreeEvent<MouseEvent>) => {
          e.stopPropagation();
          onSelect?.(flat.id);
        }}
      />
    </group>
  );
}

/** Residents moving behind the windows: two instanced meshes (bodies and heads), drawn unlit. */
function Silhouettes({ flats }: { flats: readonly Flat[] }) {
  const resources = useResources();
  const members = useMemo(() => {
    const out: { floor: number; k: number; n: number; color: string }[] = [];
    flats.forEach((flat, floor) => {
      const shown = flat.cast.slice(0, 6);
      shown.forEach((m, k) => out.push({ floor, k, n: shown.length, color: m.color }));
    });
    return out;
  }, [flats]);
  const [capsule, head] = useMemo(
    () => [
      resources.own(new THREE.CapsuleGeometry(0.11, 0.2, 4, 10)),
      resources.own(new THREE.SphereGeometry(0.12, 12, 8)),
    ],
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
  const coloured = useRef(false);
  useFrame((state) => {
    const b = bodies.current;
    const h = heads.current;
    if (!b || !h) return;
    const tau = state.clock.elapsedTime;
    members.forEach((mem, i) => {
      const home = -2.2 + 0.4 + ((mem.k + 0.5) / mem.n) * 3.6;
      const phi = 1.7 * mem.floor + 2.1 * mem.k;
      const x = home + 0.45 * Math.sin(tau * (0.35 + 0.07 * mem.k) + phi);
      const bob = 0.015 * Math.abs(Math.sin(3 * tau + phi));
      const z = -0.05 + 0.25 * (mem.k % 2);
      const y = buildingHeight(mem.floor) + 0.12;
      m.makeTranslation(x, y + 0.21 + bob, z);
      b.setMatrixAt(i, m);
      m.makeTranslation(x, y + 0.5 + bob, z);
      h.setMatrixAt(i, m);
      if (!coloured.current) b.setColorAt(i, c.set(mem.color));
    });
    b.instanceMatrix.needsUpdate = true;
    h.instanceMatrix.needsUpdate = true;
    if (!coloured.current && b.instanceColor) b.instanceColor.needsUpdate = true;
    coloured.current = true;
  });
  if (members.length === 0) return null;
  return (
    <group>
      <instancedMesh
        ref={bodies}
        args={[capsule, bodyMaterial, members.length]}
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

function Roof({ floors }: { floors: number }) {
  const resources = useResources();
  const top = buildingHeight(floors) + 0.12;
  const [cyl, cone, leg, ball] = useMemo(
    () => [
      resources.own(new THREE.CylinderGeometry(0.3, 0.3, 0.46, 18)),
      resources.own(new THREE.ConeGeometry(0.32, 0.18, 18)),
      resources.own(new THREE.CylinderGeometry(0.025, 0.025, 0.3, 6)),
      resources.own(new THREE.IcosahedronGeometry(0.2, 0)),
    ],
    [resources],
  );
  const boxes = useMemo<Box[]>(
    () => [
      { size: [0.03, 0.6, 0.03], at: [1.54 - 2.2, top + 0.3, -0.6], color: '#9aa3b5' },
      { size: [0.3, 0.02, 0.02], at: [1.54 - 2.2, top + 0.5, -0.6], color: '#9aa3b5' },
      { size: [0.7, 0.16, 0.3], at: [-1.3, top + 0.08, 0.6], color: '#b98a5e' },
    ],
    [top],
  );
  const legs = resources.material('#9aa3b5');
  return (
    <group>
      <BoxBatch boxes={boxes} />
      <group position={[3.4 - 2.2, top, -0.3]}>
        {[
          [-0.2, -0.2],
          [0.2, -0.2],
          [-0.2, 0.2],
          [0.2, 0.2],
        ].map(([x, z]) => (
          <mesh
            key={`${x}${z}`}
            geometry={leg}
            material={legs}
            position={[x!, 0.15, z!]}
            castShadow
          />
        ))}
        <mesh
          geometry={cyl}
          material={resources.material('#8fb7d8')}
          position={[0, 0.53, 0]}
          castShadow
        />
        <mesh
          geometry={cone}
          material={resources.material('#6f97ba')}
          position={[0, 0.85, 0]}
          castShadow
        />
      </group>
      <mesh
        geometry={ball}
        material={resources.material('#7cc27f')}
        position={[-1.3, top + 0.3, 0.6]}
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
}: {
  owner: string;
  block: string | null;
  awning: string;
}) {
  const resources = useResources();
  const lang = useLang();
  const text = block ? `${owner} · ${texts.block[lang]} ${block}` : owner;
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
  const boxes = useMemo<Box[]>(
    () => [
      { size: [0.9, 0.05, 0.08], at: [0, 0.875, 1.22], color: '#fbf6ee' },
      { size: [0.05, 0.85, 0.08], at: [-0.425, 0.425, 1.22], color: '#fbf6ee' },
      { size: [0.05, 0.85, 0.08], at: [0.425, 0.425, 1.22], color: '#fbf6ee' },
      { size: [0.03, 0.85, 0.05], at: [0, 0.425, 1.22], color: '#fbf6ee' },
      { size: [1.16, 0.04, 0.5], at: [0, 1.0, 1.45], color: awning, rotX: 0.35 },
      { size: [1.0, 0.06, 0.3], at: [0, 0.03, 1.35], color: '#ddd5ca' },
      // Lobby windows with their frames and sills.
      ...[0.748, 3.652].flatMap<Box>((x) => [
        { size: [0.7, 0.55, 0.04], at: [x - 2.2, 0.62, 1.205], color: '#fbf6ee' },
        { size: [0.6, 0.46, 0.02], at: [x - 2.2, 0.62, 1.23], color: '#cfe6f7' },
        { size: [0.78, 0.04, 0.1], at: [x - 2.2, 0.33, 1.24], color: '#fbf6ee' },
      ]),
      { size: [4.4, 0.02, 0.02], at: [0, 1.3, 1.21], color: '#e7a98c' },
    ],
    [awning],
  );
  const signW = Math.min(1.5, (0.25 * img.width) / img.height);
  return (
    <group>
      <BoxBatch boxes={boxes} />
      <mesh geometry={plane} material={glass} position={[0, 0.425, 1.205]} scale={[0.8, 0.85, 1]} />
      <mesh
        geometry={plane}
        material={signMaterial}
        position={[0, 1.14, 1.212]}
        scale={[signW, (signW * img.height) / img.width, 1]}
      />
    </group>
  );
}
