// What to read of a repository before the analysis: the chosen code files, the requirement
// documents, the author's script, and the further documents the script asks for. One plan for
// every source (a local folder through the back end, the code-hosting service, a folder on
// disk in the measuring tool); the source only lists and reads.
import { requirementDefaults } from '../text/text';
import type { TreeEntryLike } from '../readers/fileChoice';
import { chooseFiles, chooseRequirementDocs } from '../readers/fileChoice';
import { scriptCandidates, scriptFileName } from '../script/scriptFormat';
import { readScript } from '../script/script';

export type AnalysisProgress =
  | { stage: 'tree' }
  | { stage: 'files'; done: number; total: number }
  | { stage: 'graph' }
  | { stage: 'flows' };

export interface RepoSource {
  /** The repository's tree entries and whether the source cut the list short. */
  tree(): Promise<{ entries: unknown[]; truncated: boolean }>;
  /**
   * Texts of the given paths (a path that cannot be read has no key). `progress`, when given,
   * hears the number of paths dealt with so far, at least once at the end.
   */
  read(paths: string[], progress?: (done: number) => void): Promise<Record<string, string>>;
}

export interface RepositoryReading {
  tree: unknown[];
  files: Record<string, string>;
  truncated: boolean;
  requirementsSkipped?: string[];
}

const sameList = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((x, i) => x === b[i]);

/**
 * The requirement documents that an author's script asks for beyond those already read: none
 * without a readable script or when its patterns are the default ones.
 */
export function scriptRequirementDocs(
  tree: unknown[],
  script: string | null | undefined,
  alreadyRead: ReadonlySet<string>,
): { paths: string[]; skipped: string[] } {
  if (typeof script !== 'string') return { paths: [], skipped: [] };
  const reading = readScript(script);
  const settings = reading.script?.requirements;
  if (!settings || sameList(settings.paths, requirementDefaults.paths))
    return { paths: [], skipped: [] };
  const choice = chooseRequirementDocs(tree as TreeEntryLike[], settings);
  return { paths: choice.paths.filter((p) => !alreadyRead.has(p)), skipped: choice.skipped };
}

/**
 * Lists and reads a repository for `analyzeProject`: tree, one read of the requirement
 * documents, chosen files and script candidates (in that order, each once), then a second read
 * for the documents the script names. The first script found stands in for the root script.
 */
export async function readRepository(
  source: RepoSource,
  onProgress: (p: AnalysisProgress) => void,
  authored?: string,
): Promise<RepositoryReading> {
  onProgress({ stage: 'tree' });
  const listed = await source.tree();
  const tree = Array.isArray(listed.entries) ? listed.entries : [];
  const choice = chooseFiles(tree as TreeEntryLike[]);
  const candidates = scriptCandidates(tree);
  const docs = chooseRequirementDocs(tree as TreeEntryLike[], requirementDefaults);
  const paths = [...new Set([...docs.paths, ...choice.paths, ...candidates])];

  onProgress({ stage: 'files', done: 0, total: paths.length });
  const answer = await source.read(paths, (done) =>
    onProgress({ stage: 'files', done, total: paths.length }),
  );
  const files: Record<string, string> = {};
  for (const [p, text] of Object.entries(answer ?? {}))
    if (typeof text === 'string') files[p] = text;

  const found = candidates.find((c) => Object.hasOwn(files, c));
  if (found !== undefined && found !== scriptFileName) files[scriptFileName] = files[found]!;

  const script = authored ?? files[scriptFileName];
  const extra = scriptRequirementDocs(tree, script, new Set(Object.keys(files)));
  if (extra.paths.length > 0) {
    const more = await source.read(extra.paths);
    for (const [p, text] of Object.entries(more ?? {}))
      if (typeof text === 'string') files[p] = text;
  }
  const skipped = [...new Set([...docs.skipped, ...extra.skipped])];
  const reading: RepositoryReading = {
    tree,
    files,
    truncated: listed.truncated === true || choice.truncated,
  };
  if (skipped.length > 0) reading.requirementsSkipped = skipped;
  return reading;
}
