import { describe, expect, it } from 'vitest';
import {
  advance,
  clearMarks,
  cycleRate,
  keyCommand,
  nextTarget,
  previousTarget,
  rateLabel,
  stepRate,
  type AdvanceMarks,
  type KeyContext,
  type KeyPress,
} from './step-clock';

describe('rates', () => {
  it.each([
    [0.5, '0,5x'],
    [1, '1x'],
    [1.5, '1,5x'],
    [2, '2x'],
  ])('%s is labelled %s', (rate, label) => expect(rateLabel(rate)).toBe(label));

  it.each([
    // rate, slower, faster, speed button
    [0.5, 0.5, 1, 1],
    [1, 0.5, 1.5, 1.5],
    [1.5, 1, 2, 2],
    [2, 1.5, 2, 0.5],
    [3, 0.5, 1.5, 1.5],
  ])('from %s: slower %s, faster %s, the button %s', (rate, slower, faster, button) => {
    expect(stepRate(rate, -1)).toBe(slower);
    expect(stepRate(rate, 1)).toBe(faster);
    expect(cycleRate(rate)).toBe(button);
  });
});

describe('step navigation', () => {
  it.each([
    // step, count, scene, scenes, presenting, target
    [0, 4, 0, 3, false, { to: 'step', step: 1 }],
    [3, 4, 0, 3, false, { to: 'scene', scene: 1 }],
    [3, 4, 2, 3, true, { to: 'end' }],
    [3, 4, 2, 3, false, { to: 'last-scene' }],
    [-1, 4, 1, 3, false, { to: 'step', step: 0 }],
    [-1, 0, 0, 2, false, { to: 'scene', scene: 1 }],
    [-1, 0, 1, 2, true, { to: 'end' }],
  ] as const)('next from step %s of %s in scene %s of %s (presenting %s)', (s, c, sc, n, p, t) => {
    expect(nextTarget(s, c, sc, n, p)).toEqual(t);
  });

  it.each([
    [2, 1, { to: 'step', step: 1 }],
    [0, 1, { to: 'scene', scene: 0 }],
    [0, 0, { to: 'step', step: 0 }],
    [-1, 0, { to: 'step', step: 0 }],
  ] as const)('previous from step %s in scene %s', (s, sc, t) => {
    expect(previousTarget(s, sc)).toEqual(t);
  });
});

/** Feeds caption reports to the marks and lists the report indexes at which the show moved on. */
function play(reports: number[], total: number, start: AdvanceMarks = clearMarks, moving = true) {
  let marks = start;
  const went: number[] = [];
  reports.forEach((step, k) => {
    const r = advance(marks, step, total, moving);
    marks = r.marks;
    if (r.go) went.push(k);
  });
  return { went, marks };
}

describe('automatic advance', () => {
  it('moves on when caption 0 comes back after caption 4 of five', () => {
    expect(play([0, 1, 2, 3, 4, 0], 5).went).toEqual([5]);
  });

  it('does not move on at a wrap before the last caption was shown', () => {
    expect(play([0, 1, 2, 0, 1], 5).went).toEqual([]);
  });

  it('after a jump to the last step moves on at the wrap only when the start was marked', () => {
    expect(play([4, 0], 5).went).toEqual([]);
    expect(play([4, 0], 5, { seenStart: true, reachedEnd: false }).went).toEqual([1]);
  });

  it('a one-caption scene moves on at its second showing', () => {
    expect(play([0, 0], 1).went).toEqual([1]);
  });

  it('keeps the end mark while moving on is not allowed', () => {
    const held = play([0, 1, 2, 0], 3, clearMarks, false);
    expect(held.went).toEqual([]);
    expect(held.marks.reachedEnd).toBe(true);
    expect(advance(held.marks, 0, 3, true).go).toBe(true);
  });

  it('ignores a scene without captions', () => {
    expect(play([-1, -1], 0).went).toEqual([]);
  });
});

describe('keys', () => {
  const press = (key: string, more: Partial<KeyPress> = {}): KeyPress => ({
    key,
    shiftKey: false,
    altKey: false,
    ctrlKey: false,
    metaKey: false,
    typing: false,
    ...more,
  });
  const inside: KeyContext = { off: false, exporting: false, shortcutsOpen: false, inside: true };

  it.each([
    [' ', 'play-pause'],
    ['K', 'play-pause'],
    ['PageDown', 'next-scene'],
    ['PageUp', 'previous-scene'],
    ['ArrowRight', 'next-step'],
    ['l', 'next-step'],
    ['ArrowLeft', 'previous-step'],
    ['J', 'previous-step'],
    ['Home', 'start'],
    ['0', 'start'],
    ['End', 'end'],
    ['s', 'stop'],
    ['_', 'slower'],
    ['<', 'slower'],
    ['=', 'faster'],
    ['>', 'faster'],
    ['Escape', 'escape'],
    ['?', 'shortcuts'],
    ['h', 'toggle-controls'],
    ['F', 'toggle-fullscreen'],
    ['x', null],
  ])('inside a scene %j gives %s', (key, command) => {
    expect(keyCommand(press(key), inside)).toBe(command);
  });

  it('reads Shift with the arrows as a scene step', () => {
    expect(keyCommand(press('ArrowRight', { shiftKey: true }), inside)).toBe('next-scene');
    expect(keyCommand(press('ArrowLeft', { shiftKey: true }), inside)).toBe('previous-scene');
  });

  it.each([
    ['an export runs', { exporting: true, shortcutsOpen: true }, 'Escape', 'cancel-export'],
    ['an export runs', { exporting: true }, ' ', null],
    ['an export runs', { exporting: true }, '?', null],
    ['the shortcuts show', { shortcutsOpen: true }, 'Escape', 'close-shortcuts'],
    ['the shortcuts show', { shortcutsOpen: true }, '?', 'close-shortcuts'],
    ['the shortcuts show', { shortcutsOpen: true }, 'ArrowRight', null],
    ['outside a scene', { inside: false }, ' ', null],
    ['outside a scene', { inside: false }, 'Escape', 'escape'],
    ['outside a scene', { inside: false }, 'h', 'toggle-controls'],
    ['the keyboard is off', { off: true, exporting: true }, 'Escape', null],
  ] as const)('while %s, %j gives %s', (_, context, key, command) => {
    expect(keyCommand(press(key), { ...inside, ...context })).toBe(command);
  });

  it.each([{ altKey: true }, { ctrlKey: true }, { metaKey: true }, { typing: true }])(
    'leaves a key alone with %j',
    (more) => {
      expect(keyCommand(press('ArrowRight', more), inside)).toBeNull();
      expect(keyCommand(press('Escape', more), { ...inside, exporting: true })).toBeNull();
    },
  );
});
