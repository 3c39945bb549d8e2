import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { clone } from 'three/examples/jsm/utils/SkeletonUtils.js';
import { describe, expect, it } from 'vitest';
import { generateModels } from '../../tools/models/models';
import { hangOnBones } from './rigid';

async function loadCharacter(name: string) {
  const files = await generateModels();
  const bytes = files.get(`models/characters/${name}.glb`)!;
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return new GLTFLoader().parseAsync(buffer as ArrayBuffer, '');
}

/**
 * Every vertex's world position, sorted, so two bodies compare whatever their vertex order: those
 * of the skinned meshes as the skinning puts them, or those of the plain meshes.
 */
function worldPoints(root: THREE.Object3D, skinned: boolean): number[][] {
  const out: number[][] = [];
  root.traverse((o) => {
    const mesh = o as THREE.SkinnedMesh;
    if (!mesh.isMesh || Boolean(mesh.isSkinnedMesh) !== skinned) return;
    const position = mesh.geometry.getAttribute('position');
    const used = skinned
      ? new Set(Array.from(mesh.geometry.index!.array))
      : Array.from({ length: position.count }, (_, i) => i);
    for (const i of used) {
      const v = new THREE.Vector3().fromBufferAttribute(position, i);
      if (skinned) mesh.applyBoneTransform(i, v);
      out.push(v.applyMatrix4(mesh.matrixWorld).toArray());
    }
  });
  return out.sort((a, b) => a[0]! - b[0]! || a[1]! - b[1]! || a[2]! - b[2]!);
}

describe('residents hung on their bones', () => {
  it('put every vertex where the skinned body has it, in the middle of a walk', async () => {
    const gltf = await loadCharacter('character-female-a');
    const walk = gltf.animations.find((c) => c.name === 'walk')!;
    const pose = (root: THREE.Object3D) => {
      const mixer = new THREE.AnimationMixer(root);
      mixer.clipAction(walk).play();
      mixer.update(0.37);
      root.updateMatrixWorld(true);
    };
    const skinned = clone(gltf.scene);
    const rigid = clone(gltf.scene);
    hangOnBones(rigid);
    pose(skinned);
    pose(rigid);
    let left = 0;
    rigid.traverse((o) => void ((o as THREE.SkinnedMesh).isSkinnedMesh && left++));
    expect(left).toBe(0);
    const a = worldPoints(skinned, true);
    const b = worldPoints(rigid, false);
    expect(b.length).toBe(a.length);
    const worst = Math.max(...a.map((p, i) => Math.hypot(...p.map((x, k) => x - b[i]![k]!))));
    expect(worst).toBeLessThan(1e-5);
  });

  it('leaves a body skinned when a vertex follows two bones', async () => {
    const gltf = await loadCharacter('character-male-a');
    const body = clone(gltf.scene);
    let mesh: THREE.SkinnedMesh | undefined;
    body.traverse(
      (o) => void ((o as THREE.SkinnedMesh).isSkinnedMesh && (mesh = o as THREE.SkinnedMesh)),
    );
    const weights = mesh!.geometry.getAttribute('skinWeight') as THREE.BufferAttribute;
    // A copy of the weights, so the shared model keeps its own.
    const blended = weights.clone();
    blended.setXYZW(0, 0.5, 0.5, 0, 0);
    mesh!.geometry = mesh!.geometry.clone();
    mesh!.geometry.setAttribute('skinWeight', blended);
    hangOnBones(body);
    expect(mesh!.parent).not.toBeNull();
  });
});
