// The residents: twelve little people who share one skeleton and one set of clips, told apart by
// skin, hair, clothes and a few accessories. Every body part is a rounded shape bound whole to one
// bone (rigid skinning), which keeps the low-poly look and the joints clean. The figure faces +z,
// stands on y = 0 and is about 0.8 tall before the scene scales it. Its left is +x.
//
// Clips are functions of the loop phase sampled into linear keyframes whose last key equals the
// first, so every clip loops without a jump. The arm bones' names start with "arm-": the player
// derives a legs-only walk by dropping those tracks while a resident carries something.

import { capsule, cylinder, place, roundedBox, sphere, type Mesh, type Vec3 } from './geometry';

/**
 * A rounded box of the body. Small ones (shoes, mouth, brows, a cap's brim) take one step on each
 * side of an edge: a few pixels wide on screen, the finer rim was most of a resident's triangles.
 */
const bodyBox = (w: number, h: number, d: number, r: number): Mesh =>
  roundedBox(w, h, d, r, r < 0.03 ? 1 : 2);

export const boneNames = [
  'hips',
  'spine',
  'head',
  'arm-upper-l',
  'arm-lower-l',
  'arm-upper-r',
  'arm-lower-r',
  'leg-upper-l',
  'leg-lower-l',
  'leg-upper-r',
  'leg-lower-r',
] as const;
export type Bone = (typeof boneNames)[number];

/** Each bone's parent and its position in the standing pose (model space). */
export const skeleton: Record<Bone, { parent: Bone | null; at: Vec3 }> = {
  hips: { parent: null, at: [0, 0.3, 0] },
  spine: { parent: 'hips', at: [0, 0.34, 0] },
  head: { parent: 'spine', at: [0, 0.545, 0] },
  'arm-upper-l': { parent: 'spine', at: [0.15, 0.5, 0] },
  'arm-lower-l': { parent: 'arm-upper-l', at: [0.15, 0.39, 0] },
  'arm-upper-r': { parent: 'spine', at: [-0.15, 0.5, 0] },
  'arm-lower-r': { parent: 'arm-upper-r', at: [-0.15, 0.39, 0] },
  'leg-upper-l': { parent: 'hips', at: [0.056, 0.3, 0] },
  'leg-lower-l': { parent: 'leg-upper-l', at: [0.056, 0.165, 0] },
  'leg-upper-r': { parent: 'hips', at: [-0.056, 0.3, 0] },
  'leg-lower-r': { parent: 'leg-upper-r', at: [-0.056, 0.165, 0] },
};

export type HairStyle = 'ponytail' | 'bob' | 'bun' | 'curls' | 'short' | 'spiky' | 'cap' | 'side';

export interface Look {
  skin: string;
  hair: string;
  style: HairStyle;
  shirt: string;
  legs: string;
  shoes: string;
  skirt?: boolean;
  glasses?: boolean;
  beard?: boolean;
  /** Colour of a cap's crown (style "cap"). */
  hat?: string;
}

