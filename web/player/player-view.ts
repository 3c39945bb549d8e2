// Where the player's view goes, as pure functions the view calls: the view it starts with, the
// view it shows when the scenes change under it, where a show goes after a scene, when a scene
// too short for caption changes has played through, and what Escape does. Beside step-clock.ts,
// which decides steps, rates and keys.
import type { View } from '../building/camera/framing';

export const buildingView: View = { mode: 'building', entering: null };

interface Scene {
  id: string;
}

/** Inside scene `id` when the scenes still hold it, else the building (also for null). */
export function viewOf(id: string | null | undefined, flats: readonly Scene[]): View {
  return id != null && flats.some((f) => f.id === id) ? { mode: 'inside', id } : buildingView;
}

/**
 * The view as shown: inside a scene that went away from the scenes (hidden, or a new reading)
 * is the building; every other view stays.
 */
export function shownView(view: View, flats: readonly Scene[]): View {
  return view.mode === 'inside' ? viewOf(view.id, flats) : view;
}

/** Where a show goes after scene `index`: the next scene, or its end after the last. */
export function afterScene(
  flats: readonly Scene[],
  index: number,
): { to: 'scene'; id: string } | { to: 'end' } {
  const next = flats[index + 1];
  return next ? { to: 'scene', id: next.id } : { to: 'end' };
}

/** The scene a show starts with: the one inside, else the first; null without scenes. */
export function firstShowScene(insideId: string | null, flats: readonly Scene[]): string | null {
  if (insideId !== null && flats.some((f) => f.id === insideId)) return insideId;
  return flats[0]?.id ?? null;
}

/** What the show must be doing for a scene's clock to be watched for its end. */
export interface PlayThroughWatch {
  presenting: boolean;
  auto: boolean;
  exporting: boolean;
  ended: boolean;
  /** The scene's caption count. */
  steps: number;
  inside: boolean;
}

/**
 * A scene with fewer than two captions never reports a caption change when its loop wraps, so
 * while a show moves on by itself its clock is watched instead.
 */
export function watchesPlayThrough(w: PlayThroughWatch): boolean {
  return w.presenting && w.auto && !w.exporting && !w.ended && w.steps < 2 && w.inside;
}

/** The scene has played through: its clock runs and has passed its story, at least 0.5 s. */
export function playedThrough(
  clock: { paused: boolean; current: number } | null,
  duration: number,
): boolean {
  return clock !== null && !clock.paused && clock.current >= Math.max(duration, 0.5);
}

/**
 * Escape outside an export: a show stops (back to the building once it has ended, else to where
 * it started); inside a scene the player goes back to the building; otherwise nothing.
 */
export function escapeAction(
  presenting: boolean,
  ended: boolean,
  inside: boolean,
): 'stop' | 'stop-to-building' | 'back' | null {
  if (presenting) return ended ? 'stop-to-building' : 'stop';
  return inside ? 'back' : null;
}
