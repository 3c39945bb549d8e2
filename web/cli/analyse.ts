// Measuring tool: runs the page's analyser in Node on a folder on disk, with the same file
// choice and the same reading rules as a local folder in the desktop program.
//   npm run analyse -- <folder> [--quiet]
// Prints the project model as JSON on standard output and one summary line on standard error
// (--quiet leaves the JSON out).
import { statSync } from 'node:fs';
import { basename, resolve } from 'node:path';
import { analyzeProject } from '../analysis/pipeline/pipeline';
import { readRepository } from '../analysis/pipeline/readingPlan';
import type { ProjectModel } from '../analysis/model';
import { diskSource, type TreeEntry } from './diskSource';

export { walkFolder } from './diskSource';

export interface Measured {
  model: ProjectModel;
  filesRead: number;
  readMs: number;
  analysisMs: number;
}

/**
 * Reads and analyses a folder; times the reading and the analysis apart. `listed`, when given,
 * is the folder's listing made beforehand: the desktop lists a folder in its running back end,
 * so a benchmark that times that listing apart must not count the lister's process start here.
 */
export async function analyseFolder(
  folder: string,
  generatedAt?: string,
  listed?: { entries: TreeEntry[]; truncated: boolean },
): Promise<Measured> {
  const root = resolve(folder);
  const source = diskSource(root);
  const started = performance.now();
  const reading = await readRepository(
    listed ? { ...source, tree: async () => listed } : source,
    () => {},
  );
  const read = performance.now();
  const model = analyzeProject({
    repo: {
      owner: '~local',
      name: basename(root),
      branch: '',
      sha: '',
      private: true,
      description: null,
    },
    tree: reading.tree,
    files: reading.files,
    truncated: reading.truncated,
    ...(generatedAt ? { generatedAt } : {}),
    ...(reading.requirementsSkipped ? { requirementsSkipped: reading.requirementsSkipped } : {}),
  });
  const done = performance.now();
  return {
    model,
    filesRead: Object.keys(reading.files).length,
    readMs: read - started,
    analysisMs: done - read,
  };
}

export function summaryLine(m: Measured): string {
  const { model } = m;
  return [
    `files read ${m.filesRead}`,
    `components ${model.components.length}`,
    `endpoints ${model.endpoints.length}`,
    `externals ${model.externals.length}`,
    `agents ${model.agents.length}`,
    `scenes ${model.flows.length}`,
    `${Math.round(m.readMs + m.analysisMs)} ms (analysis ${Math.round(m.analysisMs)} ms)`,
  ].join(' · ');
}

/** Why `folder` cannot be analysed, or null when it is a folder. */
export function notAFolder(folder: string): string | null {
  try {
    return statSync(folder).isDirectory() ? null : 'not a folder';
  } catch (e) {
    const code = (e as NodeJS.ErrnoException).code;
    if (code === 'ENOENT' || code === 'ENOTDIR') return 'no such folder';
    if (code === 'EACCES') return 'permission denied';
    return (e as Error).message;
  }
}

export async function main(argv: string[]): Promise<number> {
  const args = argv.filter((a) => a !== '--');
  const quiet = args.includes('--quiet');
  const folder = args.find((a) => !a.startsWith('--'));
  if (!folder) {
    process.stderr.write('usage: npm run analyse -- <folder> [--quiet]\n');
    return 2;
  }
  // A folder that is not there would read as an empty repository and print an empty model as
  // if it had been analysed.
  const problem = notAFolder(folder);
  if (problem) {
    process.stderr.write(`analyse: ${folder}: ${problem}\n`);
    return 1;
  }
  let measured: Measured;
  try {
    measured = await analyseFolder(folder);
  } catch (e) {
    process.stderr.write(`analyse: ${(e as Error).message}\n`);
    return 1;
  }
  if (!quiet) process.stdout.write(JSON.stringify(measured.model, null, 2) + '\n');
  process.stderr.write(summaryLine(measured) + '\n');
  return 0;
}
