// The player's decisions, as pure functions the view calls: where "next" and "previous" lead from
// a step of a scene, the playback rate a key or the speed button gives, when a presented scene
// moves on by itself, and which command a key press means. The view owns the timers, the clock
// and the state; nothing here reads the page.

import { rates } from './timeline';

/** A rate's label: its number with a decimal comma, then "x" ("0,5x", "1x", "1,5x", "2x"). */
export function rateLabel(rate: number): string {
  return `${String(rate).replace('.', ',')}x`;
}

/** The rate list's index of a rate; an unknown rate counts as 1x. */
function rateIndex(rate: number): number {
  const k = rates.indexOf(rate);
  return k >= 0 ? k : rates.indexOf(1);
}

/** One step slower or faster, clamped at the list's ends. */
export function stepRate(rate: number, by: -1 | 1): number {
  const k = Math.min(rates.length - 1, Math.max(0, rateIndex(rate) + by));
  return rates[k]!;
}

/** The speed button: the next faster rate, and after the fastest the slowest. */
export function cycleRate(rate: number): number {
  return rates[(rateIndex(rate) + 1) % rates.length]!;
}

/** Where a step command leads. */
export type StepTarget =
  | { to: 'step'; step: number }
  | { to: 'scene'; scene: number }
  | { to: 'end' }
  | { to: 'last-scene' };

/**
 * "Next" from step `step` of `count` in scene `scene` of `scenes`: the next step; after the last
 * step the next scene; after the last scene the end of the show while presenting, else a "this
 * is the last scene" answer. A scene without steps goes on to the next scene at once.
 */
export function nextTarget(
  step: number,
  count: number,
  scene: number,
  scenes: number,
  presenting: boolean,
): StepTarget {
  if (step + 1 < count) return { to: 'step', step: Math.max(0, step + 1) };
  if (scene + 1 < scenes) return { to: 'scene', scene: scene + 1 };
  return presenting ? { to: 'end' } : { to: 'last-scene' };
}

/** "Previous": the previous step; at step 0 the previous scene; in the first scene, step 0. */
export function previousTarget(step: number, scene: number): StepTarget {
  if (step > 0) return { to: 'step', step: step - 1 };
  if (scene > 0) return { to: 'scene', scene: scene - 1 };
  return { to: 'step', step: 0 };
}

/** The two marks of the automatic advance. */
export interface AdvanceMarks {
  seenStart: boolean;
  reachedEnd: boolean;
}

export const clearMarks: AdvanceMarks = { seenStart: false, reachedEnd: false };

/**
 * What a caption report (step of total) does to the marks while a scene plays. `go` is true when
 * the presentation should move on: the loop came back to caption 0 after the last caption was
 * shown, having seen the scene's start first. `moving` says whether moving on is allowed now
 * (presenting, auto-advance on, no export running).
 */
export function advance(
  marks: AdvanceMarks,
  step: number,
  total: number,
  moving: boolean,
): { marks: AdvanceMarks; go: boolean } {
  if (step === 0 && marks.reachedEnd && moving) return { marks: clearMarks, go: true };
  let { seenStart, reachedEnd } = marks;
  if (step === 0 || step === 1) seenStart = true;
  if (total > 0 && step === total - 1 && seenStart) reachedEnd = true;
  return { marks: { seenStart, reachedEnd }, go: false };
}

/** The commands a key can give. */
export type PlayerCommand =
  | 'cancel-export'
  | 'close-shortcuts'
  | 'escape'
  | 'shortcuts'
  | 'toggle-controls'
  | 'toggle-fullscreen'
  | 'play-pause'
  | 'next-scene'
  | 'previous-scene'
  | 'next-step'
  | 'previous-step'
  | 'start'
  | 'end'
  | 'stop'
  | 'slower'
  | 'faster';

export interface KeyPress {
  key: string;
  shiftKey: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  /** The key went to an editable element, an input, a text area or a select. */
  typing: boolean;
}

export interface KeyContext {
  /** The keyboard is off (the caller's keysOff, or the setup dialog is open). */
  off: boolean;
  exporting: boolean;
  shortcutsOpen: boolean;
  inside: boolean;
}

const insideKeys: Readonly<Record<string, PlayerCommand>> = {
  ' ': 'play-pause',
  k: 'play-pause',
  K: 'play-pause',
  PageDown: 'next-scene',
  PageUp: 'previous-scene',
  ArrowRight: 'next-step',
  l: 'next-step',
  L: 'next-step',
  ArrowLeft: 'previous-step',
  j: 'previous-step',
  J: 'previous-step',
  Home: 'start',
  '0': 'start',
  End: 'end',
  s: 'stop',
  S: 'stop',
  '-': 'slower',
  _: 'slower',
  ',': 'slower',
  '<': 'slower',
  '+': 'faster',
  '=': 'faster',
  '.': 'faster',
  '>': 'faster',
};

/**
 * The command of a key press, in order of precedence: an export running takes only Escape; the
 * shortcuts dialog only Escape and "?"; then Escape, "?", H and F anywhere; the rest only inside a
 * scene. Null for a key the player does not handle (its default is then left alone).
 */
export function keyCommand(press: KeyPress, context: KeyContext): PlayerCommand | null {
  if (context.off || press.altKey || press.ctrlKey || press.metaKey || press.typing) return null;
  const { key } = press;
  if (context.exporting) return key === 'Escape' ? 'cancel-export' : null;
  if (context.shortcutsOpen) return key === 'Escape' || key === '?' ? 'close-shortcuts' : null;
  if (key === 'Escape') return 'escape';
  if (key === '?') return 'shortcuts';
  if (key === 'h' || key === 'H') return 'toggle-controls';
  if (key === 'f' || key === 'F') return 'toggle-fullscreen';
  if (!context.inside) return null;
  if (press.shiftKey && key === 'ArrowRight') return 'next-scene';
  if (press.shiftKey && key === 'ArrowLeft') return 'previous-scene';
  return Object.hasOwn(insideKeys, key) ? insideKeys[key]! : null;
}
