import { describe, expect, it } from 'vitest';
import { buildStory } from './story';
import { bubbleKey, bubblePop, captionState, carriedAt, turnYaw, walkedRange } from './sampling';

const story = buildStory({ ann: { at: [0, 0], yaw: 0 }, bob: { at: [2, 0], yaw: 0 } }, [
  { dur: 0.6, props: { letter: null } },
  { dur: 1, caption: 'one', props: { letter: 'ann' } },
  { acts: { ann: { walk: [1.7, 0] } }, caption: 'two' },
  { dur: 1, props: { letter: [1, 0.4, -1] } },
  { dur: 1, props: { letter: 'ghost' } },
]);

describe('frame sampling', () => {
  it.each([
    [0.3, { caption: 'two', index: 1, count: 2 }],
    [1, { caption: 'one', index: 0, count: 2 }],
    [2, { caption: 'two', index: 1, count: 2 }],
  ])('caption at %s', (t, expected) => {
    expect(captionState(story, t)).toEqual(expected);
  });

  it('has no caption in a story without one', () => {
    expect(captionState(buildStory({}, [{ dur: 1 }]), 0.5)).toEqual({
      caption: null,
      index: -1,
      count: 0,
    });
  });

  it.each([
    ['held at home', 1, { at: [0, 0.245, 0.17], yaw: 0 }],
    [
      'carried while walking towards +x',
      2,
      { at: [0.85 * (2 - 1.6) + 0.17, 0.245, 0], yaw: Math.PI / 2 },
    ],
    ['lying where it was put', 4, { at: [1, 0.4, -1], yaw: 0 }],
    ['held by nobody', 0.3, null],
    ['held by a resident the story does not know', 5, null],
  ])('a prop %s', (_, t, expected) => {
    const placed = carriedAt(story, 'letter', t);
    if (expected === null) return expect(placed).toBeNull();
    expect(placed!.yaw).toBeCloseTo(expected.yaw, 9);
    placed!.at.forEach((v, k) => expect(v).toBeCloseTo(expected.at[k]!, 9));
  });

  it('keys bubbles by icon and text in the scene language', () => {
    expect(bubbleKey({ icon: '📨', text: { en: 'hi', pt: 'oi' } }, 'pt')).toBe('📨|oi');
    expect(bubbleKey({ icon: '👍' }, 'en')).toBe('👍|');
    expect(bubbleKey(null, 'en')).toBeNull();
  });

  it.each([
    ['the first frame takes the pose yaw', null, 2, 0.016, 1, 2],
    ['a tenth of the way in a hundredth of a second', 0, 1, 0.01, 1, 0.1],
    ['the short way round across ±π', 3, -3, 0.1, 1, 3 + (2 * Math.PI - 6)],
    ['faster with a faster clock', 0, 1, 0.01, 4, 0.4],
    ['no further than the wanted yaw', 0, 1, 1, 1, 1],
    ['a yaw that is not a number is ignored', 1, Number.NaN, 0.1, 1, 1],
  ])('turn: %s', (_, shown, wanted, dt, rate, expected) => {
    expect(turnYaw(shown, wanted, dt, rate)).toBeCloseTo(expected, 9);
  });

  it('pops a bubble up over a sixth of a second, at once while paused', () => {
    expect(bubblePop(0, 1 / 12, false).pop).toBeCloseTo(0.5, 9);
    expect(bubblePop(0.9, 1, false)).toEqual({ pop: 1, height: 0.2, opacity: 1 });
    expect(bubblePop(0, 0.001, true, 1.5)).toMatchObject({ pop: 1, opacity: 1 });
    expect(bubblePop(0, 0.001, true, 1.5).height).toBeCloseTo(0.3, 9);
    expect(bubblePop(Number.NaN, Number.NaN, false)).toEqual({ pop: 0, height: 0, opacity: 0 });
  });

  it('spans the x the residents walk', () => {
    expect(walkedRange(story)).toEqual([0, 2]);
    expect(walkedRange(buildStory({}, []))).toBeNull();
  });
});
