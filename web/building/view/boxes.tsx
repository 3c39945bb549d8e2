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

/** A point light's place and the distance beyond which it adds nothing. */
export interface Reach {
  at: readonly [number, number, number];
  reach: number;
}

/**
 * How a box is drawn: unlit; lit by everything; lit and shadowed but beyond every point light's
 * reach ('shade'); or by the sky and the sun alone ('sun').
 */
type Light = 'unlit' | 'lit' | 'shade' | 'sun';

/** Whether a box (turned by `rotX` about its centre) lies wholly beyond every light's reach. */
function beyondReach(b: Box, lights: readonly Reach[]): boolean {
  const [w, h, d] = b.size;
  const c = Math.cos(b.rotX ?? 0);
  const s = Math.sin(b.rotX ?? 0);
  // Half the extent along y and z of the turned box, so its bounds hold every corner.
  const hy = Math.abs(c) * (h / 2) + Math.abs(s) * (d / 2);
  const hz = Math.abs(s) * (h / 2) + Math.abs(c) * (d / 2);
  const half = [w / 2, hy, hz];
  return lights.every(({ at, reach }) => {
    let squared = 0;
    for (let k = 0; k < 3; k++) {
      const gap = Math.max(0, Math.abs(at[k]! - b.at[k]!) - half[k]!);
      squared += gap * gap;
    }
    return squared >= reach * reach;
  });
}

const lightOf = (b: Box, unlit: boolean, lights: readonly Reach[]): Light => {
  if (b.lit === undefined ? unlit : !b.lit) return 'unlit';
  if (b.sunOnly) return 'sun';
  return lights.length > 0 && beyondReach(b, lights) ? 'shade' : 'lit';
};

/**
 * One geometry per colour and light, merged from the boxes; the caller owns the result. Lit boxes
 * wholly beyond the reach of every one of `lights` (in the boxes' own coordinates) are kept apart,
 * to be drawn without the point lights' sum, which adds exactly nothing there.
 */
export function mergeBoxes(
  boxes: readonly Box[],
  unlit: boolean,
  lights: readonly Reach[] = [],
): { color: string; light: Light; geometry: THREE.BufferGeometry }[] {
  const groups = new Map<string, { color: string; light: Light; list: THREE.BufferGeometry[] }>();
  const m = new THREE.Matrix4();
  const q = new THREE.Quaternion();
  const e = new THREE.Euler();
  for (const b of boxes) {
    const light = lightOf(b, unlit, lights);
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

const noLights: readonly Reach[] = [];
const flatLightOf = { lit: 'lamps', shade: 'no lamps', sun: 'sun only' } as const;

/** The draw order of a backdrop: after everything else that is opaque (see `nearestFirst`). */
export const backdropOrder = 1;

export function BoxBatch({
  boxes,
  cast = true,
  unlit = false,
  backdrop = false,
  lights = noLights,
}: {
  boxes: readonly Box[];
  cast?: boolean;
  unlit?: boolean;
  /** Large surfaces mostly covered by what stands on or before them: drawn last. */
  backdrop?: boolean;
  /**
   * The scene's point lights, where the batch's coordinates are the world's (no moving or
   * scaled parent): boxes beyond their reach skip them.
   */
  lights?: readonly Reach[];
}) {
  const resources = useResources();
  const merged = useMemo(() => {
    const out = mergeBoxes(boxes, unlit, lights);
    for (const m of out) resources.own(m.geometry);
    return out;
  }, [boxes, unlit, lights, resources]);
  useEffect(() => () => merged.forEach((m) => resources.release(m.geometry)), [merged, resources]);
  return (
    <group renderOrder={backdrop ? backdropOrder : 0}>
      {merged.map((m) => {
        const shadowed = m.light === 'lit' || m.light === 'shade';
        return (
          <mesh
            key={`${m.light}${m.color}`}
            geometry={m.geometry}
            material={
              m.light === 'unlit'
                ? resources.material(m.color, true)
                : resources.flatMaterial(m.color, flatLightOf[m.light])
            }
            castShadow={cast && shadowed}
            receiveShadow={shadowed}
          />
        );
      })}
    </group>
  );
}
