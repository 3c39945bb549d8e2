// Scores the analyser's reading of real public repositories against ground truth written by
// hand from each repository's route code (truth/<name>.txt, at the commit in repos.txt).
// Prints, per repository, how many true endpoints the analyser has exactly, how many it has
// only roughly (found), how many it lacks (missing) and how many it has that the code does not
// serve (false); then the largest component's share of the source files and whether the
// repository has separate top-level modules; then the totals and the goal. Exits non-zero when
// the goal is missed.
//
// Matching, one true endpoint to at most one endpoint of the model and back:
//   exact  — the same method and the same full path. Paths are compared as written, trailing
//            slash included; only the spelling of a path parameter is free (":id", "{id}",
//            "<int:id>", "{id:[0-9]+}" are one segment kind, and so are globs, "*any").
//   found  — not exact, but in the same file and either on the same line or with a path that
//            ends with the other's at a segment boundary: the method is wrong (ANY for GET, say)
//            or a prefix is missing or wrong.
//   missing — a true endpoint with neither.
//   false  — an endpoint of the model matched by no true endpoint.
// Exact pairs are taken first (same place before same file before elsewhere), then found
// pairs (same line before path ends).
//
// Usage: bench/analysis/corpus/fetch.sh [dir] && node bench/analysis/corpus/score.mjs [dir]
//   [--set train|check|all] (the training half, repos.txt, unless told; the check half is
//   check.txt; each set gets its own table, totals and goal line)
//   [--only name,...] [--list] (--list prints each repository's unmatched endpoints)
//   [--scenes] (prints the summary and every scene's sentences, to read for false ones)
// --list and --scenes print for the training half only: the check half's misses are not read
// while rules are written, so they are never printed.
// With CORPUS_CHECKOUT=<another checkout of this repository>, that checkout's analyser is scored.
import { existsSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { bundleCheckouts, repoRoot } from "../bundles.mjs";

const here = new URL(".", import.meta.url).pathname;
const args = process.argv.slice(2);
const flag = (f) => args.includes(f);
const option = (f) => {
  const i = args.indexOf(f);
  return i >= 0 ? args[i + 1] : undefined;
};
const positional = args.filter(
  (a, i) =>
    !a.startsWith("--") && args[i - 1] !== "--only" && args[i - 1] !== "--set",
);
const dir = resolve(positional[0] ?? process.env.CORPUS_DIR ?? "/work/corpus");
const only = option("--only")?.split(",");
const chosen = option("--set") ?? "train";

export const goal = {
  exactShare: 0.95,
  falseEndpoints: 0,
  largestShare: 0.5,
};

/** The halves of the corpus: rules are written against train; check is scored, never read. */
export const corpusSets = { train: "repos.txt", check: "check.txt" };

/** The repositories of a set's list as { name, repo, commit, folder }. */
export function corpusRepos(set = "train") {
  return readFileSync(join(here, corpusSets[set]), "utf8")
    .split("\n")
    .filter((l) => l.trim() !== "" && !l.startsWith("#"))
    .map((l) => {
      const [name, repo, commit, folder] = l.trim().split(/\s+/);
      return { name, repo, commit, folder: folder ?? "" };
    });
}

/**
 * A truth file: "modules: none" or "modules: <name> <name>..." (the separate top-level modules
 * seen by reading the repository), then one endpoint a line, "METHOD /full/path file:line".
 */
export function readTruth(text) {
  const endpoints = [];
  let modules = null;
  for (const [i, raw] of text.split("\n").entries()) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#")) continue;
    const m = /^modules:\s*(.*)$/.exec(line);
    if (m) {
      modules = m[1] === "none" ? [] : m[1].split(/\s+/);
      continue;
    }
    const e = /^([A-Z]+)\s+(\S+)\s+(\S+):(\d+)$/.exec(line);
    if (!e) throw new Error(`truth line ${i + 1} not understood: ${raw}`);
    endpoints.push({
      method: e[1],
      path: e[2],
      file: e[3],
      line: Number(e[4]),
    });
  }
  if (modules === null) throw new Error("truth has no modules: line");
  return { endpoints, modules };
}

