// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import mermaid from 'mermaid';
import type { Requirement } from '../analysis/model';
import { activityGraph, activityLayout } from './activity';
import {
  diagramSlug,
  mermaidSafe,
  mermaidText,
  requirementMarkdown,
  type DiagramKind,
} from './export';
import { parseLayout, reworded } from './diagram-store';
import { useCaseActors, layoutUseCase } from './usecase';
import { wrapWords } from './wrap';
import { byId, items, shopModel } from './__fixtures__/shop';

describe('activityGraph', () => {
  it('branches at the origin, returns where the alternative says, and boxes what is missing', () => {
    const g = activityGraph(byId('RF01'));
    expect(g.nodes.map((n) => [n.id, n.kind, n.label.pt])).toEqual([
      ['start', 'start', 'Início'],
      ['m0', 'step', '1. Cliente → Tela de pedidos: escolhe os pratos'],
      ['m1', 'step', '2. Tela de pedidos → Cozinh: envia o pedido "urgente" [mesa 3]'],
      ['d1', 'decision', 'Fluxo alternativo?'],
      ['m2', 'step', '3. Cozinha → Postgres: guarda o pedido'],
      ['a0_0', 'step', '2a. Tela de pedidos → Cliente: mostra o aviso'],
      ['origin1', 'missing', 'Origem 9a não encontrada'],
      ['a1_0', 'step', '9a. Cozinha → Cliente: avisa'],
      ['missing1', 'missing', 'Passo 7 não encontrado'],
      ['end', 'end', 'Fim'],
    ]);
    expect(g.edges.map((e) => [e.from, e.to, e.label?.en ?? null, e.alternative ?? null])).toEqual([
      ['start', 'm0', null, null],
      ['m0', 'm1', null, null],
      ['m1', 'd1', null, null],
      ['d1', 'm2', 'Continue', null],
      ['m2', 'end', null, null],
      ['d1', 'a0_0', 'Sem pratos', 0],
      ['a0_0', 'end', null, null],
      ['origin1', 'a1_0', 'Mesa fechada', 1],
      ['a1_0', 'missing1', null, null],
    ]);
  });

  it('goes from start to end with no steps, and labels the closing edge of an empty alternative', () => {
    const base = byId('RF01');
    const r: Requirement = {
      ...base,
      alternatives: [{ n: '1a', when: 'Sem login', steps: [], ends: 'next' }],
    };
    expect(activityGraph({ ...base, main: [], alternatives: [] }).edges).toEqual([
      { from: 'start', to: 'end' },
    ]);
    expect(activityGraph(r).edges.filter((e) => e.alternative === 0)).toEqual([
      { from: 'd0', to: 'm1', alternative: 0, label: { pt: 'Sem login', en: 'Sem login' } },
    ]);
  });
});

describe('activityLayout', () => {
  it('stands the main column at x 50, the alternative at 390 and the missing origin below', () => {
    const r = byId('RF01');
    const laid = activityLayout(activityGraph(r), r, 'pt');
    const at = Object.fromEntries(
      laid.nodes.map((n) => [n.id, [n.x, n.y, n.h] as [number, number, number]]),
    );
    expect(at.start).toEqual([50, 16, 44]);
    expect(at.m0).toEqual([50, 110, 68]);
    expect(at.d1![0]).toBe(50);
    expect(at.a0_0![0]).toBe(390);
    // The alternative's first step: decision top + 90 + one condition line + 40.
    expect(at.a0_0![1]).toBe(at.d1![1] + 90 + 19 + 40);
    expect(at.origin1![0]).toBe(390);
    expect(at.origin1![1]).toBeGreaterThan(
      Math.max(at.m2![1] + at.m2![2], at.a0_0![1] + at.a0_0![2]),
    );
    expect(at.end![0]).toBe(50);
    expect(at.end![1]).toBeGreaterThan(at.missing1![1]);
    // As high as the end's top + 70, grown to the boxes' bounds with a margin of 40.
    expect(laid.box.y + laid.box.h).toBe(at.end![1] + 44 + 40);
    const straight = laid.edges.find((e) => e.from === 'start')!;
    expect(straight.d).toBe('M180 60 L180 110');
  });

  it('routes around a moved box and grows the picture to hold it', () => {
    const r = byId('RF02');
    const laid = activityLayout(activityGraph(r), r, 'en', { m1: { x: 600, y: -300 } });
    const m1 = laid.nodes.find((n) => n.id === 'm1')!;
    expect(laid.box.w).toBeGreaterThanOrEqual(m1.x + m1.w + 40);
    expect(laid.box.y).toBeLessThan(0);
    const into = laid.edges.find((e) => e.to === 'm1')!;
    expect(into.d.split(' L')).toHaveLength(4);
  });
});

