// Low-poly shapes for the generated models: rounded boxes, cylinders and cones, spheres and
// capsules, as plain vertex lists (positions, normals, triangle indices) that the model writer
// packs into glTF primitives. Every shape is built around its own centre and then moved with a
// small transform (scale is applied by the shape's own size arguments, not by the transform), so
// the numbers that reach a file depend only on the arguments: the same call gives the same bytes.

export type Vec3 = [number, number, number];

export interface Mesh {
  positions: number[];
  normals: number[];
  indices: number[];
}

export const emptyMesh = (): Mesh => ({ positions: [], normals: [], indices: [] });

/** Appends b's triangles to a. */
export function append(a: Mesh, b: Mesh): Mesh {
  const base = a.positions.length / 3;
  a.positions.push(...b.positions);
  a.normals.push(...b.normals);
  for (const i of b.indices) a.indices.push(base + i);
  return a;
}

function normalize(v: Vec3): Vec3 {
  const l = Math.hypot(v[0], v[1], v[2]);
  return l < 1e-12 ? [0, 1, 0] : [v[0] / l, v[1] / l, v[2] / l];
}

/** A turn given as Euler angles in radians, applied in the order x, then y, then z. */
export interface Place {
  at?: Vec3;
  rot?: Vec3;
}

function rotate(v: Vec3, rot: Vec3): Vec3 {
  let [x, y, z] = v;
  const [rx, ry, rz] = rot;
  if (rx) {
    const c = Math.cos(rx);
    const s = Math.sin(rx);
    [y, z] = [y * c - z * s, y * s + z * c];
  }
  if (ry) {
    const c = Math.cos(ry);
    const s = Math.sin(ry);
    [x, z] = [x * c + z * s, -x * s + z * c];
  }
  if (rz) {
    const c = Math.cos(rz);
    const s = Math.sin(rz);
    [x, y] = [x * c - y * s, x * s + y * c];
  }
  return [x, y, z];
}

/** Moves a shape built around the origin to its place. */
export function place(m: Mesh, p: Place = {}): Mesh {
  const at = p.at ?? [0, 0, 0];
  const rot = p.rot ?? [0, 0, 0];
  const out = emptyMesh();
  for (let i = 0; i < m.positions.length; i += 3) {
    const v = rotate([m.positions[i]!, m.positions[i + 1]!, m.positions[i + 2]!], rot);
    const n = rotate([m.normals[i]!, m.normals[i + 1]!, m.normals[i + 2]!], rot);
    out.positions.push(v[0] + at[0], v[1] + at[1], v[2] + at[2]);
    out.normals.push(...n);
  }
  out.indices = m.indices.slice();
  return out;
}

/**
 * A box of size (w, h, d) centred on the origin whose edges are rounded with radius r (clamped
 * to half the smallest side), in `seg` steps per rounded edge. r = 0 gives a sharp box.
 */
export function roundedBox(w: number, h: number, d: number, r = 0, seg = 2): Mesh {
  const half: Vec3 = [w / 2, h / 2, d / 2];
  const radius = Math.max(0, Math.min(r, half[0], half[1], half[2]));
  const steps = radius > 0 ? seg : 0;
  // Grid coordinates along one axis: the rounded rim, then one flat span, then the other rim.
  const axis = (hv: number): number[] => {
    if (steps === 0) return [-hv, hv];
    const out: number[] = [];
    for (let k = 0; k <= steps; k++) out.push(-hv + (radius * k) / steps);
    for (let k = steps; k >= 0; k--) out.push(hv - (radius * k) / steps);
    return out;
  };
  const inner: Vec3 = [half[0] - radius, half[1] - radius, half[2] - radius];
  const m = emptyMesh();
  // Each face: normal axis n, grid axes u and v, and the side (+1 or −1).
  const faces: [number, number, number, number][] = [
    [0, 1, 2, 1],
    [0, 1, 2, -1],
    [1, 2, 0, 1],
    [1, 2, 0, -1],
    [2, 0, 1, 1],
    [2, 0, 1, -1],
  ];
  for (const [n, u, v, side] of faces) {
    const us = axis(half[u]!);
    const vs = axis(half[v]!);
    const base = m.positions.length / 3;
    for (const b of vs) {
      for (const a of us) {
        const p: Vec3 = [0, 0, 0];
        p[n] = side * half[n]!;
        p[u] = a;
        p[v] = b;
        const c: Vec3 = [
          Math.max(-inner[0], Math.min(inner[0], p[0])),
          Math.max(-inner[1], Math.min(inner[1], p[1])),
          Math.max(-inner[2], Math.min(inner[2], p[2])),
        ];
        const off = normalize([p[0] - c[0], p[1] - c[1], p[2] - c[2]]);
        const q: Vec3 =
          radius > 0 ? [c[0] + off[0] * radius, c[1] + off[1] * radius, c[2] + off[2] * radius] : p;
        const normal: Vec3 = radius > 0 ? off : [0, 0, 0];
        if (radius === 0) normal[n] = side;
        m.positions.push(...q);
        m.normals.push(...normal);
      }
    }
    const cols = us.length;
    for (let j = 0; j + 1 < vs.length; j++) {
      for (let i = 0; i + 1 < cols; i++) {
        const a = base + j * cols + i;
        const b = a + 1;
        const c = a + cols;
        const d2 = c + 1;
        // Counter-clockwise seen from outside: u × v points along +n, so the − side is reversed.
        if (side > 0) m.indices.push(a, b, d2, a, d2, c);
        else m.indices.push(a, d2, b, a, c, d2);
      }
    }
  }
  return m;
}

