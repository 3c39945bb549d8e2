import { describe, expect, it } from 'vitest';
import { buildStory } from './story';
import {
  bubbleKey,
  bubblePop,
  captionState,
  carriedAt,
  turnYaw,
  walkedRange,
  watchCaption,
  type CaptionReport,
} from './sampling';

const story = buildStory({ ann: { at: [0, 0], yaw: 0 }, bob: { at: [2, 0], yaw: 0 } }, [
  { dur: 0.6, props: { letter: null } },
  { dur: 1, caption: 'one', props: { letter: 'ann' } },
  { acts: { ann: { walk: [1.7, 0] } }, caption: 'two' },
  { dur: 1, props: { letter: [1, 0.4, -1] } },
  { dur: 1, props: { letter: 'ghost' } },
]);

describe('frame sampling', () => {
  it.each([
    ["the first loop's opening pause shows the first caption", 0, 'one', 0],
    ['late in the first opening pause', 0.3, 'one', 0],
    ['the first caption', 1, 'one', 0],
    ['the second caption', 2, 'two', 1],
    ["a later loop's opening pause keeps the last caption up", story.duration + 0.3, 'two', 1],
    ["a later loop's first caption", story.duration + 1, 'one', 0],
  ])('caption: %s', (_, t, caption, index) => {
    expect(captionState(story, t)).toEqual({ caption, index, count: 2 });
  });

  it('tells the watcher of every change of caption or floor, and nothing else', () => {
    const reports: (string | null)[] = [];
    let last: CaptionReport<string> | null = null;
    const frames: [string | null, number][] = [
      [null, 0], // outside: told once that there is no caption
      [null, 0.5],
      ['a', 0],
      ['a', 0.3], // the same caption: nothing to tell
      ['a', 2],
      ['b', 2], // another floor at the same caption: told, with its floor
      ['b', 2.1],
      [null, 0],
    ];
    for (const [scene, t] of frames) {
      const report: CaptionReport<string> | null = watchCaption(
        last,
        scene,
        scene === null ? null : story,
        t,
      );
      if (!report) continue;
      last = report;
      reports.push(`${report.scene}:${report.caption}:${report.index}`);
    }
    expect(reports).toEqual(['null:null:-1', 'a:one:0', 'a:two:1', 'b:two:1', 'null:null:-1']);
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
