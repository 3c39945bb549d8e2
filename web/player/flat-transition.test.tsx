// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { View } from '../building/camera/framing';
import {
  enterSteps,
  leaveSteps,
  useFlatTransition,
  useTimers,
  type TransitionStep,
} from './flat-transition';

const building: View = { mode: 'building', entering: null };
const atDoor: View = { mode: 'building', entering: 'b' };
const inside: View = { mode: 'inside', id: 'b' };

/** What shows `t` ms after a transition from `view` with the veil off. */
function shownAt(steps: readonly TransitionStep[], t: number, view: View) {
  let shown = { view, veil: false };
  for (const step of steps) {
    if (step.at > t) continue;
    shown = { view: step.view ?? shown.view, veil: step.veil ?? shown.veil };
  }
  return shown;
}

describe('the steps of a transition', () => {
  it.each([
    // pace, ms after the start, view, veil
    ['walk', 0, atDoor, false],
    ['walk', 519, atDoor, false],
    ['walk', 520, atDoor, true],
    ['walk', 759, atDoor, true],
    ['walk', 760, inside, false],
    ['fade', 0, building, true],
    ['fade', 179, building, true],
    ['fade', 180, inside, false],
    ['cut', 0, inside, false],
  ] as const)('entering at %s shows, %s ms in, %j (veil %s)', (pace, t, view, veil) => {
    expect(shownAt(enterSteps('b', pace), t, building)).toEqual({ view, veil });
  });

  it.each([
    [0, inside, true],
    [239, inside, true],
    [240, building, false],
  ] as const)('leaving shows, %s ms in, %j (veil %s)', (t, view, veil) => {
    expect(shownAt(leaveSteps(), t, inside)).toEqual({ view, veil });
  });

  it.each(['walk', 'fade', 'cut'] as const)('entering at %s ends inside with the veil off', (p) => {
    expect(shownAt(enterSteps('b', p), Infinity, building)).toEqual({ view: inside, veil: false });
  });
});

describe('playing a transition', () => {
  afterEach(() => vi.useRealTimers());

  function setup() {
    vi.useFakeTimers();
    const views: View[] = [];
    const veils: boolean[] = [];
    const hook = renderHook(() => {
      const timers = useTimers();
      return {
        timers,
        ...useFlatTransition(
          timers,
          (v) => views.push(v),
          (v) => veils.push(v),
        ),
      };
    });
    return { hook, views, veils };
  }

  it('changes the view and the veil at the steps’ times', () => {
    const { hook, views, veils } = setup();
    act(() => hook.result.current.enter('b', 'walk'));
    expect(views).toEqual([atDoor]);
    act(() => vi.advanceTimersByTime(760));
    expect(views).toEqual([atDoor, inside]);
    expect(veils).toEqual([true, false]);
  });

  it('drops the pending steps when the timers are cleared or the component goes', () => {
    const { hook, views, veils } = setup();
    act(() => hook.result.current.leave());
    act(() => hook.result.current.timers.clear());
    act(() => hook.result.current.enter('b', 'fade'));
    hook.unmount();
    vi.advanceTimersByTime(1000);
    expect(views).toEqual([]);
    expect(veils).toEqual([true, true]);
  });
});
