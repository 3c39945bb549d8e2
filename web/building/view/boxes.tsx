// A batch of coloured boxes drawn as one merged mesh per colour: the facade, the room shells and
// the street are hundreds of boxes but only a few dozen draw calls. Lit boxes cast and receive
// shadows; unlit ones (inner walls seen through windows, light strips) use an unlit material.

import { useEffect, useMemo } from 'react';
import * as THREE from 'three';
import { mergeGeometries } from 'three/examples/jsm/utils/BufferGeometryUtils.js';
import { useResources } from './resources';

export interface Box {
  size: readonly [number, number, number];
  at: readonly [number, number, number];
  color: string;
  /** A turn about the x axis (a tilted awning). */
  rotX?: number;
  /** Overrides the batch's `unlit` for this box. */
  lit?: boolean;
  /** Lit, by the sky and the sun alone: beyond every lamp's reach and never in a shadow. */
  sunOnly?: boolean;
}

type Light = 'unlit' | 'lit' | 'sun';
const lightOf = (b: Box, unlit: boolean): Light =>
  (b.lit === undefined ? unlit : !b.lit) ? 'unlit' : b.sunOnly ? 'sun' : 'lit';

/** One geometry per colour and light, merged from the boxes; the caller owns the result. */
export function mergeBoxes(
  boxes: readonly Box[],
  unlit: boolean,
): { color: string; light: Light; geometry: THREE.BufferGeometry }[] {
  const groups = new Map<string, { color: string; light: Light; list: THREE.BufferGeometry[] }>();
  const m = new THREE.Matrix4();
  const q = new THREE.Quaternion();
  const e = new THREE.Euler();
  for (const b of boxes) {
    const light = lightOf(b, unlit);
    const key = `${light}${b.color}`;
    const g = new THREE.BoxGeometry(b.size[0], b.size[1], b.size[2]);
    g.deleteAttribute('uv');
    m.compose(
      new THREE.Vector3(b.at[0], b.at[1], b.at[2]),
      q.setFromEuler(e.set(b.rotX ?? 0, 0, 0)),
      new THREE.Vector3(1, 1, 1),
    );
    g.applyMatrix4(m);
    const group = groups.get(key);
    if (group) group.list.push(g);
    else groups.set(key, { color: b.color, light, list: [g] });
  }
  const out: { color: string; light: Light; geometry: THREE.BufferGeometry }[] = [];
  for (const { color, light, list } of groups.values()) {
    const geometry = mergeGeometries(list, false)!;
    for (const g of list) g.dispose();
    out.push({ color, light, geometry });
  }
  return out;
}

/** The draw order of a backdrop: after everything else that is opaque (see `nearestFirst`). */
export const backdropOrder = 1;

export function BoxBatch({
  boxes,
  cast = true,
  unlit = false,
  backdrop = false,
}: {
  boxes: readonly Box[];
  cast?: boolean;
  unlit?: boolean;
  /** Large surfaces mostly covered by what stands on or before them: drawn last. */
  backdrop?: boolean;
}) {
  const resources = useResources();
  const merged = useMemo(() => {
    const out = mergeBoxes(boxes, unlit);
    for (const m of out) resources.own(m.geometry);
    return out;
  }, [boxes, unlit, resources]);
  useEffect(() => () => merged.forEach((m) => resources.release(m.geometry)), [merged, resources]);
  return (
    <group renderOrder={backdrop ? backdropOrder : 0}>
      {merged.map((m) => (
        <mesh
          key={`${m.light}${m.color}`}
          geometry={m.geometry}
          material={
            m.light === 'sun'
              ? resources.sunOnlyMaterial(m.color)
              : resources.material(m.color, m.light === 'unlit')
          }
          castShadow={cast && m.light === 'lit'}
          receiveShadow={m.light === 'lit'}
        />
      ))}
    </group>
  );
}
