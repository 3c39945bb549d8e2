import { describe, expect, it } from 'vitest';
import {
  addRests,
  bubbleAt,
  buildStory,
  captionAt,
  flagAt,
  holderAt,
  loopTime,
  poseAt,
  unknownResidentMessage,
  type Beat,
  type Segment,
} from './story';
import type { Point } from './walk';

const start = { ann: { at: [0, 0] as Point, yaw: 0 }, bob: { at: [2, 0] as Point, yaw: 0 } };

const shape = (track: readonly Segment[] | undefined) =>
  (track ?? []).map((s) => [s.anim, +s.t0.toFixed(4), +s.t1.toFixed(4)]);

describe('beat length', () => {
  it.each([
    [
      'a stated length shorter than its walk lasts the walk',
      { dur: 2, acts: { ann: { walk: [3.4, 0] } } },
      4,
    ],
    ['a stated length longer than its walk', { dur: 5, acts: { ann: { walk: [0.85, 0] } } }, 5],
    ['a gesture without a stated length', { acts: { ann: { anim: 'emote-yes' } } }, 1.2],
    ['a gesture with a stated length', { dur: 0.5, acts: { ann: { anim: 'emote-yes' } } }, 0.5],
    ['no length and no acts', { caption: 'x' }, 0],
    [
      'a path of two legs',
      {
        acts: {
          bob: {
            path: [
              [2, 0.85],
              [2.85, 0.85],
            ],
          },
        },
      },
      2,
    ],
  ] as [string, Beat, number][])('%s', (_, beat, length) => {
    expect(buildStory(start, [beat]).duration).toBeCloseTo(length, 9);
  });

  it('walks the routed legs when a route is given', () => {
    const detour = (a: Point, b: Point): Point[] => [[a[0], 1.7], [b[0], 1.7], b];
    const story = buildStory(start, [{ acts: { ann: { walk: [1.7, 0] } } }], 0.85, detour);
    expect(story.duration).toBeCloseTo((1.7 * 3) / 0.85, 9);
    expect(story.tracks.get('ann')!.map((s) => s.to)).toEqual([
      [0, 1.7],
      [1.7, 1.7],
      [1.7, 0],
    ]);
  });

  it('fails for an act of a resident the start map does not know', () => {
    expect(() => buildStory(start, [{ acts: { cid: { anim: 'idle' } } }])).toThrow(
      'story: unknown resident "cid"',
    );
    expect(unknownResidentMessage('cid')).toBe('story: unknown resident "cid"');
  });
});

describe('tracks', () => {
  const beats: Beat<string, string>[] = [
    { dur: 1, props: { letter: 'ann' }, flags: { tv: true }, caption: 'one', say: { ann: 'hi' } },
    { acts: { ann: { walk: [1.7, 0] } }, caption: 'two' },
    { dur: 1.5, acts: { bob: { anim: 'pick-up', face: [2, 5] } }, props: { letter: 'bob' } },
  ];
  const story = buildStory(start, beats);

  it('covers the whole story for every resident, walking, gesturing or idle', () => {
    expect(shape(story.tracks.get('ann'))).toEqual([
      ['idle', 0, 1],
      ['walk', 1, 3],
      ['idle', 3, 4.5],
    ]);
    expect(shape(story.tracks.get('bob'))).toEqual([
      ['idle', 0, 1],
      ['idle', 1, 3],
      ['pick-up', 3, 4.5],
    ]);
    expect(story.duration).toBeCloseTo(4.5, 9);
  });

  it('faces the way it walks and keeps the yaw a gesture turned to', () => {
    expect(story.tracks.get('ann')![1]!.yaw).toBeCloseTo(Math.PI / 2, 9);
    const turned = buildStory(start, [
      { acts: { bob: { anim: 'emote-yes', face: [1, 0] } } },
      { dur: 1 },
    ]);
    expect(turned.tracks.get('bob')!.map((s) => s.yaw)).toEqual([-Math.PI / 2, -Math.PI / 2]);
  });

  it.each([
    [0.5, { x: 0, anim: 'idle', carrying: true }],
    [2, { x: 0.85, anim: 'walk', carrying: true }],
    [4, { x: 1.7, anim: 'idle', carrying: false }],
    [4.5 + 2, { x: 0.85, anim: 'walk', carrying: true }],
    [-2.5, { x: 0.85, anim: 'walk', carrying: true }],
  ])('poses the walker at %s s', (t, expected) => {
    const pose = poseAt(story, 'ann', t)!;
    expect(pose.x).toBeCloseTo(expected.x, 9);
    expect(pose).toMatchObject({
      anim: expected.anim,
      carrying: expected.carrying,
      z: 0,
      rest: false,
    });
  });

  it('poses nobody the story does not know, and never at a time that is not a number', () => {
    expect(poseAt(story, 'cid', 1)).toBeNull();
    expect(poseAt(story, 'ann', Number.NaN)).toMatchObject({ x: 0, anim: 'idle' });
    const empty = buildStory({}, []);
    expect(empty.duration).toBe(0);
    expect(poseAt(empty, 'ann', 3)).toBeNull();
    expect(captionAt(empty, 3)).toBeNull();
    expect(holderAt(empty, 'letter', 3)).toBeNull();
    expect(flagAt(empty, 'tv', 3)).toBe(false);
  });

  it('looks events up at the folded time, the last event standing for the loop start', () => {
    expect(holderAt(story, 'letter', 0.2)).toBe('ann');
    expect(holderAt(story, 'letter', 3.2)).toBe('bob');
    expect(holderAt(story, 'box', 3.2)).toBeNull();
    expect(flagAt(story, 'tv', 2)).toBe(true);
    expect(flagAt(story, 'lights', 2)).toBe(false);
    const late = buildStory(start, [{ dur: 1 }, { dur: 1, props: { box: [1, 0.2, 0] } }]);
    expect(holderAt(late, 'box', 0.5)).toEqual([1, 0.2, 0]);
  });

  it('keeps a caption up until the next one and shows the last one in the opening pause', () => {
    expect(captionAt(story, 0.5)).toBe('one');
    expect(captionAt(story, 4)).toBe('two');
    const paused = buildStory(start, [
      { dur: 0.6 },
      { dur: 1, caption: 'a' },
      { dur: 1, caption: 'b' },
    ]);
    expect(captionAt(paused, 0.3)).toBe('b');
    expect(captionAt(paused, 0.6)).toBe('a');
  });

  it('shows a bubble only inside its beat', () => {
    expect(bubbleAt(story, 'ann', 0.5)).toBe('hi');
    expect(bubbleAt(story, 'ann', 1)).toBeNull();
    expect(bubbleAt(story, 'bob', 0.5)).toBeNull();
  });

  it('folds time into the loop', () => {
    expect(loopTime(story, 4.5)).toBe(0);
    expect(loopTime(story, -1)).toBeCloseTo(3.5, 9);
    expect(loopTime({ duration: 0 }, 7)).toBe(0);
  });
});

