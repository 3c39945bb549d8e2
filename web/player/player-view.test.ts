import { describe, expect, it } from 'vitest';
import type { View } from '../building/camera/framing';
import {
  afterScene,
  buildingView,
  escapeAction,
  firstShowScene,
  playedThrough,
  shownView,
  viewOf,
  watchesPlayThrough,
  type PlayThroughWatch,
} from './player-view';

const flats = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
const inside = (id: string): View => ({ mode: 'inside', id });

describe('the view', () => {
  it.each([
    // id, scenes, view
    ['b', flats, inside('b')],
    ['gone', flats, buildingView],
    [null, flats, buildingView],
    [undefined, flats, buildingView],
    ['a', [], buildingView],
  ] as const)('of scene %s among %j is %j', (id, scenes, view) => {
    expect(viewOf(id, scenes)).toEqual(view);
  });

  it.each([
    // the view kept, the scenes now, the view shown
    [inside('b'), flats, inside('b')],
    [inside('b'), [{ id: 'a' }], buildingView],
    [{ mode: 'building', entering: 'b' }, [], { mode: 'building', entering: 'b' }],
    [buildingView, flats, buildingView],
  ] as const)('kept as %j among %j shows %j', (view, scenes, shown) => {
    expect(shownView(view, scenes)).toEqual(shown);
  });
});

describe('a show', () => {
  it.each([
    [0, { to: 'scene', id: 'b' }],
    [1, { to: 'scene', id: 'c' }],
    [2, { to: 'end' }],
    [-1, { to: 'scene', id: 'a' }],
  ] as const)('after scene %s goes to %j', (index, target) => {
    expect(afterScene(flats, index)).toEqual(target);
  });

  it.each([
    ['b', flats, 'b'],
    [null, flats, 'a'],
    ['gone', flats, 'a'],
    [null, [], null],
  ] as const)('started inside %s among %j begins with %s', (insideId, scenes, first) => {
    expect(firstShowScene(insideId, scenes)).toBe(first);
  });

  const moving: PlayThroughWatch = {
    presenting: true,
    auto: true,
    exporting: false,
    ended: false,
    steps: 1,
    inside: true,
  };
  it.each([
    ['a presented scene of one caption', {}, true],
    ['a scene of no caption', { steps: 0 }, true],
    ['a scene of two captions, which reports its wraps', { steps: 2 }, false],
    ['no show', { presenting: false }, false],
    ['the automatic advance off', { auto: false }, false],
    ['an export', { exporting: true }, false],
    ['the show ended', { ended: true }, false],
    ['the building', { inside: false }, false],
  ])('watches the clock for %s: %s', (_, change, watched) => {
    expect(watchesPlayThrough({ ...moving, ...change })).toBe(watched);
  });

  it.each([
    // clock, story duration, played through
    [{ paused: false, current: 3 }, 3, true],
    [{ paused: false, current: 2.9 }, 3, false],
    [{ paused: true, current: 9 }, 3, false],
    [{ paused: false, current: 0.4 }, 0, false],
    [{ paused: false, current: 0.5 }, 0, true],
    [null, 3, false],
  ])('a clock at %j of a %s s story has played through: %s', (clock, duration, done) => {
    expect(playedThrough(clock, duration)).toBe(done);
  });
});

describe('Escape', () => {
  it.each([
    // presenting, ended, inside, action
    [true, false, true, 'stop'],
    [true, true, true, 'stop-to-building'],
    [true, true, false, 'stop-to-building'],
    [false, false, true, 'back'],
    [false, true, true, 'back'],
    [false, false, false, null],
  ] as const)('presenting %s, ended %s, inside %s: %s', (presenting, ended, inside, action) => {
    expect(escapeAction(presenting, ended, inside)).toBe(action);
  });
});
