import { NodeIO, type Node as GltfNode } from '@gltf-transform/core';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  furnitureModels,
  modelFootprints,
  shadowStandInSuffix,
} from '../building/planner/footprints';
import { boneNames, clipNames } from './characters';
import { withFootprints } from './generate';
import { capsule, cylinder, roundedBox, roundedSlab, sphere, type Mesh } from './geometry';
import { characterModelNames, computeFootprints, furnitureNames, generateModels } from './models';

let files: Map<string, Uint8Array>;
beforeAll(async () => {
  files = await generateModels();
});

describe('generated furniture', () => {
  it('has exactly one model for every name of the footprint table', () => {
    expect(furnitureNames).toEqual([...furnitureModels].sort());
    for (const name of furnitureModels)
      expect(files.has(`models/furniture/${name}.glb`)).toBe(true);
  });

  it('measures to the footprint table the walk planner uses', async () => {
    expect(await computeFootprints(files)).toEqual(modelFootprints);
  });

  // The stand-in drawn into the shadow map: far fewer triangles, inside the piece by less than
  // two centimetres (0.42 of its largest rounding) and outside it by two millimetres at most.
  it('has a plainer shadow stand-in of the same shape in every file', async () => {
    const io = new NodeIO();
    const all = { piece: 0, stand: 0 };
    for (const name of furnitureModels) {
      const doc = await io.readBinary(files.get(`models/furniture/${name}.glb`)!);
      const nodes = doc.getRoot().listNodes();
      const piece = nodes.filter((n) => !n.getName().endsWith(shadowStandInSuffix));
      const stand = nodes.filter((n) => n.getName().endsWith(shadowStandInSuffix));
      expect(
        stand.map((n) => n.getName()),
        name,
      ).toEqual([`${name}${shadowStandInSuffix}`]);
      const [a, b] = [measure(piece), measure(stand)];
      expect(b.triangles, name).toBeLessThanOrEqual(a.triangles);
      all.piece += a.triangles;
      all.stand += b.triangles;
      for (let k = 0; k < 3; k++) {
        expect(b.min[k]!, `${name} ${k}`).toBeGreaterThanOrEqual(a.min[k]! - 0.002);
        expect(b.min[k]!, `${name} ${k}`).toBeLessThan(a.min[k]! + 0.02);
        expect(b.max[k]!, `${name} ${k}`).toBeLessThanOrEqual(a.max[k]! + 0.002);
        expect(b.max[k]!, `${name} ${k}`).toBeGreaterThan(a.max[k]! - 0.02);
      }
    }
    expect(all.stand).toBeLessThan(all.piece / 3);
  });

  it('writes the same bytes every time', async () => {
    const again = await generateModels();
    expect([...again.keys()]).toEqual([...files.keys()]);
    for (const [path, bytes] of again)
      expect(Buffer.compare(bytes, files.get(path)!), path).toBe(0);
  });
});

describe('generated residents', () => {
  const io = new NodeIO();
  const names = [
    ...['a', 'b', 'c', 'd', 'e', 'f'].map((k) => `character-female-${k}`),
    ...['a', 'b', 'c', 'd', 'e', 'f'].map((k) => `character-male-${k}`),
  ];

  it('are the twelve the rooms and the street name', () => {
    expect(characterModelNames).toEqual(names.sort());
  });

  it.each(names)('%s has the shared rig and every clip, each looping cleanly', async (name) => {
    const doc = await io.readBinary(files.get(`models/characters/${name}.glb`)!);
    const root = doc.getRoot();
    const skin = root.listSkins()[0]!;
    expect(skin.listJoints().map((j) => j.getName())).toEqual([...boneNames]);
    expect(boneNames.filter((b) => b.startsWith('arm-'))).toHaveLength(4);
    const animations = new Map(root.listAnimations().map((a) => [a.getName(), a]));
    expect([...animations.keys()].sort()).toEqual([...clipNames].sort());
    for (const clip of [
      'idle',
      'walk',
      'interact-right',
      'interact-left',
      'pick-up',
      'emote-yes',
      'emote-no',
      'holding-both',
      'sit',
    ])
      expect(animations.has(clip), clip).toBe(true);
    for (const [clip, animation] of animations) {
      for (const channel of animation.listChannels()) {
        const out = channel.getSampler()!.getOutput()!;
        const first = out.getElement(0, []);
        const last = out.getElement(out.getCount() - 1, []);
        expect(last, `${clip} ${channel.getTargetNode()!.getName()}`).toEqual(first);
      }
    }
    // Carrying lays the arms over the walk: the holding clip must move nothing but arms.
    const holding = animations.get('holding-both')!;
    expect(
      holding.listChannels().every((c) => c.getTargetNode()!.getName().startsWith('arm-')),
    ).toBe(true);
  });

  it.each(names)(
    '%s for the street: the same rig, clips and size with fewer triangles',
    async (name) => {
      const read = async (path: string) => {
        const root = (await io.readBinary(files.get(path)!)).getRoot();
        const primitive = root.listMeshes()[0]!.listPrimitives()[0]!;
        const position = primitive.getAttribute('POSITION')!;
        return {
          joints: root
            .listSkins()[0]!
            .listJoints()
            .map((j) => j.getName()),
          clips: root.listAnimations().map((a) => a.getName()),
          triangles: primitive.getIndices()!.getCount() / 3,
          bounds: [...position.getMin([]), ...position.getMax([])],
        };
      };
      const near = await read(`models/characters/${name}.glb`);
      const far = await read(`models/characters/far/${name}.glb`);
      expect(far.joints).toEqual(near.joints);
      expect(far.clips).toEqual(near.clips);
      expect(far.triangles).toBeLessThan(0.7 * near.triangles);
      // Every part is there: the figure, 0.8 m tall, fills the same box to about a centimetre.
      far.bounds.forEach((v, k) => expect(Math.abs(v - near.bounds[k]!)).toBeLessThan(0.012));
    },
  );
});