/** The twelve residents. */
export const characterLooks: Record<string, Look> = {
  'character-female-a': {
    skin: '#f3c9a8',
    hair: '#5a3a2c',
    style: 'ponytail',
    shirt: '#a587cf',
    legs: '#3f4560',
    shoes: '#ffffff',
  },
  'character-female-b': {
    skin: '#c68a62',
    hair: '#2b1d1a',
    style: 'bob',
    shirt: '#7cc6e8',
    legs: '#2f3d66',
    shoes: '#ea7a63',
    skirt: true,
  },
  'character-female-c': {
    skin: '#f6d5bc',
    hair: '#d9824a',
    style: 'bun',
    shirt: '#ea7a63',
    legs: '#4b6aa8',
    shoes: '#ffffff',
  },
  'character-female-d': {
    skin: '#8d5a3b',
    hair: '#1f1512',
    style: 'curls',
    shirt: '#f2b84b',
    legs: '#5a5f75',
    shoes: '#33374d',
  },
  'character-female-e': {
    skin: '#e2ae88',
    hair: '#7a4b2f',
    style: 'bob',
    shirt: '#3fa98f',
    legs: '#ece1cd',
    shoes: '#8f6647',
    glasses: true,
  },
  'character-female-f': {
    skin: '#f3c9a8',
    hair: '#e9c46a',
    style: 'ponytail',
    shirt: '#6fb87a',
    legs: '#3f4560',
    shoes: '#ffffff',
    skirt: true,
  },
  'character-male-a': {
    skin: '#e2ae88',
    hair: '#3b2a22',
    style: 'short',
    shirt: '#f59e0b',
    legs: '#4b6aa8',
    shoes: '#33374d',
  },
  'character-male-b': {
    skin: '#f6d5bc',
    hair: '#c9a36a',
    style: 'spiky',
    shirt: '#5b8def',
    legs: '#3f4560',
    shoes: '#ffffff',
    glasses: true,
  },
  'character-male-c': {
    skin: '#8d5a3b',
    hair: '#1f1512',
    style: 'short',
    shirt: '#3f9c8f',
    legs: '#5a5f75',
    shoes: '#ffffff',
    beard: true,
  },
  'character-male-d': {
    skin: '#c68a62',
    hair: '#2b1d1a',
    style: 'cap',
    shirt: '#7c5cff',
    legs: '#33374d',
    shoes: '#ea7a63',
    hat: '#ea7a63',
  },
  'character-male-e': {
    skin: '#f3c9a8',
    hair: '#a3a9b9',
    style: 'side',
    shirt: '#a0755a',
    legs: '#ece1cd',
    shoes: '#5a3a2c',
    glasses: true,
    beard: true,
  },
  'character-male-f': {
    skin: '#a86b47',
    hair: '#1f1512',
    style: 'spiky',
    shirt: '#2f8fe6',
    legs: '#3f4560',
    shoes: '#f2b84b',
  },
};

export const characterNames = Object.keys(characterLooks);

export interface BoundPart {
  mesh: Mesh;
  color: string;
  bone: Bone;
}

const ink = '#2b2e40';
const cheek = '#f29a95';
const white = '#ffffff';

function part(bone: Bone, color: string, mesh: Mesh, at: Vec3, rot?: Vec3): BoundPart {
  return { bone, color, mesh: place(mesh, { at, rot }) };
}

interface Shapes {
  sphere: typeof sphere;
  capsule: typeof capsule;
  cylinder: typeof cylinder;
}

/**
 * The round shapes with `detail` times their segments (at least four): a resident seen a few
 * dozen pixels tall, out on the street, shows no more than that.
 */
function shapesAt(detail: number): Shapes {
  const seg = (n: number) => (detail >= 1 ? n : Math.max(4, Math.round(n * detail)));
  return {
    sphere: (rx, ry, rz, n = 12, flat) => sphere(rx, ry, rz, seg(n), flat),
    capsule: (r, len, n = 10) => capsule(r, len, seg(n)),
    cylinder: (rb, rt, h, n = 12, smooth) => cylinder(rb, rt, h, seg(n), smooth),
  };
}

/** The segments' share the street's residents are made with (see `shapesAt`). */
export const farDetail = 0.67;

/**
 * The body of one resident in the standing pose, each part bound to its bone; with `detail` below
 * 1 the round parts have fewer segments.
 */
