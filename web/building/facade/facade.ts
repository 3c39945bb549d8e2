// The apartment building seen from the street, as a plain list of coloured boxes: one storey per
// floor above a lobby, the facade bands, pillars and window frames, balconies on odd floors, the
// walls and the roof. The component merges the boxes of one colour into one mesh, so the whole
// facade costs a handful of draw calls; the glowing window panes, the entrance, the roof's water
// tank and its bush are drawn by the component at the places exported here.
// The building is centred on x = 0 with its left edge at x = −2.2 and its front face at z = 1.2.

import type { Point3 } from '../planner/walk';

export const buildingSize = Object.freeze({ width: 4.4, depth: 2.4, floor: 1.15, lobby: 1.3 });

/** The height of a building of n floors, and the base height of floor n. */
export function buildingHeight(n: number): number {
  return buildingSize.lobby + buildingSize.floor * n;
}

export const trimColour = '#fbf6ee';
export const facadePalette: readonly string[] = Object.freeze([
  '#f1d3b3',
  '#f4bfa9',
  '#c6e3c9',
  '#cfc6f0',
  '#f2dc98',
  '#bcd9f2',
  '#f0c2d8',
]);
export const lobbyFacadeColour = '#e7a98c';
export const wallColour = '#efe2d0';
export const lobbyBlockColour = '#efe5d8';
export const floorBoardColour = '#e6d6bf';
export const emptyBackWallColour = '#f3e6d6';
export const ceilingLightColour = '#fff3d1';
export const sideGlassColour = '#cfe6f7';
export const railColour = '#ffffff';
export const tankLegColour = '#9aa3b5';

export const slabThickness = 0.12;
export const lowerBand = 0.32;
export const upperBand = 0.2;
/** 1.15 − 0.12 − 0.32 − 0.2. */
export const windowHeight = buildingSize.floor - slabThickness - lowerBand - upperBand;
/** The window's centre above the floor's base. */
export const windowCentreY = slabThickness + lowerBand + windowHeight / 2;
export const windowWidth = 1.1;
/** Window centres measured from the building's left edge. */
export const windowCentres: readonly number[] = Object.freeze([0.9, 2.2, 3.5]);
export const frontZ = buildingSize.depth / 2;
const left = -buildingSize.width / 2;
const facadeDepth = 0.08;
const frameBar = 0.04;

export interface FacadeBox {
  size: Point3;
  /** The box's centre. */
  at: Point3;
  color: string;
  /** Lit boxes take the light and cast shadows; unlit ones keep their colour. */
  lit: boolean;
  rotX?: number;
}

/** What the facade needs to know of a floor: the wall colour of its first room, if any. */
export interface FacadeFloor {
  layout: { rooms: readonly { wall: string }[] };
}

const box = (size: Point3, at: Point3, color: string, lit = true): FacadeBox => ({
  size,
  at,
  color,
  lit,
});

/** A box given by its x and y ranges (x from the building's left edge) and its z centre and depth. */
function span(
  u0: number,
  u1: number,
  y0: number,
  y1: number,
  z: number,
  depth: number,
  color: string,
  lit = true,
): FacadeBox {
  return box([u1 - u0, y1 - y0, depth], [left + (u0 + u1) / 2, (y0 + y1) / 2, z], color, lit);
}

/** The colour of floor i's facade, shifted by the neighbourhood's palette offset. */
export function facadeColour(i: number, palette: number): string {
  return facadePalette[(((i + palette) % 7) + 7) % 7]!;
}

/** A window pane's centre (x from the building's centre) and size, for the floor fronts. */
export function windowPanes(floor: number): { at: Point3; size: readonly [number, number] }[] {
  const y = buildingHeight(floor) + windowCentreY;
  return windowCentres.map((u) => ({
    at: [left + u, y, frontZ - 0.03],
    size: [windowWidth, windowHeight],
  }));
}