describe('footprint table rewrite', () => {
  it('replaces the literal and keeps the rest of the file', () => {
    const source =
      'head\nexport const modelFootprints: T = Object.freeze({\n  old: 1,\n});\ntail\n';
    expect(
      withFootprints(source, { desk: { x0: -0.01, z0: -0.38, x1: 0.724, z1: 0.012, h: 0.384 } }),
    ).toBe(
      'head\nexport const modelFootprints: T = Object.freeze({\n  desk: { x0: -0.01, z0: -0.38, x1: 0.724, z1: 0.012, h: 0.384 },\n});\ntail\n',
    );
  });

  it('refuses a file without the literal', () => {
    expect(() => withFootprints('nothing here', {})).toThrow('no modelFootprints literal');
  });
});

/** Six times the enclosed volume: positive when every triangle faces outwards. */
function signedVolume(m: Mesh): number {
  let v = 0;
  const p = m.positions;
  for (let i = 0; i < m.indices.length; i += 3) {
    const [a, b, c] = [m.indices[i]! * 3, m.indices[i + 1]! * 3, m.indices[i + 2]! * 3];
    v +=
      p[a]! * (p[b + 1]! * p[c + 2]! - p[b + 2]! * p[c + 1]!) -
      p[a + 1]! * (p[b]! * p[c + 2]! - p[b + 2]! * p[c]!) +
      p[a + 2]! * (p[b]! * p[c + 1]! - p[b + 1]! * p[c]!);
  }
  return v;
}

describe('shapes', () => {
  it.each([
    ['sharp box', roundedBox(1, 2, 3), 6 * 6],
    ['rounded box', roundedBox(1, 2, 3, 0.2), null],
    ['cylinder', cylinder(0.5, 0.5, 1, 16), null],
    ['cone', cylinder(0.5, 0, 1, 16, false), null],
    ['sphere', sphere(0.5), null],
    ['faceted sphere', sphere(0.5, 0.4, 0.3, 8, true), null],
    ['capsule', capsule(0.2, 0.5), null],
    ['rounded slab', roundedSlab(1, 0.5, 0.1, 0.1), 6 * 0.05],
  ])('%s faces outwards', (_name, mesh, volume) => {
    const v = signedVolume(mesh);
    expect(v).toBeGreaterThan(0);
    if (volume !== null) expect(v).toBeCloseTo(volume, 1);
    expect(mesh.positions.every(Number.isFinite)).toBe(true);
  });
});

/** Triangles and bounds of some nodes' meshes (positions as stored: the nodes are not moved). */
function measure(nodes: GltfNode[]) {
  let triangles = 0;
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  const v = [0, 0, 0];
  for (const node of nodes)
    for (const prim of node.getMesh()?.listPrimitives() ?? []) {
      triangles += (prim.getIndices()?.getCount() ?? 0) / 3;
      const pos = prim.getAttribute('POSITION')!;
      for (let i = 0; i < pos.getCount(); i++) {
        pos.getElement(i, v);
        for (let k = 0; k < 3; k++) {
          min[k] = Math.min(min[k]!, v[k]!);
          max[k] = Math.max(max[k]!, v[k]!);
        }
      }
    }
  return { triangles, min, max };
}
