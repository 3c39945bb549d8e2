import { describe, expect, it } from 'vitest';
import { bubbleAt, flagAt, poseAt } from '../planner/story';
import { carAt, cars, cloudAt, cloudShows, silhouetteAt } from './motion';
import { doorStep, streetResidents } from './passers';
import { rainDrops, rainLook, stepRain } from './rain';
import { lightTarget, weatherEase, weatherSettings } from './weather';

describe('street residents', () => {
  const residents = streetResidents('Acme');
  const byId = new Map(residents.map((r) => [r.id, r]));

  it('walk loops that come round to their start unseen or in view, with finite poses throughout', () => {
    for (const r of residents) {
      const { story } = r;
      const first = poseAt(story, r.id, 0)!;
      const last = story.tracks.get(r.id)!.at(-1)!;
      // A loop closes where it started, or jumps back there unseen.
      const closes = last.to[0] === first.x && last.to[1] === first.z;
      expect(closes || flagAt(story, r.hideFlag, story.duration - 0.01)).toBe(true);
      for (let t = 0; t < story.duration; t += 0.25) {
        const pose = poseAt(story, r.id, t)!;
        expect(
          Number.isFinite(pose.x) && Number.isFinite(pose.z) && Number.isFinite(pose.yaw),
        ).toBe(true);
      }
    }
  });

  it('the manager: hidden for 6 s, then a surprise visit, tagged with the owner', () => {
    const manager = byId.get('manager')!;
    expect(manager.label).toEqual({ en: 'Manager @Acme', pt: 'Síndico @Acme' });
    expect(flagAt(manager.story, manager.hideFlag, 3)).toBe(true);
    expect(flagAt(manager.story, manager.hideFlag, 6.5)).toBe(false);
    expect(bubbleAt(manager.story, 'manager', 6.5)).toEqual({
      icon: '✨',
      text: { en: 'surprise visit', pt: 'visita surpresa' },
    });
    expect(poseAt(manager.story, 'manager', 6.5)).toMatchObject({
      x: 0.8,
      z: 1.62,
      anim: 'emote-yes',
    });
  });

  it('a visitor rings at the door and is inside, hidden, for 9 s', () => {
    const visitor = byId.get('visitor-1')!;
    const track = visitor.story.tracks.get('visitor-1')!;
    const ring = track.find((s) => s.anim === 'interact-right')!;
    expect([ring.from[0], ring.from[1]]).toEqual([doorStep[0], doorStep[1]]);
    expect(ring.t1 - ring.t0).toBeCloseTo(0.8, 9);
    expect(flagAt(visitor.story, visitor.hideFlag, ring.t1 + 4.5)).toBe(true);
    expect(flagAt(visitor.story, visitor.hideFlag, ring.t1 + 9.1)).toBe(false);
  });

  it('every one of them has an umbrella and its own offset', () => {
    expect(residents.every((r) => r.umbrella)).toBe(true);
    expect(residents.map((r) => r.offset)).toEqual([0, 17, 4, 21, 9, 0]);
  });
});

describe('rain', () => {
  it('falls the same way for the same steps', () => {
    const a = rainDrops(8);
    const b = rainDrops(8);
    for (let k = 0; k < 200; k++) {
      stepRain(a, 1 / 30, 8);
      stepRain(b, 1 / 30, 8);
    }
    expect(a.x).toEqual(b.x);
    expect(a.y).toEqual(b.y);
  });

  it('caps the frame step and starts a drop below the ground again at the top', () => {
    const rain = rainDrops(8);
    rain.y[0] = 0.1;
    rain.speed[0] = 6;
    rain.y[1] = 5;
    rain.speed[1] = 8;
    stepRain(rain, 1, 8);
    expect(rain.y[0]).toBeCloseTo(11, 5);
    expect(rain.y[1]).toBeCloseTo(5 - 8 * 0.05, 5);
    stepRain(rain, Number.NaN, 8);
    expect(rain.y[1]).toBeCloseTo(5 - 8 * 0.05, 5);
  });

  it.each([
    [0, 0, 0],
    [0.5, 350, 0.4125],
    [1, 700, 0.55],
    [2, 700, 0.55],
  ])('amount %s shows %s drops at opacity %s', (amount, count, opacity) => {
    const look = rainLook(amount);
    expect(look.count).toBe(count);
    expect(look.opacity).toBeCloseTo(opacity, 9);
  });
});

describe('moving things', () => {
  it('drives the cars round a 34 m loop', () => {
    expect(carAt(cars[0]!, 0).x).toBeCloseTo(-17, 9);
    expect(carAt(cars[0]!, 34 / 2.1).x).toBeCloseTo(-17, 9);
    expect(carAt(cars[2]!, 0).x).toBeCloseTo(-(6 - 17), 9);
    expect(carAt(cars[0]!, Number.NaN).x).toBeCloseTo(-17, 9);
  });

  it('drifts the clouds on a 32 m loop and shows as many as the weather has clouds', () => {
    expect(cloudAt(0, 0, 5)).toEqual({ x: -14, y: 3.6, z: -4.6, scale: 0.8 });
    expect(cloudAt(1, 0, 5).x).toBeCloseTo(-9.5, 9);
    expect(cloudAt(0, 32 / 0.18, 5).x).toBeCloseTo(-14, 6);
    const shown = (amount: number) =>
      [0, 1, 2, 3, 4, 5, 6, 7].filter((k) => cloudShows(k, amount)).length;
    expect([
      shown(weatherSettings.sun.clouds),
      shown(1),
      shown(weatherSettings.night.clouds),
    ]).toEqual([3, 8, 2]);
  });

  it('spreads window residents along the storey', () => {
    const first = silhouetteAt(0, 0, 2, 0);
    expect(first.x).toBeCloseTo(0.4 + 0.25 * 3.6, 9);
    expect(first.z).toBeCloseTo(-0.05, 9);
    expect(silhouetteAt(0, 1, 2, 0).z).toBeCloseTo(0.2, 9);
  });
});

describe('weather light', () => {
  it('takes the indoor overrides inside with the sunny ground', () => {
    expect(lightTarget('night', true)).toMatchObject({
      hemisphere: 0.85,
      sun: 0.9,
      sky: '#ffe7c4',
      sunColor: '#ffd9a3',
      ground: '#c3cdf5',
      glow: 1,
    });
    expect(lightTarget('rain', false)).toBe(weatherSettings.rain);
  });

  it('eases by 1 − e^(−1.6 dt)', () => {
    expect(weatherEase(1)).toBeCloseTo(1 - Math.exp(-1.6), 12);
    expect(weatherEase(-1)).toBe(0);
  });
});
