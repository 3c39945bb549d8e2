// Writes the building's 3-D models as glTF binaries: every furniture model as one mesh with a
// primitive per colour, and every resident as one skinned mesh over the shared skeleton with the
// shared clips. Nothing depends on the clock or the machine, so the same source gives the same
// bytes; the page build runs this and ships the files under /models/, they are never committed.
// It also reads the furniture back to measure what the walk planner needs of each model.

import { Document, NodeIO, type Node as GltfNode } from '@gltf-transform/core';
import {
  characterLooks,
  characterParts,
  clips,
  quaternion,
  skeleton,
  boneNames,
  type Bone,
} from './characters';
import { furnitureParts, type Part } from './furniture';
import { append, emptyMesh, type Mesh, type Vec3 } from './geometry';

/** Colours of lit screens: they glow a little so they read as switched on. */
const glowing = new Set(['#a8d4ff', '#dfeefa']);

function rgb(hex: string): [number, number, number] {
  const n = Number.parseInt(hex.slice(1), 16);
  return [((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255];
}

/** The document's material for a colour, made once per document. */
function materialFor(
  doc: Document,
  cache: Map<string, ReturnType<Document['createMaterial']>>,
  color: string,
) {
  let m = cache.get(color);
  if (!m) {
    const [r, g, b] = rgb(color);
    m = doc
      .createMaterial(color)
      .setBaseColorFactor([r, g, b, 1])
      .setRoughnessFactor(0.86)
      .setMetallicFactor(0);
    if (glowing.has(color)) m.setEmissiveFactor([r * 0.45, g * 0.45, b * 0.45]);
    cache.set(color, m);
  }
  return m;
}

/** Groups parts by colour, in the order each colour first appears. */
function byColor<T extends { color: string; mesh: Mesh }>(parts: T[]): Map<string, T[]> {
  const groups = new Map<string, T[]>();
  for (const p of parts) {
    const list = groups.get(p.color);
    if (list) list.push(p);
    else groups.set(p.color, [p]);
  }
  return groups;
}

const io = new NodeIO();

/** One furniture model as a glTF document. */
export function furnitureDocument(name: string): Document {
  const make = furnitureParts[name];
  if (!make) throw new Error(`models: no furniture named "${name}"`);
  const doc = new Document();
  doc.getRoot().getAsset().generator = 'brindlecote models';
  const buffer = doc.createBuffer();
  const mesh = doc.createMesh(name);
  const materials = new Map();
  for (const [color, parts] of byColor<Part>(make())) {
    const merged = parts.reduce((acc, p) => append(acc, p.mesh), emptyMesh());
    mesh.addPrimitive(
      doc
        .createPrimitive()
        .setAttribute(
          'POSITION',
          doc
            .createAccessor()
            .setType('VEC3')
            .setArray(new Float32Array(merged.positions))
            .setBuffer(buffer),
        )
        .setAttribute(
          'NORMAL',
          doc
            .createAccessor()
            .setType('VEC3')
            .setArray(new Float32Array(merged.normals))
            .setBuffer(buffer),
        )
        .setIndices(
          doc
            .createAccessor()
            .setType('SCALAR')
            .setArray(new Uint16Array(merged.indices))
            .setBuffer(buffer),
        )
        .setMaterial(materialFor(doc, materials, color)),
    );
  }
  const node = doc.createNode(name).setMesh(mesh);
  doc.createScene(name).addChild(node);
  return doc;
}

/** One resident as a glTF document: the skeleton, the skinned body and every clip. */
export function characterDocument(name: string): Document {
  const look = characterLooks[name];
  if (!look) throw new Error(`models: no character named "${name}"`);
  const doc = new Document();
  doc.getRoot().getAsset().generator = 'brindlecote models';
  const buffer = doc.createBuffer();

  // Skeleton: one node per bone, placed relative to its parent.
  const joints = new Map<Bone, GltfNode>();
  for (const bone of boneNames) {
    const { parent, at } = skeleton[bone];
    const base: Vec3 = parent ? skeleton[parent].at : [0, 0, 0];
    const node = doc
      .createNode(bone)
      .setTranslation([at[0] - base[0], at[1] - base[1], at[2] - base[2]]);
    joints.set(bone, node);
    if (parent) joints.get(parent)!.addChild(node);
  }
  const skin = doc.createSkin(`${name}-skin`).setSkeleton(joints.get('hips')!);
  const inverse: number[] = [];
  for (const bone of boneNames) {
    skin.addJoint(joints.get(bone)!);
    const [x, y, z] = skeleton[bone].at;
    inverse.push(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1);
  }
  skin.setInverseBindMatrices(
    doc.createAccessor().setType('MAT4').setArray(new Float32Array(inverse)).setBuffer(buffer),
  );

  // Body: one primitive per colour, each vertex bound whole to its part's bone.
  const mesh = doc.createMesh(`${name}-body`);
  const materials = new Map();
  for (const [color, parts] of byColor(characterParts(look))) {
    const merged = emptyMesh();
    const jointIndex: number[] = [];
    for (const p of parts) {
      append(merged, p.mesh);
      const j = boneNames.indexOf(p.bone);
      for (let k = 0; k < p.mesh.positions.length / 3; k++) jointIndex.push(j, 0, 0, 0);
    }
    const weights = new Float32Array(jointIndex.length);
    for (let k = 0; k < weights.length; k += 4) weights[k] = 1;
    mesh.addPrimitive(
      doc
        .createPrimitive()
        .setAttribute(
          'POSITION',
          doc
            .createAccessor()
            .setType('VEC3')
            .setArray(new Float32Array(merged.positions))
            .setBuffer(buffer),
        )
        .setAttribute(
          'NORMAL',
          doc
            .createAccessor()
            .setType('VEC3')
            .setArray(new Float32Array(merged.normals))
            .setBuffer(buffer),
        )
        .setAttribute(
          'JOINTS_0',
          doc
            .createAccessor()
            .setType('VEC4')
            .setArray(new Uint8Array(jointIndex))
            .setBuffer(buffer),
        )
        .setAttribute(
          'WEIGHTS_0',
          doc.createAccessor().setType('VEC4').setArray(weights).setBuffer(buffer),
        )
        .setIndices(
          doc
            .createAccessor()
            .setType('SCALAR')
            .setArray(new Uint16Array(merged.indices))
            .setBuffer(buffer),
        )
        .setMaterial(materialFor(doc, materials, color)),
    );
  }
  const body = doc.createNode(`${name}-body`).setMesh(mesh).setSkin(skin);
  const root = doc.createNode(name).addChild(joints.get('hips')!).addChild(body);
  doc.createScene(name).addChild(root);

  // Clips: rotation keys for every bone a clip drives, and the hips' offset where it moves.
  for (const [clipName, spec] of Object.entries(clips)) {
    const animation = doc.createAnimation(clipName);
    const times = new Float32Array(spec.keys + 1);
    for (let k = 0; k <= spec.keys; k++) times[k] = (spec.duration * k) / spec.keys;
    const input = doc.createAccessor().setType('SCALAR').setArray(times).setBuffer(buffer);
    const poses = Array.from({ length: spec.keys + 1 }, (_, k) =>
      spec.pose((k % spec.keys) / spec.keys),
    );
    const driven = spec.bones ?? boneNames;
    for (const bone of driven) {
      if (!poses.some((p) => p.turn[bone])) continue;
      const out = new Float32Array(4 * times.length);
      poses.forEach((p, k) => out.set(quaternion(p.turn[bone] ?? [0, 0, 0]), 4 * k));
      addChannel(doc, animation, input, out, 'VEC4', joints.get(bone)!, 'rotation', buffer);
    }
    if (!spec.bones && poses.some((p) => p.hips)) {
      const base = skeleton.hips.at;
      const out = new Float32Array(3 * times.length);
      poses.forEach((p, k) => {
        const o = p.hips ?? [0, 0, 0];
        out.set([base[0] + o[0], base[1] + o[1], base[2] + o[2]], 3 * k);
      });
      addChannel(doc, animation, input, out, 'VEC3', joints.get('hips')!, 'translation', buffer);
    }
  }
  return doc;
}

function addChannel(
  doc: Document,
  animation: ReturnType<Document['createAnimation']>,
  input: ReturnType<Document['createAccessor']>,
  values: Float32Array,
  type: 'VEC3' | 'VEC4',
  node: GltfNode,
  path: 'rotation' | 'translation',
  buffer: ReturnType<Document['createBuffer']>,
) {
  const sampler = doc
    .createAnimationSampler()
    .setInput(input)
    .setOutput(doc.createAccessor().setType(type).setArray(values).setBuffer(buffer))
    .setInterpolation('LINEAR');
  animation
    .addSampler(sampler)
    .addChannel(
      doc.createAnimationChannel().setTargetNode(node).setTargetPath(path).setSampler(sampler),
    );
}

export const furnitureNames = Object.keys(furnitureParts).sort();
export const characterModelNames = Object.keys(characterLooks).sort();

/** Every model file of the page: its path under the site root and its bytes. */
export async function generateModels(): Promise<Map<string, Uint8Array>> {
  const files = new Map<string, Uint8Array>();
  for (const name of furnitureNames)
    files.set(`models/furniture/${name}.glb`, await io.writeBinary(furnitureDocument(name)));
  for (const name of characterModelNames)
    files.set(`models/characters/${name}.glb`, await io.writeBinary(characterDocument(name)));
  return files;
}

export interface Footprint {
  x0: number;
  z0: number;
  x1: number;
  z1: number;
  h: number;
}

const mm = (v: number) => {
  const r = Math.round(v * 1000) / 1000;
  return r === 0 ? 0 : r;
};

/**
 * The floor rectangle and height of a furniture model read back from its file: the smallest and
 * largest x and z of its geometry and its largest y, rounded to millimetres.
 */
export async function footprintOf(glb: Uint8Array): Promise<Footprint> {
  const doc = await io.readBinary(glb);
  let x0 = Infinity;
  let z0 = Infinity;
  let x1 = -Infinity;
  let z1 = -Infinity;
  let h = -Infinity;
  for (const node of doc.getRoot().listNodes()) {
    const mesh = node.getMesh();
    if (!mesh) continue;
    const m = node.getWorldMatrix();
    for (const prim of mesh.listPrimitives()) {
      const pos = prim.getAttribute('POSITION');
      if (!pos) continue;
      const v: number[] = [0, 0, 0];
      for (let i = 0; i < pos.getCount(); i++) {
        pos.getElement(i, v);
        const x = m[0] * v[0]! + m[4] * v[1]! + m[8] * v[2]! + m[12];
        const y = m[1] * v[0]! + m[5] * v[1]! + m[9] * v[2]! + m[13];
        const z = m[2] * v[0]! + m[6] * v[1]! + m[10] * v[2]! + m[14];
        x0 = Math.min(x0, x);
        x1 = Math.max(x1, x);
        z0 = Math.min(z0, z);
        z1 = Math.max(z1, z);
        h = Math.max(h, y);
      }
    }
  }
  return { x0: mm(x0), z0: mm(z0), x1: mm(x1), z1: mm(z1), h: mm(h) };
}

/** The footprints of all furniture models, in name order. */
export async function computeFootprints(
  files?: Map<string, Uint8Array>,
): Promise<Record<string, Footprint>> {
  const all = files ?? (await generateModels());
  const out: Record<string, Footprint> = {};
  for (const name of furnitureNames)
    out[name] = await footprintOf(all.get(`models/furniture/${name}.glb`)!);
  return out;
}
