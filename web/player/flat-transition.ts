// The walk into a flat and back out, shared by the player and the web entry: the camera first
// moves to the flat's door, a white veil covers the cut, and the flat's inside shows as the veil
// lifts. What happens when is a pure list of steps; the hook plays such a list on timers that
// all go together, at a route change, a new transition the caller starts, or unmount.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import type { View } from '../building/camera/framing';

/**
 * How a flat is entered: `walk` to its door first, `fade` straight through the veil (a quick
 * jump or reduced motion in the player), `cut` at once with no veil (reduced motion on the web).
 */
export type Pace = 'walk' | 'fade' | 'cut';

/** What changes `at` milliseconds after the transition starts; an absent field stays. */
export interface TransitionStep {
  at: number;
  view?: View;
  veil?: boolean;
}

const building: View = { mode: 'building', entering: null };

/** The steps of entering flat `id` at `pace`. */
export function enterSteps(id: string, pace: Pace): TransitionStep[] {
  const inside: View = { mode: 'inside', id };
  if (pace === 'cut') return [{ at: 0, view: inside }];
  if (pace === 'fade')
    return [
      { at: 0, veil: true },
      { at: 180, view: inside, veil: false },
    ];
  return [
    { at: 0, view: { mode: 'building', entering: id } },
    { at: 520, veil: true },
    { at: 760, view: inside, veil: false },
  ];
}

/** The steps of leaving a flat for the building. */
export function leaveSteps(): TransitionStep[] {
  return [
    { at: 0, veil: true },
    { at: 240, view: building, veil: false },
  ];
}

export interface Timers {
  /** Runs `run` after `ms` milliseconds unless the timers are cleared first. */
  later: (ms: number, run: () => void) => void;
  /** Cancels every pending run. */
  clear: () => void;
}

/** Timeouts that all go at once: when the caller clears them and when the component goes away. */
export function useTimers(): Timers {
  const pending = useRef(new Set<ReturnType<typeof setTimeout>>());
  const later = useCallback((ms: number, run: () => void) => {
    const id = setTimeout(() => {
      pending.current.delete(id);
      run();
    }, ms);
    pending.current.add(id);
  }, []);
  const clear = useCallback(() => {
    for (const id of pending.current) clearTimeout(id);
    pending.current.clear();
  }, []);
  useEffect(() => clear, [clear]);
  return useMemo(() => ({ later, clear }), [later, clear]);
}

/**
 * Plays transitions on `timers`: steps at 0 at once, the others later. The caller clears the
 * timers first when a new transition must cancel a pending one.
 */
export function useFlatTransition(
  timers: Timers,
  setView: (view: View) => void,
  setVeil: (on: boolean) => void,
) {
  const play = useCallback(
    (steps: readonly TransitionStep[]) => {
      for (const step of steps) {
        const apply = () => {
          if (step.view) setView(step.view);
          if (step.veil !== undefined) setVeil(step.veil);
        };
        if (step.at === 0) apply();
        else timers.later(step.at, apply);
      }
    },
    [timers, setView, setVeil],
  );
  const enter = useCallback((id: string, pace: Pace) => play(enterSteps(id, pace)), [play]);
  const leave = useCallback(() => play(leaveSteps()), [play]);
  return useMemo(() => ({ enter, leave }), [enter, leave]);
}
