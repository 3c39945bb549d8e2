import { describe, expect, it } from 'vitest';
import type { AgentGraph, AgentNode } from '../../analysis/model';
import { agentGraphLayout } from './graph-layout';

const node = (id: string, kind: AgentNode['kind'] = 'node'): AgentNode => ({ id, kind, label: id });
const graph = (
  nodes: AgentNode[],
  links: [string, string, string?][],
  explicit = true,
): AgentGraph => ({
  nodes,
  links: links.map(([from, to, condition]) => ({ from, to, condition: condition ?? null })),
  explicit,
});
const rowsOf = (g: AgentGraph) => {
  const laid = agentGraphLayout(g);
  const ys = [...new Set(laid.nodes.map((n) => n.y + n.h / 2))].sort((a, b) => a - b);
  return ys.map((y) => laid.nodes.filter((n) => n.y + n.h / 2 === y).map((n) => n.id));
};

describe('agentGraphLayout', () => {
  it('draws start → a → b → a with one dashed back edge through the lane, widening the chart', () => {
    const laid = agentGraphLayout(
      graph(
        [node('start', 'start'), node('a'), node('b')],
        [
          ['start', 'a'],
          ['a', 'b'],
          ['b', 'a', 'again'],
        ],
      ),
    );
    expect(laid.nodes.map(({ id, x, y, w, h }) => [id, x, y, w, h])).toEqual([
      ['start', 62, 32, 150, 44],
      ['a', 32, 136, 210, 60],
      ['b', 32, 256, 210, 60],
    ]);
    expect(laid.links).toEqual([
      {
        from: 'start',
        to: 'a',
        condition: null,
        loop: false,
        d: 'M137 76 C137 106 137 106 137 136',
        label: null,
      },
      {
        from: 'a',
        to: 'b',
        condition: null,
        loop: false,
        d: 'M137 196 C137 226 137 226 137 256',
        label: null,
      },
      {
        from: 'b',
        to: 'a',
        condition: 'again',
        loop: true,
        d: 'M242 286 C298 286 298 166 242 166',
        label: { x: 292, y: 226 },
      },
    ]);
    expect(laid.width).toBe(298 + 32 + 24);
    expect(laid.height).toBe(316 + 32);
  });

  it('puts two unconnected starts in row 0 and rows nodes by their longest path', () => {
    const g = graph(
      [
        node('s1', 'start'),
        node('s2', 'start'),
        node('tool', 'tool'),
        node('llm', 'llm'),
        node('end', 'end'),
      ],
      [
        ['s1', 'llm'],
        ['llm', 'tool'],
        ['tool', 'end'],
        ['s2', 'end'],
      ],
    );
    expect(rowsOf(g)).toEqual([['s1', 's2'], ['llm'], ['tool'], ['end']]);
  });

  it('ignores self-links and links to missing nodes', () => {
    const laid = agentGraphLayout(
      graph(
        [node('a', 'start'), node('b')],
        [
          ['a', 'a'],
          ['a', 'ghost'],
          ['ghost', 'b'],
          ['a', 'b'],
        ],
      ),
    );
    expect(laid.links.map((l) => `${l.from}>${l.to}`)).toEqual(['a>b']);
    expect(laid.width).toBe(32 + 210 + 32);
  });

  it('lays nodes without links in one row centred on the centre line', () => {
    const laid = agentGraphLayout(
      graph([node('a', 'start'), node('b', 'decision'), node('c')], []),
    );
    expect(laid.nodes.map(({ x, y }) => [x, y])).toEqual([
      [32, 56],
      [226, 32],
      [470, 48],
    ]);
    expect(laid).toMatchObject({
      width: 32 + 150 + 44 + 200 + 44 + 210 + 32,
      height: 32 + 92 + 32,
    });
  });

  it('has only its margins with no nodes', () => {
    expect(agentGraphLayout(graph([], [['a', 'b']]))).toEqual({
      width: 274,
      height: 32,
      nodes: [],
      links: [],
    });
  });

  it('ends on a dense cyclic graph and keeps every link forward or back', () => {
    const nodes = Array.from({ length: 60 }, (_, i) => node(`n${i}`, i === 0 ? 'start' : 'node'));
    const links: [string, string][] = [];
    for (let i = 0; i < 60; i++) for (let j = 0; j < 60; j += 7) links.push([`n${i}`, `n${j}`]);
    const laid = agentGraphLayout(graph(nodes, links));
    const y = new Map(laid.nodes.map((n) => [n.id, n.y]));
    for (const l of laid.links) {
      // A forward link always goes down a row; only loops go up or stay.
      if (!l.loop) expect(y.get(l.to)!).toBeGreaterThan(y.get(l.from)!);
    }
    expect(laid.links.some((l) => l.loop)).toBe(true);
  });

  it('keeps the first of two nodes with one id and draws an unknown kind as a plain node', () => {
    const laid = agentGraphLayout(
      graph(
        [
          node('a', 'start'),
          { id: 'a', kind: 'end', label: 'dup' },
          { id: 'x', kind: 'weird' as 'node', label: 'x' },
        ],
        [['a', 'x']],
      ),
    );
    expect(laid.nodes.map((n) => [n.id, n.w, n.h])).toEqual([
      ['a', 150, 44],
      ['x', 210, 60],
    ]);
  });
});
