// Residents drawn as rigid parts hung on their bones. Every vertex of the generated characters
// follows exactly one bone, so a part moved by its bone draws the very same body as the skinned
// mesh, without skinning every vertex each frame (in a software renderer, the bone look-ups of
// a few residents cost as much as lighting the whole floor).

import * as THREE from 'three';

/** One geometry per bone, in that bone's own space; built once per model geometry. */
const partsOf = new WeakMap<THREE.BufferGeometry, Map<number, THREE.BufferGeometry>>();

/** The bone each vertex follows, or null when some vertex follows more than one. */
function singleBones(geometry: THREE.BufferGeometry): Uint16Array | null {
  const joints = geometry.getAttribute('skinIndex');
  const weights = geometry.getAttribute('skinWeight');
  if (!joints || !weights) return null;
  const out = new Uint16Array(joints.count);
  for (let i = 0; i < joints.count; i++) {
    let bone = -1;
    for (let k = 0; k < 4; k++) {
      const w = weights.getComponent(i, k);
      if (w > 1e-4) {
        if (bone >= 0 || w < 1 - 1e-4) return null;
        bone = joints.getComponent(i, k);
      }
    }
    if (bone < 0) return null;
    out[i] = bone;
  }
  return out;
}

function splitByBone(mesh: THREE.SkinnedMesh): Map<number, THREE.BufferGeometry> | null {
  const source = mesh.geometry;
  const known = partsOf.get(source);
  if (known) return known;
  const bones = singleBones(source);
  if (!bones || source.morphAttributes.position) return null;
  const index = source.index;
  const triangles = new Map<number, number[]>();
  const count = index ? index.count : source.getAttribute('position').count;
  for (let t = 0; t < count; t += 3) {
    const [a, b, c] = [0, 1, 2].map((k) => (index ? index.getX(t + k) : t + k)) as [
      number,
      number,
      number,
    ];
    // A triangle spanning two bones would stretch with them: such a model stays skinned.
    if (bones[a] !== bones[b] || bones[b] !== bones[c]) return null;
    const list = triangles.get(bones[a]!);
    if (list) list.push(a, b, c);
    else triangles.set(bones[a]!, [a, b, c]);
  }
  const parts = new Map<number, THREE.BufferGeometry>();
  const toBone = new THREE.Matrix4();
  for (const [bone, list] of triangles) {
    const part = new THREE.BufferGeometry();
    for (const [name, attribute] of Object.entries(source.attributes)) {
      if (name === 'skinIndex' || name === 'skinWeight') continue;
      part.setAttribute(name, attribute);
    }
    part.setIndex(list);
    const geometry = compact(part);
    // Where the skinned mesh's shader puts a vertex: bone · inverse bind · bind matrix.
    toBone.multiplyMatrices(mesh.skeleton.boneInverses[bone]!, mesh.bindMatrix);
    geometry.applyMatrix4(toBone);
    parts.set(bone, geometry);
  }
  partsOf.set(source, parts);
  return parts;
}

/** A part with only the vertices its triangles use, indexed again. */
function compact(part: THREE.BufferGeometry): THREE.BufferGeometry {
  const index = part.index!;
  const used = new Map<number, number>();
  const order: number[] = [];
  const remapped = new Uint32Array(index.count);
  for (let i = 0; i < index.count; i++) {
    const v = index.getX(i);
    let at = used.get(v);
    if (at === undefined) {
      at = order.length;
      used.set(v, at);
      order.push(v);
    }
    remapped[i] = at;
  }
  const out = new THREE.BufferGeometry();
  for (const [name, attribute] of Object.entries(part.attributes)) {
    const a = attribute as THREE.BufferAttribute;
    const array = new Float32Array(order.length * a.itemSize);
    for (let i = 0; i < order.length; i++)
      for (let k = 0; k < a.itemSize; k++) array[i * a.itemSize + k] = a.getComponent(order[i]!, k);
    out.setAttribute(name, new THREE.BufferAttribute(array, a.itemSize));
  }
  out.setIndex(new THREE.BufferAttribute(remapped, 1));
  return out;
}

/**
 * Replaces each skinned mesh under `root` whose vertices follow one bone each by plain meshes
 * hung on those bones (same material); other skinned meshes stay as they are.
 */
export function hangOnBones(root: THREE.Object3D): void {
  const skinned: THREE.SkinnedMesh[] = [];
  root.traverse((o) => {
    if ((o as THREE.SkinnedMesh).isSkinnedMesh) skinned.push(o as THREE.SkinnedMesh);
  });
  for (const mesh of skinned) {
    if (mesh.bindMode !== THREE.AttachedBindMode) continue;
    const parts = splitByBone(mesh);
    if (!parts) continue;
    for (const [bone, geometry] of parts) {
      const part = new THREE.Mesh(geometry, mesh.material);
      part.name = `${mesh.name}:${mesh.skeleton.bones[bone]!.name}`;
      mesh.skeleton.bones[bone]!.add(part);
    }
    mesh.removeFromParent();
  }
}
