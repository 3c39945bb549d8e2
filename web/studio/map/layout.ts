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
  const out = rows.map((r) => [...r]);
  const sweepRow = (row: string[], compared: readonly string[]): string[] => {
    const index = new Map<string, number>();
    compared.forEach((id, i) => index.set(id, i));
    const keyed = row.map((id, own) => {
      let sum = 0;
      let count = 0;
      for (const n of neighbours.get(id) ?? []) {
        const i = index.get(n);
        if (i !== undefined) {
          sum += i;
          count++;
        }
      }
      return { id, value: count > 0 ? sum / count : own };
    });
    keyed.sort((a, b) => a.value - b.value);
    return keyed.map((k) => k.id);
  };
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
  const shownIds = new Set(shown.map((c) => c.id));

  const bandItems: { key: BandKey; ids: string[] }[] = [];
  for (const layer of bandOrder) {
    const inLayer = shown.filter((c) => c.layer === layer).sort(byNameThenId);
    if (inLayer.length > 0) bandItems.push({ key: layer, ids: inLayer.map((c) => c.id) });
  }
  if (model.externals.length > 0) {
    const sorted = [...model.externals].sort(byNameThenId);
    bandItems.push({ key: 'external', ids: sorted.map((e) => externalKey(e.id)) });
  }

  const neighbours = new Map<string, Set<string>>();
  const link = (a: string, b: string) => {
    let s = neighbours.get(a);
    if (!s) neighbours.set(a, (s = new Set()));
    s.add(b);
    let t = neighbours.get(b);
    if (!t) neighbours.set(b, (t = new Set()));
    t.add(a);
  };
  for (const d of model.dependencies) {
    if (d.from !== d.to && shownIds.has(d.from) && shownIds.has(d.to)) link(d.from, d.to);
  }
  for (const e of model.externals) {
    for (const user of e.usedBy) if (shownIds.has(user)) link(user, externalKey(e.id));
  }

  const ordered = orderRows(
    bandItems.map((b) => b.ids),
    neighbours,
  );

  const widest = Math.min(boxesPerRow, Math.max(0, ...ordered.map((r) => r.length)));
  const inner = rowWidth(widest);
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
      const row = ids.slice(k * boxesPerRow, (k + 1) * boxesPerRow);
      const rowY = y + bandPadding + k * (h + rowGap);
      const x0 = labelColumn + (inner - rowWidth(row.length)) / 2;
      row.forEach((id, j) => boxes.set(id, { x: x0 + j * boxStep, y: rowY, w: boxWidth, h }));
    }
    bands.push({ key, top: y, height });
    bottom = y + height;
    y = bottom + bandGap;
  });

  // The largest weight first, so that each edge is built once, whole.
  let largest = 0;
  for (const d of model.dependencies) {
    if (d.from !== d.to && boxes.has(d.from) && boxes.has(d.to)) {
      largest = Math.max(largest, nonNegative(d.weight));
    }
  }
  if (model.externals.some((e) => e.usedBy.some((u) => boxes.has(u))))
    largest = Math.max(largest, 1);
  const widthOf = (w: number) =>
    largest === 0 ? 1 : 1 + 3 * Math.sqrt(Math.min(w, largest) / largest);
  const edges: MapEdge[] = [];
  for (const d of model.dependencies) {
    const a = boxes.get(d.from);
    const b = boxes.get(d.to);
    if (d.from === d.to || !a || !b) continue;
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
  for (const e of model.externals) {
    const to = externalKey(e.id);
    const b = boxes.get(to)!;
    for (const user of e.usedBy) {
      const a = boxes.get(user);
      if (a)
        edges.push({
          from: user,
          to,
          kind: 'usage',
          weight: 1,
          width: widthOf(1),
          d: curvePath(a, b),
        });
    }
  }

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
