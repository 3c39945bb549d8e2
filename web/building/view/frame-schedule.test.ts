import { describe, expect, it } from 'vitest';
import {
  commandWait,
  frameInterval,
  nextFrame,
  refreshSlack,
  settleTime,
  smoothCost,
  type FrameDecision,
  type FrameState,
} from './frame-schedule';

// A scene whose residents walk, its last frame drawn at 1000 ms and cheap to draw.
const walking: FrameState = {
  now: 1040,
  hidden: false,
  running: true,
  settleUntil: 0,
  lastFrame: 1000,
  frameCost: 5,
  commandsInFlight: 0,
};
const draw: FrameDecision = { draw: true };
const sleep: FrameDecision = { draw: false, at: null };
const at = (ms: number): FrameDecision => ({ draw: false, at: ms });
const capped = 1000 + frameInterval(5) - refreshSlack;

describe('nextFrame', () => {
  it.each<[string, Partial<FrameState>, FrameDecision]>([
    ['residents walking, the interval past: draws', {}, draw],
    ['the first frame, whatever else holds', { lastFrame: null, commandsInFlight: 2 }, draw],
    ['the page hidden, residents walking: sleeps', { hidden: true }, sleep],
    [
      'the page hidden while easing: sleeps',
      { hidden: true, running: false, settleUntil: 5000 },
      sleep,
    ],
    ['paused and settled: sleeps', { running: false, settleUntil: 1040 }, sleep],
    [
      'paused long after the last change: sleeps',
      { running: false, settleUntil: 900, now: 9000 },
      sleep,
    ],
    ['paused but still easing after a change: draws', { running: false, settleUntil: 2000 }, draw],
    // The cap: a change or a display refresh just after a frame does not draw a second one.
    ['right after a frame: waits for the cap', { now: 1001 }, at(capped)],
    [
      'still easing right after a frame: waits for the cap',
      { now: 1010, running: false, settleUntil: 5000 },
      at(capped),
    ],
    ['within the slack before the cap: draws', { now: capped }, draw],
    // Frames that cost more than the cap's interval keep half the main thread free.
    [
      'a 60 ms frame: the next 120 ms after it',
      { now: 1100, frameCost: 60 },
      at(1000 + 120 - refreshSlack),
    ],
    ['a 60 ms frame, 120 ms later: draws', { now: 1120, frameCost: 60 }, draw],
    // A frame due while a command awaits its answer waits for it, but not for ever.
    ['due with a command in flight: waits', { commandsInFlight: 1 }, at(capped + commandWait)],
    [
      'due with commands in flight for long: draws',
      { now: capped + commandWait, commandsInFlight: 3 },
      draw,
    ],
    [
      'a 60 ms frame due with a command in flight: waits past its own due time',
      { now: 1120, frameCost: 60, commandsInFlight: 1 },
      at(1000 + 120 - refreshSlack + commandWait),
    ],
    [
      'not yet due with a command in flight: waits for the cap first',
      { now: 1001, commandsInFlight: 1 },
      at(capped),
    ],
  ])('%s', (_, change, decision) => {
    expect(nextFrame({ ...walking, ...change })).toEqual(decision);
  });

  it('a paused scene draws its easing for the settle time after a change, then stops', () => {
    const changed = 1000;
    const state = { ...walking, running: false, settleUntil: changed + settleTime };
    expect(nextFrame({ ...state, now: changed + settleTime - 1 })).toEqual(draw);
    expect(nextFrame({ ...state, now: changed + settleTime })).toEqual(sleep);
  });
});

describe('the frame rate', () => {
  it.each([
    // frame cost (ms), shortest interval (ms)
    [0, 1000 / 30],
    [10, 1000 / 30],
    [1000 / 60, 1000 / 30],
    [25, 50],
    [80, 160],
  ])('a frame of %s ms: frames at least %s ms apart', (cost, interval) => {
    expect(frameInterval(cost)).toBeCloseTo(interval, 6);
  });

  it('the cost follows the last frames, not one slow frame', () => {
    let cost: number | null = null;
    for (let i = 0; i < 40; i++) cost = smoothCost(cost, 20);
    expect(cost).toBeCloseTo(20, 6);
    const afterOneSlow = smoothCost(cost, 400);
    expect(afterOneSlow).toBeLessThan(80);
    let recovered = afterOneSlow;
    for (let i = 0; i < 40; i++) recovered = smoothCost(recovered, 20);
    expect(recovered).toBeLessThan(21);
  });
});
