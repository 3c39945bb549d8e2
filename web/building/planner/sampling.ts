// What the building's frame callbacks compute from a story each frame, kept out of the components
// so that it can be tested without a canvas: the caption shown and its place in the story, where a
// carried prop is, the key of a speech bubble, a resident's turn towards its pose, a bubble's pop,
// and the stretch of floor the residents walk. Every function here answers for residents, props and
// times the story does not know without a NaN and without throwing.

import { captionAt, holderAt, loopTime, poseAt, type Story } from './story';
import type { Point3 } from './walk';

/**
 * The caption at clock time t, its index among the story's captions (−1 when none) and their
 * count. The clock starts at 0 when a scene starts, so before the first caption of the first
 * loop the scene shows that first caption: nothing has happened yet that the last one could
 * describe. In every later loop the opening pause keeps the last caption up until the first
 * one starts again.
 */
export function captionState<C>(
  story: Story<C>,
  t: number,
): { caption: C | null; index: number; count: number } {
  const count = story.captions.length;
  const first = story.captions[0];
  if (first && t >= 0 && t < first.t0) {
    return { caption: first.caption, index: 0, count };
  }
  const caption = captionAt(story, t);
  if (caption === null) return { caption, index: -1, count };
  const u = loopTime(story, t);
  let index = -1;
  story.captions.forEach((span, k) => {
    if (span.t0 <= u) index = k;
  });
  return { caption, index: index === -1 ? count - 1 : index, count };
}

/** What the caption watcher last told: the floor it was about and that floor's caption. */
export interface CaptionReport<C> {
  scene: string | null;
  caption: C | null;
  index: number;
  count: number;
}

/**
 * The caption watcher's step for one frame: the report for the floor shown (`scene`, with its
 * narrator story, or null outside) at clock time t, or null when it is the one last told. A
 * report always names its floor, so that whoever listens can tell a late report about the floor
 * before a change from one about the floor now shown.
 */
export function watchCaption<C>(
  last: CaptionReport<C> | null,
  scene: string | null,
  story: Story<C> | null,
  t: number,
): CaptionReport<C> | null {
  const state =
    scene !== null && story ? captionState(story, t) : { caption: null, index: -1, count: 0 };
  if (last && last.scene === scene && last.caption === state.caption) return null;
  return { scene, ...state };
}

/** How far in front of its carrier and how high a carried prop rides. */
export const carryAhead = 0.17;
export const carryHeight = 0.245;

/**
 * Where a prop is at time t: in front of the resident holding it (turned with it), at the spot
 * where it lies (unturned), or null when nobody holds it or its holder has no pose in the story.
 */
export function carriedAt(
  story: Story,
  prop: string,
  t: number,
): { at: Point3; yaw: number } | null {
  const holder = holderAt(story, prop, t);
  if (holder === null) return null;
  if (typeof holder !== 'string') {
    return holder.every(Number.isFinite) ? { at: [holder[0], holder[1], holder[2]], yaw: 0 } : null;
  }
  const pose = poseAt(story, holder, t);
  if (!pose) return null;
  return {
    at: [
      pose.x + Math.sin(pose.yaw) * carryAhead,
      carryHeight,
      pose.z + Math.cos(pose.yaw) * carryAhead,
    ],
    yaw: pose.yaw,
  };
}

/** The key a bubble's picture is cached and restarted under: its icon and its text, joined by "|". */
export function bubbleKey(
  bubble: { icon: string; text?: { en: string; pt: string } } | null,
  lang: 'pt' | 'en',
): string | null {
  if (!bubble) return null;
  return `${bubble.icon}|${bubble.text ? bubble.text[lang] : ''}`;
}

const fullTurn = 2 * Math.PI;

/**
 * The shown yaw after a frame: turned towards the wanted one the shorter way round, by the share
 * min(1, 10·dt·max(1, rate)). With no shown yaw yet (the first frame), the wanted one at once.
 */
export function turnYaw(shown: number | null, wanted: number, dt: number, rate: number): number {
  if (!Number.isFinite(wanted)) return shown ?? 0;
  if (shown === null || !Number.isFinite(shown)) return wanted;
  let delta = (wanted - shown) % fullTurn;
  if (delta > Math.PI) delta -= fullTurn;
  if (delta < -Math.PI) delta += fullTurn;
  const step =
    Math.max(0, Number.isFinite(dt) ? dt : 0) * Math.max(1, Number.isFinite(rate) ? rate : 1);
  return shown + delta * Math.min(1, 10 * step);
}

/**
 * A speech bubble's pop after a frame: it grows by 6·dt up to 1 (at once while paused), eased
 * out, with a small wobble. `height` is the bubble's shown height for a tag scale.
 */
export function bubblePop(
  pop: number,
  dt: number,
  paused: boolean,
  tagScale = 1,
): { pop: number; height: number; opacity: number } {
  const start = Number.isFinite(pop) ? pop : 0;
  const next = paused ? 1 : Math.min(1, start + 6 * Math.max(0, Number.isFinite(dt) ? dt : 0));
  const e = 1 - (1 - next) ** 3;
  const wobble = 1 + 0.12 * Math.sin(Math.PI * e);
  return { pop: next, height: 0.2 * tagScale * e * wobble, opacity: e };
}

/** The smallest and largest x of every segment of the story's residents; null for a story without any. */
export function walkedRange(story: Story): [number, number] | null {
  let lo = Infinity;
  let hi = -Infinity;
  for (const track of story.tracks.values()) {
    for (const s of track) {
      lo = Math.min(lo, s.from[0], s.to[0]);
      hi = Math.max(hi, s.from[0], s.to[0]);
    }
  }
  return Number.isFinite(lo) && Number.isFinite(hi) ? [lo, hi] : null;
}
