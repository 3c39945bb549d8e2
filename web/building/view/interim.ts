// Stand-ins for the pure street, weather, facade and camera modules until they arrive: the same
// shapes, the published numbers, none of the seeded variety. Replaced by imports when those land.

import type { Box } from './boxes';
import type { Weather } from './context';
import type { Flat } from '../staging/types';

export const buildingSize = { width: 4.4, depth: 2.4, floor: 1.15, lobby: 1.3 } as const;
export const buildingHeight = (n: number) => 1.3 + 1.15 * n;

export interface OutdoorLight {
  hemisphere: number;
  sky: string;
  ground: string;
  sun: number;
  sunColor: string;
  fill: number;
  glow: number;
  clouds: number;
  cloudColor: string;
  rain: number;
}

export const weatherSettings: Record<Weather, OutdoorLight> = {
  sun: {
    hemisphere: 1.05,
    sky: '#ffffff',
    ground: '#c3cdf5',
    sun: 1.5,
    sunColor: '#fff4e0',
    fill: 0.45,
    glow: 0.1,
    clouds: 0.35,
    cloudColor: '#ffffff',
    rain: 0,
  },
  clouds: {
    hemisphere: 0.95,
    sky: '#eef1f8',
    ground: '#b9c1d8',
    sun: 0.65,
    sunColor: '#f1f3fa',
    fill: 0.4,
    glow: 0.25,
    clouds: 1,
    cloudColor: '#f3f5fa',
    rain: 0,
  },
  rain: {
    hemisphere: 0.78,
    sky: '#d9dfec',
    ground: '#9aa4bf',
    sun: 0.35,
    sunColor: '#dfe5f2',
    fill: 0.3,
    glow: 0.5,
    clouds: 1,
    cloudColor: '#b7bfd2',
    rain: 1,
  },
  night: {
    hemisphere: 0.4,
    sky: '#8fa0e0',
    ground: '#2c3460',
    sun: 0.18,
    sunColor: '#9fb3ff',
    fill: 0.1,
    glow: 1,
    clouds: 0.25,
    cloudColor: '#6f7aa8',
    rain: 0,
  },
};

export const indoorSettings: Record<
  Weather,
  { hemisphere: number; sun: number; sky: string; sunColor: string }
> = {
  sun: { hemisphere: 1.05, sun: 1.5, sky: '#ffffff', sunColor: '#fff4e0' },
  clouds: { hemisphere: 1, sun: 1.1, sky: '#f4f5fa', sunColor: '#f6f4ef' },
  rain: { hemisphere: 0.95, sun: 0.95, sky: '#eceff6', sunColor: '#f3eee6' },
  night: { hemisphere: 0.85, sun: 0.9, sky: '#ffe7c4', sunColor: '#ffd9a3' },
};

export interface Neighbor {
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
  street: number;
  neighbors: Neighbor[];
  mirror: boolean;
}

export function neighbourhood(owner: string, lot: number): Neighbourhood {
  void owner;
  void lot;
  return {
    palette: 0,
    block: null,
    awning: '#3f9c8f',
    street: 0,
    mirror: false,
    neighbors: [
      {
        x: -6.4,
        width: 2.6,
        depth: 2,
        floors: 3,
        color: '#d9d2e9',
        trim: '#f4f1ea',
        shop: '#e2554f',
      },
      { x: -9.4, width: 2.2, depth: 1.9, floors: 4, color: '#e8d8c4', trim: '#fbf7ef', shop: null },
      {
        x: 6.6,
        width: 3,
        depth: 2.1,
        floors: 2,
        color: '#cfdde3',
        trim: '#e9e4da',
        shop: '#f2a65a',
      },
      { x: 9.8, width: 2.4, depth: 1.8, floors: 5, color: '#d6e2cf', trim: '#f4f1ea', shop: null },
    ],
  };
}

const facadePalette = ['#f1d3b3', '#f4bfa9', '#c6e3c9', '#cfc6f0', '#f2dc98', '#bcd9f2', '#f0c2d8'];
const trim = '#fbf6ee';