export function characterParts(look: Look, detail = 1): BoundPart[] {
  const g = shapesAt(detail);
  const out: BoundPart[] = [];
  for (const side of [1, -1] as const) {
    const s = side > 0 ? 'l' : 'r';
    const x = 0.056 * side;
    out.push(part(`leg-upper-${s}`, look.legs, g.capsule(0.047, 0.07, 8), [x, 0.232, 0]));
    out.push(part(`leg-lower-${s}`, look.legs, g.capsule(0.04, 0.08, 8), [x, 0.11, 0]));
    out.push(
      part(`leg-lower-${s}`, look.shoes, bodyBox(0.074, 0.05, 0.118, 0.022), [x, 0.026, 0.02]),
    );
    const ax = 0.152 * side;
    out.push(part(`arm-upper-${s}`, look.shirt, g.capsule(0.036, 0.06, 8), [ax, 0.45, 0]));
    out.push(part(`arm-lower-${s}`, look.skin, g.capsule(0.029, 0.06, 6), [ax, 0.355, 0]));
    out.push(
      part(`arm-lower-${s}`, look.skin, g.sphere(0.035, 0.035, 0.035, 8), [ax, 0.29, 0.004]),
    );
  }
  // Torso: a rounded body narrowing a little towards the shoulders, a belt line and a collar.
  // Shapes are as round as a figure a few hundred pixels tall needs and no rounder: a resident's
  // triangles cost a software renderer more than its few pixels do.
  out.push(part('hips', look.legs, roundedBox(0.2, 0.09, 0.14, 0.04, 1), [0, 0.3, 0]));
  out.push(part('spine', look.shirt, roundedBox(0.23, 0.15, 0.155, 0.06, 1), [0, 0.4, 0]));
  out.push(part('spine', look.shirt, roundedBox(0.215, 0.09, 0.145, 0.045, 1), [0, 0.49, 0]));
  out.push(part('spine', look.skin, g.cylinder(0.035, 0.035, 0.04, 8), [0, 0.545, 0]));
  if (look.skirt) out.push(part('hips', look.shirt, g.cylinder(0.135, 0.1, 0.1, 12), [0, 0.26, 0]));
  // Head: a big friendly head with dots for eyes and rosy cheeks.
  out.push(part('head', look.skin, g.sphere(0.13, 0.125, 0.122, 12), [0, 0.67, 0]));
  for (const side of [1, -1]) {
    out.push(part('head', ink, g.sphere(0.016, 0.021, 0.01, 6), [0.047 * side, 0.672, 0.116]));
    out.push(part('head', white, g.sphere(0.005, 0.006, 0.004, 4), [0.051 * side, 0.679, 0.125]));
    out.push(part('head', cheek, g.sphere(0.02, 0.013, 0.008, 6), [0.079 * side, 0.637, 0.1]));
    out.push(part('head', look.skin, g.sphere(0.024, 0.03, 0.018, 6), [0.128 * side, 0.66, 0]));
  }
  out.push(
    part('head', '#c45d58', bodyBox(0.03, 0.008, 0.01, 0.004), [0, 0.618, 0.117], [0.35, 0, 0]),
  );
  out.push(...hair(look, g));
  if (look.glasses) {
    for (const side of [1, -1]) {
      out.push(
        part(
          'head',
          ink,
          g.cylinder(0.028, 0.028, 0.006, 10),
          [0.047 * side, 0.672, 0.123],
          [Math.PI / 2, 0, 0],
        ),
      );
      out.push(
        part(
          'head',
          '#dfeefa',
          g.cylinder(0.022, 0.022, 0.008, 10),
          [0.047 * side, 0.672, 0.124],
          [Math.PI / 2, 0, 0],
        ),
      );
    }
    out.push(part('head', ink, bodyBox(0.04, 0.006, 0.006, 0.002), [0, 0.676, 0.125]));
  }
  if (look.beard)
    out.push(part('head', look.hair, g.sphere(0.095, 0.06, 0.07, 10), [0, 0.6, 0.055]));
  return out;
}

function hair(look: Look, g: Shapes): BoundPart[] {
  const c = look.hair;
  const cap = (ry: number, y: number): BoundPart =>
    part('head', c, g.sphere(0.138, ry, 0.132, 12), [0, y, -0.014]);
  switch (look.style) {
    case 'ponytail':
      return [
        cap(0.12, 0.7),
        part('head', c, g.capsule(0.04, 0.09, 8), [0, 0.66, -0.15], [-0.5, 0, 0]),
        part('head', '#ea7a63', g.sphere(0.03, 0.02, 0.03, 8), [0, 0.72, -0.13]),
      ];
    case 'bob':
      return [cap(0.12, 0.7), part('head', c, g.sphere(0.15, 0.1, 0.135, 12), [0, 0.64, -0.03])];
    case 'bun':
      return [
        cap(0.115, 0.705),
        part('head', c, g.sphere(0.055, 0.05, 0.055, 10), [0, 0.805, -0.06]),
      ];
    case 'curls':
      return [
        cap(0.125, 0.7),
        ...[
          [0.1, 0.74, -0.04],
          [-0.1, 0.74, -0.04],
          [0.06, 0.8, 0.0],
          [-0.06, 0.8, 0.0],
          [0, 0.79, -0.08],
          [0.12, 0.66, -0.07],
          [-0.12, 0.66, -0.07],
        ].map((p) => part('head', c, g.sphere(0.055, 0.055, 0.055, 7, true), p as Vec3)),
      ];
    case 'short':
      return [cap(0.1, 0.715)];
    case 'spiky':
      return [
        cap(0.1, 0.715),
        ...[-0.07, 0, 0.07].map((x) =>
          part('head', c, g.cylinder(0.045, 0, 0.07, 6, false), [x, 0.8, 0.02], [0.35, 0, -x * 3]),
        ),
      ];
    case 'cap':
      return [
        part('head', look.hat ?? c, g.sphere(0.138, 0.095, 0.132, 12), [0, 0.725, -0.01]),
        part(
          'head',
          look.hat ?? c,
          bodyBox(0.19, 0.014, 0.1, 0.006),
          [0, 0.735, 0.12],
          [-0.12, 0, 0],
        ),
        part('head', c, g.sphere(0.14, 0.06, 0.12, 10), [0, 0.67, -0.04]),
      ];
    case 'side':
      return [
        cap(0.105, 0.71),
        part('head', c, g.sphere(0.1, 0.04, 0.06, 8), [0.05, 0.79, 0.07], [0, 0, -0.3]),
      ];
  }
}

