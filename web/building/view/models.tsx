// The generated models as scene pieces: a furniture piece (cloned from its file, tinted, plants
// swaying, a coffee machine steaming) and the carried prop (the cardboard box or a letter). The
// model files are loaded once for the whole page and shared; only tinted materials are made per
// scene, and the scene's resources give them back.

import { useGLTF } from '@react-three/drei';
import { useFrame } from '@react-three/fiber';
import { useEffect, useMemo, useRef } from 'react';
import * as THREE from 'three';
import { furnitureModels, shadowStandInSuffix } from '../planner/footprints';
import { carriedAt } from '../planner/sampling';
import type { Story } from '../planner/story';
import { residentLayer, shadowOnlyLayer, useClock } from './context';
import { useResources } from './resources';
import { tweakMaterial } from './shader-tweaks';

const known: ReadonlySet<string> = new Set(furnitureModels);

export const furnitureUrl = (model: string) => `/models/furniture/${model}.glb`;
export const characterUrl = (model: string) => `/models/characters/${model}.glb`;
/** The same resident with fewer segments, for the street, where residents are seen small. */
export const farCharacterUrl = (model: string) => `/models/characters/far/${model}.glb`;

/** Loads a model file once per page: no Draco or meshopt decoders, the files need neither. */
export function useModel(url: string) {
  const gltf = useGLTF(url, false, false);
  matte(gltf.scene);
  return gltf;
}

const matted = new WeakSet<THREE.Object3D>();

/**
 * The models' own materials made matte (diffuse light only), like the scene's boxes: their faint
 * shine was hardly to be seen at these sizes, and the full light model cost a software renderer
 * a tenth of an inside floor's frame. Done once per loaded file, which every scene shares.
 */
function matte(root: THREE.Object3D) {
  if (matted.has(root)) return;
  matted.add(root);
  root.traverse((o) => {
    const mesh = o as THREE.Mesh;
    const own = mesh.material as THREE.MeshStandardMaterial | undefined;
    if (!mesh.isMesh || !own?.isMeshStandardMaterial) return;
    const matte = new THREE.MeshLambertMaterial({
      name: own.name,
      color: own.color,
      map: own.map,
      vertexColors: own.vertexColors,
      emissive: own.emissive,
      emissiveMap: own.emissiveMap,
      emissiveIntensity: own.emissiveIntensity,
      transparent: own.transparent,
      opacity: own.opacity,
      side: own.side,
    });
    tweakMaterial(matte);
    mesh.material = matte;
    own.dispose();
  });
}

export function preloadModels(urls: readonly string[]) {
  for (const url of urls) useGLTF.preload(url, false, false);
}

// The box is carried in most scenes: start loading it with the module.
preloadModels([furnitureUrl('cardboardBoxClosed')]);

export interface FurnitureProps {
  model: string;
  at: readonly [number, number, number];
  rotY?: number;
  scale?: number;
  tint?: string;
}

export function FurniturePiece(props: FurnitureProps) {
  // A model name without a file draws nothing rather than failing the whole flat.
  if (!known.has(props.model)) return null;
  return <LoadedFurniture {...props} />;
}

function LoadedFurniture({ model, at, rotY = 0, scale = 1, tint }: FurnitureProps) {
  const gltf = useModel(furnitureUrl(model));
  const resources = useResources();
  const object = useMemo(() => {
    const clone = gltf.scene.clone(true);
    clone.traverse((o) => {
      const mesh = o as THREE.Mesh;
      if (!mesh.isMesh) return;
      resources.share(mesh.geometry);
      resources.share(mesh.material as THREE.Material);
      // The piece's shadow is cast by its plainer stand-in, which nothing else draws.
      if (mesh.name.endsWith(shadowStandInSuffix)) {
        mesh.castShadow = true;
        mesh.receiveShadow = false;
        mesh.layers.set(shadowOnlyLayer);
        return;
      }
      mesh.castShadow = false;
      mesh.receiveShadow = true;
      if (tint) {
        const original = mesh.material as THREE.MeshStandardMaterial;
        mesh.material = resources.cachedMaterial(`tint:${original.uuid}:${tint}`, () => {
          // A tint replaces the model's own colours, which live in its vertices.
          const m = original.clone();
          m.vertexColors = false;
          m.color.set(tint);
          return m;
        });
      }
    });
    return clone;
  }, [gltf, tint, resources]);
  const group = useRef<THREE.Group>(null);
  const plant = /plant/i.test(model);
  useFrame((state) => {
    if (plant && group.current)
      group.current.rotation.z =
        0.035 * Math.sin(1.3 * state.clock.elapsedTime + 3.1 * at[0] + at[2]);
  });
  return (
    <group ref={group} position={at as [number, number, number]} rotation-y={rotY} scale={scale}>
      <primitive object={object} />
      {model === 'kitchenCoffeeMachine' ? <Steam /> : null}
    </group>
  );
}

