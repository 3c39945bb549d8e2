// The model generator's command line:
//   node cli/run.mjs models/generate.ts --out DIR        writes DIR/models/**.glb
//   node cli/run.mjs models/generate.ts --footprints     rewrites the footprint table
// The page build calls generateModels() itself; this entry is for looking at the files and for
// refreshing the walk planner's table after a model changed.

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { computeFootprints, generateModels, type Footprint } from './models';

export const footprintTable = 'building/planner/footprints.ts';

/** The table file with its footprint literal replaced by `prints`; fails when the file lost its shape. */
export function withFootprints(source: string, prints: Record<string, Footprint>): string {
  const start = source.indexOf('export const modelFootprints');
  const open = source.indexOf('Object.freeze({', start);
  const close = source.indexOf('});', open);
  if (start < 0 || open < 0 || close < 0)
    throw new Error('models: the footprint table has no modelFootprints literal');
  const lines = Object.entries(prints).map(
    ([name, f]) => `  ${name}: { x0: ${f.x0}, z0: ${f.z0}, x1: ${f.x1}, z1: ${f.z1}, h: ${f.h} },`,
  );
  return `${source.slice(0, open)}Object.freeze({\n${lines.join('\n')}\n${source.slice(close)}`;
}

export async function main(argv: string[]): Promise<number> {
  const files = await generateModels();
  const out = argv.indexOf('--out');
  if (out >= 0) {
    const dir = resolve(argv[out + 1] ?? 'models-out');
    for (const [path, bytes] of files) {
      mkdirSync(dirname(join(dir, path)), { recursive: true });
      writeFileSync(join(dir, path), bytes);
    }
    console.log(`models: ${files.size} files in ${dir}`);
  }
  if (argv.includes('--footprints')) {
    const file = resolve(footprintTable);
    writeFileSync(file, withFootprints(readFileSync(file, 'utf8'), await computeFootprints(files)));
    console.log(`models: footprints written to ${file}`);
  }
  return 0;
}