// ---- Clips ---------------------------------------------------------------------------------

/** A pose: Euler turns (x, then y, then z) per bone, and an offset of the hips. */
export interface Pose {
  turn: Partial<Record<Bone, Vec3>>;
  hips?: Vec3;
}

export interface ClipSpec {
  duration: number;
  /** Keys per loop (one more is written: the first again). */
  keys: number;
  pose: (phase: number) => Pose;
  /** Bones this clip drives; the others are left to whatever plays beside it. */
  bones?: readonly Bone[];
}

const armsAll: readonly Bone[] = ['arm-upper-l', 'arm-lower-l', 'arm-upper-r', 'arm-lower-r'];
const tau = Math.PI * 2;

const standArms = (sway: number): Pose['turn'] => ({
  'arm-upper-l': [0, 0, 0.07 + sway],
  'arm-upper-r': [0, 0, -0.07 - sway],
  'arm-lower-l': [-0.15, 0, 0],
  'arm-lower-r': [-0.15, 0, 0],
});

/** The clips every resident has, by name. */
export const clips: Record<string, ClipSpec> = {
  idle: {
    duration: 2.4,
    keys: 12,
    pose: (p) => {
      const s = Math.sin(tau * p);
      return {
        turn: {
          ...standArms(0.02 * s),
          spine: [0.02 * s, 0, 0],
          head: [0.03 * Math.sin(tau * p + 0.6), 0.05 * Math.sin(tau * p * 1), 0.02 * s],
        },
        hips: [0, 0.002 * s, 0],
      };
    },
  },
  walk: {
    duration: 0.62,
    keys: 16,
    pose: (p) => {
      const a = tau * p;
      const s = Math.sin(a);
      const c = Math.cos(a);
      return {
        turn: {
          'leg-upper-l': [-0.6 * s, 0, 0],
          'leg-upper-r': [0.6 * s, 0, 0],
          'leg-lower-l': [0.95 * Math.max(0, c) ** 1.5, 0, 0],
          'leg-lower-r': [0.95 * Math.max(0, -c) ** 1.5, 0, 0],
          'arm-upper-l': [0.5 * s, 0, 0.08],
          'arm-upper-r': [-0.5 * s, 0, -0.08],
          'arm-lower-l': [-0.3 - 0.15 * Math.max(0, -s), 0, 0],
          'arm-lower-r': [-0.3 - 0.15 * Math.max(0, s), 0, 0],
          spine: [0.06, 0.1 * s, 0],
          head: [-0.03, -0.08 * s, 0],
        },
        hips: [0, 0.014 * Math.abs(Math.cos(a)) - 0.004, 0],
      };
    },
  },
  'interact-right': {
    duration: 1.2,
    keys: 12,
    pose: (p) => {
      const t = Math.sin(2 * tau * p);
      return {
        turn: {
          'arm-upper-r': [-1.15 + 0.1 * t, 0.25, -0.1],
          'arm-lower-r': [-0.55 + 0.25 * t, 0, 0],
          'arm-upper-l': [-0.1, 0, 0.1],
          'arm-lower-l': [-0.3, 0, 0],
          spine: [0.08, -0.12, 0],
          head: [0.14, -0.05, 0],
        },
      };
    },
  },
  'interact-left': {
    duration: 1.2,
    keys: 12,
    pose: (p) => {
      const t = Math.sin(2 * tau * p);
      return {
        turn: {
          'arm-upper-l': [-1.15 + 0.1 * t, -0.25, 0.1],
          'arm-lower-l': [-0.55 + 0.25 * t, 0, 0],
          'arm-upper-r': [-0.1, 0, -0.1],
          'arm-lower-r': [-0.3, 0, 0],
          spine: [0.08, 0.12, 0],
          head: [0.14, 0.05, 0],
        },
      };
    },
  },
  'pick-up': {
    duration: 1.4,
    keys: 14,
    pose: (p) => {
      const b = (1 - Math.cos(tau * p)) / 2;
      return {
        turn: {
          spine: [0.75 * b, 0, 0],
          head: [-0.35 * b, 0, 0],
          'leg-upper-l': [-0.55 * b, 0, 0],
          'leg-upper-r': [-0.55 * b, 0, 0],
          'leg-lower-l': [0.95 * b, 0, 0],
          'leg-lower-r': [0.95 * b, 0, 0],
          'arm-upper-l': [-0.9 * b, 0, 0.07],
          'arm-upper-r': [-0.9 * b, 0, -0.07],
          'arm-lower-l': [-0.15 - 0.2 * b, 0, 0],
          'arm-lower-r': [-0.15 - 0.2 * b, 0, 0],
        },
        hips: [0, -0.055 * b, -0.03 * b],
      };
    },
  },
  'emote-yes': {
    duration: 1.0,
    keys: 16,
    pose: (p) => {
      const a = tau * p;
      return {
        turn: {
          'arm-upper-r': [-0.15, 0, -2.55],
          'arm-lower-r': [0, 0, -0.25 + 0.45 * Math.sin(2 * a)],
          'arm-upper-l': [0, 0, 0.1],
          'arm-lower-l': [-0.2, 0, 0],
          spine: [-0.04, 0, 0.03],
          head: [0.16 * Math.sin(2 * a), 0, 0.05],
        },
        hips: [0, 0.012 * Math.max(0, Math.sin(2 * a)), 0],
      };
    },
  },
  'emote-no': {
    duration: 1.0,
    keys: 16,
    pose: (p) => {
      const a = tau * p;
      return {
        turn: {
          head: [0.04, 0.42 * Math.sin(2 * a), 0],
          spine: [0, 0.06 * Math.sin(2 * a), 0],
          'arm-upper-l': [-0.3, 0, 0.45],
          'arm-upper-r': [-0.3, 0, -0.45],
          'arm-lower-l': [-0.9, 0, 0],
          'arm-lower-r': [-0.9, 0, 0],
        },
      };
    },
  },
  'holding-both': {
    duration: 2.0,
    keys: 8,
    bones: armsAll,
    pose: (p) => {
      const s = 0.03 * Math.sin(tau * p);
      return {
        turn: {
          'arm-upper-l': [-1.18 + s, -0.32, 0],
          'arm-upper-r': [-1.18 + s, 0.32, 0],
          'arm-lower-l': [-0.32, 0, 0],
          'arm-lower-r': [-0.32, 0, 0],
        },
      };
    },
  },
  sit: {
    duration: 3.0,
    keys: 12,
    pose: (p) => {
      const s = Math.sin(tau * p);
      return {
        turn: {
          'leg-upper-l': [-1.5, 0, 0.12],
          'leg-upper-r': [-1.5, 0, -0.12],
          'leg-lower-l': [0.25, 0, 0],
          'leg-lower-r': [0.25, 0, 0],
          'arm-upper-l': [-0.55, 0, 0.12],
          'arm-upper-r': [-0.55, 0, -0.12],
          'arm-lower-l': [-0.55, 0, 0],
          'arm-lower-r': [-0.55, 0, 0],
          spine: [-0.08 + 0.02 * s, 0, 0],
          head: [0.05 + 0.03 * s, 0.04 * s, 0],
        },
        hips: [0, -0.245, 0],
      };
    },
  },
};

export const clipNames = Object.keys(clips);

/** The quaternion (x, y, z, w) of Euler turns applied x first, then y, then z. */
export function quaternion([rx, ry, rz]: Vec3): [number, number, number, number] {
  const [sx, cx] = [Math.sin(rx / 2), Math.cos(rx / 2)];
  const [sy, cy] = [Math.sin(ry / 2), Math.cos(ry / 2)];
  const [sz, cz] = [Math.sin(rz / 2), Math.cos(rz / 2)];
  // q = qz · qy · qx
  const qyx = [cy * sx, sy * cx, -sy * sx, cy * cx] as const;
  return [
    cz * qyx[0] - sz * qyx[1],
    cz * qyx[1] + sz * qyx[0],
    cz * qyx[2] + sz * qyx[3],
    cz * qyx[3] - sz * qyx[2],
  ];
}
