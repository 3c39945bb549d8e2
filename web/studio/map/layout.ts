// The architecture map's geometry: bands of components per layer, a band of outside services,
// curved edges between boxes, and the heat and commit counts that colour and badge the boxes.
// Pure functions of the model, with no React and no DOM, so they test by table and bench alone.
import type { ExternalService, Layer, ModelComponent, ProjectModel } from '../../analysis/model';
import { componentOf, layers } from '../../analysis/text/text';

export const boxWidth = 184;
export const boxGap = 24;
export const boxStep = boxWidth + boxGap;
export const componentBoxHeight = 66;
export const externalBoxHeight = 44;
export const boxesPerRow = 5;
export const rowGap = 22;
export const bandPadding = 22;
export const bandGap = 14;
export const labelColumn = 200;

export type BandKey = Layer | 'external';

/** Bands stack in the layers' own order, outside services last. */
export const bandOrder: readonly Layer[] = layers;

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface MapBand {
  key: BandKey;
  top: number;
  height: number;
}

export interface MapEdge {
  from: string;
  to: string;
  kind: 'dependency' | 'usage';
  weight: number;
  width: number;
  d: string;
}

export interface MapLayout {
  width: number;
  height: number;
  bands: MapBand[];
  /** Box key (a component id, or "ext:" and an external's id) to its box. */
  boxes: Map<string, Box>;
  edges: MapEdge[];
}

export const externalKey = (id: string): string => `ext:${id}`;

