import { describe, expect, it } from 'vitest';
import { fnv1a32, mulberry32 } from './random';
import { lotCount, managerModel, neighbourhood, type Neighbourhood } from './neighbourhood';

const rounded = (hood: Neighbourhood) => ({
  ...hood,
  neighbors: hood.neighbors.map((n) => ({
    ...n,
    x: +n.x.toFixed(6),
    width: +n.width.toFixed(6),
    depth: +n.depth.toFixed(6),
  })),
});

describe('seeded sources', () => {
  it.each([
    ['', 0x811c9dc5],
    ['a', 0xe40c292c],
    ['foobar', 0xbf9cf968],
    ['acme#2', 438842466],
  ])('FNV-1a of %j is %s', (text, hash) => {
    expect(fnv1a32(text)).toBe(hash);
  });

  it('draws the published mulberry32 sequence', () => {
    const draw = mulberry32(1);
    expect([draw(), draw(), draw()].map((v) => +v.toFixed(10))).toEqual([
      0.6270739406, 0.0027357212, 0.52744704,
    ]);
  });
});

describe('neighbourhood', () => {
  it.each([
    [
      'Acme',
      2,
      {
        palette: 3,
        block: 'C',
        awning: '#9b6fd0',
        street: 2,
        mirror: false,
        neighbors: [
          {
            x: -6.587891,
            width: 2.375781,
            depth: 2.157637,
            floors: 5,
            color: '#e8d8c4',
            trim: '#e9e4da',
            shop: null,
          },
          {
            x: 7.170929,
            width: 3.541857,
            depth: 2.225752,
            floors: 3,
            color: '#ead1d1',
            trim: '#fbf7ef',
            shop: '#e2554f',
          },
        ],
      },
    ],
    [
      'acme',
      0,
      {
        palette: 0,
        block: null,
        awning: '#3f9c8f',
        street: 0,
        mirror: false,
        neighbors: [
          {
            x: -6.924402,
            width: 3.048804,
            depth: 1.948758,
            floors: 4,
            color: '#cfdde3',
            trim: '#fbf7ef',
            shop: null,
          },
          {
            x: -10.365165,
            width: 2.678227,
            depth: 2.147886,
            floors: 5,
            color: '#d3d7ea',
            trim: '#fbf7ef',
            shop: '#5b8def',
          },
          {
            x: 7.19019,
            width: 3.580381,
            depth: 2.214014,
            floors: 2,
            color: '#cfdde3',
            trim: '#e9e4da',
            shop: null,
          },
          {
            x: 10.748382,
            width: 2.615774,
            depth: 2.199204,
            floors: 4,
            color: '#d6e2cf',
            trim: '#e9e4da',
            shop: '#3f9c8f',
          },
        ],
      },
    ],
    [
      'Ünïcode 🏠 Owner',
      7,
      {
        palette: 5,
        block: 'H',
        awning: '#3f9c8f',
        street: 1,
        mirror: true,
        neighbors: [
          {
            x: -6.507048,
            width: 2.214097,
            depth: 2.060697,
            floors: 3,
            color: '#e8d8c4',
            trim: '#f4f1ea',
            shop: null,
          },
          {
            x: 6.729847,
            width: 2.659695,
            depth: 2.216346,
            floors: 5,
            color: '#cfdde3',
            trim: '#fbf7ef',
            shop: '#3f9c8f',
          },
          {
            x: 10.2063,
            width: 2.974208,
            depth: 2.20812,
            floors: 5,
            color: '#e8d8c4',
            trim: '#fbf7ef',
            shop: '#9b6fd0',
          },
        ],
      },
    ],
  ])('%s on plot %s', (owner, lot, expected) => {
    expect(rounded(neighbourhood(owner, lot))).toEqual(expected);
  });

  it('is the same street for the same owner in any case, and another for another plot', () => {
    expect(neighbourhood('ACME', 2)).toEqual(neighbourhood('acme', 2));
    expect(neighbourhood('Acme', 3)).not.toEqual(neighbourhood('Acme', 2));
  });

  it.each([-3, Number.NaN, 0.4])('treats plot %s as plot 0', (lot) => {
    expect(neighbourhood('Acme', lot)).toEqual(neighbourhood('Acme', 0));
  });

  it('names blocks from A round to Z', () => {
    expect(neighbourhood('x', 25).block).toBe('Z');
    expect(neighbourhood('x', 26).block).toBe('A');
  });
});

describe('plots and the manager', () => {
  it.each([
    [0, 4, 1],
    [4, 4, 1],
    [5, 4, 2],
    [10, 4, 2],
    [11, 4, 3],
    [Number.NaN, 4, 1],
  ])('%s floors with %s on the first plot need %s plots', (total, first, plots) => {
    expect(lotCount(total, first)).toBe(plots);
  });

  it.each([
    ['', 'character-female-e'],
    ['a', 'character-male-e'],
    ['A', 'character-male-e'],
    ['b', 'character-female-b'],
    ['c', 'character-male-c'],
    ['ab', 'character-male-e'],
    ['Tarvokine Labs', 'character-male-c'],
    ['open source foundation', 'character-female-b'],
  ])('the manager of %j is %s', (owner, model) => {
    expect(managerModel(owner)).toBe(model);
  });
});
