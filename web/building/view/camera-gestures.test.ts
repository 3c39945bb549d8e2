// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { fromCentre, pinchOf, typingInto } from './camera-gestures';

describe('gesture geometry', () => {
  const rect = { left: 100, top: 50, width: 800, height: 600 };
  it.each([
    [500, 350, [0, 0]],
    [100, 50, [-400, -300]],
    [900, 650, [400, 300]],
    [520, 300, [20, -50]],
  ] as const)('the window point (%s, %s) is %j from the canvas middle', (x, y, point) => {
    expect(fromCentre(rect, x, y)).toEqual(point);
  });

  it.each([
    [[0, 0], [30, 40], 50, [15, 20]],
    [[10, 10], [10, 10], 0, [10, 10]],
    [[-20, 5], [20, 5], 40, [0, 5]],
  ] as const)('fingers at %j and %j are %s apart around %j', (a, b, distance, centre) => {
    expect(pinchOf([...a], [...b])).toEqual({ distance, centre });
  });
});

describe('typing', () => {
  const element = (tag: string, editable = false) => {
    const e = document.createElement(tag);
    if (editable) e.contentEditable = 'true';
    Object.defineProperty(e, 'isContentEditable', { value: editable });
    return e;
  };
  it.each([
    ['an input', element('input'), true],
    ['a text area', element('textarea'), true],
    ['a select', element('select'), true],
    ['editable text', element('div', true), true],
    ['a button', element('button'), false],
    ['the canvas', element('canvas'), false],
    ['nothing', null, false],
  ])('into %s: %s', (_, target, typing) => expect(typingInto(target)).toBe(typing));
});
