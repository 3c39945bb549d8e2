// The neighbourhood around the building, generated from the owner's name and the plot number:
// the neighbour buildings on both sides, the facade palette offset, the block letter, the awning
// colour, the street variant and whether the skyline is mirrored. The draws happen in a fixed
// order, so the same owner and plot always give the same street, whatever the owner's case.

import { fnv1a32, mulberry32, pick } from './random';

export interface Neighbour {
  x: number;
  width: number;
  depth: number;
  floors: number;
  color: string;
  trim: string;
  shop: string | null;
}

export interface Neighbourhood {
  palette: number;
  block: string | null;
  awning: string;
  street: 0 | 1 | 2;
  neighbors: Neighbour[];
  mirror: boolean;
}

export const neighbourBodies: readonly string[] = Object.freeze([
  '#d9d2e9',
  '#cfdde3',
  '#e8d8c4',
  '#d6e2cf',
  '#ead1d1',
  '#d3d7ea',
  '#e4dfcc',
]);
export const neighbourTrims: readonly string[] = Object.freeze(['#f4f1ea', '#e9e4da', '#fbf7ef']);
/** Shop awnings of the neighbours and the building's own entrance awning. */
export const awningColours: readonly string[] = Object.freeze([
  '#e2554f',
  '#3f9c8f',
  '#f2a65a',
  '#5b8def',
  '#9b6fd0',
]);
export const firstLotAwning = '#3f9c8f';

/** The building's half width plus the gap to its first neighbour. */
const firstCursor = 2.2 + 3.2;

/** A plot number as a whole number of at least 0. */
function plotOf(lot: number): number {
  return Number.isFinite(lot) ? Math.max(0, Math.floor(lot)) : 0;
}

export function neighbourhood(owner: string, lot: number): Neighbourhood {
  const plot = plotOf(lot);
  const draw = mulberry32(fnv1a32(`${owner.toLowerCase()}#${plot}`));
  const neighbors: Neighbour[] = [];
  for (const side of [-1, 1]) {
    let cursor = firstCursor;
    const count = 1 + Math.floor(draw() * 2);
    for (let k = 0; k < count; k++) {
      const width = 2 + draw() * 1.6;
      const x = side * (cursor + width / 2);
      const depth = 1.8 + draw() * 0.5;
      const floors = 2 + Math.floor(draw() * 4);
      const color = pick(draw, neighbourBodies);
      const trim = pick(draw, neighbourTrims);
      const shop = draw() < 0.5 ? pick(draw, awningColours) : null;
      neighbors.push({ x, width, depth, floors, color, trim, shop });
      cursor += width + 0.3 + draw() * 0.5;
    }
  }
  const palette = plot === 0 ? 0 : 2 + Math.floor(draw() * 5);
  const block = plot === 0 ? null : String.fromCharCode(65 + (plot % 26));
  const awning = plot === 0 ? firstLotAwning : pick(draw, awningColours);
  const street = (plot === 0 ? 0 : plot % 3) as 0 | 1 | 2;
  return { palette, block, awning, street, neighbors, mirror: plot % 2 === 1 };
}

/** How many plots hold `total` floors when the first holds `first` and every further one six. */
export function lotCount(total: number, first: number): number {
  const rest = total - first;
  return 1 + (Number.isFinite(rest) ? Math.ceil(Math.max(0, rest) / 6) : 0);
}

export const managerModels: readonly string[] = Object.freeze([
  'character-female-e',
  'character-male-e',
  'character-female-b',
  'character-male-c',
]);

/** The building manager's character model, chosen by a hash of the owner's name. */
export function managerModel(owner: string): string {
  let h = 0;
  for (const ch of owner.toLowerCase()) h = (Math.imul(31, h) + ch.charCodeAt(0)) >>> 0;
  return managerModels[h % 4]!;
}