/** A plain facade: slabs, bands, pillars, window frames, side walls, lobby and roof. */
export function facadeBoxes(
  flats: readonly Flat[],
  palette: number,
): { static: Box[]; top: Box[] } {
  const out: Box[] = [];
  const n = flats.length;
  const W = 4.4;
  const zf = 1.2;
  for (let i = 0; i < n; i++) {
    const base = buildingHeight(i);
    const color = facadePalette[(i + palette) % 7]!;
    out.push({ size: [4.5, 0.12, 2.5], at: [0, base + 0.06, 0], color: trim });
    out.push({ size: [W, 0.02, 1.6], at: [0, base + 0.13, 0.4], color: '#e6d6bf' });
    out.push({
      size: [W, 1.15, 0.02],
      at: [0, base + 0.575, -0.4],
      color: flats[i]?.layout.rooms[0]?.wall ?? '#f3e6d6',
      lit: false,
    });
    out.push({ size: [3.8, 0.03, 0.1], at: [0, base + 1.1, 0.6], color: '#fff3d1', lit: false });
    out.push({ size: [W, 0.32, 0.1], at: [0, base + 0.12 + 0.16, zf - 0.05], color });
    out.push({ size: [W, 0.2, 0.1], at: [0, base + 1.15 - 0.1, zf - 0.05], color });
    for (const x of [0.175, 1.55, 2.85, 4.225]) {
      const w = x === 0.175 || x === 4.225 ? 0.35 : 0.2;
      out.push({ size: [w, 0.51, 0.1], at: [x - 2.2, base + 0.695, zf - 0.05], color });
    }
    for (const cx of [0.9, 2.2, 3.5]) {
      const x = cx - 2.2;
      out.push({ size: [1.1, 0.04, 0.06], at: [x, base + 0.95, zf], color: trim });
      out.push({ size: [1.2, 0.05, 0.12], at: [x, base + 0.44, zf + 0.02], color: trim });
      out.push({ size: [0.04, 0.51, 0.06], at: [x - 0.53, base + 0.695, zf], color: trim });
      out.push({ size: [0.04, 0.51, 0.06], at: [x + 0.53, base + 0.695, zf], color: trim });
      out.push({ size: [0.03, 0.51, 0.05], at: [x, base + 0.695, zf], color: trim });
    }
  }
  const top = buildingHeight(n);
  out.push({ size: [0.12, top, 2.4], at: [-2.2 + 0.06, top / 2, 0], color: '#efe2d0' });
  out.push({ size: [0.12, top, 2.4], at: [2.2 - 0.06, top / 2, 0], color: '#efe2d0' });
  out.push({ size: [W, top, 0.1], at: [0, top / 2, -1.15], color: '#efe2d0' });
  out.push({ size: [W, 1.3, 2.4], at: [0, 0.65, 0], color: '#efe5d8' });
  out.push({ size: [4.54, 0.12, 2.54], at: [0, top + 0.06, 0], color: trim });
  out.push({
    size: [4.54, 0.22, 0.08],
    at: [0, top + 0.23, 1.23],
    color: facadePalette[palette % 7]!,
  });
  out.push({
    size: [4.54, 0.22, 0.08],
    at: [0, top + 0.23, -1.23],
    color: facadePalette[palette % 7]!,
  });
  out.push({
    size: [0.08, 0.22, 2.54],
    at: [-2.23, top + 0.23, 0],
    color: facadePalette[palette % 7]!,
  });
  out.push({
    size: [0.08, 0.22, 2.54],
    at: [2.23, top + 0.23, 0],
    color: facadePalette[palette % 7]!,
  });
  return { static: out, top: [] };
}

export interface Framing {
  target: [number, number, number];
  azimuth: number;
  elevation: number;
  fitW: number;
  fitH: number;
}

export type View = { mode: 'building'; entering: string | null } | { mode: 'inside'; id: string };

/** The framing a view wants: outside, entering a floor, or inside one of the two plans. */
export function wantedFraming(view: View, flats: readonly Flat[], portrait: boolean): Framing {
  if (view.mode === 'inside') {
    const flat = flats.find((f) => f.id === view.id);
    const width = flat?.layout.width ?? 4;
    const depth = flat?.layout.depth ?? 2.6;
    if (flat?.layout.plan === 'office')
      return {
        target: [0, 0.42, 0.05],
        azimuth: 0.1,
        elevation: 0.56,
        fitW: portrait ? width + 1.4 : Math.min(width + 0.6, 6.4),
        fitH: 0.85 * depth + 1.6,
      };
    return {
      target: [0, 0.66, 0.1],
      azimuth: 0.16,
      elevation: 0.22,
      fitW: portrait ? width + 1.4 : Math.min(width + 0.8, 4),
      fitH: 2.15,
    };
  }
  const i = view.entering === null ? -1 : flats.findIndex((f) => f.id === view.entering);
  if (i >= 0)
    return {
      target: [0, buildingHeight(i) + 0.575, 1.2],
      azimuth: 0.12,
      elevation: 0.08,
      fitW: 3.08,
      fitH: 0.92,
    };
  const h = buildingHeight(flats.length);
  return {
    target: [0, h / 2, 0.6],
    azimuth: 0.36,
    elevation: 0.17,
    fitW: portrait ? 4.4 + 2.6 : 4.4 + 7.5,
    fitH: portrait ? 1.45 * h + 1.2 : h + 3.4,
  };
}
