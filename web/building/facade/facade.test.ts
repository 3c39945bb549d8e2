import { describe, expect, it } from 'vitest';
import {
  arrivalPose,
  buildingHeight,
  emptyBackWallColour,
  facadeBoxes,
  facadeColour,
  facadePalette,
  frontZ,
  railColour,
  windowCentres,
  windowCentreY,
  windowHeight,
  windowWidth,
  type FacadeBox,
  type FacadeFloor,
} from './facade';
import { entranceSign, floorLanguageName, floorTitle } from './labels';

const floor = (wall?: string): FacadeFloor => ({ layout: { rooms: wall ? [{ wall }] : [] } });
const floors = (n: number) => Array.from({ length: n }, (_, i) => floor(`#00000${i}`));

const lo = (b: FacadeBox, k: 0 | 1 | 2) => b.at[k] - b.size[k] / 2;
const hi = (b: FacadeBox, k: 0 | 1 | 2) => b.at[k] + b.size[k] / 2;
const within = (b: FacadeBox, y0: number, y1: number) =>
  lo(b, 1) >= y0 - 1e-9 && hi(b, 1) <= y1 + 1e-9;

describe('facade boxes', () => {
  const { still, arriving } = facadeBoxes(floors(3), 2);

  it('are whole boxes with finite, positive sizes', () => {
    for (const b of still) {
      expect(b.size.every((v) => Number.isFinite(v) && v > 0)).toBe(true);
      expect(b.at.every(Number.isFinite)).toBe(true);
    }
    expect(arriving).toEqual([]);
  });

  it('stand between the ground and the top of the roof, inside the building and its balconies', () => {
    const top = buildingHeight(3) + 0.12 + 0.62;
    for (const b of still) {
      expect(lo(b, 1)).toBeGreaterThanOrEqual(-1e-9);
      expect(hi(b, 1)).toBeLessThanOrEqual(top + 1e-9);
      expect(Math.abs(b.at[0]) + b.size[0] / 2).toBeLessThanOrEqual(2.27 + 1e-9);
      expect(hi(b, 2)).toBeLessThanOrEqual(frontZ + 0.38 + 1e-9);
    }
  });

  it('give odd floors a balcony and others none', () => {
    const rails = (i: number) =>
      still.filter(
        (b) => b.color === railColour && within(b, buildingHeight(i), buildingHeight(i + 1)),
      ).length;
    expect([rails(0), rails(1), rails(2)]).toEqual([0, 12, 0]);
  });

  it('colour each floor from the palette shifted by the neighbourhood', () => {
    expect([0, 1, 2].map((i) => facadeColour(i, 2))).toEqual([
      facadePalette[2],
      facadePalette[3],
      facadePalette[4],
    ]);
    expect(facadeColour(6, 3)).toBe(facadePalette[2]);
    for (const i of [0, 1, 2]) {
      const bands = still.filter(
        (b) =>
          b.color === facadeColour(i, 2) && within(b, buildingHeight(i), buildingHeight(i + 1)),
      );
      expect(bands.length).toBeGreaterThanOrEqual(6);
    }
  });

  it('leave the windows open: no facade box covers a pane', () => {
    for (const i of [0, 1, 2]) {
      const y = buildingHeight(i) + windowCentreY;
      for (const u of windowCentres) {
        const x = -2.2 + u;
        const covering = still.filter(
          (b) =>
            b.color !== '#fbf6ee' &&
            lo(b, 0) < x + windowWidth / 2 - 0.05 &&
            hi(b, 0) > x - windowWidth / 2 + 0.05 &&
            lo(b, 1) < y + windowHeight / 2 - 0.05 &&
            hi(b, 1) > y - windowHeight / 2 + 0.05 &&
            hi(b, 2) > frontZ - 0.1,
        );
        expect(covering).toEqual([]);
      }
    }
  });

  it("back each storey with its first room's wall colour, or a plain one", () => {
    const backs = facadeBoxes([floor('#123456'), floor()], 0).still.filter(
      (b) => !b.lit && b.size[2] === 0.02,
    );
    expect(backs.map((b) => b.color)).toEqual(['#123456', emptyBackWallColour]);
  });

  it('split off the top floor, its walls and the roof when they arrive', () => {
    const split = facadeBoxes(floors(3), 2, true);
    const seam = buildingHeight(2);
    expect(split.still.every((b) => hi(b, 1) <= seam + 1e-9)).toBe(true);
    expect(split.arriving.every((b) => lo(b, 1) >= seam - 1e-9)).toBe(true);
    expect(split.arriving.length).toBeGreaterThan(20);
  });

  it('build a lobby, walls and a roof for a building of no floors', () => {
    const bare = facadeBoxes([], 0, true);
    expect(bare.arriving).toEqual([]);
    expect(Math.max(...bare.still.map((b) => hi(b, 1)))).toBeCloseTo(1.3 + 0.12 + 0.62, 9);
  });

  it('are the same boxes for the same building', () => {
    expect(facadeBoxes(floors(4), 5)).toEqual(facadeBoxes(floors(4), 5));
  });
});

describe('arrival', () => {
  it.each([
    [0, { visible: false, lift: 1.5, stretch: 0.01 }],
    [0.15, { visible: false, lift: 1.5, stretch: 0.01 }],
    [1, { visible: true, lift: 0, stretch: 1 }],
    [Number.NaN, { visible: true, lift: 0, stretch: 1 }],
  ])('at %s', (a, pose) => {
    expect(arrivalPose(a)).toEqual(pose);
  });

  it('eases out halfway', () => {
    const pose = arrivalPose(0.15 + 0.85 / 2);
    expect(pose.stretch).toBeCloseTo(0.875, 9);
    expect(pose.lift).toBeCloseTo(0.1875, 9);
  });
});

describe('building texts', () => {
  it.each([
    ['a'.repeat(28), 'a'.repeat(28)],
    ['a'.repeat(29), `${'a'.repeat(27)}…`],
    [`${'a'.repeat(26)}🏠🏠`, `${'a'.repeat(26)}…`],
  ])('title %j shows as %j', (repo, shown) => {
    expect(floorTitle(repo)).toBe(shown);
  });

  it('names a flat without code and writes the block on the sign', () => {
    expect(floorLanguageName('—', 'pt')).toBe('sem código');
    expect(floorLanguageName('TypeScript', 'en')).toBe('TypeScript');
    expect(entranceSign('Acme', 'C', 'pt')).toBe('Acme · Bloco C');
    expect(entranceSign('Acme', null, 'en')).toBe('Acme');
  });
});
