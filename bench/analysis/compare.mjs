// Analysis benchmark: our analyser (the measuring tool's code) against a reference stack
// analyser, side by side on the same folders: public application templates that npm packages
// ship and a generated large repository. Every run is a fresh Node process for either, so
// neither profits from a warm compiler or from what an earlier run left in memory; the runs of
// the two alternate. Prints, per repository, the median time of each inside its process (from
// the start of its file walk to its result; loading its code is not counted) and of the whole
// process, their ratios, what our model holds, and which frameworks, databases and outside
// services the reference finds that we find too.
// Our listing is the desktop's: the folder listed in the running back end (bench_folder's
// listing-ms, built with -DBRINDLECOTE_BENCH=ON; BENCH_FOLDER names it, default
// build/bench/folder/bench_folder), measured once a round, not the measuring tool's start of a
// lister process the studio never makes. Without that program the lister's process is timed, and
// the script says so.
// With BENCH_BEFORE=<another checkout of this repository>, that checkout's analyser runs in the
// same rounds too, so a change is measured against what it changes under the same load.
// Usage: bench/analysis/fetch.sh && node bench/analysis/compare.mjs [dir] [runs]
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { execFileSync } from "node:child_process";
import { loadavg } from "node:os";
import { bundleCheckouts, repoRoot } from "./bundles.mjs";
import { repos } from "./repos.mjs";

const here = new URL(".", import.meta.url).pathname;
const dir = resolve(
  process.argv[2] ?? process.env.BENCH_DIR ?? "/tmp/brindlecote-bench",
);
const runs = Number(process.argv[3] ?? 7);
if (!existsSync(join(dir, "reference")))
  execFileSync("sh", [join(here, "fetch.sh"), dir], { stdio: "inherit" });
if (!existsSync(join(dir, "large")))
  execFileSync("node", [join(here, "large-repo.mjs"), join(dir, "large")], {
    stdio: "inherit",
  });

// Our analyser bundled once, as the measuring tool runs it.
const beforeRoot = process.env.BENCH_BEFORE
  ? resolve(process.env.BENCH_BEFORE)
  : null;
const { files, remove } = await bundleCheckouts("brindlecote-bench-", [
  ["ours", repoRoot],
  ...(beforeRoot ? [["before", beforeRoot]] : []),
]);
const bundle = files.ours;
const beforeBundle = files.before;
const refRoot = join(
  dir,
  "reference",
  "node_modules",
  "@specfy",
  "stack-analyser",
  "dist",
);
const oneRun = join(here, "one-run.mjs");
const folderBench = resolve(
  process.env.BENCH_FOLDER ?? join(repoRoot, "build/bench/folder/bench_folder"),
);
const inProcessListing = existsSync(folderBench);
if (!inProcessListing)
  console.log(
    `(no ${folderBench}: our listing is timed as the lister's own process, which the desktop never starts)`,
  );
/** The median time of the desktop back end's listing of `folder`, in a process already up. */
const listingMs = (folder) =>
  execFileSync(folderBench, ["-n", "5", "listing-ms", folder], {
    encoding: "utf8",
  }).trim();
let listing; // this round's listing time of the folder measured, for our runs

