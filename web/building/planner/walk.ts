// How a resident gets from one spot of a flat to another around furniture and walls: the
// furniture's floor rectangles and the inner walls become obstacles, an occupancy grid of 5 cm
// cells marks where a resident's body fits, an A* search finds a cell path, and greedy smoothing
// along clear lines of sight turns it into a few straight legs. Routes are cached per planner.
// Pure arithmetic, no engine: the planner is made once per staged flat and asked many times.

import { modelFootprints, type Footprint } from './footprints';

/** A point on the floor, [x, z]. */
export type Point = readonly [number, number];
/** A point in space, [x, y, z]. */
export type Point3 = readonly [number, number, number];

export interface Rect {
  x0: number;
  z0: number;
  x1: number;
  z1: number;
}

/** What the planner needs of a furniture item; staging's items have this shape. */
export interface PlacedModel {
  model: string;
  at: Point3;
  rotY?: number;
  scale?: number;
}

/** What the planner needs of a flat's layout. */
export interface WalkLayout {
  width: number;
  depth: number;
  door: readonly [number, number];
  rooms: readonly { x0: number; furniture: readonly PlacedModel[] }[];
  walls?: readonly Rect[];
}

export interface WalkPlanner {
  /** True where a resident's body does not fit. */
  blocked(p: Point): boolean;
  /** The point itself when free, else the centre of the nearest free cell. */
  nearestFree(p: Point): Point;
  /** The points to walk through from a to b, ending at b; never empty. */
  route(a: Point, b: Point): readonly Point[];
}

export const defaultClearance = 0.13;
export const gridCell = 0.05;
/** Obstacles lower than this are walked over (rugs). */
export const leastObstacleHeight = 0.05;
/** Items standing higher than this are on something else, not on the floor. */
export const highestStanding = 0.25;
export const innerWallThickness = 0.06;

const lineStep = 0.025;

function footprintEntry(model: string): Footprint | undefined {
  return Object.hasOwn(modelFootprints, model)
    ? modelFootprints[model as keyof typeof modelFootprints]
    : undefined;
}

/** The model's height times the item's scale; 0 for a model the table does not know. */
export function itemHeight(item: PlacedModel): number {
  const entry = footprintEntry(item.model);
  return entry ? entry.h * (item.scale ?? 1) : 0;
}

/**
 * The floor rectangle an item covers, or null when the model is unknown, lower than 5 cm or the
 * item stands on something (higher than 25 cm). The model's box is scaled, turned by rotY and
 * moved to the item's position; the result is the bounding box of its four corners.
 */
export function footprint(item: PlacedModel): Rect | null {
  const entry = footprintEntry(item.model);
  if (!entry) return null;
  const scale = item.scale ?? 1;
  if (entry.h * scale < leastObstacleHeight || item.at[1] > highestStanding) return null;
  const r = item.rotY ?? 0;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  let x0 = Infinity;
  let z0 = Infinity;
  let x1 = -Infinity;
  let z1 = -Infinity;
  for (const cx of [entry.x0, entry.x1]) {
    for (const cz of [entry.z0, entry.z1]) {
      const x = cx * scale;
      const z = cz * scale;
      const tx = x * cos + z * sin + item.at[0];
      const tz = -x * sin + z * cos + item.at[2];
      x0 = Math.min(x0, tx);
      x1 = Math.max(x1, tx);
      z0 = Math.min(z0, tz);
      z1 = Math.max(z1, tz);
    }
  }
  return { x0, z0, x1, z1 };
}

/** Furniture footprints, then the layout's walls or the strip plan's doorway walls. */
export function layoutObstacles(layout: WalkLayout): Rect[] {
  const out: Rect[] = [];
  for (const room of layout.rooms) {
    for (const item of room.furniture) {
      const rect = footprint(item);
      if (rect) out.push(rect);
    }
  }
  if (layout.walls) {
    out.push(...layout.walls);
    return out;
  }
  const half = innerWallThickness / 2;
  const back = -layout.depth / 2;
  const front = layout.depth / 2;
  layout.rooms.forEach((room, index) => {
    if (index === 0) return;
    out.push({ x0: room.x0 - half, z0: back, x1: room.x0 + half, z1: layout.door[0] });
    out.push({ x0: room.x0 - half, z0: layout.door[1], x1: room.x0 + half, z1: front });
  });
  return out;
}

const finite = (v: number, fallback = 0) => (Number.isFinite(v) ? v : fallback);

/**
 * The search's open list: a binary min-heap of (f, cell). Its tie rules decide which of two equally
 * short paths is found, so they are kept exactly: routes must not change between runs or builds.
 */
export class OpenHeap {
  private readonly f: number[] = [];
  private readonly cell: number[] = [];

  get size(): number {
    return this.f.length;
  }

