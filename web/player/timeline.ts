// The player's timeline, kept free of React and three so that the player, the video and deck
// exports and their tests read one account of a staged scene's time: how long its narrator story
// lasts, where each step (caption) starts and ends, how many frames a scene records at a rate,
// which caption a recorded frame shows, and where the deck's picture of a scene is taken. A
// scene whose steps were all dropped has a story of pauses and no captions; every function here
// answers for it with finite numbers or null, never NaN and never an index of −1 into a list.

import { captionAt, loopTime, type Story } from '../building/planner/story';
import type { Flat, StageCaption } from '../building/staging/types';

/** Frames per second of every recorded export; one frame step advances the scene by 1/fps. */
export const fps = 30;
export const frameStep = 1 / fps;

/** The playback rates, slowest first. */
export const rates: readonly number[] = [0.5, 1, 1.5, 2];

/** One step of a scene: its caption and when it shows in the story's loop. */
export interface StepMark {
  index: number;
  caption: StageCaption;
  start: number;
  end: number;
}

/** The narrator's story of a flat, or null when the flat names one it does not have. */
export function narratorStory(flat: Flat): Story<StageCaption> | null {
  const story = Object.hasOwn(flat.stories, flat.narrator) ? flat.stories[flat.narrator] : null;
  return (story as Story<StageCaption> | undefined) ?? null;
}

/** How long one loop of the scene lasts in seconds; 0 for a story of no length. */
export function sceneDuration(flat: Flat): number {
  const d = narratorStory(flat)?.duration ?? 0;
  return Number.isFinite(d) && d > 0 ? d : 0;
}

/** The scene's steps in order: the narrator's captions with their times. */
export function sceneSteps(flat: Flat): StepMark[] {
  const story = narratorStory(flat);
  if (!story) return [];
  return story.captions.map((span, index) => ({
    index,
    caption: span.caption,
    start: span.t0,
    end: span.t1,
  }));
}

/**
 * The clock time that shows step i: its start plus 0.01 s, so the caption watcher sees that step
 * and not the end of the one before. i is clamped to the steps; null when there are none.
 */
export function stepJumpTime(steps: readonly StepMark[], i: number): number | null {
  if (steps.length === 0) return null;
  const k = Math.min(steps.length - 1, Math.max(0, Number.isFinite(i) ? Math.trunc(i) : 0));
  return steps[k]!.start + 0.01;
}

/**
 * Frames recorded for a scene of `duration` seconds at `rate`: max(1, round(duration / r · fps)),
 * with r the rate when it is positive, else 1.
 */
export function frameCount(duration: number, rate: number, perSecond = fps): number {
  const r = Number.isFinite(rate) && rate > 0 ? rate : 1;
  const d = Number.isFinite(duration) && duration > 0 ? duration : 0;
  return Math.max(1, Math.round((d / r) * perSecond));
}

/** The frames of one scene's recording, counted from the start of the whole video. */
export interface ScenePlan {
  id: string;
  /** The index of this scene's first frame in the video. */
  first: number;
  frames: number;
}

/** The presentation video's frames: each scene once, in order, at the given rate. */
export function videoPlan(
  flats: readonly Flat[],
  rate: number,
): { scenes: ScenePlan[]; total: number } {
  let total = 0;
  const scenes = flats.map((flat) => {
    const frames = frameCount(sceneDuration(flat), rate);
    const plan = { id: flat.id, first: total, frames };
    total += frames;
    return plan;
  });
  return { scenes, total };
}

/** Intro and outro of the short video: 2.5 s and 3 s. */
export const shortIntroFrames = Math.round(2.5 * fps);
export const shortOutroFrames = Math.round(3 * fps);

/** The short video's frames: the intro card, the scene once at the rate, the closing card. */
export function shortPlan(
  flat: Flat,
  rate: number,
): { intro: number; scene: number; outro: number; total: number } {
  const scene = frameCount(sceneDuration(flat), rate);
  return {
    intro: shortIntroFrames,
    scene,
    outro: shortOutroFrames,
    total: shortIntroFrames + scene + shortOutroFrames,
  };
}

/** The video time in milliseconds of frame k. */
export function frameTimeMs(k: number): number {
  return (k * 1000) / fps;
}

/**
 * The caption a recorded frame shows at scene clock t: none before the first caption starts
 * (the scene's opening pause), else the caption that started last.
 */
export function recordedCaption(story: Story<StageCaption> | null, t: number): StageCaption | null {
  const first = story?.captions[0];
  if (!story || !first) return null;
  if (loopTime(story, t) < first.t0) return null;
  return captionAt(story, t);
}

/** Warm-up frames before a scene's video frames, and before a deck picture. */
export const videoWarmUpFrames = 30;
export const deckWarmUpFrames = Math.round(1.4 * fps);
/** Frame steps run at the deck picture's time; the picture is taken on the last. */
export const deckShotSteps = 5;

/**
 * The caption a deck picture shows among `count`: min(count − 1, max(1, floor(0.4 · count))),
 * so one caption gives 0 and ten give 4; null when the scene has no captions.
 */
export function deckShotIndex(count: number): number | null {
  if (!(count > 0)) return null;
  return Math.min(count - 1, Math.max(1, Math.floor(0.4 * count)));
}

/**
 * The clock time of a scene's deck picture: the middle of the caption `deckShotIndex` picks;
 * for a scene without captions, the middle of its story (0 for a story of no length).
 */
export function deckShotTime(flat: Flat): number {
  const steps = sceneSteps(flat);
  const k = deckShotIndex(steps.length);
  if (k === null) return sceneDuration(flat) / 2;
  const step = steps[k]!;
  return (step.start + step.end) / 2;
}