describe('addRests', () => {
  const idleFor = (...lengths: number[]) =>
    buildStory(
      start,
      lengths.map((dur) => ({ dur })),
    );
  const rests = { ann: { anim: 'sit', bubble: 'zzz' } };

  it('splits a long still idle into idle, rest and idle with the rest bubble', () => {
    const story = addRests(idleFor(5), rests);
    expect(shape(story.tracks.get('ann'))).toEqual([
      ['idle', 0, 0.7],
      ['sit', 0.7, 4.3],
      ['idle', 4.3, 5],
    ]);
    expect(story.tracks.get('ann')![1]).toMatchObject({ yaw: 0, rest: true });
    expect(story.bubbles.get('ann')).toEqual([{ t0: 1, t1: 4.3, bubble: 'zzz' }]);
    expect(poseAt(story, 'ann', 2)).toMatchObject({ anim: 'sit', rest: true });
  });

  it.each([
    ['an idle of 4 s', [4]],
    ['a resident without a registered rest', [5]],
  ])('leaves alone %s', (name, lengths) => {
    const story = idleFor(...lengths);
    const rested = addRests(story, name.startsWith('a resident') ? { bob: rests.ann } : rests);
    expect(rested.tracks.get('ann')).toEqual(story.tracks.get('ann'));
  });

  it('merges neighbouring idles at one spot before it measures them', () => {
    const story = addRests(idleFor(2.5, 2.5), rests);
    expect(shape(story.tracks.get('ann'))).toEqual([
      ['idle', 0, 0.7],
      ['sit', 0.7, 4.3],
      ['idle', 4.3, 5],
    ]);
  });

  it('does not merge idles with another yaw, and sorts the bubbles', () => {
    const story = buildStory(start, [
      { dur: 2.5, say: { ann: 'first' } },
      { dur: 5, acts: { ann: { anim: 'idle', face: [1, 0] } } },
      { dur: 1, acts: { ann: { anim: 'wave' } }, say: { ann: 'later' } },
    ]);
    const rested = addRests(story, rests);
    expect(shape(rested.tracks.get('ann'))).toEqual([
      ['idle', 0, 2.5],
      ['idle', 2.5, 3.2],
      ['sit', 3.2, 6.8],
      ['idle', 6.8, 7.5],
      ['wave', 7.5, 8.5],
    ]);
    expect(rested.bubbles.get('ann')!.map((b) => b.bubble)).toEqual(['first', 'zzz', 'later']);
    // The input story is left as it was.
    expect(story.tracks.get('ann')).toHaveLength(3);
  });
});
