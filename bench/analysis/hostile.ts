// Hostile repository text, in two tables. First the analyser's readers against the plain
// backtracking patterns they replace, on the same texts in the same run: per case the median
// time of each side and the ratio (pattern / reader), a figure that shows what the patterns
// cost; the goal is on the readers alone: from the smallest input of a kind to the largest,
// a reader's time grows at most 1.25 times as much as the input (linear time). Then readers
// whose earlier forms took time growing faster than their input, each timed on a hostile input
// and on one four times as large: the ratio (4x / 1x) stays near 4 when the time is linear (the
// goal is at most 5). The inputs are sized so that those earlier forms ran for minutes or more
// on the larger one. Exits with status 1 when a goal is missed. Run with bench/analysis/hostile.sh.

import { readImports } from "../../web/analysis/readers/imports";
import { globPattern } from "../../web/analysis/readers/fileChoice";
import { readRoutes } from "../../web/analysis/readers/routes";
import {
  mountPrefixes,
  type MountEdge,
} from "../../web/analysis/readers/routes/mounts";
import { readCodeDetails } from "../../web/analysis/readers/codeDetails";
import { readModels } from "../../web/analysis/readers/dataModels";

const middle = (xs: number[]): number =>
  [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] as number;
const median = (f: () => unknown, runs = 5): number => {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    f();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(runs / 2)] as number;
};

/** Milliseconds per call of `f`, over as many calls as fill 50 ms: single short calls on a
 * loaded machine are mostly noise. */
const perCall = (f: () => unknown): number => {
  const t0 = performance.now();
  let calls = 0;
  do {
    f();
    calls++;
  } while (performance.now() - t0 < 50);
  return (performance.now() - t0) / calls;
};
let missed = false;

const importPattern =
  /\bimport\s+(?:type\s+)?(?:[\w$*{}\s,]+?\s+from\s+)?['"]([^'"\n]+)['"]/g;
