import { describe, expect, it } from 'vitest';
import { freshWatch, pixelRatio, watchedFrames, watchFrame, type FrameWatch } from './pixel-ratio';

/** The watch after frames drawn at the given steps, each repeated `times`. */
function run(watch: FrameWatch, ...runs: [step: number, times: number][]): FrameWatch {
  let w = watch;
  for (const [step, times] of runs) for (let i = 0; i < times; i++) w = watchFrame(w, step);
  return w;
}

describe('the pixel ratio of the 3-D view', () => {
  it.each([
    [2, false, 1.5],
    [1.25, false, 1.25],
    [2, true, 1],
    [0.75, true, 0.75],
    [Number.NaN, false, 1],
  ])('device %s, lowered %s: %s', (device, lowered, ratio) => {
    expect(pixelRatio(device, { lowered })).toBe(ratio);
  });
});

describe('the frame watch', () => {
  // The view draws at most 30 frames a second.
  const slow = 1 / 12;
  const quick = 1 / 30;
  const middling = 1 / 24;

  it.each<[string, [number, number][], boolean]>([
    ['quick frames keep the full ratio', [[quick, watchedFrames * 3]], false],
    ['frames that stay slow lower it', [[slow, watchedFrames]], true],
    ['slow frames not yet judged leave it', [[slow, watchedFrames - 1]], false],
    [
      'a few long steps among quick frames (the loop waking) leave it',
      [
        [quick, 10],
        [0.25, 5],
        [quick, watchedFrames - 15],
      ],
      false,
    ],
    ['frames that do not advance are not read', [[0, watchedFrames * 2]], false],
    [
      'quick frames after slow ones give it back',
      [
        [slow, watchedFrames],
        [quick, watchedFrames],
      ],
      false,
    ],
    [
      'middling frames after slow ones keep it lowered',
      [
        [slow, watchedFrames],
        [middling, watchedFrames * 2],
      ],
      true,
    ],
    ['middling frames from the start keep the full ratio', [[middling, watchedFrames * 2]], false],
    [
      'a machine swapping between quick and slow stays lowered after the third time',
      [
        [slow, watchedFrames],
        [quick, watchedFrames],
        [slow, watchedFrames],
        [quick, watchedFrames],
        [slow, watchedFrames],
        [quick, watchedFrames * 2],
      ],
      true,
    ],
  ])('%s', (_, runs, lowered) => {
    expect(run(freshWatch(), ...runs).lowered).toBe(lowered);
  });
});