/** One run: the child's own figures and the wall time of its whole process. */
function run(who, folder, warmUp = []) {
  const env =
    who === "ours" && listing !== undefined
      ? { ...process.env, BENCH_LISTING_MS: listing }
      : process.env;
  const t = performance.now();
  const out = execFileSync(
    process.execPath,
    [
      oneRun,
      who === "before" ? "ours" : who,
      who === "ours" ? bundle : who === "before" ? beforeBundle : refRoot,
      folder,
      ...warmUp,
    ],
    { encoding: "utf8", maxBuffer: 64 << 20, env },
  );
  const wall = performance.now() - t;
  return { ...JSON.parse(out.trim().split("\n").pop()), wall };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const norm = (s) => s.toLowerCase().replace(/[^a-z0-9]/g, "");
// Kinds of technology that name a framework, a database or an outside service.
const wanted = new Set([
  "framework",
  "ui_framework",
  "db",
  "orm",
  "queue",
  "payment",
  "ai",
  "saas",
  "auth",
  "storage",
  "communication",
  "notification",
  "api",
  "cms",
  "crm",
  "analytics",
  "monitoring",
]);
// The reference's names for what we name otherwise.
const aliases = {
  postgresql: ["postgres", "postgresql"],
  nextjs: ["nextjs"],
  mongodb: ["mongodb", "mongoose"],
  redis: ["redis"],
  openai: ["openai"],
  prisma: ["prisma"],
};
// What the reference finds from where a repository is hosted rather than from what the system
// uses: a ".github" folder (CI workflows, templates) gives "GitHub". Our outside services are
// what the code talks to (its packages, compose images, data-model code), so a hosting folder
// alone is not one; a GitHub client package would be, and is then counted as missed.
const hostingOnly = (t, reasons) =>
  t.key === "github" &&
  !reasons.some((r) =>
    /octokit|github-api|pygithub|pulumi\/github|integrations\/github|source_github/i.test(
      r,
    ),
  );

const rows = [];
const loadBefore = loadavg()[0];
for (const [name, rel] of repos) {
  const folder = join(dir, rel);
  if (!existsSync(folder)) {
    console.log(`${name}: missing ${folder}`);
    continue;
  }
  // Warm runs first analyse the other application templates (never the same folder: both
  // analysers may remember what they saw), so their compilers are warm.
  const warmUp = repos
    .filter(([n, r]) => n !== name && r !== "large" && existsSync(join(dir, r)))
    .map(([, r]) => join(dir, r));
  const oursRuns = [];
  const refRuns = [];
  const oursWarm = [];
  const beforeRuns = [];
  const beforeWarm = [];
  const refWarm = [];
  for (let i = 0; i < runs; i++) {
    if (inProcessListing) listing = listingMs(folder);
    // Alternate who goes first, so both see the same machine load and disk cache.
    const pair = [
      () => oursRuns.push(run("ours", folder)),
      () => refRuns.push(run("reference", folder)),
      () => oursWarm.push(run("ours", folder, warmUp)),
      () => refWarm.push(run("reference", folder, warmUp)),
      ...(beforeRoot
        ? [
            () => beforeRuns.push(run("before", folder)),
            () => beforeWarm.push(run("before", folder, warmUp)),
          ]
        : []),
    ];
    if (i % 2 === 1) pair.reverse();
    for (const f of pair) f();
  }
  const m = oursRuns[0];
  const found = new Set(m.found);
  const refTechs = refRuns[0].techs.filter((t) => wanted.has(t.type));
  const matched = [];
  const missed = [];
  const hosting = [];
  for (const t of refTechs) {
    if (hostingOnly(t, refRuns[0].reasons)) {
      hosting.push(t.name);
      continue;
    }
    const names = [t.key, t.name, ...(aliases[t.key] ?? [])].map(norm);
    (names.some((n) => found.has(n)) ? matched : missed).push(t.name);
  }
  rows.push({
    name,
    ms: median(oursRuns.map((r) => r.ms)),
    analysisMs: median(oursRuns.map((r) => r.analysisMs)),
    refMs: median(refRuns.map((r) => r.ms)),
    warmMs: median(oursWarm.map((r) => r.ms)),
    beforeMs: beforeRoot ? median(beforeRuns.map((r) => r.ms)) : null,
    beforeWarmMs: beforeRoot ? median(beforeWarm.map((r) => r.ms)) : null,
    refWarmMs: median(refWarm.map((r) => r.ms)),
    wall: median(oursRuns.map((r) => r.wall)),
    refWall: median(refRuns.map((r) => r.wall)),
    filesRead: m.filesRead,
    components: m.components,
    endpoints: m.endpoints,
    externals: m.externals,
    agents: m.agents,
    scenes: m.scenes,
    ours: m.names,
    matched,
    missed,
    hosting,
  });
}
remove();

console.log(
  `median of ${runs} runs each, a fresh process per run, alternating; load average ${loadBefore.toFixed(1)} before, ${loadavg()[0].toFixed(1)} after`,
);
for (const r of rows) {
  console.log(
    `\n${r.name}: cold: ours ${r.ms.toFixed(0)} ms (analysis ${r.analysisMs.toFixed(0)} ms), reference ${r.refMs.toFixed(0)} ms, ratio ours/reference ${(r.ms / r.refMs).toFixed(2)}`,
  );
  console.log(
    `  warm (after the other templates): ours ${r.warmMs.toFixed(0)} ms, reference ${r.refWarmMs.toFixed(0)} ms, ratio ${(r.warmMs / r.refWarmMs).toFixed(2)}`,
  );
  if (r.beforeMs !== null)
    console.log(
      `  before the change: cold ${r.beforeMs.toFixed(0)} ms (ratio to reference ${(r.beforeMs / r.refMs).toFixed(2)}), warm ${r.beforeWarmMs.toFixed(0)} ms (ratio ${(r.beforeWarmMs / r.refWarmMs).toFixed(2)}); now/before cold ${(r.ms / r.beforeMs).toFixed(2)}, warm ${(r.warmMs / r.beforeWarmMs).toFixed(2)}`,
    );
  console.log(
    `  whole process: ours ${r.wall.toFixed(0)} ms, reference ${r.refWall.toFixed(0)} ms, ratio ${(r.wall / r.refWall).toFixed(2)}`,
  );
  console.log(
    `  files read ${r.filesRead} · components ${r.components} · endpoints ${r.endpoints} · externals ${r.externals} · agents ${r.agents} · scenes ${r.scenes}`,
  );
  console.log(`  ours finds: ${r.ours.join(", ") || "-"}`);
  console.log(
    `  reference's frameworks/databases/services also found: ${r.matched.join(", ") || "-"}`,
  );
  console.log(
    `  reference's frameworks/databases/services not found: ${r.missed.join(", ") || "-"}`,
  );
  if (r.hosting.length > 0)
    console.log(
      `  reference's finds from hosting files only (a .github folder), not services the system uses: ${r.hosting.join(", ")}`,
    );
}
