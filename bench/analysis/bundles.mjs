// The analyser of a checkout of this repository bundled as the measuring tool runs it, for the
// scripts that run this checkout's analyser beside another's.
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

export const repoRoot = resolve(
  new URL(".", import.meta.url).pathname,
  "..",
  "..",
);
const tool = await import(
  pathToFileURL(join(repoRoot, "web", "cli", "run.mjs")).href
);

/**
 * Bundles the analyser of each [name, checkout] into a fresh folder of the tool's cache as
 * `<name>.mjs`. Gives each bundle's file by name, and `remove` to delete the folder.
 */
export async function bundleCheckouts(prefix, checkouts) {
  mkdirSync(tool.cacheDir, { recursive: true });
  const folder = mkdtempSync(join(tool.cacheDir, prefix));
  const remove = () => rmSync(folder, { recursive: true, force: true });
  const files = {};
  try {
    for (const [name, root] of checkouts) {
      files[name] = join(folder, `${name}.mjs`);
      // Checkouts from before the command-line tools had their own folder kept them in web/tools.
      const entry = ["cli", "tools"]
        .map((dir) => join(resolve(root), "web", dir, "analyse.ts"))
        .find((file) => existsSync(file));
      await tool.bundle(entry, files[name]);
    }
  } catch (e) {
    remove();
    throw e;
  }
  return { files, remove };
}
