// One run of one analyser on one folder, in a process of its own: loads the analyser (not
// timed), first analyses the warm-up folders if any are given (not timed either), then times
// its whole work on the folder, its own file walk and reads included, and prints the outcome
// as one JSON line. compare.mjs starts it. With BENCH_LISTING_MS, ours lists the folder before
// the clock starts and counts that many milliseconds for the listing instead: the time of the
// desktop's folder listing in its running back end, which compare.mjs measures, where our
// measuring tool would start the lister as a process of its own.
// Usage: node one-run.mjs ours <bundle.mjs> <folder> [warm-up folder...]
//        node one-run.mjs reference <reference dist folder> <folder> [warm-up folder...]
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [who, where, folder, ...warmUp] = process.argv.slice(2);
const norm = (s) => s.toLowerCase().replace(/[^a-z0-9]/g, "");

if (who === "ours") {
  const ours = await import(pathToFileURL(where).href);
  for (const f of warmUp)
    await ours.analyseFolder(f, "2026-01-01T00:00:00.000Z");
  const listingMs = process.env.BENCH_LISTING_MS;
  // Checkouts from before the listing could be handed over time the lister's process.
  const listed =
    listingMs !== undefined && typeof ours.walkFolder === "function"
      ? ours.walkFolder(folder)
      : undefined;
  const t = performance.now();
  const measured = await ours.analyseFolder(
    folder,
    "2026-01-01T00:00:00.000Z",
    listed,
  );
  const ms = performance.now() - t + (listed ? Number(listingMs) : 0);
  const m = measured.model;
  const found = new Set();
  for (const c of m.components) for (const x of c.tech) found.add(norm(x));
  for (const e of m.externals) found.add(norm(e.name));
  for (const a of m.agents) {
    found.add(norm(a.provider ?? ""));
    if (a.framework) found.add(norm(a.framework));
  }
  console.log(
    JSON.stringify({
      ms,
      analysisMs: measured.analysisMs,
      filesRead: measured.filesRead,
      components: m.components.length,
      endpoints: m.endpoints.length,
      externals: m.externals.length,
      agents: m.agents.length,
      scenes: m.flows.length,
      found: [...found],
      names: [
        ...new Set([
          ...m.components.flatMap((c) => c.tech),
          ...m.externals.map((e) => e.name),
        ]),
      ],
    }),
  );
} else if (who === "reference") {
  await import(pathToFileURL(join(where, "autoload.js")).href);
  const ref = await import(pathToFileURL(join(where, "index.js")).href);
  let last;
  const analyse = async (f) => {
    last = await ref.analyser({
      provider: new ref.FSProvider({ path: f, ignorePaths: [] }),
    });
    return ref.flatten(last, { merge: true }).toJson(f);
  };
  for (const f of warmUp) await analyse(f);
  const t = performance.now();
  const json = await analyse(folder);
  const ms = performance.now() - t;
  // Why it found what it found ("matched file: …", "matched dependency: …"), for the report.
  const reasons = new Set();
  const collect = (payload) => {
    for (const r of payload.reason ?? []) reasons.add(r);
    for (const c of payload.childs ?? []) collect(c);
  };
  collect(last);
  const techs = (json.techs ?? []).map((key) => ({
    key,
    name: ref.tech.indexed[key]?.name ?? key,
    type: ref.tech.indexed[key]?.type ?? null,
  }));
  console.log(JSON.stringify({ ms, techs, reasons: [...reasons] }));
} else {
  console.error(
    "usage: one-run.mjs ours <bundle.mjs> <folder> | reference <dist> <folder>",
  );
  process.exitCode = 2;
}
