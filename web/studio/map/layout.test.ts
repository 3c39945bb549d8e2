import { describe, expect, it } from 'vitest';
import {
  churnByComponent,
  clip,
  commitFilesByComponent,
  curvePath,
  heatColor,
  heatLevel,
  mapLayout,
  orderRows,
  tenths,
  wrapLabel,
} from './layout';
import { component, dep, model } from './__fixtures__/model';

describe('mapLayout', () => {
  it('splits a band of 7 into rows of 5 and 2, the second row centred', () => {
    const ids = ['a', 'b', 'c', 'd', 'e', 'f', 'g'];
    const layout = mapLayout(model(ids.map((id) => component(id, 'logic'))), false);
    expect(layout.width).toBe(224 + 1016);
    expect(layout.bands).toEqual([{ key: 'logic', top: 0, height: 44 + 2 * 66 + 22 }]);
    expect(layout.height).toBe(198);
    expect(layout.boxes.get('a')).toEqual({ x: 200, y: 22, w: 184, h: 66 });
    expect(layout.boxes.get('e')).toEqual({ x: 200 + 4 * 208, y: 22, w: 184, h: 66 });
    expect(layout.boxes.get('f')).toEqual({ x: 512, y: 110, w: 184, h: 66 });
    expect(layout.boxes.get('g')).toEqual({ x: 720, y: 110, w: 184, h: 66 });
  });

  it('orders bands by layer and sorts each by name in Portuguese collation, externals last', () => {
    const m = model(
      [
        component('z', 'logic', { name: 'Zeta' }),
        component('b', 'logic', { name: 'banco' }),
        component('a2', 'logic', { name: 'Árvore' }),
        component('a1', 'logic', { name: 'água' }),
        component('t', 'tests'),
        component('s', 'interface'),
      ],
      [],
      [{ id: 'pg', name: 'Postgres', kind: 'database', usedBy: [] }],
    );
    const layout = mapLayout(m, false);
    expect(layout.bands.map((b) => b.key)).toEqual(['interface', 'logic', 'external']);
    const xs = ['a1', 'a2', 'b', 'z'].map((id) => layout.boxes.get(id)!.x);
    expect(xs).toEqual([...xs].sort((p, q) => p - q));
    // Bands stack 14 apart; the external band's boxes are 44 high.
    const [screens, logic, external] = layout.bands;
    expect(logic!.top).toBe(screens!.top + screens!.height + 14);
    expect(external!.height).toBe(44 + 44);
    expect(layout.boxes.get('ext:pg')!.h).toBe(44);
    expect(layout.boxes.has('t')).toBe(false);
    expect(mapLayout(m, true).bands.map((b) => b.key)).toContain('tests');
  });

  it('has no band and no width beyond the label column without components or services', () => {
    const layout = mapLayout(model([]), false);
    expect(layout).toMatchObject({ width: 224, height: 0, bands: [], edges: [] });
  });

  it('draws no edge for a self-dependency, or for one whose end is hidden or unknown', () => {
    const m = model(
      [component('a', 'api'), component('b', 'data'), component('t', 'tests')],
      [dep('a', 'a'), dep('a', 'b', 2), dep('a', 't'), dep('a', 'nowhere')],
      [{ id: 'mail', name: 'SMTP', kind: 'email', usedBy: ['b', 't', 'gone'] }],
    );
    const hidden = mapLayout(m, false);
    expect(hidden.edges.map((e) => [e.from, e.to, e.kind])).toEqual([
      ['a', 'b', 'dependency'],
      ['b', 'ext:mail', 'usage'],
    ]);
    const shown = mapLayout(m, true);
    expect(shown.edges).toHaveLength(4);
  });

  it.each([
    ['a negative weight', -5],
    ['a NaN weight', Number.NaN],
    ['an infinite weight', Number.POSITIVE_INFINITY],
  ])('gives %s a finite width and keeps the others scaled', (_, weight) => {
    const m = model(
      [component('a', 'api'), component('b', 'logic'), component('c', 'data')],
      [dep('a', 'b', weight), dep('b', 'c', 4), dep('a', 'c', 1)],
    );
    const widths = mapLayout(m, false).edges.map((e) => e.width);
    expect(widths).toEqual([1, 4, 2.5]);
  });

  it('orders rows by distinct neighbours: a dependency named twice or both ways counts once', () => {
    // x's neighbours above are a and c, so its average is 1 and it ties with y (b, at 1) and
    // keeps its place after y; counting a → x twice or x → a as well would move it first.
    const comps = [
      component('a', 'api'),
      component('b', 'api'),
      component('c', 'api'),
      component('y', 'logic', { name: 'p' }),
      component('x', 'logic', { name: 'q' }),
    ];
    const once = [dep('a', 'x'), dep('c', 'x'), dep('b', 'y')];
    const twice = [...once, dep('a', 'x'), dep('x', 'a')];
    const order = (deps: ReturnType<typeof dep>[]) => {
      const boxes = mapLayout(model(comps, deps), false).boxes;
      return ['x', 'y'].sort((p, q) => boxes.get(p)!.x - boxes.get(q)!.x);
    };
    expect(order(once)).toEqual(['y', 'x']);
    expect(order(twice)).toEqual(order(once));
  });

  it('gives every edge width 1 when no weight is above 0', () => {
    const m = model([component('a', 'api'), component('b', 'logic')], [dep('a', 'b', 0)]);
    expect(mapLayout(m, false).edges[0]!.width).toBe(1);
  });
});