  /** Appends and moves up while the parent's f is greater. */
  push(f: number, cell: number): void {
    const fs = this.f;
    const cs = this.cell;
    let i = fs.length;
    fs.push(f);
    cs.push(cell);
    while (i > 0) {
      const parent = (i - 1) >> 1;
      if (!(fs[parent]! > f)) break;
      fs[i] = fs[parent]!;
      cs[i] = cs[parent]!;
      i = parent;
    }
    fs[i] = f;
    cs[i] = cell;
  }

  /**
   * Takes the root; the last entry goes to the root and moves down to the child with the smaller
   * f (the left one on a tie) while that child's f is smaller than its own.
   */
  pop(): number {
    const fs = this.f;
    const cs = this.cell;
    const top = cs[0]!;
    const lastF = fs.pop()!;
    const lastCell = cs.pop()!;
    const n = fs.length;
    if (n === 0) return top;
    let i = 0;
    for (;;) {
      const left = 2 * i + 1;
      if (left >= n) break;
      const right = left + 1;
      const child = right < n && fs[right]! < fs[left]! ? right : left;
      if (!(fs[child]! < lastF)) break;
      fs[i] = fs[child]!;
      cs[i] = cs[child]!;
      i = child;
    }
    fs[i] = lastF;
    cs[i] = lastCell;
    return top;
  }
}

const neighbours: readonly (readonly [number, number, number])[] = [
  [1, 0, 1],
  [-1, 0, 1],
  [0, 1, 1],
  [0, -1, 1],
  [1, 1, Math.SQRT2],
  [1, -1, Math.SQRT2],
  [-1, 1, Math.SQRT2],
  [-1, -1, Math.SQRT2],
];

/**
 * A* over a grid of cols × rows cells from `start` to `goal`: straight steps cost 1 and diagonal
 * ones √2, a diagonal only when both cells beside it are passable (no corner cutting), the
 * heuristic is the straight distance in cells. There is no closed set: a cell is pushed again
 * whenever a cheaper way to it is found, and every popped entry is expanded. Returns the cells
 * after the start up to the goal (empty when they are the same cell), or null when none leads there.
 * `passable` is only asked about cells inside the grid.
 */
export function searchGrid(
  cols: number,
  rows: number,
  passable: (i: number, j: number) => boolean,
  start: readonly [number, number],
  goal: readonly [number, number],
): [number, number][] | null {
  const [si, sj] = start;
  const [gi, gj] = goal;
  const startIndex = sj * cols + si;
  const goalIndex = gj * cols + gi;
  if (startIndex === goalIndex) return [];
  const inside = (i: number, j: number) =>
    i >= 0 && j >= 0 && i < cols && j < rows && passable(i, j);
  const g = new Float64Array(cols * rows).fill(Infinity);
  const came = new Int32Array(cols * rows).fill(-1);
  const heuristic = (i: number, j: number) => Math.hypot(i - gi, j - gj);
  const open = new OpenHeap();
  g[startIndex] = 0;
  open.push(heuristic(si, sj), startIndex);
  while (open.size > 0) {
    const cell = open.pop();
    if (cell === goalIndex) {
      const path: [number, number][] = [];
      for (let at = goalIndex; at !== startIndex; at = came[at]!) {
        path.push([at % cols, Math.floor(at / cols)]);
      }
      return path.reverse();
    }
    const i = cell % cols;
    const j = Math.floor(cell / cols);
    const base = g[cell]!;
    for (const [dx, dz, cost] of neighbours) {
      const ni = i + dx;
      const nj = j + dz;
      if (!inside(ni, nj)) continue;
      if (dx !== 0 && dz !== 0 && !(inside(i + dx, j) && inside(i, j + dz))) continue;
      const next = nj * cols + ni;
      const tentative = base + cost;
      if (tentative < g[next]!) {
        g[next] = tentative;
        came[next] = cell;
        open.push(tentative + heuristic(ni, nj), next);
      }
    }
  }
  return null;
}

const fixed3 = (v: number) => (Object.is(v, -0) ? 0 : v).toFixed(3);

/**
 * The walk planner of a layout. A body of radius `clearance` must fit: points nearer than 0.6 of
 * it to the flat's edges or inside an obstacle grown by it are blocked. A layout with no floor (a
 * flat without rooms) blocks everything and routes every walk straight to its target.
 */
