import { describe, expect, it } from 'vitest';
import { modelFootprints } from './footprints';
import {
  footprint,
  layoutObstacles,
  OpenHeap,
  planWalks,
  searchGrid,
  type Point,
  type Rect,
  type WalkLayout,
} from './walk';

/** One room 3 m wide with a wall block in the middle that leaves a gap at the front. */
const blockRoom: WalkLayout = {
  width: 3,
  depth: 2.6,
  door: [0.05, 0.95],
  rooms: [{ x0: 0, furniture: [] }],
  walls: [{ x0: 1.4, z0: -1.3, x1: 1.6, z1: 0.6 }],
};

/** No leg of a route passes through the rectangle (sampled every centimetre). */
function legsAvoid(rect: Rect, from: Point, route: readonly Point[]) {
  let at = from;
  for (const p of route) {
    const n = Math.ceil(Math.hypot(p[0] - at[0], p[1] - at[1]) / 0.01);
    for (let k = 0; k <= n; k++) {
      const x = at[0] + ((p[0] - at[0]) * k) / n;
      const z = at[1] + ((p[1] - at[1]) * k) / n;
      if (x > rect.x0 && x < rect.x1 && z > rect.z0 && z < rect.z1) return false;
    }
    at = p;
  }
  return true;
}

describe('footprint', () => {
  const desk = modelFootprints.desk;
  it.each([
    ['unknown model', { model: 'spaceship', at: [0, 0, 0] as const }],
    ['too low to block (a rug)', { model: 'rugRounded', at: [1, 0.004, 0] as const }],
    ['standing on something', { model: 'computerScreen', at: [1, 0.38, 0] as const }],
    ['scaled under 5 cm', { model: 'desk', at: [1, 0, 0] as const, scale: 0.1 }],
  ])('is none for an item %s', (_, item) => {
    expect(footprint(item)).toBeNull();
  });

  it('turns a quarter turn clockwise and moves the box to the item', () => {
    const rect = footprint({ model: 'desk', at: [1.2, 0, -0.95], rotY: -Math.PI / 2 })!;
    expect(rect.x0).toBeCloseTo(1.2 - desk.z1, 9);
    expect(rect.x1).toBeCloseTo(1.2 - desk.z0, 9);
    expect(rect.z0).toBeCloseTo(-0.95 + desk.x0, 9);
    expect(rect.z1).toBeCloseTo(-0.95 + desk.x1, 9);
  });

  it('scales before it turns', () => {
    const rect = footprint({ model: 'desk', at: [0, 0, 0], rotY: Math.PI, scale: 2 })!;
    expect(rect.x0).toBeCloseTo(-2 * desk.x1, 9);
    expect(rect.z1).toBeCloseTo(-2 * desk.z0, 9);
  });
});

describe('layout obstacles', () => {
  it('stands doorway walls at every room but the first when the layout lists no walls', () => {
    const strip: WalkLayout = {
      width: 4,
      depth: 2.6,
      door: [0.05, 0.95],
      rooms: [
        { x0: 0, furniture: [] },
        { x0: 2, furniture: [] },
      ],
    };
    expect(layoutObstacles(strip)).toEqual([
      { x0: 1.97, z0: -1.3, x1: 2.03, z1: 0.05 },
      { x0: 1.97, z0: 0.95, x1: 2.03, z1: 1.3 },
    ]);
  });
});

describe('blocked', () => {
  const planner = planWalks(blockRoom);
  it.each([
    ['free floor', [0.5, 0], false],
    ['nearer than 0.6 c to the left wall', [0.07, 0], true],
    ['0.6 c from the left wall', [0.078, 0], false],
    ['inside the block', [1.5, 0], true],
    ['inside the clearance round the block', [1.3, 0], true],
    ['exactly at the grown edge (strictly inside only)', [1.27, 0], false],
    ['in front of the block', [1.5, 0.75], false],
    ['not a number', [Number.NaN, 0], true],
  ] as [string, Point, boolean][])('%s', (_, p, expected) => {
    expect(planner.blocked(p)).toBe(expected);
  });
});