describe('use case', () => {
  it('keeps people and services, not the parts, with the own actor first', () => {
    expect(useCaseActors(byId('RF01'), shopModel).map((a) => a.id)).toEqual([
      'name:cliente',
      'e:pg',
    ]);
    expect(useCaseActors(byId('RF03'), shopModel)).toEqual([]);
    expect(useCaseActors(items[3]!, shopModel).map((a) => a.name.pt)).toEqual(['gerente']);
  });

  it('stacks actors from y 38 and centres the use case between them and the system box', () => {
    const r = byId('RF01');
    const laid = layoutUseCase(useCaseActors(r, shopModel), r, 'loja', 'pt');
    expect(laid.actors.map((a) => [a.top, a.height])).toEqual([
      [38, 119],
      [157, 119],
    ]);
    // d = max(230 + 22 + 19, 276 + 20) = 296; the ellipse stands at (296 + 19) / 2.
    expect(laid.ellipse).toMatchObject({ cx: 448, cy: 157.5, rx: 148, ry: 55 });
    expect(laid.system).toMatchObject({ x: 270, w: 626 - 270 });
    expect(laid.links[0]).toEqual({ x1: 145, y1: 73, x2: 300, y2: 157.5 });
    expect(laid.box.w).toBeGreaterThanOrEqual(640);
    const moved = layoutUseCase(useCaseActors(r, shopModel), r, 'loja', 'pt', {
      'name:cliente': { x: 700, y: 0 },
    });
    expect(moved.links[0]).toMatchObject({ x1: 765, x2: 596 });
  });
});

describe('requirementMarkdown', () => {
  it('writes the expanded use case in the Portuguese template', () => {
    expect(requirementMarkdown(byId('RF01'))).toBe(
      [
        '## RF01 · Fazer pedido',
        '**Ator:** Cliente',
        '**Pré-condições:** o cliente entrou',
        '**Fluxo principal:**',
        '1. Cliente → Tela de pedidos: escolhe os pratos',
        '2. Tela de pedidos → Cozinh: envia o pedido "urgente" [mesa 3]',
        '3. Cozinha → Postgres: guarda o pedido',
        '**Fluxos alternativos:**',
        '- 2a. Sem pratos: Tela de pedidos → Cliente: mostra o aviso (fim)',
        '- 9a. Mesa fechada: Cozinha → Cliente: avisa volta ao passo 7',
        '**Pós-condições:** o pedido está na cozinha',
        '**Critério de aceite:** o pedido aparece na cozinha em 5 s',
        '',
      ].join('\n'),
    );
    expect(requirementMarkdown(byId('RF03'))).toContain('**Ator:** …\n');
  });
});

