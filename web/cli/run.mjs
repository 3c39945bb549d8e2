// Runs a TypeScript entry of the page's command-line tools in Node: bundles it once with rolldown into a
// temporary module (so the analyser runs as plain JavaScript, as in the page) and calls its
// exported main(argv).
//   node cli/run.mjs cli/analyse.ts -- <args>
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import process from 'node:process';
import { build } from 'rolldown';

/** Inside node_modules, so a bundle finds the packages it leaves external. */
export const cacheDir = join(
  dirname(fileURLToPath(import.meta.url)),
  '..',
  'node_modules',
  '.cache',
);

/** Bundles a TypeScript entry into the module `file` (under `cacheDir`). */
export async function bundle(entry, file) {
  await build({
    input: resolve(entry),
    platform: 'node',
    logLevel: 'silent',
    external: [/^node:/, 'ignore'],
    transform: {
      define: {
        __BRINDLECOTE_SCHEMA_URL__: JSON.stringify(
          'https://brindlecote.tarvokine.dev/schema/brindlecote-1.json',
        ),
      },
    },
    output: { file, format: 'esm' },
  });
}

export async function load(entry) {
  mkdirSync(cacheDir, { recursive: true });
  const dir = mkdtempSync(join(cacheDir, 'brindlecote-tool-'));
  const file = join(dir, 'entry.mjs');
  try {
    await bundle(entry, file);
    return await import(pathToFileURL(file).href);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  const [entry, ...rest] = process.argv.slice(2);
  const mod = await load(entry);
  process.exitCode = await mod.main(rest);
}
