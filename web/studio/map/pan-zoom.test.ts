import { describe, expect, it } from 'vitest';
import { boardKey, fitView, wheelFactor, zoomAbout } from './pan-zoom';
import { fitBoard, zoomBoard } from '../../requirements/board-view';

describe('map board', () => {
  it.each([
    [
      'a chart twice the view, halved and centred',
      [832, 432, 1600, 800],
      { scale: 0.5, x: 16, y: 16 },
    ],
    ['a small chart, held at 2.5', [1000, 600, 100, 100], { scale: 2.5, x: 375, y: 175 }],
    ['a huge chart, held at 0.4', [400, 400, 10000, 10000], { scale: 0.4, x: -1800, y: -1800 }],
    ['no content size yet, at scale 1', [800, 600, 0, 0], { scale: 1, x: 400, y: 300 }],
    [
      'a view too small to hold anything, at scale 1',
      [20, 20, 500, 500],
      { scale: 1, x: -240, y: -240 },
    ],
  ] as [string, [number, number, number, number], object][])(
    'fits %s',
    (_, [vw, vh, cw, ch], view) => {
      expect(fitView(vw, vh, cw, ch)).toEqual(view);
    },
  );

  it('zooms about a point that stays put, within 0.4 to 2.5', () => {
    const v = zoomAbout({ scale: 1, x: 10, y: 20 }, 2, 110, 220);
    expect(v).toEqual({ scale: 2, x: -90, y: -180 });
    // The chart point under (110, 220) is the same before and after.
    expect([(110 - v.x) / v.scale, (220 - v.y) / v.scale]).toEqual([100, 200]);
    expect(zoomAbout({ scale: 2, x: 0, y: 0 }, 10, 0, 0).scale).toBe(2.5);
    expect(zoomAbout({ scale: 0.5, x: 0, y: 0 }, 0.1, 0, 0).scale).toBe(0.4);
  });

  it('zooms by the wheel, a line counting 16 pixels', () => {
    expect(wheelFactor(-100, 0)).toBeCloseTo(Math.exp(0.15));
    expect(wheelFactor(3, 1)).toBeCloseTo(Math.exp(-0.0015 * 48));
  });

  it.each([
    ['ArrowLeft', false, { kind: 'move', dx: 40, dy: 0 }],
    ['ArrowRight', true, { kind: 'move', dx: -120, dy: 0 }],
    ['ArrowUp', false, { kind: 'move', dx: 0, dy: 40 }],
    ['=', false, { kind: 'zoom', factor: 1.25 }],
    ['_', false, { kind: 'zoom', factor: 0.8 }],
    ['0', false, { kind: 'fit' }],
    ['a', false, null],
  ])('key %s (shift %s)', (key, shift, action) => {
    expect(boardKey(key, shift)).toEqual(action);
  });
});

describe('diagram board', () => {
  it.each([
    [
      'a small drawing at 1, centred',
      [800, 448, 400, 200, 0.5, true],
      { scale: 1, x: 200, y: 124 },
    ],
    [
      'a tall drawing held at 0.5, at the top',
      [800, 448, 400, 4000, 0.5, true],
      { scale: 0.5, x: 300, y: 16 },
    ],
    [
      'the same, fitted whole with the lower floor',
      [800, 448, 400, 4000, 0.2, false],
      { scale: 0.2, x: 360, y: 16 },
    ],
    [
      'a wide drawing, at least 16 from the left',
      [800, 448, 3000, 100, 0.5, false],
      { scale: 0.5, x: 16, y: 199 },
    ],
  ] as [string, [number, number, number, number, number, boolean], object][])(
    'fits %s',
    (_, args, view) => {
      expect(fitBoard(...args)).toEqual(view);
    },
  );

  it('zooms within 0.2 to 2.5', () => {
    expect(zoomBoard({ scale: 0.22, x: 0, y: 0 }, 1 / 1.2, 0, 0).scale).toBe(0.2);
    expect(zoomBoard({ scale: 2.4, x: 0, y: 0 }, 1.2, 0, 0).scale).toBe(2.5);
  });
});
