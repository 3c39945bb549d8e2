// Prints the measuring tool's listing of each folder named, one JSON line per folder in the
// folder tree command's answer form ([entries, truncated]), so that a test can hold it against
// the command's own answer for the same folders.
//   node cli/run.mjs cli/listTree.ts -- <folder>...
import { walkFolder } from './diskSource';

export function main(argv: string[]): number {
  const folders = argv.filter((a) => a !== '--');
  if (folders.length === 0) {
    process.stderr.write('usage: node cli/run.mjs cli/listTree.ts -- <folder>...\n');
    return 2;
  }
  for (const folder of folders) {
    let listed: ReturnType<typeof walkFolder>;
    try {
      listed = walkFolder(folder);
    } catch (e) {
      process.stderr.write(`listTree: ${folder}: ${(e as Error).message}\n`);
      return 1;
    }
    process.stdout.write(JSON.stringify([listed.entries, listed.truncated]) + '\n');
  }
  return 0;
}
