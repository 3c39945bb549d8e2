import { describe, expect, it } from 'vitest';
import { weathers } from '../building/street/weather';
import { demoBuilding } from './demo';
import { accountStatus, buildingCount, cardBand, nextWeather, shownBuilding } from './town';
import type { BuildingState, ReadyState } from './use-building';

const owner = { login: 'ana', name: 'Ana', avatarUrl: '' } as ReadyState['owner'];
const lot = (n: number, next: string | null = null) => ({
  flats: Array.from({ length: n }, () => ({}) as ReadyState['lots'][number]['flats'][number]),
  next,
  fetched: 0,
});
const ready: ReadyState = {
  kind: 'ready',
  owner,
  total: 20,
  lots: [lot(6, 'c1')],
  at: 0,
  trip: 'idle',
};
const demo = demoBuilding();

describe('the building shown', () => {
  it.each([
    // account route, the account's state, shown, status card
    ['an account ready', true, ready, ready, null],
    ['an account loading', true, { kind: 'loading' }, null, { error: null }],
    ['an account not asked yet', true, null, null, { error: null }],
    [
      'an account failed',
      true,
      { kind: 'error', error: 'not-found' },
      null,
      { error: 'not-found' },
    ],
    ['the landing or the demo', false, null, demo, null],
  ] as const)('%s', (_, account, state, shown, status) => {
    const s = state as BuildingState;
    expect(shownBuilding(account, s, () => demo)).toBe(shown);
    expect(accountStatus(account, s)).toEqual(status);
  });

  it.each<[string, ReadyState | null, boolean, number]>([
    // shown, account, count
    ['nothing shown', null, true, 0],
    ['the demo', demo, false, 1],
    ['an account announcing more', ready, true, 4],
    ['an account of one page', { ...ready, lots: [lot(6)] }, true, 1],
  ])('%s counts its buildings', (_, shown, account, count) => {
    expect(buildingCount(shown, account)).toBe(count);
  });
});

describe('the weather', () => {
  it('cycles through every kind and back to the first', () => {
    const seen = [weathers[0]!];
    for (let k = 0; k < weathers.length; k++) seen.push(nextWeather(seen[seen.length - 1]!));
    expect(seen).toEqual([...weathers, weathers[0]]);
  });
});

describe('the cards’ band', () => {
  const box = (left: number, right: number, bottom: number) => ({
    left,
    right,
    bottom,
    width: right - left,
  });
  it.each([
    // header items, footer top, window width and height, band
    ['an item over the middle', [box(400, 600, 70.2)], 700, 1000, 800, { top: 71, bottom: 100 }],
    [
      'items beside the middle',
      [box(0, 200, 90), box(800, 1000, 90)],
      700,
      1000,
      800,
      { top: 0, bottom: 100 },
    ],
    [
      'a hidden item',
      [{ left: 400, right: 400, bottom: 90, width: 0 }],
      null,
      1000,
      800,
      { top: 0, bottom: 0 },
    ],
    [
      'the lowest of several',
      [box(300, 500, 60), box(500, 700, 110)],
      null,
      1000,
      800,
      { top: 110, bottom: 0 },
    ],
    ['a narrow window', [box(0, 40, 50)], 500, 360, 640, { top: 50, bottom: 140 }],
  ])('%s', (_, items, footer, width, height, band) => {
    expect(cardBand(items, footer, width, height)).toEqual(band);
  });
});
