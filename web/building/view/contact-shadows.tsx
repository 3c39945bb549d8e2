// The soft contact shadows under the scene, drawn without the parts of their plane that always lie
// under opaque ground (the floor's slab inside, the pavements and the road outside), and, once
// the shadows are drawn for good, without the parts where they hold no shadow at all (the lawn
// before the street, where nothing stands). The plane is drawn, blended, after everything opaque
// and covers most of the canvas; its covered parts were rejected pixel by pixel, a sixth of an
// inside floor's frame in a software renderer, and its empty parts blended in nothing. Cutting
// them out leaves the picture as it was.

import { ContactShadows } from '@react-three/drei';
import { useFrame } from '@react-three/fiber';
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

/** Cells per side the plane is cut into where its shadows turn out empty. */
const emptySteps = 16;

export function CutContactShadows({ covered, ...props }: Props) {
  const group = useRef<THREE.Group>(null);
  const resources = useResources();
  const cut = useRef<{ mesh: THREE.Mesh; own: THREE.BufferGeometry; frames: number } | null>(null);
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
    mesh.geometry = resources.own(cutPlane(own, mesh.matrixWorld, covered));
    cut.current = { mesh, own, frames: 0 };
    return () => {
      cut.current = null;
      resources.release(mesh.geometry);
      mesh.geometry = own;
    };
  }, [covered, resources]);
  // Shadows drawn a set number of times stay as they are: once they are (the frame after, as the
  // shadows draw themselves in their own frame callback), their empty parts are cut out too.
  const frames = props.frames ?? Infinity;
  useFrame(({ gl }) => {
    const c = cut.current;
    if (!c || !Number.isFinite(frames) || ++c.frames !== frames + 1) return;
    const map = (c.mesh.material as THREE.MeshBasicMaterial).map;
    const target = map?.renderTarget as THREE.WebGLRenderTarget | null | undefined;
    if (!target) return;
    const { width, height } = target;
    const pixels = new Uint8Array(width * height * 4);
    gl.readRenderTargetPixels(target, 0, 0, width, height, pixels);
    const emptier = cutPlane(
      c.own,
      c.mesh.matrixWorld,
      covered,
      emptyTexels(pixels, width, height),
      emptySteps,
    );
    resources.release(c.mesh.geometry);
    c.mesh.geometry = resources.own(emptier);
  });
  return <ContactShadows ref={group} {...props} />;
}

/** Tells whether a part of a texture (in texture coordinates) shows nothing: what a blended
 * plane adds there, its bilinear filter's neighbours included, is wholly transparent. */
export type EmptyTest = (u0: number, v0: number, u1: number, v1: number) => boolean;

/** The empty test of an RGBA picture read back bottom row first, `width` by `height` texels. */
export function emptyTexels(pixels: Uint8Array, width: number, height: number): EmptyTest {
  return (u0, v0, u1, v1) => {
    // A look-up at u filters the texels whose centres lie within one texel of it.
    const i0 = Math.max(0, Math.floor(u0 * width - 0.5));
    const i1 = Math.min(width - 1, Math.floor(u1 * width - 0.5) + 1);
    const j0 = Math.max(0, Math.floor(v0 * height - 0.5));
    const j1 = Math.min(height - 1, Math.floor(v1 * height - 0.5) + 1);
    for (let j = j0; j <= j1; j++)
      for (let i = i0; i <= i1; i++) if (pixels[(j * width + i) * 4 + 3] !== 0) return false;
    return true;
  };
}

/**
 * A copy of a flat four-cornered plane (positions and uvs) without the given world rectangles:
 * the plane is cut along every rectangle's edges into a grid and the cells inside a rectangle
 * are left out. With `empty`, the grid is also cut into `steps` equal parts a side and the cells
 * whose texture shows nothing are left out. Texture coordinates follow the plane's own, so the
 * picture is the same.
 */
export function cutPlane(
  plane: THREE.BufferGeometry,
  matrixWorld: THREE.Matrix4,
  covered: readonly GroundRect[],
  empty?: EmptyTest,
  steps = 1,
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
  const parts = (lo: number, hi: number) =>
    empty ? Array.from({ length: steps - 1 }, (_, k) => lo + ((hi - lo) * (k + 1)) / steps) : [];
  const cuts = (lo: number, hi: number, edges: number[]) =>
    [...new Set([lo, hi, ...parts(lo, hi), ...edges.filter((e) => e > lo && e < hi)])].sort(
      (a, b) => a - b,
    );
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
  const shows = (x0: number, x1: number, z0: number, z1: number) => {
    if (!empty) return true;
    const uvs = [texture(x0, z0), texture(x1, z0), texture(x0, z1), texture(x1, z1)];
    const us = uvs.map((t) => t[0]);
    const vs = uvs.map((t) => t[1]);
    return !empty(Math.min(...us), Math.min(...vs), Math.max(...us), Math.max(...vs));
  };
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
      if (!shows(x0, x1, z0, z1)) continue;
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
