import { describe, expect, it } from 'vitest';
import {
  automaticLayout,
  isArranged,
  movedLayout,
  orderedLanes,
  rewordedLayout,
  shiftedLanes,
  shownKind,
} from './diagram-edits';
import { emptyLayout, type DiagramLayout } from './diagram-store';

const arranged: DiagramLayout = {
  moved: { usecase: { a: { x: 1, y: 2 } }, activity: {} },
  order: ['db', 'api'],
  texts: { s1: { from: 'Pays', to: 'Pays by card' } },
};

describe('the kind shown', () => {
  it.each([
    ['activity', ['sequence', 'activity'], 'activity'],
    ['usecase', ['sequence', 'activity'], 'sequence'],
    [null, ['expanded'], 'expanded'],
    ['sequence', [], null],
  ] as const)('chosen %s among %j: %s', (chosen, kinds, kind) => {
    expect(shownKind(chosen, kinds)).toBe(kind);
  });
});

describe('an arrangement by hand', () => {
  it.each([
    ['sequence', arranged, true],
    ['usecase', arranged, true],
    ['activity', arranged, false],
    ['expanded', arranged, false],
    ['sequence', emptyLayout(), false],
  ] as const)('of the %s drawing in %j: %s', (kind, layout, yes) => {
    expect(isArranged(layout, kind)).toBe(yes);
  });

  it('moves a node from where the drag began, keeping the other drawing', () => {
    const next = movedLayout(arranged, 'usecase', 'a', { x: 1, y: 2 }, 10, -5);
    expect(next.moved).toEqual({ usecase: { a: { x: 11, y: -3 } }, activity: {} });
    expect(movedLayout(emptyLayout(), 'activity', 'n', { x: 0, y: 0 }, 3, 4).moved).toEqual({
      activity: { n: { x: 3, y: 4 } },
    });
  });

  it.each([
    ['sequence', { usecase: { a: { x: 1, y: 2 } }, activity: {} }, []],
    ['usecase', { activity: {} }, ['db', 'api']],
    ['expanded', arranged.moved, ['db', 'api']],
  ] as const)('back to automatic for %s', (kind, moved, order) => {
    const next = automaticLayout(arranged, kind);
    expect(next.moved).toEqual(moved);
    expect(next.order).toEqual(order);
    expect(arranged.order).toEqual(['db', 'api']);
  });
});

describe('a rewording', () => {
  it.each([
    // node, its own text, typed, the texts then (null: nothing stored)
    [
      's2',
      'Ships',
      '  Ships fast ',
      { ...arranged.texts, s2: { from: 'Ships', to: 'Ships fast' } },
    ],
    ['s1', 'Pays', 'Pays', {}],
    ['s1', 'Pays', '   ', null],
    ['title', null, 'New title', null],
  ])('of %s (own %j) typed %j', (node, own, typed, texts) => {
    const next = rewordedLayout(arranged, node, own, typed);
    expect(next === null ? null : next.texts).toEqual(texts);
  });
});

describe('the sequence’s lanes', () => {
  const lanes = [{ id: 'user' }, { id: 'api' }, { id: 'db' }];
  it.each([
    [[], ['user', 'api', 'db']],
    [
      ['db', 'api'],
      ['db', 'api', 'user'],
    ],
    [
      ['gone', 'user'],
      ['user', 'api', 'db'],
    ],
  ])('in the order %j: %j', (order, ids) => {
    expect(orderedLanes(lanes, order).map((l) => l.id)).toEqual(ids);
  });

  it.each([
    ['api', -1, ['api', 'user', 'db']],
    ['api', 1, ['user', 'db', 'api']],
    ['user', -1, null],
    ['db', 1, null],
    ['gone', 1, null],
  ] as const)('%s moved by %s: %j', (id, by, ids) => {
    expect(shiftedLanes(['user', 'api', 'db'], id, by)).toEqual(ids);
  });
});
