// The furniture models of the flats, each a handful of rounded low-poly parts in the building's
// one palette. A model stands in its own frame with the floor at y = 0 and its front towards +z;
// most have their back-left corner at the origin (x from 0 to the width, z from −depth to 0), the
// round and free-standing ones are centred. Rooms place them by these origins, so the shapes'
// extents are chosen to fit the rooms they furnish (a monitor on the desk, books on the shelf).

import {
  capsule,
  cylinder,
  place,
  roundedBox,
  roundedSlab,
  sphere,
  type Mesh,
  type Vec3,
} from './geometry';

export interface Part {
  mesh: Mesh;
  color: string;
}

/** The palette every model draws from: warm woods, soft whites and a few friendly accents. */
export const palette = {
  wood: '#dcb386',
  woodMid: '#c0915f',
  woodDark: '#8f6647',
  white: '#f6f2ea',
  cream: '#ece1cd',
  grey: '#a3a9b9',
  greyDark: '#5a5f75',
  ink: '#33374d',
  metal: '#c9ced8',
  coral: '#ea7a63',
  teal: '#4aa597',
  mustard: '#f2b84b',
  blue: '#5b8def',
  sky: '#8ccbea',
  lilac: '#a587cf',
  pink: '#f0a6bb',
  mint: '#a9dcc6',
  leaf: '#6fb87a',
  leafLight: '#93cf88',
  leafDark: '#4f9a62',
  pot: '#dc8460',
  soil: '#7a5a44',
  cardboard: '#cf9f68',
  cardboardDark: '#b5864f',
  tape: '#ead5ab',
  screen: '#2a2e44',
  glow: '#a8d4ff',
  glass: '#d4ebf5',
} as const;

const P = palette;

/**
 * Steps per half of a rounded furniture edge. The radii are a centimetre or so: two steps on
 * each side of the edge read as round at any size the rooms are shown, and a software renderer
 * drew the furniture's many thin rim strips at a third of an inside floor's frame.
 */
const edgeSteps = 1;
/** Sides of the furniture's cylinders and discs (a multiple of four: the outline keeps its extent). */
const roundSteps = 12;

/**
 * While a model's shadow stand-in is made: the same parts with sharp edges and few sides. The sun's
 * shadow map has texels of 1.6 cm, coarser than the roundings, so the stand-in casts the same
 * shadow from a fraction of the triangles (see `furnitureShadowParts`).
 */
let forShadow = false;
const steps = (seg: number) => (forShadow ? Math.min(seg, 8) : seg);
/**
 * The stand-in lies just inside the piece, or the piece's lit rims would fall in its shadow: a
 * rounded box loses 0.42·r on each side (its sharp corners then touch the rounding), a round
 * part with fewer sides shrinks so that its corners stay within the finer outline.
 */
const inset = (r: number) => (forShadow ? 0.42 * r : 0);
const fewerSides = (r: number, scale = 0.96) => (forShadow ? r * scale : r);

/** A box given by its ranges on the three axes, edges rounded by r. */
function box(
  color: string,
  x: [number, number],
  y: [number, number],
  z: [number, number],
  r = 0.012,
): Part {
  const k = 2 * inset(r);
  const rounding = forShadow ? 0 : r;
  const mesh = place(
    roundedBox(x[1] - x[0] - k, y[1] - y[0] - k, z[1] - z[0] - k, rounding, edgeSteps),
    {
      at: [(x[0] + x[1]) / 2, (y[0] + y[1]) / 2, (z[0] + z[1]) / 2],
    },
  );
  return { mesh, color };
}

/** A box of size s whose centre is c, turned by rot. */
function turnedBox(color: string, s: Vec3, c: Vec3, rot: Vec3, r = 0.01): Part {
  const k = 2 * inset(r);
  const rounding = forShadow ? 0 : r;
  return { mesh: place(roundedBox(s[0] - k, s[1] - k, s[2] - k, rounding), { at: c, rot }), color };
}

/** An upright cylinder or frustum standing on y0 up to y1 at (x, z). */
function cyl(
  color: string,
  x: number,
  z: number,
  y: [number, number],
  rb: number,
  rt = rb,
  seg = roundSteps,
): Part {
  return {
    mesh: place(cylinder(fewerSides(rb), fewerSides(rt), y[1] - y[0], steps(seg)), {
      at: [x, (y[0] + y[1]) / 2, z],
    }),
    color,
  };
}

/** A cylinder lying along z (a knob, a speaker cone) with its back face at z0. */
function disc(
  color: string,
  x: number,
  y: number,
  z0: number,
  r: number,
  depth: number,
  seg = roundSteps,
): Part {
  return {
    mesh: place(cylinder(fewerSides(r), fewerSides(r), depth, steps(seg)), {
      at: [x, y, z0 + depth / 2],
      rot: [Math.PI / 2, 0, 0],
    }),
    color,
  };
}

