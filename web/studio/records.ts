// The repository records the studio shows and keeps, in the field layout of the code-hosting
// service's REST answers. Local folders (through the back end's Git commands) and repositories
// on the service answer in these shapes, so the tabs never ask where a commit came from.

export interface CommitAuthor {
  name: string;
  login: string | null;
  avatarUrl: string | null;
}

export interface Commit {
  sha: string;
  headline: string;
  body: string;
  author: CommitAuthor;
  date: string;
  /** The number of parent commits. */
  parents: number;
  url: string;
}

export type CommitFileStatus =
  'added' | 'removed' | 'modified' | 'renamed' | 'copied' | 'changed' | 'unchanged';

export const commitFileStatuses: readonly CommitFileStatus[] = [
  'added',
  'removed',
  'modified',
  'renamed',
  'copied',
  'changed',
  'unchanged',
];

export interface CommitFile {
  path: string;
  previousPath: string | null;
  status: CommitFileStatus;
  additions: number;
  deletions: number;
  patch: string | null;
  truncated: boolean;
}

export interface CommitDetail extends Commit {
  stats: { additions: number; deletions: number; total: number };
  files: CommitFile[];
  filesTruncated: boolean;
}

export interface CommitPage {
  commits: Commit[];
  next: number | null;
}

export interface Branch {
  name: string;
  sha: string;
  protected: boolean;
}

export interface CommitFilters {
  branch?: string;
  author?: string;
  since?: string;
  until?: string;
}

export interface Churn {
  files: { path: string; commits: number; additions: number; deletions: number }[];
  commits: number;
  filters: CommitFilters;
}