describe('route', () => {
  it('is the target alone when the straight line is clear, and not cached', () => {
    const planner = planWalks(blockRoom);
    const first = planner.route([0.5, 0.9], [2.5, 0.9]);
    expect(first).toEqual([[2.5, 0.9]]);
    expect(planner.route([0.5, 0.9], [2.5, 0.9])).not.toBe(first);
  });

  it('goes round an obstacle along clear legs and ends at the target', () => {
    const planner = planWalks(blockRoom);
    const a: Point = [0.5, -0.8];
    const b: Point = [2.5, -0.8];
    const route = planner.route(a, b);
    expect(route.length).toBeGreaterThan(1);
    expect(route[route.length - 1]).toEqual(b);
    expect(legsAvoid(blockRoom.walls![0]!, a, route)).toBe(true);
    expect(Math.max(...route.map((p) => p[1]))).toBeGreaterThan(0.6);
  });

  it('gives the same cached list for coordinates equal to three decimals', () => {
    const planner = planWalks(blockRoom);
    const first = planner.route([0.5, -0.8], [2.5, -0.8]);
    expect(planner.route([0.5004, -0.80001], [2.4996, -0.8])).toBe(first);
  });

  it('walks straight to the target when no path exists', () => {
    const sealed: WalkLayout = { ...blockRoom, walls: [{ x0: 1.4, z0: -1.3, x1: 1.6, z1: 1.3 }] };
    expect(planWalks(sealed).route([0.5, 0], [2.5, 0])).toEqual([[2.5, 0]]);
  });

  it('is the target alone for two points of one cell with a blocked line between them', () => {
    const thin: WalkLayout = { ...blockRoom, walls: [{ x0: 0.52, z0: -1.3, x1: 0.53, z1: 1.3 }] };
    const planner = planWalks(thin, 0.01);
    expect(planner.route([0.505, 0.01], [0.545, 0.01])).toEqual([[0.545, 0.01]]);
  });

  it('routes every walk straight in a flat without floor', () => {
    const empty: WalkLayout = { width: 0, depth: 2.6, door: [0.05, 0.95], rooms: [] };
    const planner = planWalks(empty);
    expect(planner.route([0, 0], [1, 1])).toEqual([[1, 1]]);
    expect(planner.nearestFree([0.3, 0.2])).toEqual([0.3, 0.2]);
  });
});

describe('nearestFree', () => {
  const planner = planWalks(blockRoom);
  it('returns a free point itself', () => {
    const p: Point = [0.5, 0];
    expect(planner.nearestFree(p)).toBe(p);
  });

  it('moves a point inside the clearance to the centre of the nearest free cell', () => {
    const p: Point = [1.33, -0.5];
    const [x, z] = planner.nearestFree(p);
    expect(planner.blocked([x, z])).toBe(false);
    expect((x / 0.05 - 0.5) % 1).toBeCloseTo(0, 9);
    expect(((z + 1.3) / 0.05 - 0.5) % 1).toBeCloseTo(0, 9);
    // No free cell centre lies nearer.
    const d = Math.hypot(x - p[0], z - p[1]);
    for (let i = 0; i < 60; i++) {
      for (let j = 0; j < 52; j++) {
        const q: Point = [0.05 * (i + 0.5), -1.3 + 0.05 * (j + 0.5)];
        if (!planner.blocked(q))
          expect(Math.hypot(q[0] - p[0], q[1] - p[1])).toBeGreaterThanOrEqual(d);
      }
    }
  });
});

describe('grid search', () => {
  /** Rows of a small map: '#' blocked, anything else passable. */
  const grid = (rows: string[]) => (i: number, j: number) => rows[j]![i] !== '#';

  it.each([
    ['never cuts a corner between two blocked cells', ['.#', '#.'], null],
    ['takes the diagonal when both cells beside it are free', ['..', '..'], [[1, 1]]],
    [
      'goes round when one cell beside the diagonal is blocked',
      ['.#', '..'],
      [
        [0, 1],
        [1, 1],
      ],
    ],
  ])('%s', (_, rows, expected) => {
    expect(searchGrid(2, 2, grid(rows), [0, 0], [1, 1])).toEqual(expected);
  });

  it('finds nothing to do when start and goal are one cell', () => {
    expect(searchGrid(3, 3, () => true, [1, 1], [1, 1])).toEqual([]);
  });

  it('finds the shortest way round a wall without cutting its corners', () => {
    const rows = ['.....', '.###.', '.....'];
    const path = searchGrid(5, 3, grid(rows), [0, 1], [4, 1])!;
    expect(path[path.length - 1]).toEqual([4, 1]);
    // Up, four along and down: the diagonals past the wall's ends would cut its corners.
    let cost = 0;
    let at = [0, 1];
    for (const cell of path) {
      cost += Math.hypot(cell[0]! - at[0]!, cell[1]! - at[1]!);
      at = cell;
    }
    expect(cost).toBeCloseTo(6, 9);
  });
});

describe('open heap', () => {
  const drain = (entries: [number, string][]) => {
    const heap = new OpenHeap();
    const names = entries.map(([, name]) => name);
    entries.forEach(([f], cell) => heap.push(f, cell));
    const out: string[] = [];
    while (heap.size > 0) out.push(names[heap.pop()]!);
    return out;
  };

  it.each([
    [
      'pops the smallest f first',
      [
        [3, 'c'],
        [1, 'a'],
        [2, 'b'],
      ],
      ['a', 'b', 'c'],
    ],
    [
      'moves down to the left child when both children tie',
      [
        [0, 'a'],
        [1, 'b'],
        [1, 'c'],
        [5, 'd'],
      ],
      ['a', 'b', 'c', 'd'],
    ],
    [
      'moves nothing on equal keys (not first in, first out)',
      [
        [1, 'a'],
        [1, 'b'],
        [1, 'c'],
      ],
      ['a', 'c', 'b'],
    ],
  ] as [string, [number, string][], string[]][])('%s', (_, entries, order) => {
    expect(drain(entries)).toEqual(order);
  });
});