function ball(color: string, c: Vec3, r: number | Vec3, seg = 12, flat = false): Part {
  const [rx, ry, rz] = (typeof r === 'number' ? [r, r, r] : r).map((v) => fewerSides(v));
  return { mesh: place(sphere(rx!, ry!, rz!, steps(seg), flat), { at: c }), color };
}

function rod(color: string, c: Vec3, r: number, len: number, rot: Vec3 = [0, 0, 0]): Part {
  return {
    mesh: place(capsule(fewerSides(r, 0.92), len, forShadow ? 6 : 8), { at: c, rot }),
    color,
  };
}

function slab(color: string, c: Vec3, w: number, d: number, h: number, r: number): Part {
  return { mesh: place(roundedSlab(w, d, h, r, forShadow ? 1 : 5), { at: c }), color };
}

/** Four legs under a rectangle, inset by `inset`. */
function legs(
  color: string,
  x: [number, number],
  z: [number, number],
  h: number,
  r: number,
  inset: number,
): Part[] {
  const out: Part[] = [];
  for (const lx of [x[0] + inset, x[1] - inset])
    for (const lz of [z[0] + inset, z[1] - inset])
      out.push(cyl(color, lx, lz, [0, h], r, r * 0.8, 10));
  return out;
}

/** A small stack of books standing in a row, spines towards +z. */
function bookRow(
  x0: number,
  y0: number,
  z: [number, number],
  colors: string[],
  widths: number[],
  heights: number[],
): Part[] {
  const out: Part[] = [];
  let x = x0;
  colors.forEach((color, i) => {
    const w = widths[i % widths.length]!;
    out.push(box(color, [x, x + w], [y0, y0 + heights[i % heights.length]!], z, 0.006));
    x += w + 0.004;
  });
  return out;
}

/** A leafy crown of faceted balls around (x, y, z). */
function crown(x: number, y: number, z: number, r: number): Part[] {
  return [
    ball(P.leaf, [x, y, z], [r, r * 0.9, r], 7, true),
    ball(P.leafLight, [x + r * 0.55, y + r * 0.35, z + r * 0.2], r * 0.62, 6, true),
    ball(P.leafDark, [x - r * 0.5, y + r * 0.25, z - r * 0.3], r * 0.6, 6, true),
  ];
}

function pottedBase(x: number, z: number, r: number, h: number, color: string = P.pot): Part[] {
  return [
    cyl(color, x, z, [0, h], r * 0.8, r, 14),
    cyl(P.soil, x, z, [h - 0.012, h + 0.004], r * 0.9, r * 0.9, 14),
  ];
}