function storey(i: number, floor: FacadeFloor, palette: number): FacadeBox[] {
  const base = buildingHeight(i);
  const colour = facadeColour(i, palette);
  const z = frontZ - facadeDepth / 2;
  const windowBottom = base + slabThickness + lowerBand;
  const windowTop = windowBottom + windowHeight;
  const top = base + buildingSize.floor;
  const backWall = floor.layout.rooms[0]?.wall ?? emptyBackWallColour;
  const out: FacadeBox[] = [
    box([4.5, slabThickness, 2.5], [0, base + slabThickness / 2, 0], trimColour),
    box([4.4, 0.02, 1.6], [0, base + slabThickness + 0.01, 0.4], floorBoardColour),
    box(
      [4.4, top - base - slabThickness, 0.02],
      [0, (base + slabThickness + top) / 2, -0.41],
      backWall,
      false,
    ),
    box([3.8, 0.03, 0.1], [0, top - 0.015, 0.5], ceilingLightColour, false),
    span(0, 4.4, base + slabThickness, windowBottom, z, facadeDepth, colour),
    span(0, 4.4, windowTop, top, z, facadeDepth, colour),
  ];
  // Side margins and the two pillars between the windows.
  const edges = [
    0,
    ...windowCentres.flatMap((u) => [u - windowWidth / 2, u + windowWidth / 2]),
    4.4,
  ];
  for (let k = 0; k < edges.length; k += 2) {
    out.push(span(edges[k]!, edges[k + 1]!, windowBottom, windowTop, z, facadeDepth, colour));
  }
  // Window frames: top rail, sill, sides and a middle mullion.
  const fz = frontZ + 0.01;
  for (const u of windowCentres) {
    const u0 = u - windowWidth / 2;
    const u1 = u + windowWidth / 2;
    out.push(span(u0, u1, windowTop - frameBar, windowTop, fz, 0.04, trimColour));
    out.push(
      span(
        u0 - 0.05,
        u1 + 0.05,
        windowBottom - 0.05,
        windowBottom,
        frontZ + 0.04,
        0.12,
        trimColour,
      ),
    );
    out.push(span(u0, u0 + frameBar, windowBottom, windowTop, fz, 0.04, trimColour));
    out.push(span(u1 - frameBar, u1, windowBottom, windowTop, fz, 0.04, trimColour));
    out.push(span(u - 0.015, u + 0.015, windowBottom, windowTop, fz, 0.03, trimColour));
  }
  if (i % 2 === 1) out.push(...balcony(base));
  // A small window on each side wall.
  for (const side of [-1, 1]) {
    const x = side * (buildingSize.width / 2 + 0.005);
    const y = base + windowCentreY;
    out.push(box([0.02, 0.42, 0.5], [x, y, 0.4], trimColour));
    out.push(box([0.03, 0.34, 0.42], [x + side * 0.005, y, 0.4], sideGlassColour));
  }
  return out;
}

export const balconyWidth = 1.4;
export const balconyDepth = 0.38;
export const balusterCount = 9;

function balcony(base: number): FacadeBox[] {
  const floorY = base + slabThickness;
  const z0 = frontZ;
  const z1 = frontZ + balconyDepth;
  const u0 = windowCentres[1]! - balconyWidth / 2;
  const u1 = windowCentres[1]! + balconyWidth / 2;
  const railY = floorY + 0.36;
  const out: FacadeBox[] = [
    span(u0, u1, floorY - 0.06, floorY, (z0 + z1) / 2, balconyDepth, trimColour),
    span(u0, u1, railY - 0.03, railY, z1 - 0.015, 0.03, railColour),
    span(u0, u0 + 0.03, railY - 0.03, railY, (z0 + z1) / 2, balconyDepth, railColour),
    span(u1 - 0.03, u1, railY - 0.03, railY, (z0 + z1) / 2, balconyDepth, railColour),
  ];
  for (let k = 0; k < balusterCount; k++) {
    const u = u0 + 0.02 + ((balconyWidth - 0.04) * k) / (balusterCount - 1);
    out.push(span(u - 0.01, u + 0.01, floorY, railY - 0.03, z1 - 0.015, 0.02, railColour));
  }
  return out;
}

/** Side walls (0.12 thick) and the back wall (0.1 thick) between two heights. */
function walls(y0: number, y1: number): FacadeBox[] {
  const w = buildingSize.width;
  const d = buildingSize.depth;
  return [
    box([0.12, y1 - y0, d], [-(w / 2 - 0.06), (y0 + y1) / 2, 0], wallColour),
    box([0.12, y1 - y0, d], [w / 2 - 0.06, (y0 + y1) / 2, 0], wallColour),
    box([w, y1 - y0, 0.1], [0, (y0 + y1) / 2, -(d / 2 - 0.05)], wallColour),
  ];
}

export const doorWidth = 0.8;
export const doorHeight = 0.85;
/** Lobby window centres from the building's left edge, and their centre height. */
export const lobbyWindowCentres: readonly number[] = Object.freeze([0.748, 3.652]);
export const lobbyWindowY = 0.62;

function lobby(): FacadeBox[] {
  const h = buildingSize.lobby;
  const z = frontZ + 0.02;
  const d = 0.04;
  const door0 = 2.2 - doorWidth / 2;
  const door1 = 2.2 + doorWidth / 2;
  const frameW = 0.7;
  const frameH = 0.55;
  const [w1, w2] = lobbyWindowCentres as [number, number];
  const fy0 = lobbyWindowY - frameH / 2;
  const fy1 = lobbyWindowY + frameH / 2;
  const c = lobbyFacadeColour;
  const out: FacadeBox[] = [
    box([buildingSize.width, h, buildingSize.depth], [0, h / 2, 0], lobbyBlockColour),
    // The facade around the two windows and the door.
    span(0, w1 - frameW / 2, 0, h, z, d, c),
    span(w1 - frameW / 2, w1 + frameW / 2, 0, fy0, z, d, c),
    span(w1 - frameW / 2, w1 + frameW / 2, fy1, h, z, d, c),
    span(w1 + frameW / 2, door0, 0, h, z, d, c),
    span(door0, door1, doorHeight, h, z, d, c),
    span(door1, w2 - frameW / 2, 0, h, z, d, c),
    span(w2 - frameW / 2, w2 + frameW / 2, 0, fy0, z, d, c),
    span(w2 - frameW / 2, w2 + frameW / 2, fy1, h, z, d, c),
    span(w2 + frameW / 2, 4.4, 0, h, z, d, c),
    // The door's mullion.
    span(2.2 - 0.015, 2.2 + 0.015, 0, doorHeight, frontZ + 0.03, 0.03, trimColour),
  ];
  for (const u of lobbyWindowCentres) {
    out.push(span(u - frameW / 2, u + frameW / 2, fy0, fy1, frontZ + 0.01, 0.02, trimColour));
    out.push(
      span(
        u - 0.3,
        u + 0.3,
        lobbyWindowY - 0.23,
        lobbyWindowY + 0.23,
        frontZ + 0.025,
        0.02,
        sideGlassColour,
      ),
    );
    out.push(
      span(
        u - frameW / 2 - 0.04,
        u + frameW / 2 + 0.04,
        fy0 - 0.05,
        fy0,
        frontZ + 0.06,
        0.1,
        trimColour,
      ),
    );
  }
  return out;
}