export function planWalks(layout: WalkLayout, clearance: number = defaultClearance): WalkPlanner {
  const c = finite(clearance, defaultClearance);
  const width = Math.max(0, finite(layout.width));
  const depth = Math.max(0, finite(layout.depth));
  // Obstacles grown by the clearance, four numbers each (x0, z0, x1, z1).
  const grown = new Float64Array(
    layoutObstacles(layout).flatMap((o) => [o.x0 - c, o.z0 - c, o.x1 + c, o.z1 + c]),
  );
  const edge = 0.6 * c;
  const halfDepth = depth / 2;

  const blockedAt = (x: number, z: number): boolean => {
    if (!(x >= edge && x <= width - edge && z >= -halfDepth + edge && z <= halfDepth - edge)) {
      return true;
    }
    for (let k = 0; k < grown.length; k += 4) {
      if (x > grown[k]! && x < grown[k + 2]! && z > grown[k + 1]! && z < grown[k + 3]!) return true;
    }
    return false;
  };
  const blocked = (p: Point): boolean => blockedAt(p[0], p[1]);

  const cols = Math.ceil(width / gridCell);
  const rows = Math.ceil(depth / gridCell);
  const centreX = (i: number) => gridCell * (i + 0.5);
  const centreZ = (j: number) => -halfDepth + gridCell * (j + 0.5);
  // The grid of free cells is filled on the first search or nearest-point question: most walks
  // are straight lines and never need it.
  let freeCells: Uint8Array | null = null;
  const freeGrid = (): Uint8Array => {
    if (freeCells) return freeCells;
    const free = new Uint8Array(cols * rows);
    for (let j = 0; j < rows; j++) {
      for (let i = 0; i < cols; i++) {
        free[j * cols + i] = blockedAt(centreX(i), centreZ(j)) ? 0 : 1;
      }
    }
    return (freeCells = free);
  };
  const clampInt = (v: number, n: number) =>
    Math.min(n - 1, Math.max(0, Number.isFinite(v) ? v : 0));
  const cellOf = (p: Point): [number, number] => [
    clampInt(Math.floor(p[0] / gridCell), cols),
    clampInt(Math.floor((p[1] + halfDepth) / gridCell), rows),
  ];

  const lineClear = (a: Point, b: Point): boolean => {
    const dx = b[0] - a[0];
    const dz = b[1] - a[1];
    const n = Math.max(1, Math.ceil(Math.hypot(dx, dz) / lineStep));
    const near = 1.5 * c;
    for (let k = 0; k <= n; k++) {
      const x = a[0] + (dx * k) / n;
      const z = a[1] + (dz * k) / n;
      if (Math.hypot(x - a[0], z - a[1]) < near) continue;
      if (Math.hypot(x - b[0], z - b[1]) < near) continue;
      if (blockedAt(x, z)) return false;
    }
    return true;
  };

  /** Cell centres after the start cell up to the goal cell; null when there is no path. */
  const search = (a: Point, b: Point): Point[] | null => {
    if (cols === 0 || rows === 0) return null;
    const startCell = cellOf(a);
    const goalCell = cellOf(b);
    const reach = 1.6 * c;
    const free = freeGrid();
    const passable = (i: number, j: number): boolean => {
      if (free[j * cols + i]) return true;
      const x = centreX(i);
      const z = centreZ(j);
      return Math.hypot(x - a[0], z - a[1]) < reach || Math.hypot(x - b[0], z - b[1]) < reach;
    };
    const cells = searchGrid(cols, rows, passable, startCell, goalCell);
    return cells && cells.map(([i, j]) => [centreX(i), centreZ(j)]);
  };

  const smooth = (from: Point, waypoints: readonly Point[]): Point[] => {
    const out: Point[] = [];
    let current = from;
    let index = 0;
    while (index < waypoints.length) {
      let chosen = index;
      for (let k = waypoints.length - 1; k > index; k--) {
        if (lineClear(current, waypoints[k]!)) {
          chosen = k;
          break;
        }
      }
      current = waypoints[chosen]!;
      out.push(current);
      index = chosen + 1;
    }
    return out;
  };

  const cache = new Map<string, readonly Point[]>();

  const route = (a: Point, b: Point): readonly Point[] => {
    if (lineClear(a, b)) return [b];
    const key = `${fixed3(a[0])},${fixed3(a[1])}>${fixed3(b[0])},${fixed3(b[1])}`;
    const cached = cache.get(key);
    if (cached) return cached;
    const path = search(a, b);
    let result: readonly Point[];
    if (path && path.length > 0) {
      path[path.length - 1] = b;
      result = smooth(a, path);
    } else {
      result = [b];
    }
    cache.set(key, result);
    return result;
  };

  const nearestFree = (p: Point): Point => {
    if (!blocked(p)) return p;
    let best: Point | null = null;
    let bestDistance = Infinity;
    const free = freeGrid();
    for (let j = 0; j < rows; j++) {
      for (let i = 0; i < cols; i++) {
        if (!free[j * cols + i]) continue;
        const x = centreX(i);
        const z = centreZ(j);
        const d = Math.hypot(x - p[0], z - p[1]);
        if (d < bestDistance) {
          bestDistance = d;
          best = [x, z];
        }
      }
    }
    return best ?? p;
  };

  return { blocked, nearestFree, route };
}