/** The parts of every furniture model, by name. */
export const furnitureParts: Record<string, () => Part[]> = {
  bathroomMirror: () => [
    box(P.white, [0, 0.4], [0.5, 1.0], [-0.04, 0], 0.02),
    box(P.glass, [0.04, 0.36], [0.54, 0.96], [-0.03, 0.004], 0.012),
    box(P.white, [0.06, 0.34], [0.44, 0.47], [-0.1, 0], 0.01),
  ],
  bedSingle: () => [
    box(P.woodMid, [0, 0.62], [0.06, 0.2], [-1.22, 0], 0.02),
    ...legs(P.woodDark, [0, 0.62], [-1.22, 0], 0.07, 0.025, 0.04),
    box(P.woodMid, [0, 0.62], [0, 0.46], [-1.22, -1.16], 0.025),
    box(P.white, [0.03, 0.59], [0.2, 0.29], [-1.16, -0.03], 0.035),
    box(P.blue, [0.02, 0.6], [0.22, 0.31], [-0.78, -0.02], 0.035),
    box(P.white, [0.1, 0.52], [0.28, 0.35], [-1.13, -0.93], 0.035),
  ],
  bench: () => [
    box(P.wood, [0, 0.8], [0.2, 0.25], [-0.3, 0], 0.018),
    box(P.woodDark, [0.06, 0.11], [0, 0.2], [-0.27, -0.03], 0.012),
    box(P.woodDark, [0.69, 0.74], [0, 0.2], [-0.27, -0.03], 0.012),
  ],
  benchCushion: () => [
    box(P.wood, [0, 0.8], [0.2, 0.25], [-0.3, 0], 0.018),
    box(P.woodDark, [0.06, 0.11], [0, 0.2], [-0.27, -0.03], 0.012),
    box(P.woodDark, [0.69, 0.74], [0, 0.2], [-0.27, -0.03], 0.012),
    box(P.coral, [0.03, 0.77], [0.25, 0.31], [-0.28, -0.02], 0.03),
  ],
  bookcaseClosed: () => closedCase(0.4),
  bookcaseClosedWide: () => closedCase(0.8),
  bookcaseOpen: () => [
    box(P.woodDark, [0, 0.4], [0, 0.88], [-0.25, -0.23], 0.008),
    box(P.woodMid, [0, 0.03], [0, 0.88], [-0.25, 0], 0.01),
    box(P.woodMid, [0.37, 0.4], [0, 0.88], [-0.25, 0], 0.01),
    box(P.woodMid, [0, 0.4], [0, 0.04], [-0.25, 0], 0.01),
    box(P.woodMid, [0, 0.4], [0.42, 0.44], [-0.25, 0], 0.008),
    box(P.woodMid, [0, 0.4], [0.85, 0.88], [-0.25, 0], 0.01),
    ...bookRow(
      0.05,
      0.04,
      [-0.2, -0.05],
      [P.coral, P.teal, P.mustard, P.blue, P.lilac, P.pink],
      [0.045, 0.04, 0.05],
      [0.3, 0.26, 0.33],
    ),
  ],
  books: () => [
    ...bookRow(
      0,
      0,
      [-0.12, 0],
      [P.blue, P.coral, P.mustard],
      [0.04, 0.035, 0.045],
      [0.15, 0.13, 0.14],
    ),
    turnedBox(P.teal, [0.13, 0.035, 0.1], [0.155, 0.018, -0.06], [0, 0.15, 0], 0.006),
    turnedBox(P.pink, [0.11, 0.03, 0.09], [0.155, 0.05, -0.06], [0, -0.1, 0], 0.006),
  ],
  cabinetTelevision: () => [
    box(P.white, [0, 0.8], [0.05, 0.29], [-0.25, 0], 0.015),
    box(P.wood, [-0.01, 0.81], [0.29, 0.31], [-0.26, 0.005], 0.008),
    box(P.cream, [0.03, 0.385], [0.08, 0.26], [-0.02, 0.006], 0.01),
    box(P.cream, [0.415, 0.77], [0.08, 0.26], [-0.02, 0.006], 0.01),
    box(P.woodDark, [0.18, 0.24], [0.16, 0.18], [0, 0.014], 0.006),
    box(P.woodDark, [0.56, 0.62], [0.16, 0.18], [0, 0.014], 0.006),
    ...legs(P.woodDark, [0, 0.8], [-0.25, 0], 0.05, 0.015, 0.04),
  ],
  cardboardBoxClosed: () => [
    box(P.cardboard, [0, 0.212], [0, 0.281], [-0.212, 0], 0.01),
    box(P.tape, [0.086, 0.126], [0.279, 0.2815], [-0.214, 0.002], 0.001),
    box(P.tape, [0.086, 0.126], [0.2, 0.281], [-0.0005, 0.0015], 0.001),
  ],
  cardboardBoxOpen: () => [
    box(P.cardboard, [0, 0.212], [0, 0.2], [-0.212, 0], 0.008),
    box(P.cardboardDark, [0.012, 0.2], [0.02, 0.201], [-0.2, -0.012], 0.002),
    turnedBox(P.cardboard, [0.212, 0.006, 0.08], [0.106, 0.225, 0.03], [0.9, 0, 0], 0.002),
    turnedBox(P.cardboard, [0.212, 0.006, 0.08], [0.106, 0.225, -0.242], [-0.9, 0, 0], 0.002),
    turnedBox(P.cardboardDark, [0.08, 0.006, 0.2], [-0.03, 0.225, -0.106], [0, 0, -0.9], 0.002),
  ],
  chair: () => chairParts(null),
  chairCushion: () => chairParts(P.coral),
  chairDesk: () => [
    ...[0, 1, 2, 3, 4].map((k) =>
      turnedBox(
        P.greyDark,
        [0.03, 0.025, 0.16],
        [0.08 * Math.sin((2 * Math.PI * k) / 5), 0.03, 0.08 * Math.cos((2 * Math.PI * k) / 5)],
        [0, (2 * Math.PI * k) / 5, 0],
        0.01,
      ),
    ),
    cyl(P.metal, 0, 0, [0.03, 0.2], 0.018),
    box(P.blue, [-0.16, 0.16], [0.2, 0.25], [-0.15, 0.16], 0.025),
    box(P.greyDark, [-0.02, 0.02], [0.22, 0.34], [-0.17, -0.14], 0.01),
    box(P.blue, [-0.15, 0.15], [0.3, 0.52], [-0.19, -0.14], 0.03),
  ],
  coatRack: () => [
    cyl(P.woodDark, 0, 0, [0, 0.03], 0.11, 0.1, 16),
    cyl(P.woodMid, 0, 0, [0.03, 0.92], 0.014, 0.012, 10),
    ball(P.woodDark, [0, 0.935, 0], 0.025),
    rod(P.woodDark, [0.05, 0.83, 0], 0.008, 0.08, [0, 0, 1.0]),
    rod(P.woodDark, [-0.05, 0.83, 0], 0.008, 0.08, [0, 0, -1.0]),
    rod(P.woodDark, [0, 0.8, 0.05], 0.008, 0.08, [1.0, 0, 0]),
    box(P.coral, [-0.075, 0.015], [0.5, 0.82], [-0.06, 0.05], 0.035),
    ball(P.mustard, [0.02, 0.96, 0], [0.075, 0.04, 0.075], 12),
  ],
  computerKeyboard: () => [
    box(P.greyDark, [0, 0.3], [0, 0.016], [-0.1, 0], 0.006),
    box(P.white, [0.012, 0.288], [0.014, 0.022], [-0.088, -0.012], 0.003),
  ],
  computerScreen: () => [
    box(P.greyDark, [0.12, 0.28], [0, 0.014], [-0.11, -0.03], 0.006),
    box(P.greyDark, [0.185, 0.215], [0.01, 0.1], [-0.085, -0.065], 0.006),
    box(P.ink, [0, 0.4], [0.07, 0.3], [-0.07, -0.035], 0.012),
    box(P.glow, [0.018, 0.382], [0.085, 0.285], [-0.036, -0.03], 0.004),
    box(P.blue, [0.04, 0.2], [0.24, 0.255], [-0.031, -0.028], 0.002),
    box(P.white, [0.04, 0.28], [0.205, 0.215], [-0.031, -0.028], 0.002),
    box(P.white, [0.06, 0.24], [0.175, 0.185], [-0.031, -0.028], 0.002),
    box(P.mustard, [0.04, 0.16], [0.145, 0.155], [-0.031, -0.028], 0.002),
  ],
  desk: () => [
    box(P.wood, [-0.25, 0.724], [0.35, 0.384], [-0.38, 0.012], 0.012),
    box(P.white, [-0.22, -0.18], [0, 0.35], [-0.35, -0.02], 0.01),
    box(P.white, [0.43, 0.694], [0, 0.35], [-0.35, -0.02], 0.012),
    box(P.cream, [0.45, 0.674], [0.22, 0.33], [-0.02, -0.012], 0.01),
    box(P.cream, [0.45, 0.674], [0.04, 0.2], [-0.02, -0.012], 0.01),
    box(P.woodDark, [0.53, 0.6], [0.27, 0.285], [-0.014, 0.0], 0.004),
    box(P.woodDark, [0.53, 0.6], [0.15, 0.165], [-0.014, 0.0], 0.004),
    box(P.white, [-0.18, 0.43], [0.2, 0.24], [-0.35, -0.32], 0.008),
  ],
  doorway: () => [
    ...doorFrame(),
    box(P.teal, [0.06, 0.49], [0.01, 0.9], [-0.075, -0.035], 0.015),
    ball(P.mustard, [0.43, 0.46, -0.025], 0.018),
  ],
  doorwayOpen: () => [
    ...doorFrame(),
    turnedBox(
      P.teal,
      [0.43, 0.89, 0.04],
      [0.06 + 0.215 * Math.cos(1.2), 0.455, -0.055 + 0.215 * Math.sin(1.2)],
      [0, -1.2, 0],
      0.015,
    ),
    box(P.cream, [0.06, 0.49], [0.0, 0.9], [-0.1, -0.09], 0.004),
  ],
  kitchenBar: () => [
    box(P.white, [0.005, 0.415], [0.03, 0.39], [-0.21, -0.01], 0.012),
    box(P.wood, [0, 0.42], [0.39, 0.42], [-0.22, 0.03], 0.01),
    box(P.mint, [0.025, 0.2], [0.06, 0.36], [-0.012, 0.002], 0.01),
    box(P.mint, [0.22, 0.395], [0.06, 0.36], [-0.012, 0.002], 0.01),
    box(P.greyDark, [0.2, 0.205], [0.0, 0.03], [-0.2, -0.02], 0.001),
    box(P.metal, [0.16, 0.18], [0.24, 0.3], [0, 0.012], 0.004),
    box(P.metal, [0.24, 0.26], [0.24, 0.3], [0, 0.012], 0.004),
  ],
  kitchenCabinet: () => [
    box(P.white, [0.005, 0.415], [0.03, 0.39], [-0.28, -0.01], 0.012),
    box(P.cream, [0, 0.42], [0.39, 0.42], [-0.29, 0.015], 0.008),
    box(P.mint, [0.025, 0.395], [0.3, 0.36], [-0.012, 0.002], 0.008),
    box(P.mint, [0.025, 0.395], [0.06, 0.28], [-0.012, 0.002], 0.008),
    box(P.metal, [0.17, 0.25], [0.325, 0.335], [0, 0.01], 0.003),
    box(P.metal, [0.17, 0.25], [0.25, 0.26], [0, 0.01], 0.003),
  ],
  kitchenCoffeeMachine: () => [
    box(P.coral, [0, 0.14], [0, 0.02], [-0.15, 0], 0.006),
    box(P.coral, [0, 0.14], [0.02, 0.2], [-0.15, -0.09], 0.012),
    box(P.coral, [0, 0.14], [0.15, 0.2], [-0.15, -0.02], 0.012),
    box(P.ink, [0.05, 0.09], [0.13, 0.15], [-0.06, -0.04], 0.004),
    cyl(P.white, 0.07, -0.045, [0.02, 0.07], 0.02, 0.024, 12),
  ],
  kitchenFridgeSmall: () => [
    box(P.white, [0, 0.4], [0.02, 0.62], [-0.29, 0], 0.03),
    box(P.cream, [0.01, 0.39], [0.4, 0.405], [-0.005, 0.004], 0.002),
    box(P.metal, [0.33, 0.35], [0.44, 0.58], [0, 0.02], 0.008),
    box(P.metal, [0.33, 0.35], [0.22, 0.36], [0, 0.02], 0.008),
    box(P.greyDark, [0.03, 0.37], [0, 0.03], [-0.27, -0.02], 0.006),
  ],
  kitchenSink: () => [
    box(P.white, [0.005, 0.415], [0.03, 0.39], [-0.28, -0.01], 0.012),
    box(P.cream, [0, 0.42], [0.39, 0.42], [-0.29, 0.015], 0.008),
    box(P.metal, [0.08, 0.34], [0.405, 0.421], [-0.22, -0.05], 0.01),
    box(P.greyDark, [0.1, 0.32], [0.41, 0.4215], [-0.2, -0.07], 0.004),
    cyl(P.metal, 0.21, -0.25, [0.42, 0.52], 0.012, 0.01, 10),
    rod(P.metal, [0.21, 0.52, -0.21], 0.01, 0.07, [Math.PI / 2, 0, 0]),
    box(P.mint, [0.025, 0.395], [0.06, 0.36], [-0.012, 0.002], 0.01),
  ],
  kitchenStove: () => [
    box(P.white, [0.005, 0.415], [0.03, 0.39], [-0.28, -0.01], 0.012),
    box(P.greyDark, [0, 0.42], [0.39, 0.42], [-0.29, 0.015], 0.008),
    ...[
      [0.11, -0.19],
      [0.31, -0.19],
      [0.11, -0.07],
      [0.31, -0.07],
    ].map(([x, z]) => cyl(P.ink, x!, z!, [0.42, 0.426], 0.045, 0.045, 14)),
    box(P.ink, [0.04, 0.38], [0.08, 0.3], [-0.012, 0.004], 0.012),
    box(P.glass, [0.08, 0.34], [0.12, 0.26], [0, 0.006], 0.006),
    ...[0.09, 0.17, 0.25, 0.33].map((x) => disc(P.greyDark, x, 0.345, -0.005, 0.014, 0.018, 10)),
  ],
  lampRoundFloor: () => [
    cyl(P.greyDark, 0.1, -0.1, [0, 0.025], 0.08, 0.075, 16),
    cyl(P.metal, 0.1, -0.1, [0.02, 0.76], 0.01, 0.01, 8),
    ball(P.white, [0.1, 0.83, -0.1], [0.095, 0.085, 0.095], 14),
  ],
  lampSquareFloor: () => [
    box(P.greyDark, [0.02, 0.18], [0, 0.025], [-0.18, -0.02], 0.008),
    cyl(P.woodDark, 0.1, -0.1, [0.02, 0.66], 0.011, 0.011, 8),
    box(P.cream, [0.01, 0.19], [0.64, 0.86], [-0.19, -0.01], 0.012),
  ],
  lampSquareTable: () => [
    box(P.woodMid, [0.03, 0.09], [0, 0.02], [-0.09, -0.03], 0.006),
    cyl(P.woodDark, 0.06, -0.06, [0.02, 0.15], 0.008, 0.008, 8),
    box(P.cream, [0, 0.12], [0.13, 0.25], [-0.12, 0], 0.01),
  ],
  lampWall: () => [
    box(P.greyDark, [0.04, 0.1], [0.72, 0.82], [-0.1, -0.085], 0.006),
    rod(P.metal, [0.07, 0.8, -0.05], 0.007, 0.07, [Math.PI / 2, 0, 0]),
    cyl(P.mustard, 0.07, -0.02, [0.72, 0.82], 0.065, 0.035, 14),
  ],
  laptop: () => [
    box(P.grey, [0, 0.3], [0, 0.018], [-0.22, 0], 0.008),
    box(P.greyDark, [0.02, 0.28], [0.017, 0.021], [-0.2, -0.08], 0.003),
    turnedBox(P.grey, [0.3, 0.2, 0.014], [0.15, 0.105, -0.205], [-0.22, 0, 0], 0.008),
    turnedBox(P.glow, [0.27, 0.17, 0.004], [0.15, 0.105, -0.196], [-0.22, 0, 0], 0.002),
  ],
  loungeChair: () => armchair(0.5, 0.48, P.teal, 0),
  loungeChairRelax: () => armchair(0.52, 0.6, P.mustard, 0.35),
  loungeDesignChair: () => [
    ...legs(P.woodDark, [0.04, 0.42], [-0.42, -0.04], 0.14, 0.012, 0.03),
    box(P.pink, [0.02, 0.44], [0.12, 0.2], [-0.44, -0.02], 0.04),
    turnedBox(P.pink, [0.42, 0.3, 0.07], [0.23, 0.3, -0.4], [-0.25, 0, 0], 0.035),
    box(P.white, [0.06, 0.4], [0.2, 0.24], [-0.38, -0.06], 0.02),
  ],
  loungeSofa: () => [
    box(P.lilac, [0, 1.0], [0.05, 0.2], [-0.48, 0], 0.03),
    box(P.lilac, [0, 1.0], [0.05, 0.45], [-0.48, -0.36], 0.04),
    box(P.lilac, [0, 0.1], [0.05, 0.32], [-0.48, 0], 0.04),
    box(P.lilac, [0.9, 1.0], [0.05, 0.32], [-0.48, 0], 0.04),
    box(P.white, [0.1, 0.495], [0.2, 0.26], [-0.37, -0.01], 0.03),
    box(P.white, [0.505, 0.9], [0.2, 0.26], [-0.37, -0.01], 0.03),
    turnedBox(P.mustard, [0.18, 0.16, 0.06], [0.22, 0.33, -0.32], [-0.2, 0.1, 0], 0.03),
    ...legs(P.woodDark, [0, 1.0], [-0.48, 0], 0.05, 0.018, 0.05),
  ],
  pillow: () => [box(P.coral, [0, 0.2], [0, 0.06], [-0.12, 0], 0.028)],
  pillowBlue: () => [box(P.blue, [0, 0.2], [0, 0.06], [-0.12, 0], 0.028)],
  plantSmall1: () => [...pottedBase(0, 0, 0.07, 0.1, P.teal), ...crown(0, 0.19, 0, 0.085)],
  plantSmall2: () => [
    ...pottedBase(0, 0, 0.07, 0.1, P.white),
    ...[0, 1, 2, 3, 4, 5].map((k) =>
      turnedBox(
        k % 2 ? P.leaf : P.leafDark,
        [0.03, 0.2, 0.012],
        [0.03 * Math.sin(k * 1.05), 0.18, 0.03 * Math.cos(k * 1.05)],
        [0.3 * Math.cos(k * 1.05), k * 1.05, -0.3 * Math.sin(k * 1.05)],
        0.006,
      ),
    ),
  ],
  plantSmall3: () => [
    ...pottedBase(0, 0, 0.07, 0.1, P.mustard),
    rod(P.leaf, [0, 0.2, 0], 0.04, 0.12),
    rod(P.leaf, [0.045, 0.2, 0], 0.02, 0.05, [0, 0, -0.6]),
    rod(P.leaf, [-0.045, 0.23, 0], 0.018, 0.04, [0, 0, 0.6]),
    ball(P.pink, [0, 0.285, 0], 0.018, 8),
  ],
  pottedPlant: () => [
    ...pottedBase(0, 0, 0.12, 0.24, P.pot),
    cyl(P.woodDark, 0, 0, [0.22, 0.42], 0.014, 0.012, 8),
    ...crown(0, 0.5, 0, 0.13),
    ...crown(0.04, 0.62, -0.02, 0.09),
  ],
  radio: () => [
    box(P.coral, [0, 0.2], [0, 0.12], [-0.1, 0], 0.02),
    disc(P.cream, 0.065, 0.06, -0.004, 0.038, 0.008, 14),
    box(P.ink, [0.12, 0.18], [0.07, 0.09], [-0.005, 0.004], 0.004),
    disc(P.cream, 0.15, 0.04, -0.004, 0.012, 0.008, 10),
    rod(P.metal, [0.16, 0.17, -0.06], 0.004, 0.1, [0, 0, -0.5]),
  ],
  rugDoormat: () => [
    slab(P.woodMid, [0.25, 0.005, -0.16], 0.5, 0.32, 0.01, 0.04),
    slab(P.mustard, [0.25, 0.0075, -0.16], 0.42, 0.24, 0.01, 0.03),
  ],
  rugRectangle: () => [
    slab(P.blue, [0.75, 0.005, -0.5], 1.5, 1.0, 0.01, 0.05),
    slab(P.white, [0.75, 0.0065, -0.5], 1.3, 0.8, 0.01, 0.04),
    slab(P.sky, [0.75, 0.008, -0.5], 1.1, 0.6, 0.01, 0.03),
  ],
  rugRound: () => [
    { mesh: place(cylinder(0.6, 0.6, 0.01, 32), { at: [0, 0.005, 0] }), color: P.coral },
    { mesh: place(cylinder(0.45, 0.45, 0.01, 32), { at: [0, 0.0065, 0] }), color: P.white },
    { mesh: place(cylinder(0.3, 0.3, 0.01, 32), { at: [0, 0.008, 0] }), color: P.mustard },
  ],
  rugRounded: () => [
    slab(P.lilac, [0.785, 0.005, -0.46], 1.57, 0.92, 0.01, 0.3),
    slab(P.white, [0.785, 0.0065, -0.46], 1.37, 0.72, 0.01, 0.22),
  ],
  sideTable: () => [
    box(P.wood, [-0.35, 0.55], [0.34, 0.38], [-0.22, 0], 0.012),
    box(P.woodMid, [-0.32, 0.52], [0.1, 0.125], [-0.2, -0.02], 0.008),
    ...legs(P.woodDark, [-0.35, 0.55], [-0.22, 0], 0.34, 0.014, 0.03),
  ],
  speaker: () => [
    box(P.ink, [0, 0.22], [0, 0.5], [-0.18, 0], 0.02),
    disc(P.greyDark, 0.11, 0.14, -0.004, 0.07, 0.01, 16),
    disc(P.grey, 0.11, 0.14, 0.0, 0.03, 0.01, 12),
    disc(P.greyDark, 0.11, 0.36, -0.004, 0.045, 0.01, 14),
    disc(P.grey, 0.11, 0.36, 0.0, 0.018, 0.01, 10),
  ],
  stoolBar: () => [
    cyl(P.coral, 0, 0, [0.38, 0.42], 0.12, 0.12, 18),
    ...[0, 1, 2, 3].map((k) =>
      turnedBox(
        P.metal,
        [0.02, 0.4, 0.02],
        [
          0.07 * Math.sin((k * Math.PI) / 2 + 0.785),
          0.19,
          0.07 * Math.cos((k * Math.PI) / 2 + 0.785),
        ],
        [
          0.12 * Math.cos((k * Math.PI) / 2 + 0.785),
          0,
          -0.12 * Math.sin((k * Math.PI) / 2 + 0.785),
        ],
        0.008,
      ),
    ),
    cyl(P.metal, 0, 0, [0.14, 0.155], 0.075, 0.075, 16),
  ],
  table: () => [
    box(P.wood, [0, 0.9], [0.36, 0.4], [-0.5, 0], 0.014),
    ...legs(P.woodDark, [0, 0.9], [-0.5, 0], 0.36, 0.018, 0.05),
  ],
  tableCloth: () => [
    box(P.wood, [0, 0.9], [0.36, 0.4], [-0.5, 0], 0.014),
    ...legs(P.woodDark, [0, 0.9], [-0.5, 0], 0.36, 0.018, 0.05),
    box(P.white, [-0.01, 0.91], [0.3, 0.405], [-0.51, 0.01], 0.01),
    box(P.coral, [0.3, 0.6], [0.3, 0.407], [-0.515, 0.015], 0.008),
  ],
  tableCoffee: () => [
    box(P.wood, [0, 0.7], [0.17, 0.2], [-0.4, 0], 0.03),
    box(P.woodMid, [0.04, 0.66], [0.06, 0.075], [-0.36, -0.04], 0.01),
    ...legs(P.woodDark, [0, 0.7], [-0.4, 0], 0.17, 0.016, 0.05),
  ],
  tableRound: () => [
    cyl(P.wood, 0, 0, [0.36, 0.4], 0.4, 0.4, 28),
    cyl(P.woodDark, 0, 0, [0.03, 0.36], 0.03, 0.03, 10),
    cyl(P.woodDark, 0, 0, [0, 0.03], 0.18, 0.2, 18),
  ],
  televisionModern: () => [
    box(P.greyDark, [-0.12, 0.12], [0, 0.014], [-0.06, 0.04], 0.006),
    box(P.greyDark, [-0.02, 0.02], [0.01, 0.1], [-0.03, -0.0], 0.006),
    box(P.ink, [-0.342, 0.342], [0.065, 0.455], [-0.02, 0.064], 0.012),
    box(P.screen, [-0.33, 0.33], [0.076, 0.444], [0.05, 0.0645], 0.004),
  ],
  trashcan: () => [
    cyl(P.teal, 0, 0, [0, 0.23], 0.075, 0.095, 16),
    cyl(P.white, 0, 0, [0.22, 0.25], 0.1, 0.1, 16),
    cyl(P.greyDark, 0, 0, [0.245, 0.2505], 0.085, 0.085, 16),
  ],
  washer: () => [
    box(P.white, [0, 0.4], [0, 0.5], [-0.38, 0], 0.03),
    box(P.cream, [0.01, 0.39], [0.42, 0.49], [-0.005, 0.004], 0.01),
    disc(P.metal, 0.2, 0.22, -0.004, 0.13, 0.014, 24),
    disc(P.sky, 0.2, 0.22, 0.0, 0.1, 0.014, 24),
    disc(P.coral, 0.32, 0.455, 0.0, 0.015, 0.01, 10),
    box(P.ink, [0.05, 0.18], [0.445, 0.465], [0, 0.008], 0.004),
  ],
};