const paramSegment =
  /^(?::\w+\??|\*\w*|\{[^{}]*\}|<[^<>]*>|\[\[?[^\]]*\]?\]|\(\?P<\w+>[^)]*\))$/;
/** A path with every parameter segment spelt alike. */
export function pathKey(path) {
  return path
    .split("/")
    .map((s) => (paramSegment.test(s) ? "{}" : s))
    .join("/");
}

function endsWithSegments(long, short) {
  if (long === short) return true;
  const s = short.replace(/\/+$/, "");
  if (s === "") return false;
  return long.endsWith(s) && long[long.length - s.length - 1] === "/";
}

/** Pairs true endpoints with the model's; gives exact, found, missing and false lists. */
export function matchEndpoints(truth, model) {
  const left = model.map((e) => ({ ...e, key: pathKey(e.path) }));
  const used = new Set();
  const exact = [];
  const found = [];
  const rest = [];
  for (const t of truth) {
    const key = pathKey(t.path);
    const same = (e, j) =>
      !used.has(j) && e.method === t.method && e.key === key;
    // Where several are alike, the one the code declares at the same place first.
    let i = left.findIndex(
      (e, j) => same(e, j) && e.file === t.file && e.line === t.line,
    );
    if (i < 0) i = left.findIndex((e, j) => same(e, j) && e.file === t.file);
    if (i < 0) i = left.findIndex(same);
    if (i >= 0) {
      used.add(i);
      exact.push([t, left[i]]);
    } else rest.push({ ...t, key });
  }
  const missing = [];
  for (const t of rest) {
    const sameFile = (e, j) => !used.has(j) && e.file === t.file;
    let i = left.findIndex((e, j) => sameFile(e, j) && e.line === t.line);
    if (i < 0)
      i = left.findIndex(
        (e, j) =>
          sameFile(e, j) &&
          (endsWithSegments(t.key, e.key) || endsWithSegments(e.key, t.key)),
      );
    if (i >= 0) {
      used.add(i);
      found.push([t, left[i]]);
    } else missing.push(t);
  }
  const falses = left.filter((_, j) => !used.has(j));
  return { exact, found, missing, falses };
}

const sourceFiles = (m) => m.components.reduce((n, c) => n + c.files, 0);

async function main() {
  const checkout = process.env.CORPUS_CHECKOUT
    ? resolve(process.env.CORPUS_CHECKOUT)
    : repoRoot;
  const { files, remove } = await bundleCheckouts("brindlecote-corpus-", [
    ["scored", checkout],
  ]);
  let analyser;
  try {
    analyser = await import(pathToFileURL(files.scored).href);
  } finally {
    remove();
  }
  const sets = chosen === "all" ? Object.keys(corpusSets) : [chosen];
  if (!sets.every((set) => set in corpusSets))
    throw new Error(`--set is train, check or all, not ${chosen}`);
  for (const set of sets) {
    if (sets.length > 1) console.log(`\n## ${set} (${corpusSets[set]})\n`);
    await scoreSet(analyser, set);
  }
}