const globAsRegex = (p: string) =>
  new RegExp(
    "^" +
      p
        .replace(/[.+?^${}()|[\]\\]/g, "\\$&")
        .replace(/\*\*\//g, "\u0000")
        .replace(/\*\*/g, "\u0001")
        .replace(/\*/g, "[^/]*")
        .replace(/\u0000/g, "(?:.*/)?")
        .replace(/\u0001/g, ".*") +
      "$",
    "i",
  );
const decorator =
  /@\w+\.(get|post|put|patch|delete|route)\(\s*(['"])([^'"\n]*)\2([\s\S]*?)\)[ \t]*\r?\n\s*(?=@|(?:async\s+)?def\b)/g;

// [kind, input size, case, reader, pattern]
const cases: [string, number, string, () => unknown, () => unknown][] = [];
for (const n of [500, 1000, 2000]) {
  const text = "import" + " ".repeat(n);
  cases.push([
    "import",
    text.length,
    `import + ${n} spaces`,
    () => readImports("a.ts", text),
    () => text.match(importPattern),
  ]);
}
for (const n of [6, 8, 10]) {
  const pattern = "*a".repeat(n) + "*b.md";
  const path = "a".repeat(30);
  const ours = globPattern(pattern);
  const theirs = globAsRegex(pattern);
  cases.push([
    "glob",
    // Matching is pattern length times path length; the path stays the same.
    pattern.length,
    `glob with ${n} stars on a 30-character path`,
    () => ours.test(path),
    () => theirs.test(path),
  ]);
}
for (const n of [250, 500, 1000]) {
  const text = '@app.get("/x"'.repeat(n);
  cases.push([
    "decorators",
    text.length,
    `${n} unclosed route decorators`,
    () => readRoutes("a.py", text),
    () => text.match(decorator),
  ]);
}

console.log("case | reader ms | pattern ms | pattern/reader");
const readerTimes = new Map<string, [number, number][]>();
for (const [kind, size, name, ours, theirs] of cases) {
  perCall(ours); // warms the code up
  const a = middle(Array.from({ length: 5 }, () => perCall(ours)));
  const b = median(theirs, 3);
  console.log(
    `${name} | ${a.toFixed(3)} | ${b.toFixed(1)} | ${(b / Math.max(a, 0.001)).toFixed(0)}x`,
  );
  readerTimes.set(kind, [...(readerTimes.get(kind) ?? []), [size, a]]);
}
for (const [kind, times] of readerTimes) {
  const [[smallSize, smallMs], [largeSize, largeMs]] = [
    times[0]!,
    times.at(-1)!,
  ];
  const growth = largeMs / smallMs;
  const limit = 1.25 * (largeSize / smallSize);
  missed ||= growth > limit;
  console.log(
    `${kind}: the reader's time grows ${growth.toFixed(2)}x for ${(largeSize / smallSize).toFixed(2)}x the input (goal at most ${limit.toFixed(2)}x: ${growth <= limit ? "met" : "MISSED"})`,
  );
}

// Readers on a hostile input of size n, for n at 1x and 4x.
const fill = (unit: string, n: number): string =>
  unit.repeat(Math.ceil(n / unit.length)).slice(0, n);
/** n files, each mounting every later one under its own prefix. */
const mountAll = (n: number): Map<string, MountEdge[]> => {
  const mounted = new Map<string, MountEdge[]>();
  for (let i = 0; i < n; i++) {
    const edges: MountEdge[] = [];
    for (let j = i + 1; j < n; j++)
      edges.push({ file: `f${j}.py`, prefix: `/p${j}` });
    mounted.set(`f${i}.py`, edges);
  }
  return mounted;
};
const kb = 1000;
const numbered = (n: number, unit: (i: number) => string): string =>
  Array.from({ length: n }, (_, i) => unit(i)).join("");
const growing: [string, number, (n: number) => () => unknown][] = [
  // Sizes in mount lines: n files give n(n-1)/2 of them, so 2x the files is 4x the input.
  [
    "mount graph, every file mounting every later one (files)",
    300,
    (n) => {
      const m = mountAll(n);
      return () => mountPrefixes(m);
    },
  ],
  [
    "nested Rails resources ... do blocks (KB)",
    50,
    (n) => {
      const t = fill("resources :posts do\n", n * kb);
      return () => readRoutes("config/routes.rb", t);
    },
  ],
  [
    "Rails only: [ options on one line (KB)",
    50,
    (n) => {
      const t = "resources :a, " + fill("only: [", n * kb);
      return () => readRoutes("config/routes.rb", t);
    },
  ],
  [
    "schema model X { blocks, unclosed (KB)",
    50,
    (n) => {
      const t = fill("model A {\n", n * kb);
      return () => readModels("schema.prisma", t);
    },
  ],
  [
    "schema model X { blocks, nested and closed, each name once (KB)",
    50,
    (n) => {
      const half = Math.floor((n * kb) / 28);
      const t =
        numbered(half, (i) => `model A${i} {\n  email String\n`) +
        "}\n".repeat(half);
      return () => readModels("schema.prisma", t);
    },
  ],
  [
    "@Entity classes, unclosed (KB)",
    50,
    (n) => {
      const t = fill("@Entity class A {\n", n * kb);
      return () => readModels("a.ts", t);
    },
  ],
  [
    "@Entity classes, nested and closed, each name once (KB)",
    50,
    (n) => {
      const half = Math.floor((n * kb) / 44);
      const t =
        numbered(
          half,
          (i) => `@Entity class A${i} {\n  @Column() email: string;\n`,
        ) + "}\n".repeat(half);
      return () => readModels("a.ts", t);
    },
  ],
  [
    ".define( objects, unclosed (KB)",
    50,
    (n) => {
      const t = fill(".define('A', {", n * kb);
      return () => readModels("a.ts", t);
    },
  ],
  [
    "POST calls to the project's own endpoint, one a line (KB)",
    50,
    (n) => {
      const t = fill("fetch('/x', { method: 'POST' });\n", n * kb);
      const input = {
        files: new Map([["web/a.ts", t]]),
        targetsOf: () => [],
        compOf: () => "web",
        endpoints: [
          {
            method: "POST",
            path: "/x",
            file: "api/x.py",
            line: 1,
            component: "api",
          },
        ],
      };
      return () => readCodeDetails(input);
    },
  ],
  [
    "JVM @GetMapping( without a close (KB)",
    50,
    (n) => {
      const t = fill("@GetMapping(", n * kb);
      return () => readRoutes("src/A.java", t);
    },
  ],
  [
    "Nest @Get( without a close (KB)",
    50,
    (n) => {
      const t = "@Controller()\n" + fill("@Get(", n * kb);
      return () => readRoutes("src/a.controller.ts", t);
    },
  ],
];

console.log("");
console.log("case | size 1x | 1x ms | 4x ms | 4x/1x");
for (const [name, size, make] of growing) {
  // Sizes in files grow by 2 for 4x the input (see above).
  const large = name.includes("(files)") ? size * 2 : size * 4;
  const [small, big] = [make(size), make(large)];
  // Once each first, so that neither side is timed while the code is still being compiled;
  // then each is timed over batches of calls, as single short calls on a loaded machine are
  // mostly noise.
  small();
  big();
  const one = middle(Array.from({ length: 5 }, () => perCall(small)));
  const four = middle(Array.from({ length: 5 }, () => perCall(big)));
  console.log(
    `${name} | ${size} | ${one.toFixed(1)} | ${four.toFixed(1)} | ${(four / Math.max(one, 0.01)).toFixed(1)}x`,
  );
  if (four / one > 5) {
    missed = true;
    console.log(`  (goal 4x/1x at most 5: MISSED)`);
  }
}
console.log(missed ? "a goal was missed" : "every goal met");
process.exit(missed ? 1 : 0);
