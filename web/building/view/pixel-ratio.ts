// The 3-D view's pixel ratio: the device's, at most 1.5, lowered to 1 while frames stay slow and
// given back once they are quick again. The watch reads the steps between frames drawn in real
// time; it takes the median of the last frames, so a single long step (the loop waking after a
// pause) does not count as a slow machine. Frames come at most `frameCap` a second and further
// apart the more each costs (frame-schedule.ts), so the steps tell how heavy the frames are. A
// machine that is quick at the lower ratio and slow at the full one would swap back and forth:
// after `maxLowerings` the ratio stays lowered.

import { frameCap } from './frame-schedule';

/** The highest pixel ratio the view draws at. */
export const maxPixelRatio = 1.5;
/** How many frames one judgement reads. */
export const watchedFrames = 30;
/** Below this many frames a second the ratio is lowered; above the second it is given back. */
export const slowFrameRate = (frameCap * 2) / 3;
export const quickFrameRate = frameCap * 0.9;
/** How many times the ratio may be lowered before it stays so. */
export const maxLowerings = 3;

export interface FrameWatch {
  /** The steps (seconds) of the frames read since the last judgement. */
  steps: number[];
  /** Whether the ratio is lowered. */
  lowered: boolean;
  /** How many times it was lowered. */
  lowerings: number;
}

export const freshWatch = (): FrameWatch => ({ steps: [], lowered: false, lowerings: 0 });

/** The pixel ratio for a device ratio and a watch. */
export function pixelRatio(device: number, watch: Pick<FrameWatch, 'lowered'>): number {
  const own = Number.isFinite(device) && device > 0 ? Math.min(device, maxPixelRatio) : 1;
  return watch.lowered ? Math.min(own, 1) : own;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

/**
 * The watch after one more frame drawn `step` seconds after the one before. Every
 * `watchedFrames` frames it judges the median step: slower than `slowFrameRate` lowers the
 * ratio, quicker than `quickFrameRate` gives it back (unless it was lowered `maxLowerings`
 * times), and between the two nothing changes. A step of 0 or less (the first frame after a
 * sleep, a frame that did not advance) is not read.
 */
export function watchFrame(watch: FrameWatch, step: number): FrameWatch {
  if (!(step > 0)) return watch;
  const steps = [...watch.steps, step];
  if (steps.length < watchedFrames) return { ...watch, steps };
  const rate = 1 / median(steps);
  if (!watch.lowered && rate < slowFrameRate)
    return { steps: [], lowered: true, lowerings: watch.lowerings + 1 };
  if (watch.lowered && rate > quickFrameRate && watch.lowerings < maxLowerings)
    return { ...watch, steps: [], lowered: false };
  return { ...watch, steps: [] };
}
