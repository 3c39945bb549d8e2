// Where a warm run's time goes, against another checkout: for each application template, our
// analyser in a fresh process warmed up on the other templates (as compare.mjs does it), its
// measured run split into reading (listing, file choice, reads) and analysis; this checkout's
// and the other's processes alternate. Prints the medians of each and their ratios, this
// checkout over the other. A change to the reading or to the analysis shows here apart from
// the other, where compare.mjs's whole-run medians mix them.
// Usage: node bench/analysis/warm-split.mjs <other checkout> [runs] [dir]
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { loadavg } from "node:os";
import { join, resolve } from "node:path";
import { bundleCheckouts, repoRoot } from "./bundles.mjs";
import { repos } from "./repos.mjs";

const here = new URL(".", import.meta.url).pathname;
const otherRoot = process.argv[2] ?? process.env.BENCH_BEFORE;
if (!otherRoot) {
  console.error("usage: warm-split.mjs <other checkout> [runs] [dir]");
  process.exit(2);
}
const runs = Number(process.argv[3] ?? 9);
const dir = resolve(
  process.argv[4] ?? process.env.BENCH_DIR ?? "/tmp/brindlecote-bench",
);
const builds = [
  ["this", repoRoot],
  ["other", resolve(otherRoot)],
];
const { files, remove } = await bundleCheckouts("brindlecote-split-", builds);
const oneRun = join(here, "one-run.mjs");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
try {
  const templates = repos.filter(
    ([, rel]) => rel !== "large" && existsSync(join(dir, rel)),
  );
  const loadBefore = loadavg()[0];
  const rows = [];
  for (const [repo, rel] of templates) {
    const warmUp = templates
      .filter(([, r]) => r !== rel)
      .map(([, r]) => join(dir, r));
    const got = { this: [], other: [] };
    for (let i = 0; i < runs; i++) {
      const order = i % 2 === 0 ? builds : [...builds].reverse();
      for (const [name] of order) {
        const out = execFileSync(
          process.execPath,
          [oneRun, "ours", files[name], join(dir, rel), ...warmUp],
          { encoding: "utf8", maxBuffer: 64 << 20 },
        );
        const r = JSON.parse(out.trim().split("\n").pop());
        got[name].push({
          read: r.ms - r.analysisMs,
          analysis: r.analysisMs,
          all: r.ms,
        });
      }
    }
    const m = (name, key) => median(got[name].map((r) => r[key]));
    rows.push([
      repo,
      ...["read", "analysis", "all"].flatMap((k) => [
        m("this", k),
        m("other", k),
      ]),
    ]);
  }
  console.log(
    `median of ${runs} warm runs each, a fresh process per run, alternating; load average ${loadBefore.toFixed(1)} before, ${loadavg()[0].toFixed(1)} after`,
  );
  for (const [repo, rt, ro, at, ao, wt, wo] of rows)
    console.log(
      `${repo}: reading ${rt.toFixed(1)} ms (other ${ro.toFixed(1)}, ratio ${(rt / ro).toFixed(2)}), analysis ${at.toFixed(1)} ms (other ${ao.toFixed(1)}, ratio ${(at / ao).toFixed(2)}), whole ${wt.toFixed(1)} ms (other ${wo.toFixed(1)}, ratio ${(wt / wo).toFixed(2)})`,
    );
} finally {
  remove();
}
