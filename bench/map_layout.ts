// The map's and the diagrams' layouts against a plain pass over the same input that builds the
// same number of output objects, in the same run: mapLayout on 1,000 components and 5,000
// dependencies, and the activity layout of one requirement of 200 steps. Per case the median
// time of each side and the ratio (layout / plain); the goal is at most 10x and under 50 ms.
// Run with bench/map_layout.sh.

import { mapLayout } from "../web/studio/map/layout";
import { largeModel } from "../web/studio/map/__fixtures__/large";
import { activityGraph, activityLayout } from "../web/requirements/activity";
import type { ProjectModel, Requirement } from "../web/analysis/model";

const median = (f: () => unknown, runs = 15): number => {
  f();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    f();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(runs / 2)] as number;
};

// One box per component and service and one edge per dependency and use, each with a path text.
function plainMap(model: ProjectModel) {
  const boxes = new Map<string, { x: number; y: number; w: number; h: number }>();
  model.components.forEach((c, i) => boxes.set(c.id, { x: i % 5, y: i, w: 184, h: 66 }));
  model.externals.forEach((e, i) => boxes.set(`ext:${e.id}`, { x: i, y: 0, w: 184, h: 44 }));
  const edges = model.dependencies.map((d) => ({ from: d.from, to: d.to, d: `M${d.weight} 0 C1 2 3 4 5 6` }));
  for (const e of model.externals) for (const u of e.usedBy) edges.push({ from: u, to: e.id, d: "M0 0 C1 2 3 4 5 6" });
  return { boxes, edges };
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

// The same number of nodes and edges, each with its label split in lines and a path text.
function plainActivity(r: Requirement, nodes: number, edges: number) {
  const out = [];
  for (let i = 0; i < nodes; i++) {
    const text = r.main[i % r.main.length]!.text;
    out.push({ id: `n${i}`, x: 50, y: i * 80, w: 260, h: 64, lines: text.split(" ") });
  }
  const paths = [];
  for (let i = 0; i < edges; i++) paths.push({ from: i, to: i + 1, d: `M180 ${i} L180 ${i + 50}` });
  return { out, paths };
}

const model = largeModel(1000, 5000);
const req = longRequirement(200);
const graph = activityGraph(req);
const rows: [string, number, number][] = [
  ["mapLayout, 1,000 components and 5,000 dependencies", median(() => mapLayout(model, true)), median(() => plainMap(model))],
  [
    "activity diagram of 200 steps (graph and layout)",
    median(() => activityLayout(activityGraph(req), req, "pt")),
    median(() => plainActivity(req, graph.nodes.length, graph.edges.length)),
  ],
];
console.log("case | layout ms | plain ms | layout/plain");
for (const [name, layout, plain] of rows) {
  console.log(`${name} | ${layout.toFixed(2)} | ${plain.toFixed(2)} | ${(layout / plain).toFixed(1)}x`);
}
