// Checks that a change leaves the analysis result alone: the analyser of this checkout and
// that of another one (BENCH_BEFORE or the first argument) read the benchmark's repositories,
// and their models must be byte for byte the same. Exits with 1 when any model differs.
// Usage: node bench/analysis/same-models.mjs <other checkout> [dir]
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { bundleCheckouts, repoRoot } from "./bundles.mjs";
import { repos } from "./repos.mjs";

const otherRoot = process.argv[2] ?? process.env.BENCH_BEFORE;
if (!otherRoot) {
  console.error("usage: same-models.mjs <other checkout> [dir]");
  process.exit(2);
}
const dir = resolve(
  process.argv[3] ?? process.env.BENCH_DIR ?? "/tmp/brindlecote-bench",
);
const { files, remove } = await bundleCheckouts("brindlecote-same-", [
  ["ours", repoRoot],
  ["other", otherRoot],
]);
let differ = 0;
try {
  const ours = await import(pathToFileURL(files.ours).href);
  const other = await import(pathToFileURL(files.other).href);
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
  remove();
}
process.exitCode = differ > 0 ? 1 : 0;