/** Four little puffs rising from the machine's spout, one after another. */
function Steam() {
  const resources = useResources();
  const puffs = useRef<(THREE.Mesh | null)[]>([]);
  const geometry = useMemo(() => resources.own(new THREE.SphereGeometry(1, 10, 8)), [resources]);
  const materials = useMemo(
    () =>
      [0, 1, 2, 3].map((k) =>
        resources.cachedMaterial(
          `steam:${k}:${geometry.uuid}`,
          () =>
            new THREE.MeshBasicMaterial({ color: '#ffffff', transparent: true, depthWrite: false }),
        ),
      ),
    [resources, geometry],
  );
  useFrame((state) => {
    const t = state.clock.elapsedTime;
    puffs.current.forEach((p, k) => {
      if (!p) return;
      const r = (t * 0.45 + k / 4) % 1;
      p.position.set(0.07 + 0.01 * Math.sin(6 * r + k), 0.14 + 0.32 * r, -0.045);
      p.scale.setScalar(0.02 + 0.05 * r);
      (p.material as THREE.MeshBasicMaterial).opacity = 0.7 * Math.sin(Math.PI * r);
    });
  });
  return (
    <group>
      {materials.map((m, k) => (
        <mesh
          key={k}
          ref={(el) => {
            puffs.current[k] = el;
          }}
          geometry={geometry}
          material={m}
        />
      ))}
    </group>
  );
}

/**
 * The letter or the box, following whoever holds it in the story: 0.17 ahead of its holder and
 * 0.245 above the floor, turned with it; lying at a point; hidden when nobody has it.
 */
export function MovingBox({ id, story, y = 0 }: { id: string; story: Story; y?: number }) {
  const clock = useClock();
  const group = useRef<THREE.Group>(null);
  useFrame(() => {
    const g = group.current;
    if (!g) return;
    const place = carriedAt(story, id, clock.current);
    g.visible = place !== null;
    if (!place) return;
    g.position.set(place.at[0], y + place.at[1], place.at[2]);
    g.rotation.set(0, place.yaw, 0);
  });
  // The prop moves with the residents: it lives on their layer, out of the contact shadows.
  useEffect(() => {
    group.current?.traverse((o) => {
      if (!o.layers.isEnabled(shadowOnlyLayer)) o.layers.set(residentLayer);
    });
  });
  return <group ref={group}>{id === 'box' ? <CarriedBox /> : <Letter />}</group>;
}

function CarriedBox() {
  const s = 0.78;
  // The box model stands on its back-left corner: centre it on the carry point.
  return (
    <group scale={s} position={[-0.106 * s, 0, 0.106 * s]}>
      <FurniturePiece model="cardboardBoxClosed" at={[0, 0, 0]} />
    </group>
  );
}

function Letter() {
  const resources = useResources();
  const [sheet, seal] = useMemo(
    () => [
      resources.own(new THREE.BoxGeometry(0.16, 0.004, 0.11)),
      resources.own(new THREE.CylinderGeometry(0.018, 0.018, 0.006, 14)),
    ],
    [resources],
  );
  return (
    <group rotation-x={-1.2}>
      <mesh geometry={sheet} material={resources.material('#ffffff')} castShadow />
      <mesh geometry={seal} material={resources.material('#e2554f')} position={[0, 0.004, 0]} />
    </group>
  );
}
