// Linear-time check of the two readers of outside text that look for a pattern: finding the
// fenced block in a pasted AI answer and matching a script's path patterns. Each is timed on
// hostile input of growing size against the obvious backtracking regular expression (a figure
// that shows what the expression costs). The goal is on our readers alone: from the smallest
// input to the largest, their time grows at most 1.25 times as much as the input (linear time;
// a path pattern's matching is pattern length times path length, so linear in the path).
// Exits with status 1 when it is missed.
// Usage: node bench/analysis/linear.mjs
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const web = resolve(new URL(".", import.meta.url).pathname, "..", "..", "web");
const { load } = await import(pathToFileURL(join(web, "cli", "run.mjs")).href);
const mod = await load(join(web, "cli", "linearEntry.ts"));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// Milliseconds per call of `f`, the median of 5 batches of at least 50 ms each after one more
// that warms the code up: single short calls on a loaded machine are mostly noise.
function perCall(f) {
  const batches = [];
  // The first batch warms the code up and is not counted.
  for (let b = -1; b < 5; b++) {
    const t0 = performance.now();
    let calls = 0;
    do {
      f();
      calls++;
    } while (performance.now() - t0 < 50);
    if (b >= 0) batches.push((performance.now() - t0) / calls);
  }
  return median(batches);
}
let missed = false;
// Checks the growth of our time from the first size to the last against the input's.
function linear(what, sizes, times) {
  const growth = times.at(-1) / times[0];
  const input = sizes.at(-1) / sizes[0];
  const met = growth <= 1.25 * input;
  missed ||= !met;
  console.log(
    `  ${what}: ours grows ${growth.toFixed(2)}x for ${input.toFixed(2)}x the input (goal at most ${(1.25 * input).toFixed(2)}x: ${met ? "met" : "MISSED"})`,
  );
}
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
const fenceSizes = [1000, 2000, 4000];
const fenceTimes = [];
for (const n of fenceSizes) {
  const text = "```json\n x".repeat(n);
  const ours = perCall(() => mod.firstFencedBlock(text));
  fenceTimes.push(ours);
  const regex = time(() => fence.exec(text), 3);
  console.log(
    `  n=${n} (${text.length} chars): ours ${ours.toFixed(3)} ms, expression ${regex.toFixed(1)} ms, ratio ${(ours / regex).toFixed(3)}`,
  );
}
linear("fenced block", fenceSizes, fenceTimes);

console.log('path pattern "*a*a*a*a*a*a*b" against paths of n letters a:');
const pathSizes = [16, 24, 32];
const pathTimes = [];
for (const n of pathSizes) {
  const path = "a".repeat(n);
  const pattern = "*a*a*a*a*a*a*b";
  const expression = new RegExp(
    "^" + pattern.replace(/\*/g, "[^/]*") + "$",
    "i",
  );
  const ours = perCall(() => mod.globPattern(pattern).test(path));
  pathTimes.push(ours);
  const regex = time(() => expression.test(path), 3);
  console.log(
    `  n=${n}: ours ${ours.toFixed(4)} ms, expression ${regex.toFixed(2)} ms, ratio ${(ours / regex).toFixed(3)}`,
  );
}
linear("path pattern", pathSizes, pathTimes);
console.log(
  "comments and strings blanked, hostile texts of n units (unclosed nested templates, heredoc openers that never end, strings of code, triple quotes), against one search for the characters the pass stops at:",
);
// Each call gets a text of its own: the blanking remembers texts it has seen.
let fresh = 0;
const stripSizes = [2000, 4000, 8000];
const stripTimes = [];
for (const n of stripSizes) {
  const units = Array.from({ length: n }, (_, i) => i);
  const slash = [
    "`${".repeat(n),
    units.map((i) => `<<<E${i}\nx\n`).join(""),
    "'app.get(\"/x\")' / ".repeat(n),
  ].join("\n");
  const hash = [
    units.map((i) => `x = <<~N${i}\n  y\n`).join(""),
    "'''a\n".repeat(n),
    "'@app.get(\"/x\")' # c\n".repeat(n),
  ].join("\n");
  const ours = perCall(() => {
    const k = String(fresh++);
    mod.stripComments(slash + k, "slash");
    mod.stripComments(hash + k, "hash");
  });
  stripTimes.push(ours);
  const stops = /[/"'`#<$]/g;
  const floor = time(() => {
    for (const t of [slash, hash]) {
      stops.lastIndex = 0;
      while (stops.test(t));
    }
  }, 3);
  console.log(
    `  n=${n} (${slash.length + hash.length} chars): ours ${ours.toFixed(3)} ms, search ${floor.toFixed(3)} ms, ratio ${(ours / floor).toFixed(2)}`,
  );
}
linear("comments and strings", stripSizes, stripTimes);
console.log(
  "Python strings and comments blanked and a handler's body cut, hostile texts of n units (f-strings nesting expressions that never close, triple quotes, lines continued in open brackets), against one search for the characters the pass stops at:",
);
const pySizes = [2000, 4000, 8000];
const pyTimes = [];
for (const n of pySizes) {
  const text = [
    "def f():",
    `    x = ${"f\"{f'{(".repeat(n)}`,
    "'''a\n".repeat(n),
    "    y = (\\\n#)\n".repeat(n),
  ].join("\n");
  const ours = perCall(() => {
    const t = text + String(fresh++);
    mod.pythonCode(t);
    mod.bodyAt("py", t, 0);
  });
  pyTimes.push(ours);
  const stops = /[#'"\n]/g;
  const floor = time(() => {
    stops.lastIndex = 0;
    while (stops.test(text));
  }, 3);
  console.log(
    `  n=${n} (${text.length} chars): ours ${ours.toFixed(3)} ms, search ${floor.toFixed(3)} ms, ratio ${(ours / floor).toFixed(2)}`,
  );
}
linear("Python strings and bodies", pySizes, pyTimes);
process.exit(missed ? 1 : 0);
