// An agent's decision graph as a layered flow chart: rows by the longest forward path, links
// back up the chart (the agent's loops) drawn through a lane on the right. Pure, so it tests by
// table and runs in the bench; every walk is iterative and visits a node once, so a cycle, a
// self-link or a link to a missing node can never make it loop.
import type { AgentGraph, AgentNodeKind } from '../../analysis/model';
import { orderRows } from '../map/layout';

export type GraphNodeKind = AgentNodeKind | 'human';

export const nodeLooks: Readonly<
  Record<GraphNodeKind, { w: number; h: number; icon: string; fill: string; stroke: string }>
> = {
  start: { w: 150, h: 44, icon: '▶', fill: '#2f8fe6', stroke: '#2f8fe6' },
  end: { w: 150, h: 44, icon: '■', fill: '#3f9c8f', stroke: '#3f9c8f' },
  decision: { w: 200, h: 92, icon: '', fill: '#fff4d6', stroke: '#e0a526' },
  tool: { w: 210, h: 60, icon: '🛠️', fill: '#fff', stroke: '#c9d4ea' },
  llm: { w: 210, h: 60, icon: '🤖', fill: '#f3e6fb', stroke: '#b59be6' },
  instructions: { w: 210, h: 60, icon: '📜', fill: '#fff', stroke: '#9aa3bd' },
  human: { w: 210, h: 60, icon: '🙋', fill: '#fdebe3', stroke: '#f0a58a' },
  node: { w: 210, h: 60, icon: '', fill: '#fff', stroke: '#c9d4ea' },
};

/** The look of a kind; a kind this page does not know is drawn as a plain node. */
export const lookOf = (kind: string) =>
  Object.hasOwn(nodeLooks, kind) ? nodeLooks[kind as GraphNodeKind] : nodeLooks.node;

const gapX = 44;
const gapY = 60;
const margin = 32;
const lane = 56;

