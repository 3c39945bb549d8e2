// A requirement's activity diagram: the graph of its main course, the decisions where an
// alternative branches off, the alternatives' own steps and where each returns, and its layout
// in diagram units. Pure: tested by table and run in the bench.
import type { BilingualText, Requirement, RequirementStep } from '../analysis/model';
import { tenths } from '../studio/map/layout';
import { wrapWords } from './wrap';

export type ActivityKind = 'start' | 'step' | 'decision' | 'missing' | 'end';

export interface ActivityNode {
  id: string;
  kind: ActivityKind;
  label: BilingualText;
}

export interface ActivityEdge {
  from: string;
  to: string;
  label?: BilingualText;
  alternative?: number;
}

export interface ActivityGraph {
  nodes: ActivityNode[];
  edges: ActivityEdge[];
}

const both = (text: string): BilingualText => ({ pt: text, en: text });

/** A step as one text: "{from} → {to}: {text}" when both ends are known, else the text. */
export function stepLine(s: RequirementStep): string {
  return s.from !== null && s.to !== null ? `${s.from} → ${s.to}: ${s.text}` : s.text;
}

const leadingDigits = (n: string): string => /^\d+/.exec(n)?.[0] ?? '';

/** The main step an alternative branches from: the one whose number is its leading digits. */
export function originOf(r: Requirement, alternative: number): number {
  const digits = leadingDigits(r.alternatives[alternative]?.n ?? '');
  if (digits === '') return -1;
  return r.main.findIndex((s) => s.n === digits);
}

export function activityGraph(r: Requirement): ActivityGraph {
  const nodes: ActivityNode[] = [
    { id: 'start', kind: 'start', label: { pt: 'Início', en: 'Start' } },
  ];
  const edges: ActivityEdge[] = [];
  const origins = r.alternatives.map((_, a) => originOf(r, a));
  const branching = new Set(origins.filter((i) => i >= 0));
  const mainId = (i: number) => (i < r.main.length ? `m${i}` : 'end');

  r.main.forEach((s, i) => {
    nodes.push({ id: `m${i}`, kind: 'step', label: both(`${s.n || i + 1}. ${stepLine(s)}`) });
    if (branching.has(i)) {
      nodes.push({
        id: `d${i}`,
        kind: 'decision',
        label: { pt: 'Fluxo alternativo?', en: 'Alternative flow?' },
      });
    }
  });
  edges.push({ from: 'start', to: mainId(0) });
  r.main.forEach((_, i) => {
    if (branching.has(i)) {
      edges.push({ from: `m${i}`, to: `d${i}` });
      edges.push({ from: `d${i}`, to: mainId(i + 1), label: { pt: 'Continuar', en: 'Continue' } });
    } else edges.push({ from: `m${i}`, to: mainId(i + 1) });
  });

  r.alternatives.forEach((alt, a) => {
    const origin = origins[a]!;
    let source: string;
    if (origin >= 0) source = `d${origin}`;
    else {
      source = `origin${a}`;
      const n = alt.n === '' ? '—' : alt.n;
      nodes.push({
        id: source,
        kind: 'missing',
        label: { pt: `Origem ${n} não encontrada`, en: `Origin ${n} not found` },
      });
    }
    const condition = alt.when === '' ? undefined : both(alt.when);
    let last = source;
    alt.steps.forEach((s, k) => {
      const id = `a${a}_${k}`;
      nodes.push({ id, kind: 'step', label: both(`${s.n || k + 1}. ${stepLine(s)}`) });
      edges.push({
        from: last,
        to: id,
        ...(k === 0 ? { alternative: a, ...(condition ? { label: condition } : {}) } : {}),
      });
      last = id;
    });
    let target: string;
    if (alt.ends === 'end') target = 'end';
    else if (alt.ends === 'next' && origin >= 0) target = mainId(origin + 1);
    else if (
      typeof alt.ends === 'object' &&
      r.main.some((s) => s.n === (alt.ends as { goto: string }).goto)
    ) {
      const goto = alt.ends.goto;
      target = `m${r.main.findIndex((s) => s.n === goto)}`;
    } else {
      target = `missing${a}`;
      nodes.push({
        id: target,
        kind: 'missing',
        label:
          typeof alt.ends === 'object'
            ? { pt: `Passo ${alt.ends.goto} não encontrado`, en: `Step ${alt.ends.goto} not found` }
            : { pt: 'Passo seguinte não encontrado', en: 'Next step not found' },
      });
    }
    const closing: ActivityEdge = { from: last, to: target };
    if (alt.steps.length === 0) {
      closing.alternative = a;
      if (condition) closing.label = condition;
    }
    edges.push(closing);
  });
  nodes.push({ id: 'end', kind: 'end', label: { pt: 'Fim', en: 'End' } });
  return { nodes, edges };
}

export interface Offset {
  x: number;
  y: number;
}

export interface PlacedNode extends ActivityNode {
  x: number;
  y: number;
  w: number;
  h: number;
  lines: string[];
}