function closedCase(w: number): Part[] {
  const doors = Math.round(w / 0.2);
  const out: Part[] = [
    box(P.woodMid, [0, w], [0.03, 0.86], [-0.25, 0], 0.015),
    box(P.woodDark, [-0.005, w + 0.005], [0.85, 0.88], [-0.255, 0.005], 0.01),
    box(P.woodDark, [0.01, w - 0.01], [0, 0.035], [-0.24, -0.01], 0.006),
  ];
  const dw = w / doors;
  for (let k = 0; k < doors; k++) {
    const x0 = k * dw + 0.012;
    const x1 = (k + 1) * dw - 0.012;
    out.push(box(P.wood, [x0, x1], [0.06, 0.83], [-0.01, 0.006], 0.01));
    const knob = k % 2 === 0 ? x1 - 0.03 : x0 + 0.03;
    out.push(ball(P.woodDark, [knob, 0.45, 0.012], 0.012, 8));
  }
  return out;
}

function chairParts(cushion: string | null): Part[] {
  const out: Part[] = [
    ...legs(P.woodDark, [0, 0.36], [-0.36, 0], 0.2, 0.014, 0.035),
    box(P.wood, [0, 0.36], [0.2, 0.235], [-0.36, 0], 0.012),
    box(P.woodDark, [0.03, 0.06], [0.235, 0.5], [-0.36, -0.33], 0.01),
    box(P.woodDark, [0.3, 0.33], [0.235, 0.5], [-0.36, -0.33], 0.01),
    box(P.wood, [0.01, 0.35], [0.38, 0.5], [-0.36, -0.33], 0.012),
  ];
  if (cushion) out.push(box(cushion, [0.02, 0.34], [0.235, 0.27], [-0.33, -0.02], 0.016));
  return out;
}

