// What one 3-D scene makes for itself and must give back: materials cached per colour, textures
// of text cached per text, and every geometry built for the scene. A presentation holds one
// `SceneResources`; closing it disposes everything here, so opening and closing it again and again
// does not grow the page's memory. Loaded models are not here: they are shared by every scene.

import { createContext, useContext } from 'react';
import * as THREE from 'three';
import { flatLambert, tweakMaterial, type FlatLight } from './shader-tweaks';

export class SceneResources {
  private materials = new Map<string, THREE.Material>();
  private textures = new Map<string, THREE.Texture>();
  private owned = new Set<{ dispose(): void }>();
  private shared = new Set<{ dispose(): void }>();

  /**
   * The lit material of a colour, or the unlit one. Lit surfaces are matte (diffuse light only):
   * they are most of the canvas, and the cheaper light model draws them markedly faster in a
   * software renderer.
   */
  material(color: string, unlit = false): THREE.Material {
    const key = `${unlit ? 'u' : 'l'}${color}`;
    let m = this.materials.get(key);
    if (!m) {
      m = unlit ? new THREE.MeshBasicMaterial({ color }) : new THREE.MeshLambertMaterial({ color });
      tweakMaterial(m);
      this.materials.set(key, m);
    }
    return m;
  }

  /** The lit material of a colour for flat faces (`flatLambert`), with the lights they take. */
  flatMaterial(color: string, light: FlatLight = 'lamps'): THREE.Material {
    return this.cachedMaterial(`${light}${color}`, () => flatLambert({ color }, light));
  }

  /** A material or texture made once under `key` by `make`. */
  cachedMaterial<M extends THREE.Material>(key: string, make: () => M): M {
    let m = this.materials.get(key);
    if (!m) {
      m = make();
      tweakMaterial(m);
      this.materials.set(key, m);
    }
    return m as M;
  }

  texture(key: string, make: () => THREE.Texture): THREE.Texture {
    let t = this.textures.get(key);
    if (!t) {
      t = make();
      this.textures.set(key, t);
    }
    return t;
  }

  /** Keeps a geometry (or any disposable) until the scene closes; returns it. */
  own<T extends { dispose(): void }>(thing: T): T {
    if (thing instanceof THREE.Material) tweakMaterial(thing);
    this.owned.add(thing);
    return thing;
  }

  /**
   * Marks a geometry or material of a loaded model (shared by every scene) as drawn here. The
   * renderer hooks itself onto everything it draws and only lets go when the thing is disposed, so
   * a closed scene disposes these too; a scene still open simply uploads them again.
   */
  share(thing: { dispose(): void }): void {
    this.shared.add(thing);
  }

  /** Gives one owned thing back early (a geometry rebuilt for new flats). */
  release(thing: { dispose(): void }): void {
    if (this.owned.delete(thing)) thing.dispose();
  }

  get size(): number {
    return this.materials.size + this.textures.size + this.owned.size;
  }

  dispose(): void {
    for (const m of this.materials.values()) m.dispose();
    for (const t of this.textures.values()) t.dispose();
    for (const o of this.owned) o.dispose();
    for (const o of this.shared) o.dispose();
    this.shared.clear();
    this.materials.clear();
    this.textures.clear();
    this.owned.clear();
  }
}

export const ResourcesContext = createContext<SceneResources | null>(null);

export function useResources(): SceneResources {
  const r = useContext(ResourcesContext);
  if (!r) throw new Error('building: a 3-D piece was mounted outside its scene');
  return r;
}
