import { describe, expect, it } from 'vitest';
import {
  clampOffset,
  DragTracker,
  dragTurn,
  isRest,
  keyOffset,
  offsetFraming,
  restOffset,
  wheelFactor,
  zoomAbout,
  type KeyState,
} from './control';
import {
  actingMeanX,
  blendFactor,
  blendFraming,
  cameraPosition,
  followX,
  frameZoom,
  jumpFraming,
  parallax,
  viewKey,
  wantedFraming,
  type Framing,
  type View,
} from './framing';

const outside: View = { mode: 'building', entering: null };
const inside: View = { mode: 'inside', id: 'f1' };
const strip = { width: 6.6, depth: 2.6, plan: 'strip' };
const office = { width: 7.5, depth: 4.6, plan: 'office' };

describe('wanted framing', () => {
  it.each([
    [
      'outside, landscape',
      outside,
      { portrait: false, floors: 3 },
      {
        target: [0, 4.75 / 2, 0.6],
        azimuth: 0.36,
        elevation: 0.17,
        fitW: 11.9,
        fitH: 4.75 + 3.4,
      },
    ],
    [
      'outside, portrait',
      outside,
      { portrait: true, floors: 3 },
      { target: [0, 2.375, 0.6], azimuth: 0.36, elevation: 0.17, fitW: 7, fitH: 1.45 * 4.75 + 1.2 },
    ],
    [
      'entering floor 2',
      { mode: 'building', entering: 'b' },
      { portrait: false, floors: 3, enteringFloor: 2 },
      { target: [0, 3.6 + 0.575, 1.2], azimuth: 0.12, elevation: 0.08, fitW: 3.08, fitH: 0.92 },
    ],
    [
      'inside a strip',
      inside,
      { portrait: false, floors: 3, flat: strip },
      { target: [0, 0.66, 0.1], azimuth: 0.16, elevation: 0.22, fitW: 4, fitH: 2.15 },
    ],
    [
      'inside a strip, portrait',
      inside,
      { portrait: true, floors: 3, flat: strip },
      { target: [0, 0.66, 0.1], azimuth: 0.16, elevation: 0.22, fitW: 8, fitH: 2.15 },
    ],
    [
      'inside an office',
      inside,
      { portrait: false, floors: 3, flat: office },
      { target: [0, 0.42, 0.05], azimuth: 0.1, elevation: 0.56, fitW: 6.4, fitH: 0.85 * 4.6 + 1.6 },
    ],
    [
      'inside a small office',
      inside,
      { portrait: false, floors: 3, flat: { ...office, width: 5 } },
      { target: [0, 0.42, 0.05], azimuth: 0.1, elevation: 0.56, fitW: 5.6, fitH: 0.85 * 4.6 + 1.6 },
    ],
  ] as [string, View, Parameters<typeof wantedFraming>[1], Framing][])(
    '%s',
    (_, view, ctx, expected) => {
      const f = wantedFraming(view, ctx);
      expect(f.target.map((v) => +v.toFixed(9))).toEqual(expected.target.map((v) => +v.toFixed(9)));
      expect([f.azimuth, f.elevation]).toEqual([expected.azimuth, expected.elevation]);
      expect(f.fitW).toBeCloseTo(expected.fitW, 9);
      expect(f.fitH).toBeCloseTo(expected.fitH, 9);
    },
  );

  it('jumps to a new view 35 % wider and settles inwards, at once with reduced motion', () => {
    const wanted = wantedFraming(inside, { portrait: false, floors: 1, flat: strip });
    const start = jumpFraming(wanted);
    expect(start.fitW).toBeCloseTo(4 * 1.35, 9);
    const half = blendFraming(
      start,
      wanted,
      blendFactor(Math.log(2) / 3.2, { sinceGesture: 9, entering: false, reducedMotion: false }),
    );
    expect(half.fitW).toBeCloseTo(4 * 1.175, 9);
    expect(blendFactor(0.016, { sinceGesture: 9, entering: false, reducedMotion: true })).toBe(1);
    expect(viewKey(inside, 0)).not.toBe(viewKey(outside, 0));
    expect(viewKey(outside, 1)).not.toBe(viewKey(outside, 0));
  });

  it.each([
    [{ sinceGesture: 0.1, entering: false }, 14],
    [{ sinceGesture: 1, entering: true }, 6],
    [{ sinceGesture: 1, entering: false }, 3.2],
  ])('blends at rate k after %j', (state, k) => {
    expect(blendFactor(0.1, { ...state, reducedMotion: false })).toBeCloseTo(
      1 - Math.exp(-k * 0.1),
      12,
    );
  });

  it('stands 40 m from the target', () => {
    const f = wantedFraming(outside, { portrait: false, floors: 2 });
    const p = cameraPosition(f);
    expect(Math.hypot(p[0] - f.target[0], p[1] - f.target[1], p[2] - f.target[2])).toBeCloseTo(
      40,
      9,
    );
  });
});