export interface PlacedEdge extends ActivityEdge {
  d: string;
  /** The label's lines and where they stand: centred on x, or starting at x. */
  text: { lines: string[]; x: number; y: number; anchor: 'middle' | 'start' } | null;
}

export interface LabelBox {
  alternative: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface ActivityLayout {
  nodes: PlacedNode[];
  edges: PlacedEdge[];
  labelBoxes: LabelBox[];
  /** The picture's view box: the laid-out size, grown to hold every moved node. */
  box: { x: number; y: number; w: number; h: number };
}

const nodeWidth = 260;
const mainX = 50;
const sideX = 390;
const sideStep = 310;

/**
 * Places the activity graph: the main course down a column, each decision's alternatives in
 * columns to its right, nodes without a place stacked below, and "end" last; then the user's
 * offsets, and the edges routed between the moved boxes.
 */
export function activityLayout(
  graph: ActivityGraph,
  r: Requirement,
  lang: 'pt' | 'en',
  moved: Readonly<Record<string, Offset>> = {},
): ActivityLayout {
  const byId = new Map(graph.nodes.map((n) => [n.id, n]));
  const placed = new Map<string, PlacedNode>();
  const lines = (n: ActivityNode) => wrapWords(n.label[lang], n.kind === 'decision' ? 18 : 30);
  const heightOf = (n: ActivityNode, l: string[]) =>
    n.kind === 'start' || n.kind === 'end'
      ? 44
      : n.kind === 'decision'
        ? Math.max(90, 19 * l.length + 30)
        : Math.max(64, 19 * l.length + 30);
  const put = (id: string, x: number, y: number): PlacedNode | null => {
    const n = byId.get(id);
    if (!n || placed.has(id)) return null;
    const l = lines(n);
    const p: PlacedNode = {
      id: n.id,
      kind: n.kind,
      label: n.label,
      x,
      y,
      w: nodeWidth,
      h: heightOf(n, l),
      lines: l,
    };
    placed.set(id, p);
    return p;
  };

  const lanes = new Map<number, number>();
  const labelBoxes: LabelBox[] = [];
  const alternativesOf = new Map<number, number[]>();
  r.alternatives.forEach((_, a) => {
    const o = originOf(r, a);
    if (o >= 0) alternativesOf.set(o, [...(alternativesOf.get(o) ?? []), a]);
  });

  const first = put('start', mainX, 16)!;
  let next = first.y + first.h + 50;
  r.main.forEach((_, i) => {
    const step = put(`m${i}`, mainX, next);
    if (!step) return;
    next = step.y + step.h + 50;
    const decision = byId.has(`d${i}`) ? put(`d${i}`, mainX, next) : null;
    if (!decision) return;
    let continueAt = decision.y + decision.h + 70;
    const alts = alternativesOf.get(i) ?? [];
    const lanesHere: number[] = [];
    alts.forEach((a, rank) => {
      const x = sideX + sideStep * rank;
      const condition = wrapWords(r.alternatives[a]!.when, 30);
      const conditionLines = r.alternatives[a]!.when === '' ? 0 : condition.length;
      const steps = r.alternatives[a]!.steps;
      if (steps.length > 0) {
        let sy = decision.y + 90 + 19 * conditionLines + 40;
        let bottom = sy;
        steps.forEach((_, k) => {
          const p = put(`a${a}_${k}`, x, sy);
          if (!p) return;
          bottom = p.y + p.h;
          sy = bottom + 45;
        });
        continueAt = Math.max(continueAt, bottom + 85);
      } else {
        const box = {
          alternative: a,
          x,
          y: decision.y + 110,
          w: nodeWidth,
          h: 19 * Math.max(1, conditionLines),
        };
        labelBoxes.push(box);
        continueAt = Math.max(continueAt, box.y + box.h + 75);
      }
      lanesHere.push(a);
    });
    for (const a of lanesHere) lanes.set(a, continueAt - 25);
    next = continueAt;
  });

  // What has no place yet (missing origins with their chains, missing targets) goes below.
  let bottom = Math.max(...[...placed.values()].map((p) => p.y + p.h), next - 50);
  let stacked = false;
  for (const n of graph.nodes) {
    if (placed.has(n.id) || n.id === 'end') continue;
    const p = put(n.id, sideX, bottom + 60)!;
    bottom = p.y + p.h;
    stacked = true;
  }
  const end = put('end', mainX, stacked ? bottom + 60 : next)!;
  const y = end.y;
  const laidWidth = Math.max(360, Math.max(...[...placed.values()].map((p) => p.x + p.w)) + 30);
  const laidHeight = y + 70;

  // The user's offsets.
  for (const [id, p] of placed) {
    const o = moved[id];
    if (o && Number.isFinite(o.x) && Number.isFinite(o.y)) {
      p.x += o.x;
      p.y += o.y;
    }
  }

  const boxOf = new Map(labelBoxes.map((b) => [b.alternative, b]));
  const edges = graph.edges.map((e): PlacedEdge => {
    const s = placed.get(e.from)!;
    const t = placed.get(e.to)!;
    const lane = e.alternative !== undefined || s.id.startsWith('a') ? laneOf(e, s, lanes) : null;
    const labelLines = e.label ? wrapWords(e.label[lang], 30) : [];
    const box = e.alternative !== undefined ? boxOf.get(e.alternative) : undefined;
    const userMoved = moved[e.from] !== undefined || moved[e.to] !== undefined;
    let d: string;
    let text: PlacedEdge['text'] = null;
    const sx = s.x + s.w / 2;
    const tx = t.x + t.w / 2;
    if (userMoved) d = orthogonal(s, t);
    else if (sx === tx && t.y >= s.y + s.h) d = path([sx, s.y + s.h], [sx, t.y]);
    else if (s.kind === 'decision' && box) {
      const laneY = lanes.get(e.alternative!) ?? box.y + box.h + 20;
      d = path(
        [s.x + s.w, s.y + s.h / 2],
        [box.x + box.w / 2, s.y + s.h / 2],
        [box.x + box.w / 2, laneY],
        [20, laneY],
        [20, t.y - 20],
        [tx, t.y - 20],
        [tx, t.y],
      );
    } else if (s.kind === 'decision' && t.x > s.x + s.w) {
      d = path([s.x + s.w, s.y + s.h / 2], [tx, s.y + s.h / 2], [tx, t.y]);
    } else {
      const laneY = lane ?? s.y + s.h + 20;
      d = path(
        [sx, s.y + s.h],
        [sx, laneY],
        [20, laneY],
        [20, t.y - 20],
        [tx, t.y - 20],
        [tx, t.y],
      );
    }
    if (labelLines.length > 0) {
      if (box) text = { lines: labelLines, x: box.x + box.w / 2, y: box.y + 14, anchor: 'middle' };
      else if (s.kind === 'decision' && t.x > s.x + s.w)
        text = {
          lines: labelLines,
          x: tx,
          y: t.y - 12 - 19 * (labelLines.length - 1),
          anchor: 'middle',
        };
      else text = { lines: labelLines, x: sx + 12, y: s.y + s.h + 24, anchor: 'start' };
    }
    const out: PlacedEdge = { from: e.from, to: e.to, d, text };
    if (e.label) out.label = e.label;
    if (e.alternative !== undefined) out.alternative = e.alternative;
    return out;
  });

  const all = [...placed.values()];
  const minX = Math.min(...all.map((p) => p.x)) - 40;
  const minY = Math.min(...all.map((p) => p.y)) - 40;
  const maxX = Math.max(...all.map((p) => p.x + p.w)) + 40;
  const maxY = Math.max(...all.map((p) => p.y + p.h)) + 40;
  const x0 = Math.min(0, minX);
  const y0 = Math.min(0, minY);
  return {
    nodes: graph.nodes.map((n) => placed.get(n.id)!),
    edges,
    labelBoxes,
    box: { x: x0, y: y0, w: Math.max(laidWidth, maxX) - x0, h: Math.max(laidHeight, maxY) - y0 },
  };
}

/** The return lane of an alternative's last edge, when the alternative has one. */
function laneOf(e: ActivityEdge, s: PlacedNode, lanes: Map<number, number>): number | null {
  if (e.alternative !== undefined) return lanes.get(e.alternative) ?? null;
  const a = /^a(\d+)_/.exec(s.id);
  return a ? (lanes.get(Number(a[1])) ?? null) : null;
}

function orthogonal(s: PlacedNode, t: PlacedNode): string {
  const sx = s.x + s.w / 2;
  const tx = t.x + t.w / 2;
  if (t.y >= s.y + s.h + 10) {
    const mid = (s.y + s.h + t.y) / 2;
    return path([sx, s.y + s.h], [sx, mid], [tx, mid], [tx, t.y]);
  }
  const sy = s.y + s.h / 2;
  const ty = t.y + t.h / 2;
  if (t.x >= s.x + s.w + 10) {
    const mid = (s.x + s.w + t.x) / 2;
    return path([s.x + s.w, sy], [mid, sy], [mid, ty], [t.x, ty]);
  }
  if (t.x + t.w <= s.x - 10) {
    const mid = (s.x + t.x + t.w) / 2;
    return path([s.x, sy], [mid, sy], [mid, ty], [t.x + t.w, ty]);
  }
  const out = Math.max(s.x + s.w, t.x + t.w) + 30;
  return path([s.x + s.w, sy], [out, sy], [out, ty], [t.x + t.w, ty]);
}

function path(...points: [number, number][]): string {
  let d = '';
  for (let i = 0; i < points.length; i++) {
    const [x, y] = points[i]!;
    d += `${i === 0 ? 'M' : ' L'}${tenths(x)} ${tenths(y)}`;
  }
  return d;
}
