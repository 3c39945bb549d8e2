// Writes the building's 3-D models as glTF binaries: every furniture model as one mesh with a
// primitive per colour, and every resident as one skinned mesh over the shared skeleton with the
// shared clips. Nothing depends on the clock or the machine, so the same source gives the same
// bytes; the page build runs this and ships the files under /models/, they are never committed.
// It also reads the furniture back to measure what the walk planner needs of each model.

import { Document, NodeIO, type Node as GltfNode } from '@gltf-transform/core';
import {
  characterLooks,
  characterParts,
  farDetail,
  clips,
  quaternion,
  skeleton,
  boneNames,
  type Bone,
} from './characters';
import {
  shadowStandInSuffix as shadowSuffix,
  type Footprint,
} from '../building/planner/footprints';
import { furnitureParts, furnitureShadowParts } from './furniture';
import { append, emptyMesh, type Vec3 } from './geometry';

/** A colour as linear RGB, the space glTF vertex colours are in. */
function rgb(hex: string): [number, number, number] {
  const n = Number.parseInt(hex.slice(1), 16);
  const linear = (c: number) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return [linear((n >> 16) & 255), linear((n >> 8) & 255), linear(n & 255)];
}

type Doc = Document;
type Buf = ReturnType<Document['createBuffer']>;

const vec3 = (doc: Doc, buffer: Buf, values: number[]) =>
  doc.createAccessor().setType('VEC3').setArray(new Float32Array(values)).setBuffer(buffer);
const indices = (doc: Doc, buffer: Buf, values: number[]) =>
  doc
    .createAccessor()
    .setType('SCALAR')
    .setArray(values.some((v) => v > 65535) ? new Uint32Array(values) : new Uint16Array(values))
    .setBuffer(buffer);

/** The one material of a model: white, soft, matte; the colours are in the vertices. */
function paint(doc: Doc) {
  return doc
    .createMaterial('paint')
    .setBaseColorFactor([1, 1, 1, 1])
    .setRoughnessFactor(0.86)
    .setMetallicFactor(0);
}

const io = new NodeIO();

/** One furniture model as a glTF document. */
export function furnitureDocument(name: string): Document {
  const make = furnitureParts[name];
  if (!make) throw new Error(`models: no furniture named "${name}"`);
  const doc = new Document();
  doc.getRoot().getAsset().generator = 'brindlecote models';
  const buffer = doc.createBuffer();
  // One primitive with a colour per vertex: a whole piece of furniture is one draw.
  const merged = emptyMesh();
  const colors: number[] = [];
  for (const p of make()) {
    append(merged, p.mesh);
    const c = rgb(p.color);
    for (let k = 0; k < p.mesh.positions.length / 3; k++) colors.push(...c);
  }
  const mesh = doc.createMesh(name).addPrimitive(
    doc
      .createPrimitive()
      .setAttribute('POSITION', vec3(doc, buffer, merged.positions))
      .setAttribute('NORMAL', vec3(doc, buffer, merged.normals))
      .setAttribute('COLOR_0', vec3(doc, buffer, colors))
      .setIndices(indices(doc, buffer, merged.indices))
      .setMaterial(paint(doc)),
  );
  const node = doc.createNode(name).setMesh(mesh);
  // The shadow stand-in: the same shape, a fraction of the triangles, drawn only into the sun's
  // shadow map (the piece itself casts none). No colours: only its depth is drawn.
  const stand = emptyMesh();
  for (const p of furnitureShadowParts(name)) append(stand, p.mesh);
  const shadow = doc.createMesh(`${name}${shadowSuffix}`).addPrimitive(
    doc
      .createPrimitive()
      .setAttribute('POSITION', vec3(doc, buffer, stand.positions))
      .setAttribute('NORMAL', vec3(doc, buffer, stand.normals))
      .setIndices(indices(doc, buffer, stand.indices))
      .setMaterial(paint(doc)),
  );
  doc
    .createScene(name)
    .addChild(node)
    .addChild(doc.createNode(`${name}${shadowSuffix}`).setMesh(shadow));
  return doc;
}

/** One resident as a glTF document: the skeleton, the skinned body and every clip. */
export function characterDocument(name: string, detail = 1): Document {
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

  // Body: one primitive with a colour per vertex, each vertex bound whole to its part's bone.
  const merged = emptyMesh();
  const colors: number[] = [];
  const jointIndex: number[] = [];
  for (const p of characterParts(look, detail)) {
    append(merged, p.mesh);
    const c = rgb(p.color);
    const j = boneNames.indexOf(p.bone);
    for (let k = 0; k < p.mesh.positions.length / 3; k++) {
      colors.push(...c);
      jointIndex.push(j, 0, 0, 0);
    }
  }
  const weights = new Float32Array(jointIndex.length);
  for (let k = 0; k < weights.length; k += 4) weights[k] = 1;
  const mesh = doc.createMesh(`${name}-body`).addPrimitive(
    doc
      .createPrimitive()
      .setAttribute('POSITION', vec3(doc, buffer, merged.positions))
      .setAttribute('NORMAL', vec3(doc, buffer, merged.normals))
      .setAttribute('COLOR_0', vec3(doc, buffer, colors))
      .setAttribute(
        'JOINTS_0',
        doc.createAccessor().setType('VEC4').setArray(new Uint8Array(jointIndex)).setBuffer(buffer),
      )
      .setAttribute(
        'WEIGHTS_0',
        doc.createAccessor().setType('VEC4').setArray(weights).setBuffer(buffer),
      )
      .setIndices(indices(doc, buffer, merged.indices))
      .setMaterial(paint(doc)),
  );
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
  for (const name of characterModelNames) {
    files.set(`models/characters/${name}.glb`, await io.writeBinary(characterDocument(name)));
    // The same resident for the street, where it is seen small.
    files.set(
      `models/characters/far/${name}.glb`,
      await io.writeBinary(characterDocument(name, farDetail)),
    );
  }
  return files;
}

export type { Footprint };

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
    // The shadow stand-in is not what stands on the floor.
    if (!mesh || node.getName().endsWith(shadowSuffix)) continue;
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
