// Checks that a change leaves the analysis result alone: the analyser of this checkout and
// that of another one (BENCH_BEFORE or the first argument) read the benchmark's repositories,
// and their models must be byte for byte the same. Exits with 1 when any model differs.
// Usage: node bench/analysis/same-models.mjs <other checkout> [dir]
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { repos } from "./repos.mjs";

const here = new URL(".", import.meta.url).pathname;
const repoRoot = resolve(here, "..", "..");
const otherRoot = process.argv[2] ?? process.env.BENCH_BEFORE;
if (!otherRoot) {
  console.error("usage: same-models.mjs <other checkout> [dir]");
  process.exit(2);
}
const dir = resolve(
  process.argv[3] ?? process.env.BENCH_DIR ?? "/tmp/brindlecote-bench",
);
const tool = await import(
  pathToFileURL(join(repoRoot, "web", "tools", "run.mjs")).href
);
mkdirSync(tool.cacheDir, { recursive: true });
const bundleDir = mkdtempSync(join(tool.cacheDir, "brindlecote-same-"));
let differ = 0;
try {
  const load = async (root, name) => {
    const file = join(bundleDir, name);
    await tool.bundle(join(resolve(root), "web", "tools", "analyse.ts"), file);
    return import(pathToFileURL(file).href);
  };
  const ours = await load(repoRoot, "ours.mjs");
  const other = await load(otherRoot, "other.mjs");
  for (const [name, rel] of repos) {
    const folder = join(dir, rel);
    if (!existsSync(folder)) {
      console.log(`${name}: missing ${folder}`);
      continue;
    }
    const at = "2026-01-01T00:00:00.000Z";
    const a = JSON.stringify((await ours.analyseFolder(folder, at)).model);
    const b = JSON.stringify((await other.analyseFolder(folder, at)).model);
    if (a === b) {
      console.log(`${name}: same model (${a.length} bytes)`);
      continue;
    }
    differ++;
    let i = 0;
    while (i < a.length && a[i] === b[i]) i++;
    console.log(
      `${name}: models differ from byte ${i}: …${a.slice(i, i + 80)} / …${b.slice(i, i + 80)}`,
    );
  }
} finally {
  rmSync(bundleDir, { recursive: true, force: true });
}
process.exitCode = differ > 0 ? 1 : 0;