/** Scores one set's repositories, prints its table and goal line; a missed goal sets exit 1. */
async function scoreSet(analyser, set) {
  // The check half's misses stay unread while rules are written: only its table is printed.
  const readable = set === "train";
  const rows = [];
  const total = { truth: 0, exact: 0, found: 0, missing: 0, falses: 0 };
  let giants = 0;
  for (const { name, folder: part } of corpusRepos(set)) {
    if (only && !only.includes(name)) continue;
    const folder = join(dir, name, part);
    if (!existsSync(folder)) {
      console.log(`${name}: missing ${folder} (run fetch.sh)`);
      process.exitCode = 1;
      continue;
    }
    const truth = readTruth(
      readFileSync(join(here, "truth", `${name}.txt`), "utf8"),
    );
    const { model } = await analyser.analyseFolder(
      folder,
      "2026-01-01T00:00:00.000Z",
    );
    const r = matchEndpoints(truth.endpoints, model.endpoints);
    const all = sourceFiles(model);
    const largest = model.components.reduce(
      (best, c) => (c.files > (best?.files ?? -1) ? c : best),
      null,
    );
    const share = all > 0 && largest ? largest.files / all : 0;
    const separate = truth.modules.length >= 2;
    const giant = separate && share > goal.largestShare;
    if (giant) giants++;
    rows.push({
      name,
      truth: truth.endpoints.length,
      exact: r.exact.length,
      found: r.found.length,
      missing: r.missing.length,
      falses: r.falses.length,
      share,
      largest: largest
        ? `${largest.path || largest.name} ${largest.files}/${all}`
        : "-",
      separate,
      giant,
    });
    total.truth += truth.endpoints.length;
    total.exact += r.exact.length;
    total.found += r.found.length;
    total.missing += r.missing.length;
    total.falses += r.falses.length;
    if (readable && flag("--list")) {
      const show = (e) => `${e.method} ${e.path} ${e.file}:${e.line}`;
      for (const [t, e] of r.found)
        console.log(`  ${name} found  ${show(t)}  <- ${show(e)}`);
      for (const t of r.missing) console.log(`  ${name} missing ${show(t)}`);
      for (const e of r.falses) console.log(`  ${name} false  ${show(e)}`);
    }
    if (readable && flag("--scenes")) {
      console.log(`  ${name} summary: ${model.summary.en}`);
      console.log(
        `  ${name} tech: ${[...new Set(model.components.flatMap((c) => c.tech))].join(", ")}`,
      );
      console.log(
        `  ${name} externals: ${model.externals.map((e) => e.name).join(", ")}`,
      );
      for (const f of model.flows) {
        console.log(`  ${name} ${f.kind} "${f.title.en}": ${f.summary.en}`);
        for (const s of f.steps)
          console.log(
            `      ${s.text.en}${s.ref ? ` (${s.ref.file}:${s.ref.line})` : ""}`,
          );
      }
    }
  }
  const pct = (a, b) => (b === 0 ? "-" : `${((100 * a) / b).toFixed(0)} %`);
  const header = [
    "repository",
    "true",
    "exact",
    "found",
    "missing",
    "false",
    "exact share",
    "largest component",
    "share",
    "separate modules",
  ];
  const table = rows.map((r) => [
    r.name,
    r.truth,
    r.exact,
    r.found,
    r.missing,
    r.falses,
    pct(r.exact, r.truth),
    r.largest,
    pct(r.share, 1),
    r.separate ? (r.giant ? "yes (over half)" : "yes") : "no",
  ]);
  table.push([
    "total",
    total.truth,
    total.exact,
    total.found,
    total.missing,
    total.falses,
    pct(total.exact, total.truth),
    "",
    "",
    `${giants} over half`,
  ]);
  const widths = header.map((h, i) =>
    Math.max(h.length, ...table.map((row) => String(row[i]).length)),
  );
  const line = (cells) =>
    `| ${cells.map((c, i) => String(c).padEnd(widths[i])).join(" | ")} |`;
  console.log(line(header));
  console.log(`| ${widths.map((w) => "-".repeat(w)).join(" | ")} |`);
  for (const row of table) console.log(line(row));
  const share = total.truth === 0 ? 0 : total.exact / total.truth;
  const met =
    share >= goal.exactShare &&
    total.falses <= goal.falseEndpoints &&
    giants === 0;
  console.log(
    `\ngoal (${set}): at least ${goal.exactShare * 100} % exact, no false endpoint, no component over ` +
      `half of the source files where there are separate top-level modules — ` +
      (met ? "met" : "missed"),
  );
  if (!met) process.exitCode = 1;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) await main();