describe('orderRows', () => {
  const nb = (pairs: [string, string][]) => {
    const m = new Map<string, Set<string>>();
    for (const [a, b] of pairs) {
      m.set(a, (m.get(a) ?? new Set()).add(b));
      m.set(b, (m.get(b) ?? new Set()).add(a));
    }
    return m;
  };

  it.each([
    [
      'uncrosses two pairs',
      [
        ['a', 'b'],
        ['x', 'y'],
      ],
      [
        ['a', 'y'],
        ['b', 'x'],
      ],
      [
        ['a', 'b'],
        ['y', 'x'],
      ],
    ],
    [
      'keeps items without neighbours at their index',
      [
        ['a', 'b', 'c'],
        ['x', 'y', 'z'],
      ],
      [['c', 'x']],
      [
        ['a', 'b', 'c'],
        ['y', 'x', 'z'],
      ],
    ],
    ['sweeps upwards too', [['p', 'q', 'r'], ['a']], [['r', 'a']], [['p', 'r', 'q'], ['a']]],
    ['leaves a single row alone', [['b', 'a']], [['a', 'b']], [['b', 'a']]],
  ] as [string, string[][], [string, string][], string[][]][])('%s', (_, rows, pairs, expected) => {
    expect(orderRows(rows, nb(pairs))).toEqual(expected);
  });
});

describe('tenths', () => {
  it.each([
    [292, '292'],
    [292.34, '292.3'],
    [-0.3, '-0.3'],
    [-0.04, '0'],
    [-12.25, '-12.2'],
    [0.05, '0.1'],
  ])('%s is written %j', (v, text) => {
    expect(tenths(v)).toBe(text);
  });
});

describe('curvePath', () => {
  const box = (x: number, y: number, h = 66) => ({ x, y, w: 184, h });
  it.each([
    [
      'below: bottom centre to top centre',
      box(200, 22),
      box(408, 200),
      'M292 88 C292 144 500 144 500 200',
    ],
    [
      'above: top centre to bottom centre',
      box(408, 200),
      box(200, 22),
      'M500 200 C500 144 292 144 292 88',
    ],
    [
      'the same band: bottom to bottom, bowing 28 below',
      box(200, 22),
      box(616, 22),
      'M292 88 C292 116 708 116 708 88',
    ],
    [
      'rounded to one decimal',
      box(200.333, 22.25),
      box(408, 200.07),
      'M292.3 88.3 C292.3 144.2 500 144.2 500 200.1',
    ],
  ])('%s', (_, a, b, d) => {
    expect(curvePath(a, b)).toBe(d);
  });
});

describe('heat', () => {
  it.each([
    [0, 10, 0],
    [10, 10, 1],
    [2.5, 10, 0.5],
    [20, 10, 1],
    [5, 0, 0],
    [-4, 10, 0],
    [4, -10, 0],
    [Number.NaN, 10, 0],
  ])('heatLevel(%s, %s) = %s', (total, largest, level) => {
    expect(heatLevel(total, largest)).toBe(level);
  });

  it.each([
    [0, '#fff7ec'],
    [0.25, '#f9c28a'],
    [0.5, '#f28c28'],
    [1, '#c2410c'],
    [-1, '#fff7ec'],
    [3, '#c2410c'],
    [Number.NaN, '#fff7ec'],
  ])('heatColor(%s) = %s', (value, colour) => {
    expect(heatColor(value)).toBe(colour);
  });

  it('adds churn per component, leaving out files outside every component and bad counts', () => {
    const components = [
      component('api', 'api'),
      component('api/users', 'api'),
      component('db', 'data'),
    ];
    const churn = churnByComponent(components, [
      { path: 'api/index.ts', additions: 3, deletions: 1 },
      { path: 'api/users/list.ts', additions: 10, deletions: 2 },
      { path: 'api/users/edit.ts', additions: -4, deletions: Number.NaN },
      { path: 'README.md', additions: 50, deletions: 0 },
    ]);
    expect(Object.fromEntries(churn)).toEqual({
      api: { additions: 3, deletions: 1, total: 4 },
      'api/users': { additions: 10, deletions: 2, total: 12 },
    });
  });

  it('fills the largest #c2410c and a quarter of it #f28c28', () => {
    expect(heatColor(heatLevel(40, 40))).toBe('#c2410c');
    expect(heatColor(heatLevel(10, 40))).toBe('#f28c28');
  });
});

describe('commitFilesByComponent', () => {
  const components = [component('a', 'logic'), component('b', 'logic')];
  it('badges both components of a rename across them, and a file once per component', () => {
    const counts = commitFilesByComponent(components, [
      { path: 'b/new.ts', previousPath: 'a/old.ts' },
      { path: 'a/x.ts', previousPath: 'a/y.ts' },
      { path: 'elsewhere/z.ts', previousPath: null },
    ]);
    expect(Object.fromEntries(counts)).toEqual({ a: 2, b: 1 });
  });
});

describe('labels', () => {
  it.each([
    ['Regras de negócio', 16, ['Regras de', 'negócio']],
    ['Curta', 16, ['Curta']],
    ['  muitos   espaços  aqui ', 30, ['muitos espaços aqui']],
    ['Tarefas em segundo plano para sempre', 16, ['Tarefas em', 'segundo plano p…']],
    ['Infraestruturadaempresa grande', 16, ['Infraestruturad…', 'grande']],
    ['Inteligência artificial', 16, ['Inteligência', 'artificial']],
  ])('wrapLabel(%j, %i)', (text, n, lines) => {
    expect(wrapLabel(text, n)).toEqual(lines);
  });

  it.each([
    ['abcdef', 6, 'abcdef'],
    ['abcdefg', 6, 'abcde…'],
    ['abcd  efg', 6, 'abcd…'],
    ['🤖🤖🤖🤖', 3, '🤖🤖…'],
  ])('clip(%j, %i) = %j', (text, n, out) => {
    expect(clip(text, n)).toBe(out);
  });
});