/** An upholstered armchair of width w and depth d, its back reclined by `lean`. */
function armchair(w: number, d: number, color: string, lean: number): Part[] {
  return [
    box(color, [0, w], [0.05, 0.2], [-d, 0], 0.03),
    turnedBox(color, [w, 0.34, 0.1], [w / 2, 0.3, -d + 0.06 + 0.1 * lean], [-lean, 0, 0], 0.04),
    box(color, [0, 0.08], [0.05, 0.32], [-d, -0.03], 0.035),
    box(color, [w - 0.08, w], [0.05, 0.32], [-d, -0.03], 0.035),
    box(P.white, [0.08, w - 0.08], [0.2, 0.26], [-d + 0.12, -0.02], 0.03),
    ...legs(P.woodDark, [0, w], [-d, 0], 0.05, 0.016, 0.05),
  ];
}

function doorFrame(): Part[] {
  return [
    box(P.white, [0, 0.06], [0, 0.95], [-0.1, 0], 0.01),
    box(P.white, [0.49, 0.55], [0, 0.95], [-0.1, 0], 0.01),
    box(P.white, [0, 0.55], [0.9, 0.95], [-0.1, 0], 0.01),
  ];
}

/** A model's parts as its shadow stand-in draws them: sharp edges, at most eight sides. */
export function furnitureShadowParts(name: string): Part[] {
  const make = furnitureParts[name];
  if (!make) throw new Error(`models: no furniture named "${name}"`);
  forShadow = true;
  try {
    return make();
  } finally {
    forShadow = false;
  }
}