const collator = new Intl.Collator('pt-BR');
const byNameThenId = (a: { name: string; id: string }, b: { name: string; id: string }) =>
  collator.compare(a.name, b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/** A count or weight that is a finite number above 0, else 0: no NaN reaches a width or a root. */
export const nonNegative = (v: number): number => (Number.isFinite(v) && v > 0 ? v : 0);

/**
 * A number rounded to one decimal, as path text: "292", "292.3", "-0.5". Written from integers,
 * since turning fractions into text costs more than the rest of a large layout.
 */
export function tenths(v: number): string {
  const n = Math.round(v * 10);
  const whole = Math.trunc(n / 10);
  const tenth = Math.abs(n % 10);
  if (tenth === 0) return String(whole);
  return `${n < 0 && whole === 0 ? '-' : ''}${whole}.${tenth}`;
}

/**
 * Rows reordered to reduce crossings: four sweeps, down, up, down, up; each item takes the
 * average index of its neighbours in the row compared with (its own index when it has none
 * there), and the row is sorted stably by that value. The input is not changed.
 */
export function orderRows(
  rows: readonly (readonly string[])[],
  neighbours: ReadonlyMap<string, ReadonlySet<string>>,
): string[][] {
  const keys = new Keys();
  const indexRows = rows.map((r) => r.map((id) => keys.intern(id)));
  // Neighbours outside every row never sit in a compared row, so they are left out.
  const pairs = new PairList();
  for (const [id, set] of neighbours) {
    const a = keys.find(id);
    if (a === undefined) continue;
    for (const n of set) {
      const b = keys.find(n);
      if (b !== undefined) pairs.add(a, b);
    }
  }
  return orderIndexRows(indexRows, pairs.adjacency(keys.size())).map((r) =>
    r.map((i) => keys.at(i)),
  );
}

/** Strings numbered in first-seen order, so the layout's inner loops work on indices. */
class Keys {
  private readonly index = new Map<string, number>();
  private readonly list: string[] = [];
  intern(key: string): number {
    let i = this.index.get(key);
    if (i === undefined) {
      i = this.list.length;
      this.index.set(key, i);
      this.list.push(key);
    }
    return i;
  }
  find(key: string): number | undefined {
    return this.index.get(key);
  }
  at(i: number): string {
    return this.list[i]!;
  }
  size(): number {
    return this.list.length;
  }
}

/** Undirected neighbour lists in flat arrays: node i's neighbours are list[start[i]..start[i + 1]). */
interface Adjacency {
  start: Int32Array;
  list: Int32Array;
}

/** Neighbour links gathered one by one, then laid out flat with each neighbour once. */
class PairList {
  private from: number[] = [];
  private to: number[] = [];
  /** b becomes a neighbour of a (only that way). */
  add(a: number, b: number): void {
    this.from.push(a);
    this.to.push(b);
  }
  /** a and b become neighbours of each other. */
  link(a: number, b: number): void {
    this.add(a, b);
    this.add(b, a);
  }
  adjacency(n: number): Adjacency {
    const start = new Int32Array(n + 1);
    for (const a of this.from) start[a + 1]!++;
    for (let i = 0; i < n; i++) start[i + 1]! += start[i]!;
    const fill = start.slice(0, n);
    const raw = new Int32Array(this.from.length);
    for (let k = 0; k < this.from.length; k++) raw[fill[this.from[k]!]!++] = this.to[k]!;
    // A pair named twice, or a self-link named from both ends, is one neighbour.
    const seen = new Int32Array(n).fill(-1);
    const list = new Int32Array(raw.length);
    const out = new Int32Array(n + 1);
    let w = 0;
    for (let i = 0; i < n; i++) {
      out[i] = w;
      for (let k = start[i]!; k < start[i + 1]!; k++) {
        const j = raw[k]!;
        if (seen[j] === i) continue;
        seen[j] = i;
        list[w++] = j;
      }
    }
    out[n] = w;
    return { start: out, list };
  }
}

function orderIndexRows(rows: number[][], adjacency: Adjacency): number[][] {
  const { start, list } = adjacency;
  const position = new Int32Array(start.length).fill(-1);
  const sweepRow = (row: number[], compared: readonly number[]): number[] => {
    // A key named twice in the compared row answers with its last place.
    for (let i = 0; i < compared.length; i++) position[compared[i]!] = i;
    const value = new Float64Array(row.length);
    let sorted = true;
    for (let own = 0; own < row.length; own++) {
      const id = row[own]!;
      let sum = 0;
      let count = 0;
      for (let k = start[id]!; k < start[id + 1]!; k++) {
        const i = position[list[k]!]!;
        if (i >= 0) {
          sum += i;
          count++;
        }
      }
      value[own] = count > 0 ? sum / count : own;
      if (own > 0 && value[own]! < value[own - 1]!) sorted = false;
    }
    for (let i = 0; i < compared.length; i++) position[compared[i]!] = -1;
    if (sorted) return row;
    const order = row.map((_, i) => i);
    order.sort((p, q) => value[p]! - value[q]!);
    return order.map((i) => row[i]!);
  };
  const out = rows.map((r) => [...r]);
  for (let sweep = 0; sweep < 4; sweep++) {
    if (sweep % 2 === 0) {
      for (let r = 1; r < out.length; r++) out[r] = sweepRow(out[r]!, out[r - 1]!);
    } else {
      for (let r = out.length - 2; r >= 0; r--) out[r] = sweepRow(out[r]!, out[r + 1]!);
    }
  }
  return out;
}

/**
 * The SVG path between two boxes: a cubic curve from the facing sides' centres, its control
 * points on each end's vertical half the gap towards the other; boxes that overlap vertically
 * (the same band) are joined bottom to bottom, bowing 28 below.
 */
export function curvePath(a: Box, b: Box): string {
  const ax = a.x + a.w / 2;
  const bx = b.x + b.w / 2;
  let y1: number;
  let y2: number;
  let c1: number;
  let c2: number;
  if (b.y >= a.y + a.h) {
    y1 = a.y + a.h;
    y2 = b.y;
  } else if (b.y + b.h <= a.y) {
    y1 = a.y;
    y2 = b.y + b.h;
  } else {
    y1 = a.y + a.h;
    y2 = b.y + b.h;
    c1 = y1 + 28;
    c2 = y2 + 28;
    return pathText(ax, y1, ax, c1, bx, c2, bx, y2);
  }
  const half = (y2 - y1) / 2;
  c1 = y1 + half;
  c2 = y2 - half;
  return pathText(ax, y1, ax, c1, bx, c2, bx, y2);
}

function pathText(
  x1: number,
  y1: number,
  cx1: number,
  cy1: number,
  cx2: number,
  cy2: number,
  x2: number,
  y2: number,
): string {
  const r = tenths;
  return `M${r(x1)} ${r(y1)} C${r(cx1)} ${r(cy1)} ${r(cx2)} ${r(cy2)} ${r(x2)} ${r(y2)}`;
}

/** The components a layout shows: every one, without the tests layer unless asked. */
export function shownComponents(model: ProjectModel, showTests: boolean): ModelComponent[] {
  return model.components.filter((c) => showTests || c.layer !== 'tests');
}

/** The map of the model: bands, boxes and edges in chart units. */
export function mapLayout(model: ProjectModel, showTests: boolean): MapLayout {
  const shown = shownComponents(model, showTests);
  // Box keys are numbered once, so that neighbours, rows and edges compare numbers; a shown
  // component of a layer without a band has a number but no box.
  const keys = new Keys();
  for (const c of shown) keys.intern(c.id);
  const shownCount = keys.size();

  const byLayer = new Map<string, ModelComponent[]>();
  for (const c of shown) {
    const list = byLayer.get(c.layer);
    if (list) list.push(c);
    else byLayer.set(c.layer, [c]);
  }
  const bandItems: { key: BandKey; ids: number[] }[] = [];
  for (const layer of bandOrder) {
    const inLayer = byLayer.get(layer);
    if (inLayer)
      bandItems.push({ key: layer, ids: inLayer.sort(byNameThenId).map((c) => keys.intern(c.id)) });
  }
  if (model.externals.length > 0) {
    const sorted = [...model.externals].sort(byNameThenId);
    bandItems.push({ key: 'external', ids: sorted.map((e) => keys.intern(externalKey(e.id))) });
  }

  // Each dependency's ends are looked up once and serve both the neighbours and the edges.
  const dependencies = model.dependencies;
  const depFrom = new Int32Array(dependencies.length);
  const depTo = new Int32Array(dependencies.length);
  const pairs = new PairList();
  dependencies.forEach((d, k) => {
    const a = keys.find(d.from) ?? -1;
    const b = keys.find(d.to) ?? -1;
    depFrom[k] = a;
    depTo[k] = b;
    if (a !== b && a >= 0 && a < shownCount && b >= 0 && b < shownCount) pairs.link(a, b);
  });
  const externalIndex = model.externals.map((e) => keys.find(externalKey(e.id))!);
  model.externals.forEach((e, k) => {
    for (const user of e.usedBy) {
      const a = keys.find(user);
      if (a !== undefined && a < shownCount) pairs.link(a, externalIndex[k]!);
    }
  });

  const ordered = orderIndexRows(
    bandItems.map((b) => b.ids),
    pairs.adjacency(keys.size()),
  );

  const widest = Math.min(boxesPerRow, Math.max(0, ...ordered.map((r) => r.length)));
  const inner = rowWidth(widest);
  const boxAt: (Box | undefined)[] = new Array<Box | undefined>(keys.size());
  const boxes = new Map<string, Box>();
  const bands: MapBand[] = [];
  let y = 0;
  let bottom = 0;
  ordered.forEach((ids, i) => {
    const key = bandItems[i]!.key;
    const h = key === 'external' ? externalBoxHeight : componentBoxHeight;
    const rows = Math.ceil(ids.length / boxesPerRow);
    const height = 44 + rows * h + (rows - 1) * rowGap;
    for (let k = 0; k < rows; k++) {
      const from = k * boxesPerRow;
      const count = Math.min(boxesPerRow, ids.length - from);
      const rowY = y + bandPadding + k * (h + rowGap);
      const x0 = labelColumn + (inner - rowWidth(count)) / 2;
      for (let j = 0; j < count; j++) {
        const box = { x: x0 + j * boxStep, y: rowY, w: boxWidth, h };
        boxAt[ids[from + j]!] = box;
        boxes.set(keys.at(ids[from + j]!), box);
      }
    }
    bands.push({ key, top: y, height });
    bottom = y + height;
    y = bottom + bandGap;
  });

  // The largest weight first, so that each edge is built once, whole.
  let largest = 0;
  for (let k = 0; k < dependencies.length; k++) {
    const a = depFrom[k]!;
    const b = depTo[k]!;
    if (a !== b && a >= 0 && b >= 0 && boxAt[a] && boxAt[b]) {
      largest = Math.max(largest, nonNegative(dependencies[k]!.weight));
    }
  }
  if (model.externals.some((e) => e.usedBy.some((u) => boxes.has(u))))
    largest = Math.max(largest, 1);
  const widthOf = (w: number) =>
    largest === 0 ? 1 : 1 + 3 * Math.sqrt(Math.min(w, largest) / largest);
  const edges: MapEdge[] = [];
  for (let k = 0; k < dependencies.length; k++) {
    const i = depFrom[k]!;
    const j = depTo[k]!;
    const a = i >= 0 ? boxAt[i] : undefined;
    const b = j >= 0 ? boxAt[j] : undefined;
    if (i === j || !a || !b) continue;
    const d = dependencies[k]!;
    const weight = nonNegative(d.weight);
    edges.push({
      from: d.from,
      to: d.to,
      kind: 'dependency',
      weight,
      width: widthOf(weight),
      d: curvePath(a, b),
    });
  }
  const usageWidth = widthOf(1);
  model.externals.forEach((e, k) => {
    const to = externalKey(e.id);
    const b = boxAt[externalIndex[k]!]!;
    for (const user of e.usedBy) {
      const a = boxes.get(user);
      if (a)
        edges.push({
          from: user,
          to,
          kind: 'usage',
          weight: 1,
          width: usageWidth,
          d: curvePath(a, b),
        });
    }
  });

  return { width: labelColumn + 24 + inner, height: bottom, bands, boxes, edges };
}

function rowWidth(n: number): number {
  return n <= 0 ? 0 : n * boxWidth + (n - 1) * boxGap;
}

export interface ComponentChurn {
  additions: number;
  deletions: number;
  total: number;
}

/** Churn per component id; files outside every component are left out. */
export function churnByComponent(
  components: readonly ModelComponent[],
  files: readonly { path: string; additions: number; deletions: number }[],
): Map<string, ComponentChurn> {
  const out = new Map<string, ComponentChurn>();
  for (const f of files) {
    const c = componentOf(f.path, components);
    if (!c) continue;
    const entry = out.get(c.id) ?? { additions: 0, deletions: 0, total: 0 };
    const add = nonNegative(f.additions);
    const del = nonNegative(f.deletions);
    entry.additions += add;
    entry.deletions += del;
    entry.total += add + del;
    out.set(c.id, entry);
  }
  return out;
}

/**
 * The number of a commit's files in each component. A file counts once in the component of its
 * path and once in the component of its previous path, so a rename across two components
 * badges both.
 */
export function commitFilesByComponent(
  components: readonly ModelComponent[],
  files: readonly { path: string; previousPath: string | null }[],
): Map<string, number> {
  const out = new Map<string, number>();
  for (const f of files) {
    const ids = new Set<string>();
    const now = componentOf(f.path, components);
    if (now) ids.add(now.id);
    if (f.previousPath !== null) {
      const before = componentOf(f.previousPath, components);
      if (before) ids.add(before.id);
    }
    for (const id of ids) out.set(id, (out.get(id) ?? 0) + 1);
  }
  return out;
}

/** Heat from 0 to 1: the square root of the share of the largest total. */
export function heatLevel(total: number, largest: number): number {
  const t = nonNegative(total);
  const m = nonNegative(largest);
  if (m === 0 || t === 0) return 0;
  return Math.min(1, Math.sqrt(t / m));
}

const ramp: readonly (readonly [number, number, number])[] = [
  [0xff, 0xf7, 0xec],
  [0xf2, 0x8c, 0x28],
  [0xc2, 0x41, 0x0c],
];

/** The heat ramp's colour at a value, clamped to 0..1. */
export function heatColor(value: number): string {
  const t = Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0;
  const [from, to, f] = t < 0.5 ? [ramp[0]!, ramp[1]!, 2 * t] : [ramp[1]!, ramp[2]!, 2 * (t - 0.5)];
  return `#${from
    .map((c, i) =>
      Math.round(c + (to[i]! - c) * f)
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
}

/** A text cut to n characters, its last one "…", trailing blanks before it removed. */
export function clip(text: string, n: number): string {
  const chars = Array.from(text);
  if (chars.length <= n) return text;
  return `${chars
    .slice(0, Math.max(0, n - 1))
    .join('')
    .trimEnd()}…`;
}

/** A label in at most two lines of n characters: words whole where they fit, the rest clipped. */
export function wrapLabel(text: string, n: number): string[] {
  const flat = text.replace(/\s+/g, ' ').trim();
  if (Array.from(flat).length <= n) return [flat];
  const words = flat.split(' ');
  const length = (s: string) => Array.from(s).length;
  let first: string;
  let rest: string[];
  if (length(words[0]!) > n) {
    first = clip(words[0]!, n);
    rest = words.slice(1);
  } else {
    first = words[0]!;
    let i = 1;
    while (i < words.length && length(`${first} ${words[i]}`) <= n) first += ` ${words[i++]}`;
    rest = words.slice(i);
  }
  return rest.length > 0 ? [first, clip(rest.join(' '), n)] : [first];
}

/** The external services a component uses. */
export function servicesOf(model: ProjectModel, id: string): ExternalService[] {
  return model.externals.filter((e) => e.usedBy.includes(id));
}
