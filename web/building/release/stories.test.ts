import { describe, expect, it } from 'vitest';
import { flagAt, holderAt, poseAt } from '../planner/story';
import {
  arrivalStory,
  releaseClock,
  releaseFlats,
  windowNeighbour,
  windowNeighbourY,
  windowStory,
} from './stories';

describe('release building', () => {
  it('stacks one empty floor per version, oldest first', () => {
    const flats = releaseFlats(['0.1.0', '0.2.0']);
    expect(flats.map((f) => [f.id, f.repo, f.intro.en])).toEqual([
      ['0.1.0', '0.1.0', '0.1.0'],
      ['0.2.0', '0.2.0', '0.2.0'],
    ]);
    expect(flats[0]).toMatchObject({
      layout: { width: 4.4, depth: 2.4, rooms: [] },
      cast: [],
      narrator: '',
    });
  });

  it('walks the new neighbour in with the box, at least 0.8 s to the pavement and 0.5 s to the door', () => {
    const toPavement = Math.hypot(1.8, 2.1 - 1.65) / 1.8;
    expect(holderAt(arrivalStory, 'box', 0.5)).toBe('neighbor');
    expect(poseAt(arrivalStory, 'neighbor', toPavement + 0.49)).toMatchObject({
      anim: 'idle',
      x: 0,
    });
    expect(flagAt(arrivalStory, 'inside', toPavement + 0.49)).toBe(false);
    expect(flagAt(arrivalStory, 'inside', toPavement + 0.51)).toBe(true);
    expect(holderAt(arrivalStory, 'box', toPavement + 0.51)).toBeNull();
  });

  it('lets the window neighbour wait unseen, wave, then stand', () => {
    const id = windowNeighbour.id;
    expect(flagAt(windowStory, 'waiting', 1)).toBe(true);
    expect(flagAt(windowStory, 'waiting', 2)).toBe(false);
    const waving = poseAt(windowStory, id, 2)!;
    expect(waving).toMatchObject({ anim: 'interact-right', x: 0.8, yaw: 0 });
    expect(waving.z).toBeCloseTo(1.32, 9);
    expect(poseAt(windowStory, id, 3)!.anim).toBe('idle');
    expect(windowNeighbourY(3)).toBeCloseTo(1.3 + 2 * 1.15 + 0.15, 9);
  });

  it.each([
    [0, null, false, { current: 0, paused: false, glow: 0 }],
    [1.05, null, false, { current: 1.05, paused: false, glow: 0.6 }],
    [2, null, false, { current: 2, paused: false, glow: 0 }],
    [5, null, false, { current: 3, paused: true, glow: 0 }],
    [40, 0.5, false, { current: 2.3, paused: false, glow: 0 }],
    [41, 1, false, { current: 3, paused: true, glow: 0 }],
    [0, null, true, { current: 3, paused: true, glow: 0 }],
  ])('clock at t %s, replay %s, reduced %s', (t, r, reduced, expected) => {
    const clock = releaseClock(t, r, reduced);
    expect(clock.current).toBeCloseTo(expected.current, 9);
    expect(clock.paused).toBe(expected.paused);
    expect(clock.glow).toBeCloseTo(expected.glow, 9);
  });
});
