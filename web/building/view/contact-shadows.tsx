// The soft contact shadows under the scene, drawn without the parts of their plane that always lie
// under opaque ground (the floor's slab inside, the pavements and the road outside). The plane is
// drawn, blended, after everything opaque and covers most of the canvas; its covered parts were
// rejected pixel by pixel, a sixth of an inside floor's frame in a software renderer. Cutting
// them out leaves the picture as it was.

import { ContactShadows } from '@react-three/drei';
import { useLayoutEffect, useRef, type ComponentProps } from 'react';
import * as THREE from 'three';
import { useResources } from './resources';

/** A rectangle of the ground plane in world x and z. */
export interface GroundRect {
  x0: number;
  x1: number;
  z0: number;
  z1: number;
}

type Props = ComponentProps<typeof ContactShadows> & {
  /** Parts of the plane always hidden under opaque surfaces, whatever the camera. */
  covered: readonly GroundRect[];
};

export function CutContactShadows({ covered, ...props }: Props) {
  const group = useRef<THREE.Group>(null);
  const resources = useResources();
  useLayoutEffect(() => {
    let plane: THREE.Mesh | null = null;
    group.current?.traverse((o) => {
      const mesh = o as THREE.Mesh;
      if (mesh.isMesh && (mesh.material as THREE.MeshBasicMaterial).map) plane = mesh;
    });
    if (!plane) return;
    const mesh: THREE.Mesh = plane;
    const own = mesh.geometry;
    mesh.updateWorldMatrix(true, false);
    const cut = resources.own(cutPlane(own, mesh.matrixWorld, covered));
    mesh.geometry = cut;
    return () => {
      mesh.geometry = own;
      resources.release(cut);
    };
  }, [covered, resources]);
  return <ContactShadows ref={group} {...props} />;
}

/**
 * A copy of a flat four-cornered plane (positions and uvs) without the given world rectangles:
 * the plane is cut along every rectangle's edges into a grid and the cells inside a rectangle
 * are left out. Texture coordinates follow the plane's own, so the picture is the same.
 */
export function cutPlane(
  plane: THREE.BufferGeometry,
  matrixWorld: THREE.Matrix4,
  covered: readonly GroundRect[],
): THREE.BufferGeometry {
  const position = plane.getAttribute('position');
  const uv = plane.getAttribute('uv');
  // The plane's corners in world space with their texture coordinates.
  const corners: { p: THREE.Vector3; u: number; v: number }[] = [];
  for (let i = 0; i < position.count; i++)
    corners.push({
      p: new THREE.Vector3().fromBufferAttribute(position, i).applyMatrix4(matrixWorld),
      u: uv.getX(i),
      v: uv.getY(i),
    });
  const xs = corners.map((c) => c.p.x);
  const zs = corners.map((c) => c.p.z);
  const [xMin, xMax, zMin, zMax] = [
    Math.min(...xs),
    Math.max(...xs),
    Math.min(...zs),
    Math.max(...zs),
  ];
  const y = corners[0]!.p.y;
  // Texture coordinates are affine in world x and z: fitted from three corners.
  const at = (x: number, z: number) => corners.find((c) => near(c.p.x, x) && near(c.p.z, z))!;
  const c00 = at(xMin, zMin);
  const c10 = at(xMax, zMin);
  const c01 = at(xMin, zMax);
  const texture = (x: number, z: number): [number, number] => {
    const a = (x - xMin) / (xMax - xMin);
    const b = (z - zMin) / (zMax - zMin);
    return [
      c00.u + a * (c10.u - c00.u) + b * (c01.u - c00.u),
      c00.v + a * (c10.v - c00.v) + b * (c01.v - c00.v),
    ];
  };
  const cuts = (lo: number, hi: number, edges: number[]) =>
    [...new Set([lo, hi, ...edges.filter((e) => e > lo && e < hi)])].sort((a, b) => a - b);
  const gx = cuts(
    xMin,
    xMax,
    covered.flatMap((r) => [r.x0, r.x1]),
  );
  const gz = cuts(
    zMin,
    zMax,
    covered.flatMap((r) => [r.z0, r.z1]),
  );
  // The plane's facing, kept by every cell's triangles (both are drawn through the same matrix).
  const inverse = matrixWorld.clone().invert();
  const up = worldCross(plane, matrixWorld).y > 0;
  const positions: number[] = [];
  const uvs: number[] = [];
  const local = new THREE.Vector3();
  const put = (x: number, z: number) => {
    local.set(x, y, z).applyMatrix4(inverse);
    positions.push(local.x, local.y, local.z);
    uvs.push(...texture(x, z));
  };
  for (let i = 0; i + 1 < gx.length; i++)
    for (let j = 0; j + 1 < gz.length; j++) {
      const [x0, x1, z0, z1] = [gx[i]!, gx[i + 1]!, gz[j]!, gz[j + 1]!];
      const cx = (x0 + x1) / 2;
      const cz = (z0 + z1) / 2;
      if (covered.some((r) => cx > r.x0 && cx < r.x1 && cz > r.z0 && cz < r.z1)) continue;
      // Wound so that the cross product of the edges points up, or down as the plane's does.
      const quad: [number, number][] = up
        ? [
            [x0, z1],
            [x1, z1],
            [x1, z0],
            [x0, z1],
            [x1, z0],
            [x0, z0],
          ]
        : [
            [x0, z1],
            [x1, z0],
            [x1, z1],
            [x0, z1],
            [x0, z0],
            [x1, z0],
          ];
      for (const [x, z] of quad) put(x, z);
    }
  const out = new THREE.BufferGeometry();
  out.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  out.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  return out;
}

const near = (a: number, b: number) =>
  Math.abs(a - b) < 1e-6 * Math.max(1, Math.abs(a), Math.abs(b));

/** The cross product of the plane's first triangle's edges in world space (its facing). */
function worldCross(plane: THREE.BufferGeometry, matrixWorld: THREE.Matrix4): THREE.Vector3 {
  const position = plane.getAttribute('position');
  const index = plane.getIndex();
  const k = (n: number) => (index ? index.getX(n) : n);
  const [a, b, c] = [0, 1, 2].map((n) =>
    new THREE.Vector3().fromBufferAttribute(position, k(n)).applyMatrix4(matrixWorld),
  );
  return new THREE.Vector3().subVectors(c!, b!).cross(new THREE.Vector3().subVectors(a!, b!));
}
