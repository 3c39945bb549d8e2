// Analysis benchmark: our analyser (the measuring tool, in this same Node process) against a
// reference stack analyser, side by side on the same folders: public application templates
// that npm packages ship and a generated large repository. Prints, per repository, the median
// time of each (and their ratio), what our model holds, and which frameworks, databases and
// outside services the reference finds that we find too.
// Usage: bench/analysis/fetch.sh && node bench/analysis/compare.mjs [dir] [runs]
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { execFileSync } from "node:child_process";

const here = new URL(".", import.meta.url).pathname;
const repoRoot = resolve(here, "..", "..");
const dir = resolve(
  process.argv[2] ?? process.env.BENCH_DIR ?? "/tmp/brindlecote-bench",
);
const runs = Number(process.argv[3] ?? 5);
if (!existsSync(join(dir, "reference")))
  execFileSync("sh", [join(here, "fetch.sh"), dir], { stdio: "inherit" });
if (!existsSync(join(dir, "large")))
  execFileSync("node", [join(here, "large-repo.mjs"), join(dir, "large")], {
    stdio: "inherit",
  });

const { load } = await import(
  pathToFileURL(join(repoRoot, "web", "tools", "run.mjs")).href
);
const ours = await load(join(repoRoot, "web", "tools", "analyse.ts"));
const refRoot = join(
  dir,
  "reference",
  "node_modules",
  "@specfy",
  "stack-analyser",
  "dist",
);
await import(pathToFileURL(join(refRoot, "autoload.js")).href);
const ref = await import(pathToFileURL(join(refRoot, "index.js")).href);

const repos = [
  ["express-generator", "packs/express-generator/package/templates"],
  ["create-next-app", "packs/create-next-app/package/dist/templates"],
  ["fastify-cli", "packs/fastify-cli/package/templates"],
  ["create-t3-app", "packs/create-t3-app/package/template"],
  ["create-llama", "packs/create-llama/package/dist/templates"],
  ["large (generated)", "large"],
];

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

async function runRef(folder) {
  const res = await ref.analyser({
    provider: new ref.FSProvider({ path: folder, ignorePaths: [] }),
  });
  return ref.flatten(res, { merge: true }).toJson(folder);
}

const rows = [];
for (const [name, rel] of repos) {
  const folder = join(dir, rel);
  if (!existsSync(folder)) {
    console.log(`${name}: missing ${folder}`);
    continue;
  }
  // One warm-up of each, then alternate so both see the same machine load.
  let measured = await ours.analyseFolder(folder, "2026-01-01T00:00:00.000Z");
  let refJson = await runRef(folder);
  const oursMs = [];
  const refMs = [];
  for (let i = 0; i < runs; i++) {
    let t = performance.now();
    measured = await ours.analyseFolder(folder, "2026-01-01T00:00:00.000Z");
    oursMs.push(performance.now() - t);
    t = performance.now();
    refJson = await runRef(folder);
    refMs.push(performance.now() - t);
  }
  const m = measured.model;
  const found = new Set();
  for (const c of m.components) for (const t of c.tech) found.add(norm(t));
  for (const e of m.externals) found.add(norm(e.name));
  for (const a of m.agents) {
    found.add(norm(a.provider ?? ""));
    if (a.framework) found.add(norm(a.framework));
  }
  const refTechs = (refJson.techs ?? []).filter((k) =>
    wanted.has(ref.tech.indexed[k]?.type),
  );
  const matched = [];
  const missed = [];
  for (const k of refTechs) {
    const names = [
      k,
      ref.tech.indexed[k]?.name ?? k,
      ...(aliases[k] ?? []),
    ].map(norm);
    (names.some((n) => found.has(n)) ? matched : missed).push(
      ref.tech.indexed[k]?.name ?? k,
    );
  }
  rows.push({
    name,
    ms: median(oursMs),
    analysisMs: measured.analysisMs,
    refMs: median(refMs),
    filesRead: measured.filesRead,
    components: m.components.length,
    endpoints: m.endpoints.length,
    externals: m.externals.length,
    agents: m.agents.length,
    scenes: m.flows.length,
    ours: [
      ...new Set([
        ...m.components.flatMap((c) => c.tech),
        ...m.externals.map((e) => e.name),
      ]),
    ],
    matched,
    missed,
  });
}

console.log(`median of ${runs} runs each, same process, alternating`);
for (const r of rows) {
  console.log(
    `\n${r.name}: ours ${r.ms.toFixed(0)} ms (analysis ${r.analysisMs.toFixed(0)} ms), reference ${r.refMs.toFixed(0)} ms, ratio ours/reference ${(r.ms / r.refMs).toFixed(2)}`,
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
}