/**
 * A cylinder (or a cone, or a frustum) of height h centred on the origin along y, radii rb at the
 * bottom and rt at the top, with `seg` sides. smooth: shared normals round the side (a rounded
 * look); else every side flat.
 */
export function cylinder(rb: number, rt: number, h: number, seg = 12, smooth = true): Mesh {
  const m = emptyMesh();
  const y0 = -h / 2;
  const y1 = h / 2;
  const slope = (rb - rt) / h;
  for (let k = 0; k < seg; k++) {
    const a0 = (2 * Math.PI * k) / seg;
    const a1 = (2 * Math.PI * (k + 1)) / seg;
    const am = (a0 + a1) / 2;
    const n = (a: number): Vec3 => normalize([Math.sin(a), slope, Math.cos(a)]);
    const base = m.positions.length / 3;
    const na = smooth ? n(a0) : n(am);
    const nb = smooth ? n(a1) : n(am);
    m.positions.push(
      rb * Math.sin(a0),
      y0,
      rb * Math.cos(a0),
      rb * Math.sin(a1),
      y0,
      rb * Math.cos(a1),
      rt * Math.sin(a1),
      y1,
      rt * Math.cos(a1),
      rt * Math.sin(a0),
      y1,
      rt * Math.cos(a0),
    );
    m.normals.push(...na, ...nb, ...nb, ...na);
    m.indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
  }
  // Caps.
  for (const [y, r, up] of [
    [y1, rt, 1],
    [y0, rb, -1],
  ] as const) {
    if (r <= 1e-9) continue;
    const centre = m.positions.length / 3;
    m.positions.push(0, y, 0);
    m.normals.push(0, up, 0);
    for (let k = 0; k <= seg; k++) {
      const a = (2 * Math.PI * k) / seg;
      m.positions.push(r * Math.sin(a), y, r * Math.cos(a));
      m.normals.push(0, up, 0);
    }
    for (let k = 0; k < seg; k++) {
      if (up > 0) m.indices.push(centre, centre + 1 + k, centre + 2 + k);
      else m.indices.push(centre, centre + 2 + k, centre + 1 + k);
    }
  }
  return m;
}

/**
 * An ellipsoid with radii (rx, ry, rz) centred on the origin, `seg` slices round and seg/2
 * stacks; flat: every facet its own normal (the faceted low-poly look of foliage).
 */
export function sphere(rx: number, ry = rx, rz = rx, seg = 12, flat = false): Mesh {
  const m = emptyMesh();
  const stacks = Math.max(2, Math.round(seg / 2));
  const point = (i: number, j: number): Vec3 => {
    const phi = (Math.PI * j) / stacks;
    const th = (2 * Math.PI * i) / seg;
    return [Math.sin(phi) * Math.sin(th), Math.cos(phi), Math.sin(phi) * Math.cos(th)];
  };
  const scale = (p: Vec3): Vec3 => [p[0] * rx, p[1] * ry, p[2] * rz];
  const normalOf = (p: Vec3): Vec3 => normalize([p[0] / rx, p[1] / ry, p[2] / rz]);
  if (!flat) {
    for (let j = 0; j <= stacks; j++) {
      for (let i = 0; i <= seg; i++) {
        const p = point(i, j);
        m.positions.push(...scale(p));
        m.normals.push(...normalOf(scale(p)));
      }
    }
    for (let j = 0; j < stacks; j++) {
      for (let i = 0; i < seg; i++) {
        const a = j * (seg + 1) + i;
        const b = a + seg + 1;
        if (j > 0) m.indices.push(a, b, a + 1);
        if (j < stacks - 1) m.indices.push(a + 1, b, b + 1);
      }
    }
    return m;
  }
  const tri = (p: Vec3, q: Vec3, r: Vec3) => {
    const a = scale(p);
    const b = scale(q);
    const c = scale(r);
    const u: Vec3 = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
    const v: Vec3 = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
    const n = normalize([
      u[1] * v[2] - u[2] * v[1],
      u[2] * v[0] - u[0] * v[2],
      u[0] * v[1] - u[1] * v[0],
    ]);
    const base = m.positions.length / 3;
    m.positions.push(...a, ...b, ...c);
    m.normals.push(...n, ...n, ...n);
    m.indices.push(base, base + 1, base + 2);
  };
  for (let j = 0; j < stacks; j++) {
    for (let i = 0; i < seg; i++) {
      const a = point(i, j);
      const b = point(i, j + 1);
      const c = point(i + 1, j + 1);
      const d = point(i + 1, j);
      if (j > 0) tri(a, b, d);
      if (j < stacks - 1) tri(d, b, c);
    }
  }
  return m;
}