describe('following the action inside', () => {
  it('takes the mean of the acting residents only', () => {
    const pose = (x: number, anim: string, rest = false) => ({ x, anim, rest });
    expect(
      actingMeanX([
        pose(1, 'walk'),
        pose(3, 'interact-right'),
        pose(9, 'idle'),
        pose(7, 'sit', true),
        null,
      ]),
    ).toBe(2);
    expect(actingMeanX([pose(1, 'idle')])).toBeNull();
  });

  it('eases towards them, stays while nobody acts, and keeps the flat ends in view', () => {
    const f = 1 - Math.exp(-1.4 * 0.1);
    expect(followX(0, 1, 0.1, 6.6, 4)).toBeCloseTo(f, 12);
    expect(followX(0.5, null, 0.1, 6.6, 4)).toBe(0.5);
    expect(followX(0, 100, 10, 6.6, 4)).toBeCloseTo(3.3 + 0.25 - 2, 9);
    expect(followX(1, 2, 0.1, 3, 4)).toBe(0);
  });
});

describe('fitting into the canvas', () => {
  it.each([
    [1280, 820, true, 0, { zoom: Math.min(920 / 11.9, 820 / 8.15), shift: 180, lift: 0 }],
    [900, 820, true, 0, { zoom: Math.min(900 / 11.9, 820 / 8.15), shift: 0, lift: 0 }],
    [1280, 820, false, 0, { zoom: Math.min(1280 / 11.9, 820 / 8.15), shift: 0, lift: 0 }],
    [0, 0, false, 0, { zoom: Math.min(1 / 11.9, 1 / 8.15), shift: 0, lift: 0 }],
    // A title card over the top: the scene fits below it.
    [1280, 820, false, 160, { zoom: Math.min(1280 / 11.9, 660 / 8.15), shift: 0, lift: 160 }],
    // A card taller than a third of the canvas gives up no more than that third.
    [1280, 600, false, 400, { zoom: Math.min(1280 / 11.9, 400 / 8.15), shift: 0, lift: 200 }],
    [1280, 820, false, Number.NaN, { zoom: Math.min(1280 / 11.9, 820 / 8.15), shift: 0, lift: 0 }],
  ])('%s × %s with the panel %s and %s covered at the top', (w, h, panel, top, expected) => {
    const result = frameZoom(w, h, { fitW: 11.9, fitH: 8.15 }, panel, top);
    expect(result.zoom).toBeCloseTo(expected.zoom, 9);
    expect([result.shift, result.lift]).toEqual([expected.shift, expected.lift]);
  });

  it('adds a pointer parallax, none with reduced motion', () => {
    expect(parallax(1, -1, false)).toEqual([0.035, -0.02]);
    expect(parallax(1, -1, true)).toEqual([0, 0]);
  });
});