describe('mermaidText', () => {
  it('writes the template step without actor as p0->>p1 and escapes what Mermaid would read', () => {
    const text = mermaidText('sequence', byId('RF02'), shopModel);
    expect(text).toBe(
      [
        'sequenceDiagram',
        '  participant p0 as "Ator"',
        '  participant p1 as "Parte"',
        '  participant p2 as "Outra parte"',
        '  p0->>p1: o que faz',
        '  p2->>p1: responde#58; ok',
        '',
      ].join('\n'),
    );
    expect(mermaidSafe('a → b: "c" [d]\r\n')).toBe('a #8594; b#58; #34;c#34; #91;d#93;#10;');
    expect(mermaidSafe('ação 🤖')).toBe('ação #129302;');
  });

  const tricky: Requirement = {
    ...byId('RF01'),
    name: 'Pedido "já" [x] {y} (z) <b> --> end; %% é',
    actor: 'Usuário;end',
    main: [
      { n: '1', from: 'Usuário;end', to: 'graph TD', text: '->> "aspas" : ponto; #35; &amp;' },
      { n: '2', from: null, to: null, text: '' },
    ],
    alternatives: [{ n: '1a', when: 'se {falhar} | não', steps: [], ends: { goto: '1' } }],
  };

  // Requirements written oddly: an identifier without a name, nothing at all, and names made of
  // what Mermaid's grammar reads (quotes, brackets, arrows, keywords, emoji, line breaks).
  const odd = (over: Partial<Requirement>): Requirement => ({ ...byId('RF01'), ...over });
  const oddOnes: Requirement[] = [
    odd({ id: 'RF06', name: '' }),
    odd({ id: '', name: ' ', actor: '' }),
    odd({ id: '', name: '' }),
    odd({
      id: 'RF07',
      name: 'end',
      actor: ' ',
      main: [{ n: '1', from: ' ', to: '', text: ' ' }],
      alternatives: [
        { n: '1a', when: '', steps: [{ n: '1', from: '', to: 'end', text: '' }], ends: 'end' },
      ],
    }),
    odd({
      id: 'RF08',
      name: 'subgraph "x" [y] --> z',
      actor: 'classDef\nstyle',
      main: [{ n: '1', from: 'click', to: 'graph LR', text: '-->|a|b ==> c -.- d' }],
    }),
    odd({
      id: 'RF09',
      name: '🤖 linha\num\r\ndois',
      actor: '"',
      main: [{ n: '1', from: '[', to: ']', text: '🤖\n%%{init}%%' }],
    }),
  ];

  const cases: [string, Requirement, DiagramKind][] = [...items, tricky, ...oddOnes].flatMap((r) =>
    (['sequence', 'usecase', 'activity'] as const).map((k): [string, Requirement, DiagramKind] => [
      `${r.id || r.name} ${k}`,
      r,
      k,
    ]),
  );
  it('names a use case without a name by its identifier', () => {
    expect(mermaidText('usecase', odd({ id: 'RF06', name: '' }), shopModel)).toContain(
      '    usecase(["RF06"])\n',
    );
  });

  it.each(cases)("parses with Mermaid's own parser: %s", async (_, r, kind) => {
    await expect(mermaid.parse(mermaidText(kind, r, shopModel))).resolves.toBeTruthy();
  });
});

describe('stored layout', () => {
  it.each([
    ['nothing stored', null],
    ['not JSON', '{oops'],
    ['a list', '[1,2]'],
    [
      'wrong shapes',
      '{"moved":{"usecase":{"a":{"x":"1","y":2}},"activity":7},"order":[1,"c:x"],"texts":{"m0":{"from":1}}}',
    ],
  ])('reads %s as an empty or partial layout', (_, text) => {
    const layout = parseLayout(text);
    expect(layout.moved.usecase ?? {}).toEqual({});
    expect(layout.moved.activity).toBeUndefined();
    expect(layout.order.every((k) => typeof k === 'string')).toBe(true);
    expect(layout.texts).toEqual({});
  });

  it('applies a rewording only while the document keeps the text it was written over', () => {
    const r = byId('RF01');
    const texts = {
      m1: { from: r.main[1]!.text, to: 'envia' },
      name: { from: 'old name', to: 'new' },
    };
    const { req, active } = reworded(r, texts);
    expect(req.main[1]!.text).toBe('envia');
    expect(req.name).toBe('Fazer pedido');
    expect(active).toEqual(['m1']);
    const changed = {
      ...r,
      main: r.main.map((s, i) => (i === 1 ? { ...s, text: 'outro texto' } : s)),
    };
    expect(reworded(changed, texts).active).toEqual([]);
  });

  it.each([
    [{ id: 'RF01', name: 'x' }, 'rf01'],
    [{ id: '', name: 'Fazer Pedido: já!' }, 'fazer-pedido-j-'],
    [{ id: '', name: '—' }, '-'],
    [{ id: '', name: '' }, 'requisito'],
  ])('names the picture file %j as %j', (r, slug) => {
    expect(diagramSlug(r)).toBe(slug);
  });
});

describe('wrapWords', () => {
  it.each([
    ['uma frase curta', 30, ['uma frase curta']],
    ['um dois três quatro', 9, ['um dois', 'três', 'quatro']],
    ['abcdefghij x', 4, ['abcd', 'efgh', 'ij x']],
    ['🤖🤖🤖 ok', 2, ['🤖🤖', '🤖', 'ok']],
    ['   ', 10, ['']],
  ])('wraps %j at %i', (text, width, lines) => {
    expect(wrapWords(text, width)).toEqual(lines);
  });
});
