// Linear-time check of the two readers of outside text that look for a pattern: finding the
// fenced block in a pasted AI answer and matching a script's path patterns. Each is timed on
// hostile input of growing size against the obvious backtracking regular expression; a ratio
// that stays flat while the expression's time explodes is the point.
// Usage: node bench/analysis/linear.mjs
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const web = resolve(new URL(".", import.meta.url).pathname, "..", "..", "web");
const { load } = await import(
  pathToFileURL(join(web, "cli", "run.mjs")).href
);
const mod = await load(join(web, "cli", "linearEntry.ts"));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
function time(f, runs = 5) {
  const ms = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    f();
    ms.push(performance.now() - t);
  }
  return median(ms);
}

console.log(
  'fenced block, text of n openings "```json\\n x" with no closing fence:',
);
const fence = /```(?:json)?\s*\n([\s\S]*?)\n\s*```/i;
for (const n of [1000, 2000, 4000]) {
  const text = "```json\n x".repeat(n);
  const ours = time(() => mod.firstFencedBlock(text));
  const regex = time(() => fence.exec(text), 3);
  console.log(
    `  n=${n} (${text.length} chars): ours ${ours.toFixed(1)} ms, expression ${regex.toFixed(1)} ms, ratio ${(ours / regex).toFixed(3)}`,
  );
}

console.log('path pattern "*a*a*a*a*a*a*b" against paths of n letters a:');
for (const n of [16, 24, 32]) {
  const path = "a".repeat(n);
  const pattern = "*a*a*a*a*a*a*b";
  const expression = new RegExp(
    "^" + pattern.replace(/\*/g, "[^/]*") + "$",
    "i",
  );
  const ours = time(() => mod.globPattern(pattern).test(path));
  const regex = time(() => expression.test(path), 3);
  console.log(
    `  n=${n}: ours ${ours.toFixed(2)} ms, expression ${regex.toFixed(2)} ms, ratio ${(ours / regex).toFixed(3)}`,
  );
}