describe('the user camera offset', () => {
  const wanted = wantedFraming(outside, { portrait: false, floors: 3 });

  it.each([
    ['zoom below the least', { az: 0, zoom: 0.2, s: 0, y: 0 }, { az: 0, zoom: 0.8, s: 0, y: 0 }],
    ['zoom above the most', { az: 0, zoom: 9, s: 0, y: 0 }, { zoom: 5 }],
    ['a turn past the limit', { az: 2, zoom: 1, s: 0, y: 0 }, { az: 0.9 - 0.36 }],
    ['a turn past the other limit', { az: -2, zoom: 1, s: 0, y: 0 }, { az: -0.9 - 0.36 }],
    ['a pan at zoom 1 (no room)', { az: 0, zoom: 1, s: 3, y: -3 }, { s: 0, y: 0 }],
    [
      'a pan at zoom 2',
      { az: 0, zoom: 2, s: 30, y: -30 },
      { s: (11.9 / 2) * 0.5 * 1.25, y: -(8.15 / 2) * 0.5 * 1.25 },
    ],
    [
      'values that are not numbers',
      { az: Number.NaN, zoom: Number.NaN, s: Number.NaN, y: 0 },
      { az: 0, zoom: 1, s: 0 },
    ],
  ])('limits %s', (_, offset, expected) => {
    const clamped = clampOffset(offset, wanted);
    for (const [k, v] of Object.entries(expected))
      expect(clamped[k as keyof typeof clamped]).toBeCloseTo(v, 9);
  });

  it('applies the offset: turned, shifted along the view, fit sizes divided by zoom', () => {
    const f = offsetFraming(wanted, { az: 0.1, zoom: 2, s: 1, y: 0.5 });
    expect(f.azimuth).toBeCloseTo(0.46, 12);
    expect(f.target[0]).toBeCloseTo(Math.cos(0.46), 12);
    expect(f.target[2]).toBeCloseTo(0.6 - Math.sin(0.46), 12);
    expect(f.target[1]).toBeCloseTo(wanted.target[1] + 0.5, 12);
    expect(f.fitW).toBeCloseTo(wanted.fitW / 2, 12);
    expect(offsetFraming(wanted, restOffset)).toEqual(wanted);
  });

  const key = (k: string, extra: Partial<KeyState> = {}): KeyState => ({
    key: k,
    altKey: false,
    ctrlKey: false,
    metaKey: false,
    typing: false,
    inert: false,
    ...extra,
  });

  it.each([
    ['ArrowLeft', {}, { az: -0.15 }],
    ['ArrowRight', {}, { az: 0.15 }],
    ['ArrowUp', {}, { y: 1 }],
    ['ArrowDown', {}, { y: -1 }],
    ['+', {}, { zoom: 1.25 }],
    ['=', {}, { zoom: 1.25 }],
    ['-', {}, { zoom: 0.8 }],
    ['0', {}, { az: 0, zoom: 1, s: 0, y: 0 }],
    ['Escape', {}, { az: 0, zoom: 1, s: 0, y: 0 }],
    ['a', {}, null],
    ['+', { ctrlKey: true }, null],
    ['ArrowLeft', { typing: true }, null],
    ['ArrowLeft', { inert: true }, null],
  ])('key %s %j', (k, extra, expected) => {
    const result = keyOffset(restOffset, key(k, extra), 60);
    if (expected === null) expect(result).toBeNull();
    else expect(result).toMatchObject(expected);
  });

  it('turns by 0.006 per dragged pixel and zooms about the pointer', () => {
    expect(dragTurn(restOffset, 100, 0, 60).az).toBeCloseTo(-0.6, 12);
    const zoomed = zoomAbout(restOffset, 2, [120, 0], 60);
    expect(zoomed).toMatchObject({ zoom: 2, s: 1 });
    expect(zoomAbout(restOffset, 2, [0, 0], 60)).toEqual({ az: 0, zoom: 2, s: 0, y: 0 });
    expect(isRest(restOffset) && !isRest(zoomed)).toBe(true);
  });

  it.each([
    [100, false, false, Math.exp(-0.15)],
    [100, true, false, Math.exp(-1)],
    [3, false, true, Math.exp(-48 * 0.0015)],
  ])('wheel %s (ctrl %s, lines %s) zooms by %s', (deltaY, ctrl, lines, factor) => {
    expect(wheelFactor(deltaY, ctrl, lines)).toBeCloseTo(factor, 12);
  });
});

describe('a drag and the click after it', () => {
  it.each([
    ['mouse', 5, false],
    ['mouse', 7, true],
    ['touch', 10, false],
    ['touch', 13, true],
    ['pen', 6, false],
  ])('a %s moved %s px swallows the click: %s', (type, distance, swallowed) => {
    const drag = new DragTracker();
    drag.down(100, 100, type);
    drag.move(100 + distance * 0.6, 100 + distance * 0.8);
    drag.up();
    expect(drag.takeClick()).toBe(swallowed);
    expect(drag.takeClick()).toBe(false);
  });

  it('stays a drag when the pointer comes back to where it went down', () => {
    const drag = new DragTracker();
    drag.down(0, 0, 'mouse');
    expect(drag.move(20, 0)).toBe(true);
    expect(drag.move(0, 0)).toBe(true);
    expect(drag.dragging).toBe(true);
    drag.up();
    expect(drag.dragging).toBe(false);
    expect(drag.takeClick()).toBe(true);
  });
});
