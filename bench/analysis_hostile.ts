// Hostile repository text: the analyser's readers against the plain backtracking patterns they
// replace, on the same texts in the same run. Prints, per case, the median time of each side and
// the ratio (pattern / reader). Run with bench/analysis_hostile.sh.

import { readImports } from "../web/analysis/readers/imports";
import { globPattern } from "../web/analysis/readers/fileChoice";
import { readRoutes } from "../web/analysis/readers/routes";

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

const cases: [string, () => unknown, () => unknown][] = [];
for (const n of [500, 1000, 2000]) {
  const text = "import" + " ".repeat(n);
  cases.push([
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
    `glob with ${n} stars on a 30-character path`,
    () => ours.test(path),
    () => theirs.test(path),
  ]);
}
for (const n of [250, 500, 1000]) {
  const text = '@app.get("/x"'.repeat(n);
  cases.push([
    `${n} unclosed route decorators`,
    () => readRoutes("a.py", text),
    () => text.match(decorator),
  ]);
}

console.log("case | reader ms | pattern ms | pattern/reader");
for (const [name, ours, theirs] of cases) {
  const a = median(ours);
  const b = median(theirs, 3);
  console.log(
    `${name} | ${a.toFixed(2)} | ${b.toFixed(1)} | ${(b / Math.max(a, 0.01)).toFixed(0)}x`,
  );
}
