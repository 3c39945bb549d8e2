// The map's and the diagrams' layouts against a plain pass over the same input that builds the
// same output, in the same run: mapLayout on 1,000 components and 5,000 dependencies, and the
// activity graph and layout of one requirement of 200 steps. The goal is at most 10x the plain
// pass and under 50 ms.
//
// The plain pass is the layout with its thinking taken out: the same objects with the same
// fields (a box per component and service, an edge with its path text per dependency and use;
// a node with its label and lines and an edge with its path per graph element), placed on a
// fixed grid in input order, with no sorting, crossing reduction, wrapping or routing.
//
// Each side is warmed up, then the two alternate (the order swapped every round) for many
// rounds. The clock is the process's CPU time, not the wall clock: on a shared machine the wall
// clock also counts the time other programs hold the core, which swamped the plain pass's
// fraction of a millisecond. (Collecting the heap before each call was tried and made both
// sides slower and noisier: the collector's sweeping then runs into the timed call.) Printed:
// the median of each side, the ratio of the medians, and the spread of the per-round ratios
// (25th to 75th percentile).
// Run with bench/map_layout.sh; it writes nothing, the figures go into bench/map_layout.txt.

import { mapLayout, type Box, type MapEdge, type MapLayout } from "../../web/studio/map/layout";
import { largeModel } from "../../web/studio/map/__fixtures__/large";
import { activityGraph, activityLayout, stepLine } from "../../web/requirements/activity";
import type { BilingualText, ProjectModel, Requirement } from "../../web/analysis/model";

const rounds = Number(process.env.BENCH_ROUNDS ?? 201);
const warmUp = 30;

function timed(f: () => unknown): number {
  const t0 = process.cpuUsage();
  f();
  const t = process.cpuUsage(t0);
  return (t.user + t.system) / 1000;
}

const quantile = (sorted: number[], q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;

function compare(name: string, layout: () => unknown, plain: () => unknown) {
  for (let i = 0; i < warmUp; i++) {
    layout();
    plain();
  }
  const a: number[] = [];
  const b: number[] = [];
  const ratios: number[] = [];
  for (let i = 0; i < rounds; i++) {
    let ta: number;
    let tb: number;
    if (i % 2 === 0) {
      ta = timed(layout);
      tb = timed(plain);
    } else {
      tb = timed(plain);
      ta = timed(layout);
    }
    a.push(ta);
    b.push(tb);
    ratios.push(ta / tb);
  }
  [a, b, ratios].forEach((s) => s.sort((x, y) => x - y));
  const ma = quantile(a, 0.5);
  const mb = quantile(b, 0.5);
  const spread = `${quantile(ratios, 0.25).toFixed(1)}-${quantile(ratios, 0.75).toFixed(1)}x`;
  console.log(`${name} | ${ma.toFixed(2)} | ${mb.toFixed(3)} | ${(ma / mb).toFixed(1)}x | ${spread}`);
}

const boxAt = (i: number, h: number): Box => ({ x: 200 + (i % 5) * 208, y: Math.floor(i / 5) * (h + 22), w: 184, h });
const between = (a: Box, b: Box) =>
  `M${a.x + 92} ${a.y + a.h} C${a.x + 92} ${a.y + a.h + 40} ${b.x + 92} ${b.y - 40} ${b.x + 92} ${b.y}`;

function plainMap(model: ProjectModel, showTests: boolean): MapLayout {
  const boxes = new Map<string, Box>();
  let i = 0;
  for (const c of model.components) if (showTests || c.layer !== "tests") boxes.set(c.id, boxAt(i++, 66));
  for (const e of model.externals) boxes.set(`ext:${e.id}`, boxAt(i++, 44));
  const edges: MapEdge[] = [];
  for (const d of model.dependencies) {
    const a = boxes.get(d.from);
    const b = boxes.get(d.to);
    if (d.from === d.to || !a || !b) continue;
    edges.push({ from: d.from, to: d.to, kind: "dependency", weight: d.weight, width: 1, d: between(a, b) });
  }
  for (const e of model.externals) {
    const to = `ext:${e.id}`;
    const b = boxes.get(to)!;
    for (const u of e.usedBy) {
      const a = boxes.get(u);
      if (a) edges.push({ from: u, to, kind: "usage", weight: 1, width: 1, d: between(a, b) });
    }
  }
  return { width: 1264, height: Math.ceil(i / 5) * 88, bands: [], boxes, edges };
}

function longRequirement(steps: number): Requirement {
  return {
    id: "RF99",
    name: "Um requisito longo",
    file: "docs/requisitos.md",
    line: 1,
    actor: "Cliente",
    pre: null,
    post: null,
    acceptance: null,
    main: Array.from({ length: steps }, (_, i) => ({ n: String(i + 1), from: "Cliente", to: "Sistema", text: `faz a etapa número ${i + 1} do processo` })),
    alternatives: Array.from({ length: steps / 10 }, (_, i) => ({
      n: `${i * 10 + 1}a`,
      when: `falha na etapa ${i * 10 + 1}`,
      steps: [{ n: `${i * 10 + 1}a`, from: "Sistema", to: "Cliente", text: "avisa o cliente" }],
      ends: i % 2 === 0 ? ("end" as const) : { goto: String(i * 10 + 2) },
    })),
    form: "template",
    warnings: [],
    quality: { level: "good", reasons: [], suggestion: null },
  };
}

// A node per step of the requirement (main and alternative), with its numbered label in both
// languages and that label cut into lines at spaces, and an edge from each node to the next
// with a two-point path; the decisions, the start and the end are counted in so that the
// numbers of nodes and edges are the layout's.
function plainActivity(r: Requirement, nodeCount: number, edgeCount: number) {
  const steps = [...r.main, ...r.alternatives.flatMap((a) => a.steps)];
  const nodes = [];
  for (let i = 0; i < nodeCount; i++) {
    const s = steps[i % steps.length]!;
    const text = `${s.n}. ${stepLine(s)}`;
    const label: BilingualText = { pt: text, en: text };
    nodes.push({ id: `n${i}`, kind: "step", label, x: 50, y: i * 114, w: 260, h: 64, lines: text.split(" ") });
  }
  const edges = [];
  for (let i = 0; i < edgeCount; i++) {
    const y = (i % nodeCount) * 114;
    edges.push({ from: `n${i}`, to: `n${i + 1}`, d: `M180 ${y + 64} L180 ${y + 114}`, text: null });
  }
  return { nodes, edges };
}

const model = largeModel(1000, 5000);
const req = longRequirement(200);
const graph = activityGraph(req);
console.log(`# ${rounds} rounds each after ${warmUp} warm-up rounds, process CPU time`);
console.log("case | layout ms | plain ms | layout/plain | per-round spread");
compare("mapLayout, 1,000 components and 5,000 dependencies", () => mapLayout(model, true), () => plainMap(model, true));
compare(
  "activity diagram of 200 steps (graph and layout)",
  () => activityLayout(activityGraph(req), req, "pt"),
  () => plainActivity(req, graph.nodes.length, graph.edges.length),
);