/** A capsule along y: a cylinder of length `len` between two half spheres of radius r. */
export function capsule(r: number, len: number, seg = 10): Mesh {
  const m = emptyMesh();
  const stacks = Math.max(2, Math.round(seg / 2)) & ~1;
  const half = stacks / 2;
  for (let j = 0; j <= stacks + 1; j++) {
    // Rows 0..half are the top cap, half+1..stacks+1 the bottom cap.
    const top = j <= half;
    const jj = top ? j : j - 1;
    const phi = (Math.PI * jj) / stacks;
    const yc = top ? len / 2 : -len / 2;
    for (let i = 0; i <= seg; i++) {
      const th = (2 * Math.PI * i) / seg;
      const n: Vec3 = [Math.sin(phi) * Math.sin(th), Math.cos(phi), Math.sin(phi) * Math.cos(th)];
      m.positions.push(n[0] * r, n[1] * r + yc, n[2] * r);
      m.normals.push(...n);
    }
  }
  for (let j = 0; j <= stacks; j++) {
    for (let i = 0; i < seg; i++) {
      const a = j * (seg + 1) + i;
      const b = a + seg + 1;
      m.indices.push(a, b, a + 1, a + 1, b, b + 1);
    }
  }
  return m;
}

/**
 * A flat slab of height h centred on the origin whose outline in x-z is a w × d rectangle with
 * corners rounded by r (`seg` steps per corner): rugs and plates.
 */
export function roundedSlab(w: number, d: number, h: number, r: number, seg = 4): Mesh {
  const radius = Math.max(0, Math.min(r, w / 2, d / 2));
  const outline: [number, number][] = [];
  const corners: [number, number, number][] = [
    [w / 2 - radius, d / 2 - radius, 0],
    [w / 2 - radius, -d / 2 + radius, Math.PI / 2],
    [-w / 2 + radius, -d / 2 + radius, Math.PI],
    [-w / 2 + radius, d / 2 - radius, (3 * Math.PI) / 2],
  ];
  for (const [cx, cz, a0] of corners) {
    for (let k = 0; k <= seg; k++) {
      const a = a0 + ((Math.PI / 2) * k) / seg;
      outline.push([cx + radius * Math.sin(a), cz + radius * Math.cos(a)]);
    }
  }
  const m = emptyMesh();
  const n = outline.length;
  for (const [y, up] of [
    [h / 2, 1],
    [-h / 2, -1],
  ] as const) {
    const base = m.positions.length / 3;
    m.positions.push(0, y, 0);
    m.normals.push(0, up, 0);
    for (const [x, z] of outline) {
      m.positions.push(x, y, z);
      m.normals.push(0, up, 0);
    }
    // The outline turns from +z towards +x: counter-clockwise seen from above.
    for (let k = 0; k < n; k++) {
      const a = base + 1 + k;
      const b = base + 1 + ((k + 1) % n);
      if (up > 0) m.indices.push(base, a, b);
      else m.indices.push(base, b, a);
    }
  }
  for (let k = 0; k < n; k++) {
    const [x0, z0] = outline[k]!;
    const [x1, z1] = outline[(k + 1) % n]!;
    const nrm = normalize([z0 - z1, 0, x1 - x0]);
    const base = m.positions.length / 3;
    m.positions.push(x0, -h / 2, z0, x1, -h / 2, z1, x1, h / 2, z1, x0, h / 2, z0);
    m.normals.push(...nrm, ...nrm, ...nrm, ...nrm);
    m.indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
  }
  return m;
}