export interface LaidNode {
  id: string;
  kind: string;
  label: string;
  file?: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface LaidLink {
  from: string;
  to: string;
  condition: string | null;
  loop: boolean;
  d: string;
  label: { x: number; y: number } | null;
}

export interface AgentGraphLayout {
  width: number;
  height: number;
  nodes: LaidNode[];
  links: LaidLink[];
}

const r1 = (v: number) => Math.round(v * 10) / 10;

export function agentGraphLayout(graph: AgentGraph): AgentGraphLayout {
  // Nodes by id, the first of a repeated id winning; links between two of them, no self-links.
  const nodes: AgentGraph['nodes'] = [];
  const index = new Map<string, number>();
  for (const n of graph.nodes) {
    if (index.has(n.id)) continue;
    index.set(n.id, nodes.length);
    nodes.push(n);
  }
  const links = graph.links.filter((l) => l.from !== l.to && index.has(l.from) && index.has(l.to));
  const out: number[][] = nodes.map(() => []);
  links.forEach((l, i) => out[index.get(l.from)!]!.push(i));

  // Back edges: a depth-first walk, starts first, marks links to a node still open on the walk.
  const state = new Uint8Array(nodes.length); // 0 unseen, 1 open, 2 closed
  const back = new Set<number>();
  const walk = (root: number) => {
    if (state[root] !== 0) return;
    const stack: { node: number; next: number }[] = [{ node: root, next: 0 }];
    state[root] = 1;
    while (stack.length > 0) {
      const top = stack[stack.length - 1]!;
      const mine = out[top.node]!;
      if (top.next >= mine.length) {
        state[top.node] = 2;
        stack.pop();
        continue;
      }
      const li = mine[top.next++]!;
      const to = index.get(links[li]!.to)!;
      if (state[to] === 1) back.add(li);
      else if (state[to] === 0) {
        state[to] = 1;
        stack.push({ node: to, next: 0 });
      }
    }
  };
  nodes.forEach((n, i) => n.kind === 'start' && walk(i));
  nodes.forEach((_, i) => walk(i));

  // Rows: the longest path over forward links, releasing nodes of in-degree 0 in order.
  const forward = links.filter((_, i) => !back.has(i));
  const inDegree = new Array<number>(nodes.length).fill(0);
  const next: number[][] = nodes.map(() => []);
  for (const l of forward) {
    const a = index.get(l.from)!;
    const b = index.get(l.to)!;
    inDegree[b]!++;
    next[a]!.push(b);
  }
  const depth = new Array<number>(nodes.length).fill(0);
  const queue: number[] = [];
  nodes.forEach((_, i) => inDegree[i] === 0 && queue.push(i));
  for (let q = 0; q < queue.length; q++) {
    const a = queue[q]!;
    for (const b of next[a]!) {
      depth[b] = Math.max(depth[b]!, depth[a]! + 1);
      if (--inDegree[b]! === 0) queue.push(b);
    }
  }
  const rowCount = nodes.length === 0 ? 0 : Math.max(...depth) + 1;
  const rows: string[][] = Array.from({ length: rowCount }, () => []);
  nodes.forEach((n, i) => rows[depth[i]!]!.push(n.id));

  const neighbours = new Map<string, Set<string>>();
  for (const l of forward) {
    (neighbours.get(l.from) ?? neighbours.set(l.from, new Set()).get(l.from)!).add(l.to);
    (neighbours.get(l.to) ?? neighbours.set(l.to, new Set()).get(l.to)!).add(l.from);
  }
  const ordered = orderRows(rows, neighbours).filter((r) => r.length > 0);

  const size = (id: string) => lookOf(nodes[index.get(id)!]!.kind);
  const widthOf = (row: string[]) =>
    row.reduce((s, id) => s + size(id).w, 0) + gapX * Math.max(0, row.length - 1);
  const widest = Math.max(210, ...ordered.map(widthOf));
  const centre = margin + widest / 2;
  const laneX = centre + widest / 2 + lane;

  const boxes = new Map<string, { x: number; y: number; w: number; h: number }>();
  let y = margin;
  let bottom = 0;
  for (const row of ordered) {
    const tall = Math.max(...row.map((id) => size(id).h));
    let x = centre - widthOf(row) / 2;
    for (const id of row) {
      const { w, h } = size(id);
      boxes.set(id, { x, y: y + (tall - h) / 2, w, h });
      x += w + gapX;
    }
    bottom = y + tall;
    y = bottom + gapY;
  }

  const laidLinks: LaidLink[] = links.map((l, i) => {
    const a = boxes.get(l.from)!;
    const b = boxes.get(l.to)!;
    const loop = back.has(i);
    let d: string;
    let label: { x: number; y: number } | null = null;
    if (loop) {
      const ay = a.y + a.h / 2;
      const by = b.y + b.h / 2;
      d = `M${r1(a.x + a.w)} ${r1(ay)} C${r1(laneX)} ${r1(ay)} ${r1(laneX)} ${r1(by)} ${r1(b.x + b.w)} ${r1(by)}`;
      if (l.condition) label = { x: r1(laneX - 6), y: r1((ay + by) / 2) };
    } else {
      const sx = a.x + a.w / 2;
      const sy = a.y + a.h;
      const tx = b.x + b.w / 2;
      const ty = b.y;
      const half = (ty - sy) / 2;
      d = `M${r1(sx)} ${r1(sy)} C${r1(sx)} ${r1(sy + half)} ${r1(tx)} ${r1(ty - half)} ${r1(tx)} ${r1(ty)}`;
      if (l.condition) label = { x: r1((sx + tx) / 2), y: r1((sy + ty) / 2) };
    }
    return { from: l.from, to: l.to, condition: l.condition, loop, d, label };
  });

  return {
    width: back.size > 0 ? laneX + margin + 24 : centre + widest / 2 + margin,
    height: ordered.length > 0 ? bottom + margin : margin,
    nodes: nodes.map((n) => {
      const box = boxes.get(n.id) ?? { x: 0, y: 0, w: 0, h: 0 };
      return {
        id: n.id,
        kind: n.kind,
        label: n.label,
        ...(n.file !== undefined ? { file: n.file } : {}),
        ...box,
      };
    }),
    links: laidLinks,
  };
}
