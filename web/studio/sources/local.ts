// The page's side of local folders: picking, listing, reopening and forgetting them through
// the back end, and reading one into a project model with the same analyser that reads
// repositories on the code-hosting service. A local folder stands for a repository whose owner
// is "~local" and whose name is the folder's name.
import { invoke, type Call } from '../../shell/bridge';
import type { ProjectModel, RepoRef } from '../../analysis/model';
import { analyzeProject } from '../../analysis/pipeline/pipeline';
import {
  readRepository,
  type AnalysisProgress,
  type RepoSource,
} from '../../analysis/pipeline/readingPlan';
import { scriptCandidates } from '../../analysis/script/scriptFormat';

export interface FolderInfo {
  id: number;
  name: string;
  branch: string | null;
}

export interface RecentFolder {
  name: string;
  path: string;
  exists: boolean;
}

export const localOwner = '~local';

// The page's folder map: the last folder registered under each name, for this page's life.
const folders = new Map<string, FolderInfo>();

export function registerLocalFolder(folder: FolderInfo): void {
  folders.set(folder.name, folder);
}

export function localFolder(name: string): FolderInfo | null {
  return folders.get(name) ?? null;
}

/**
 * The name a folder's project is kept under in the session cache: the folder's name and its
 * registry id, since two folders with the same name are two projects.
 */
export function localCacheName(folder: FolderInfo): string {
  return `${folder.name}#${folder.id}`;
}

/** The name a project is shown under: the folder alone for a local one. */
export function projectName(repo: Pick<RepoRef, 'owner' | 'name'>): string {
  return repo.owner === localOwner ? repo.name : `${repo.owner}/${repo.name}`;
}

export async function pickFolder(call: Call = invoke): Promise<FolderInfo | null> {
  const folder = await call('folder_pick');
  if (folder) registerLocalFolder(folder);
  return folder ?? null;
}

export async function recentFolders(call: Call = invoke): Promise<RecentFolder[]> {
  try {
    const list = await call('folder_recent');
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

export async function reopenFolder(index: number, call: Call = invoke): Promise<FolderInfo> {
  const folder = await call('folder_reopen', { index });
  registerLocalFolder(folder);
  return folder;
}

export async function forgetFolder(index: number, call: Call = invoke): Promise<null> {
  await call('folder_forget', { index });
  return null;
}

export { scriptCandidates };

/** A registered folder as a source for the reading plan: one tree, whole batches of reads. */
export function folderSource(folder: FolderInfo, call: Call = invoke): RepoSource {
  return {
    async tree() {
      const answer = await call('folder_tree', { id: folder.id });
      const [entries, truncated] = Array.isArray(answer) ? answer : [[], false];
      return { entries: Array.isArray(entries) ? entries : [], truncated: truncated === true };
    },
    async read(paths, progress) {
      const answer = await call('folder_read', { id: folder.id, paths });
      progress?.(paths.length);
      return answer && typeof answer === 'object' ? answer : {};
    },
  };
}

/** The commit of the folder's current branch, or the empty text when it has none. */
async function folderCommit(folder: FolderInfo, call: Call): Promise<string> {
  if (!folder.branch) return '';
  try {
    const branches = await call('git_branches', { id: folder.id });
    const sha = Array.isArray(branches) ? branches[0]?.sha : undefined;
    return typeof sha === 'string' ? sha : '';
  } catch {
    return '';
  }
}

/**
 * Reads a registered folder into a project model. Fails only when listing or reading the
 * folder fails, with the back end's text; a failing branch lookup only empties the commit.
 */
export async function analyzeFolder(
  folder: FolderInfo,
  onProgress: (p: AnalysisProgress) => void,
  authored?: string,
  call: Call = invoke,
): Promise<ProjectModel> {
  // The branch's commit is asked for right after the files: the back end looks it up while the
  // files' long answer travels to the page, instead of after the page has it.
  const source = folderSource(folder, call);
  let commit: Promise<string> | null = null;
  const reading = await readRepository(
    {
      tree: () => source.tree(),
      read: (paths, progress) => {
        const answer = source.read(paths, progress);
        commit ??= folderCommit(folder, call);
        return answer;
      },
    },
    onProgress,
    authored,
  );
  const sha = await (commit ?? folderCommit(folder, call));
  return analyzeProject(
    {
      repo: {
        owner: localOwner,
        name: folder.name,
        branch: folder.branch ?? '',
        sha,
        private: true,
        description: null,
      },
      tree: reading.tree,
      files: reading.files,
      truncated: reading.truncated,
      ...(authored !== undefined ? { authored } : {}),
      ...(reading.requirementsSkipped ? { requirementsSkipped: reading.requirementsSkipped } : {}),
    },
    (stage) => onProgress({ stage }),
  );
}
