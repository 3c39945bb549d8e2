import { describe, expect, it } from 'vitest';
import { captionAt } from '../building/planner/story';
import { stageFlow } from '../building/staging/stage';
import { allDropped, chatter, orders } from './__fixtures__/scenes';
import {
  deckShotIndex,
  deckShotTime,
  frameCount,
  frameTimeMs,
  narratorStory,
  recordedCaption,
  sceneDuration,
  sceneSteps,
  shortPlan,
  stepJumpTime,
  videoPlan,
} from './timeline';

const staged = stageFlow(orders, 'en');
const dropped = stageFlow(allDropped, 'en');

describe('frameCount', () => {
  it.each([
    [0.01, 1, 1],
    [10, 0, 300],
    [10, -1, 300],
    [10, Number.NaN, 300],
    [20, 2, 300],
    [20, 0.5, 1200],
    [0, 1, 1],
    [Number.NaN, 1, 1],
  ])('%s s at rate %s is %s frames', (duration, rate, frames) => {
    expect(frameCount(duration, rate)).toBe(frames);
  });
});

describe('deck picture', () => {
  it.each([
    [0, null],
    [1, 0],
    [2, 1],
    [3, 1],
    [5, 2],
    [10, 4],
  ])('of %s captions is taken at caption %s', (count, index) => {
    expect(deckShotIndex(count)).toBe(index);
  });

  it('is taken in the middle of the picked caption, which shows there', () => {
    const steps = sceneSteps(staged);
    const t = deckShotTime(staged);
    expect(t).toBeGreaterThan(steps[1]!.start);
    expect(t).toBeLessThan(steps[1]!.end);
    expect(captionAt(narratorStory(staged)!, t)).toBe(steps[1]!.caption);
  });
});

describe('step times', () => {
  const steps = sceneSteps(staged);

  it('lists the narrator captions in story order', () => {
    expect(steps.map((s) => s.caption.en)).toEqual(orders.steps.map((s) => s.text.en));
    for (const [k, s] of steps.entries()) {
      expect(s.index).toBe(k);
      expect(s.end).toBeGreaterThan(s.start);
      if (k > 0) expect(s.start).toBeGreaterThanOrEqual(steps[k - 1]!.start);
    }
    expect(steps.at(-1)!.end).toBeLessThanOrEqual(sceneDuration(staged));
  });

  it.each([
    [-3, 0],
    [0, 0],
    [2, 2],
    [3, 3],
    [99, 3],
    [1.7, 1],
  ])('a jump to step %s shows step %s', (target, shown) => {
    const t = stepJumpTime(steps, target)!;
    expect(t).toBeCloseTo(steps[shown]!.start + 0.01, 9);
    expect(captionAt(narratorStory(staged)!, t)).toBe(steps[shown]!.caption);
  });

  it('records no caption during the opening pause, then the one that started last', () => {
    const story = narratorStory(staged);
    expect(steps[0]!.start).toBeGreaterThan(0);
    expect(recordedCaption(story, 0)).toBeNull();
    expect(recordedCaption(story, steps[0]!.start - 0.001)).toBeNull();
    expect(recordedCaption(story, steps[0]!.start)).toBe(steps[0]!.caption);
    expect(recordedCaption(story, steps[2]!.start + 0.01)).toBe(steps[2]!.caption);
  });
});

describe('a scene whose steps were all dropped', () => {
  it('has a story of pauses, no steps and no jump target', () => {
    expect(sceneDuration(dropped)).toBeGreaterThan(0);
    expect(sceneSteps(dropped)).toEqual([]);
    expect(stepJumpTime(sceneSteps(dropped), 0)).toBeNull();
    expect(recordedCaption(narratorStory(dropped), 1)).toBeNull();
  });

  it('still records a finite number of frames and a finite deck picture time', () => {
    const plan = videoPlan([dropped, staged], 1);
    expect(plan.scenes[0]!.frames).toBe(frameCount(sceneDuration(dropped), 1));
    expect(Number.isFinite(plan.total)).toBe(true);
    expect(deckShotTime(dropped)).toBeCloseTo(sceneDuration(dropped) / 2, 9);
    expect(Number.isFinite(shortPlan(dropped, 2).total)).toBe(true);
  });

  it('answers for a flat whose narrator story is missing', () => {
    const bare = { ...dropped, narrator: 'nobody' } as unknown as typeof dropped;
    expect(narratorStory(bare)).toBeNull();
    expect(sceneDuration(bare)).toBe(0);
    expect(deckShotTime(bare)).toBe(0);
    expect(videoPlan([bare], 1).total).toBe(1);
  });
});

describe('video plans', () => {
  it('places each scene after the ones before it', () => {
    const ten = stageFlow(chatter('ten', 10), 'pt');
    const plan = videoPlan([staged, ten, dropped], 1.5);
    const frames = [staged, ten, dropped].map((f) => frameCount(sceneDuration(f), 1.5));
    expect(plan.scenes.map((s) => s.id)).toEqual(['orders', 'ten', 'dropped']);
    expect(plan.scenes.map((s) => s.first)).toEqual([0, frames[0], frames[0]! + frames[1]!]);
    expect(plan.total).toBe(frames[0]! + frames[1]! + frames[2]!);
  });

  it('gives the short video a 2.5 s intro and a 3 s outro around the scene', () => {
    const plan = shortPlan(staged, 2);
    expect(plan).toEqual({
      intro: 75,
      scene: frameCount(sceneDuration(staged), 2),
      outro: 90,
      total: 165 + frameCount(sceneDuration(staged), 2),
    });
    expect(frameTimeMs(45)).toBe(1500);
  });
});
