// When the building's view draws its next frame. A frame of the street can take most of the
// page's main thread under a software renderer, and every command's answer, click and timer of
// the page then queues behind it; so the view draws on demand. Nothing while the page is hidden,
// the window not shown or a dialog covers the view; once the scene clock is paused and the easing after the last change
// has settled, nothing until something changes; while residents move, frames come no faster than
// the cap and leave the main thread at least half of its time, and a frame that falls due while
// the page waits for a command's answer waits for it a little, so the answer is handled at once.
// Changes between two frames share the next one. The render loop owns the timers and the
// measurements; nothing here reads the page.

/** The most frames a second the view asks for (the picture stays smooth at this rate). */
export const frameCap = 30;
/** The largest share of the main thread the frames may take, measured over the last frames. */
export const frameShare = 0.5;
/** How long after a change the scene may still be easing (the camera, lights, glows), in ms. */
export const settleTime = 3000;
/** The longest a due frame waits for commands in flight, counted from when it fell due, in ms. */
export const commandWait = 250;
/** How early a frame may come, so a frame due between two display refreshes is not put off by one. */
export const refreshSlack = 4;

export interface FrameState {
  /** Now, in ms (the animation frame's time or the performance clock's). */
  now: number;
  /** The page is hidden, the window not shown, or a modal dialog covers the view. */
  hidden: boolean;
  /** The scene clock runs: residents move. */
  running: boolean;
  /** Until when the last change may still be easing, in ms. */
  settleUntil: number;
  /** When the last frame was drawn, in ms; null before the first. */
  lastFrame: number | null;
  /** What a frame costs the main thread, in ms (smoothed over the last frames). */
  frameCost: number;
  /** How many of the page's commands await their answer. */
  commandsInFlight: number;
}

/** Draw now; or look again at `at` (ms); or, with `at` null, sleep until something changes. */
export type FrameDecision = { draw: true } | { draw: false; at: number | null };

/** The shortest time between two frames that cost `frameCost` ms each. */
export function frameInterval(frameCost: number): number {
  return Math.max(1000 / frameCap, frameCost / frameShare);
}

/** Whether the view draws a frame now, and if not, when it looks again. */
export function nextFrame(s: FrameState): FrameDecision {
  if (s.hidden) return { draw: false, at: null };
  if (!s.running && s.now >= s.settleUntil) return { draw: false, at: null };
  if (s.lastFrame === null) return { draw: true };
  const due = s.lastFrame + frameInterval(s.frameCost) - refreshSlack;
  if (s.now < due) return { draw: false, at: due };
  const latest = due + commandWait;
  if (s.commandsInFlight > 0 && s.now < latest) return { draw: false, at: latest };
  return { draw: true };
}

/** The frame cost after one more frame that took `took` ms: a running average over about 8 frames. */
export function smoothCost(cost: number | null, took: number): number {
  return cost === null ? took : cost + (took - cost) / 8;
}