/** Where the roof's water tank, antenna, planter and bush stand, on top of a building of n floors. */
export function roofPieces(n: number): {
  tank: { at: Point3; radius: number; height: number; color: string; cone: string };
  antenna: Point3;
  planter: Point3;
  bush: Point3;
} {
  const top = buildingHeight(n) + slabThickness;
  return {
    tank: {
      at: [left + 3.4, top + 0.3, -0.3],
      radius: 0.3,
      height: 0.46,
      color: '#8fb7d8',
      cone: '#6f97ba',
    },
    antenna: [left + 1.54, top, -0.6],
    planter: [left + 0.7, top, 0.6],
    bush: [left + 0.7, top + 0.28, 0.6],
  };
}

function roof(n: number, palette: number): FacadeBox[] {
  const h = buildingHeight(n);
  const top = h + slabThickness;
  const parapet = facadeColour(0, palette);
  const w = 4.54;
  const d = 2.54;
  const p = 0.22;
  const t = 0.08;
  const pieces = roofPieces(n);
  const [tx, , tz] = pieces.tank.at;
  const out: FacadeBox[] = [
    box([w, slabThickness, d], [0, h + slabThickness / 2, 0], trimColour),
    box([w, p, t], [0, top + p / 2, d / 2 - t / 2], parapet),
    box([w, p, t], [0, top + p / 2, -(d / 2 - t / 2)], parapet),
    box([t, p, d - 2 * t], [-(w / 2 - t / 2), top + p / 2, 0], parapet),
    box([t, p, d - 2 * t], [w / 2 - t / 2, top + p / 2, 0], parapet),
  ];
  for (const [dx, dz] of [
    [-0.2, -0.2],
    [0.2, -0.2],
    [-0.2, 0.2],
    [0.2, 0.2],
  ] as const) {
    out.push(box([0.05, 0.3, 0.05], [tx + dx, top + 0.15, tz + dz], tankLegColour));
  }
  const [ax, , az] = pieces.antenna;
  out.push(box([0.03, 0.62, 0.03], [ax, top + 0.31, az], tankLegColour));
  out.push(box([0.26, 0.025, 0.025], [ax, top + 0.52, az], tankLegColour));
  const [px, , pz] = pieces.planter;
  out.push(box([0.8, 0.2, 0.3], [px, top + 0.1, pz], '#b98a64'));
  return out;
}

export interface FacadeBoxes {
  /** Everything that stands still. */
  still: FacadeBox[];
  /** The top floor, its walls and the roof when they arrive; empty otherwise. */
  arriving: FacadeBox[];
}

/**
 * The building's boxes for its floors (bottom up) and the neighbourhood's palette offset. With
 * `arriving`, the top floor, its stretch of wall and the roof come apart so they can drop in.
 */
export function facadeBoxes(
  floors: readonly FacadeFloor[],
  palette: number,
  arriving = false,
): FacadeBoxes {
  const n = floors.length;
  const split = arriving && n > 0;
  const still: FacadeBox[] = [...lobby()];
  const moving: FacadeBox[] = [];
  floors.forEach((floor, i) => {
    (split && i === n - 1 ? moving : still).push(...storey(i, floor, palette));
  });
  const wallTop = split ? buildingHeight(n - 1) : buildingHeight(n);
  still.push(...walls(0, wallTop));
  if (split) moving.push(...walls(wallTop, buildingHeight(n)));
  (split ? moving : still).push(...roof(n, palette));
  return { still, arriving: moving };
}

/**
 * How the arriving group is drawn at arrival a (0 → 1): hidden until a passes 0.15, then it
 * drops from 1.5 m above its place and unfolds vertically, eased out.
 */
export function arrivalPose(a: number): { visible: boolean; lift: number; stretch: number } {
  const p = Math.min(1, Math.max(0, ((Number.isFinite(a) ? a : 1) - 0.15) / 0.85));
  const e = 1 - (1 - p) ** 3;
  return { visible: p > 0, lift: (1 - e) * 1.5, stretch: Math.max(0.01, e) };
}
