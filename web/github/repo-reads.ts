// The repository reads on the code-hosting service that build the studio's records: repositories,
// branches, commit pages, one commit and the churn of recent commits. Parameters are checked
// before any request is sent; a bad one is GitHubError "invalid" with a short message.
import type {
  Branch,
  Churn,
  Commit,
  CommitDetail,
  CommitFile,
  CommitFileStatus,
  CommitFilters,
  CommitPage,
} from './records';
import { commitFileStatuses } from './records';
import { GitHubError, type GitHubClient } from './client';

export interface RepoSummary {
  owner: string;
  name: string;
  fullName: string;
  private: boolean;
  description: string | null;
  language: string | null;
  pushedAt: string | null;
  defaultBranch: string;
  stars: number;
  fork: boolean;
  archived: boolean;
}

const patchLimit = 60_000;
const filesLimit = 300;
const churnReadsInParallel = 6;
const commitsPerPage = 40;
const branchesPerPage = 100;
const reposPerPage = 30;
const searchPerPage = 100;
const searchPages = 10;
const searchMatches = 30;
const affiliation = 'owner,collaborator,organization_member';

const invalid = (message: string) => new GitHubError('invalid', message);

const ownerPattern = /^[a-zA-Z\d](?:[a-zA-Z\d]|-(?=[a-zA-Z\d])){0,38}$/;
const repoPattern = /^(?!\.+$)[\w.-]{1,100}$/;

export function checkRepoName(owner: string, repo: string): void {
  if (!ownerPattern.test(owner) || !repoPattern.test(repo)) throw invalid('bad owner or repo name');
}

const repoPath = (owner: string, repo: string) => {
  checkRepoName(owner, repo);
  return `/repos/${owner}/${repo}`;
};

function checkPage(page: number, max = 10_000): void {
  if (!Number.isInteger(page) || page < 1 || page > max) throw invalid('bad page');
}

type Json = Record<string, unknown>;
const obj = (v: unknown): Json => (v && typeof v === 'object' ? (v as Json) : {});
const text = (v: unknown, fallback = ''): string => (typeof v === 'string' ? v : fallback);
const textOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** Headline (first line) and body (the rest) of a commit message, both trimmed. */
export function splitMessage(message: string): { headline: string; body: string } {
  const m = message.replace(/\r\n/g, '\n');
  const end = m.indexOf('\n');
  if (end < 0) return { headline: m.trim(), body: '' };
  return { headline: m.slice(0, end).trim(), body: m.slice(end + 1).trim() };
}

export function toCommit(raw: unknown): Commit {
  const c = obj(raw);
  const commit = obj(c.commit);
  const gitAuthor = obj(commit.author);
  const author = c.author ? obj(c.author) : null;
  return {
    sha: text(c.sha),
    ...splitMessage(text(commit.message)),
    author: {
      name: text(gitAuthor.name),
      login: author ? textOrNull(author.login) : null,
      avatarUrl: author ? textOrNull(author.avatar_url) : null,
    },
    date: text(gitAuthor.date),
    parents: Array.isArray(c.parents) ? c.parents.length : 0,
    url: text(c.html_url),
  };
}

/** A patch cut to 60,000 characters at the last line end before the limit. */
export function cutPatch(patch: string): { patch: string; truncated: boolean } {
  if (patch.length <= patchLimit) return { patch, truncated: false };
  const end = patch.lastIndexOf('\n', patchLimit - 1);
  return { patch: patch.slice(0, end > 0 ? end : patchLimit), truncated: true };
}

export function toCommitFile(raw: unknown): CommitFile {
  const f = obj(raw);
  const status = commitFileStatuses.includes(f.status as CommitFileStatus)
    ? (f.status as CommitFileStatus)
    : 'changed';
  const cut = typeof f.patch === 'string' ? cutPatch(f.patch) : null;
  return {
    path: text(f.filename),
    previousPath: textOrNull(f.previous_filename),
    status,
    additions: num(f.additions),
    deletions: num(f.deletions),
    patch: cut ? cut.patch : null,
    truncated: cut?.truncated ?? false,
  };
}

export function toRepoSummary(raw: unknown): RepoSummary {
  const r = obj(raw);
  return {
    owner: text(obj(r.owner).login),
    name: text(r.name),
    fullName: text(r.full_name),
    private: r.private === true,
    description: textOrNull(r.description),
    language: textOrNull(r.language),
    pushedAt: textOrNull(r.pushed_at),
    defaultBranch: text(r.default_branch),
    stars: num(r.stargazers_count),
    fork: r.fork === true,
    archived: r.archived === true,
  };
}

// eslint-disable-next-line no-control-regex
const controlChars = /[\u0000-\u001f\u007f]/;
const dayPattern = /^(\d{4})-(\d{2})-(\d{2})$/;
const stampPattern = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})?$/;

function normalizeDate(value: string, endOfDay: boolean): string {
  const v = value.trim();
  const day = dayPattern.exec(v);
  if (day) {
    const [y, m, d] = [Number(day[1]), Number(day[2]), Number(day[3])];
    const date = new Date(Date.UTC(y, m - 1, d));
    if (date.getUTCFullYear() !== y || date.getUTCMonth() !== m - 1 || date.getUTCDate() !== d)
      throw invalid('bad date');
    return `${v}T${endOfDay ? '23:59:59' : '00:00:00'}Z`;
  }
  if (!stampPattern.test(v) || Number.isNaN(Date.parse(v))) throw invalid('bad date');
  return v;
}

/** The filters as they are sent: trimmed, checked, empty ones left out. */
export function normalizeFilters(filters: CommitFilters = {}): CommitFilters {
  const out: CommitFilters = {};
  const branch = (filters.branch ?? '').trim();
  if (branch !== '') {
    if (branch.length > 200 || branch.includes('..') || controlChars.test(branch))
      throw invalid('bad branch');
    out.branch = branch;
  }
  const author = (filters.author ?? '').trim();
  if (author !== '') {
    if (author.length > 100 || controlChars.test(author)) throw invalid('bad author');
    out.author = author;
  }
  if ((filters.since ?? '').trim() !== '') out.since = normalizeDate(filters.since!, false);
  if ((filters.until ?? '').trim() !== '') out.until = normalizeDate(filters.until!, true);
  return out;
}

/** Runs `read` over `items` with at most `width` in flight; results in the order of `items`. */
async function pool<T, R>(items: readonly T[], width: number, read: (item: T) => Promise<R>) {
  const out: R[] = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      out[i] = await read(items[i]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, items.length) }, worker));
  return out;
}

/** Every branch (all pages), the default branch first, the others in the service's order. */
export async function listBranches(
  client: GitHubClient,
  owner: string,
  repo: string,
  signal?: AbortSignal,
): Promise<Branch[]> {
  const base = repoPath(owner, repo);
  const readAll = async () => {
    const all: unknown[] = [];
    for (let page = 1; ; page++) {
      const { data, next } = await client.get(
        `${base}/branches`,
        { per_page: branchesPerPage, page },
        signal,
      );
      if (Array.isArray(data)) all.push(...data);
      if (!next || !Array.isArray(data) || data.length === 0) return all;
    }
  };
  const [raw, meta] = await Promise.all([readAll(), client.get(base, {}, signal)]);
  const defaultBranch = text(obj(meta.data).default_branch);
  const branches = raw.map((b) => {
    const x = obj(b);
    return { name: text(x.name), sha: text(obj(x.commit).sha), protected: x.protected === true };
  });
  const first = branches.filter((b) => b.name === defaultBranch);
  return [...first, ...branches.filter((b) => b.name !== defaultBranch)];
}

export async function listCommits(
  client: GitHubClient,
  owner: string,
  repo: string,
  filters: CommitFilters = {},
  page = 1,
  signal?: AbortSignal,
): Promise<CommitPage> {
  const base = repoPath(owner, repo);
  const f = normalizeFilters(filters);
  checkPage(page);
  const { data, next } = await client.get(
    `${base}/commits`,
    {
      sha: f.branch,
      author: f.author,
      since: f.since,
      until: f.until,
      per_page: commitsPerPage,
      page,
    },
    signal,
  );
  return { commits: Array.isArray(data) ? data.map(toCommit) : [], next: next ? page + 1 : null };
}

export async function getCommit(
  client: GitHubClient,
  owner: string,
  repo: string,
  sha: string,
  signal?: AbortSignal,
): Promise<CommitDetail> {
  const base = repoPath(owner, repo);
  if (!/^[0-9a-f]{7,40}$/i.test(sha)) throw invalid('bad commit sha');
  const { data } = await client.get(`${base}/commits/${sha}`, {}, signal);
  const raw = obj(data);
  const stats = obj(raw.stats);
  const files = Array.isArray(raw.files) ? raw.files : [];
  return {
    ...toCommit(raw),
    stats: {
      additions: num(stats.additions),
      deletions: num(stats.deletions),
      total: num(stats.total),
    },
    files: files.slice(0, filesLimit).map(toCommitFile),
    filesTruncated: files.length >= filesLimit,
  };
}

/** What the last `limit` commits (30 by default, 60 at most) touched, per file. */
export async function commitChurn(
  client: GitHubClient,
  owner: string,
  repo: string,
  filters: CommitFilters = {},
  limit = 30,
  signal?: AbortSignal,
): Promise<Churn> {
  checkRepoName(owner, repo);
  const f = normalizeFilters(filters);
  if (!Number.isInteger(limit) || limit < 1 || limit > 60) throw invalid('bad limit');
  const shas: string[] = [];
  for (let page = 1; shas.length < limit; page++) {
    const { commits, next } = await listCommits(client, owner, repo, f, page, signal);
    shas.push(...commits.map((c) => c.sha));
    if (next === null) break;
  }
  const details = await pool(shas.slice(0, limit), churnReadsInParallel, (sha) =>
    getCommit(client, owner, repo, sha, signal),
  );
  const byPath = new Map<
    string,
    { path: string; commits: number; additions: number; deletions: number }
  >();
  for (const detail of details) {
    for (const file of detail.files) {
      const entry = byPath.get(file.path) ?? {
        path: file.path,
        commits: 0,
        additions: 0,
        deletions: 0,
      };
      entry.commits += 1;
      entry.additions += file.additions;
      entry.deletions += file.deletions;
      byPath.set(file.path, entry);
    }
  }
  const files = [...byPath.values()]
    .sort(
      (a, b) => b.commits - a.commits || b.additions + b.deletions - (a.additions + a.deletions),
    )
    .slice(0, filesLimit);
  return { files, commits: details.length, filters: f };
}

export async function listRepos(
  client: GitHubClient,
  page = 1,
  search = '',
  signal?: AbortSignal,
): Promise<{ repos: RepoSummary[]; next: number | null }> {
  checkPage(page);
  const needle = search.trim();
  if (needle.length > 100) throw invalid('search too long');
  const query = { sort: 'pushed', affiliation };
  if (needle === '') {
    const { data, next } = await client.get(
      '/user/repos',
      { ...query, per_page: reposPerPage, page },
      signal,
    );
    return {
      repos: Array.isArray(data) ? data.map(toRepoSummary) : [],
      next: next ? page + 1 : null,
    };
  }
  const lower = needle.toLowerCase();
  const matches: RepoSummary[] = [];
  let last = page;
  let more = false;
  for (let at = page; at < page + searchPages && at <= 10_000; at++) {
    const { data, next } = await client.get(
      '/user/repos',
      { ...query, per_page: searchPerPage, page: at },
      signal,
    );
    for (const repo of Array.isArray(data) ? data.map(toRepoSummary) : []) {
      const fields = [repo.name, repo.fullName, repo.description ?? ''];
      if (fields.some((field) => field.toLowerCase().includes(lower))) matches.push(repo);
    }
    last = at;
    more = next;
    if (!next || matches.length >= searchMatches) break;
  }
  return { repos: matches, next: more ? last + 1 : null };
}

export async function getRepo(
  client: GitHubClient,
  owner: string,
  name: string,
  signal?: AbortSignal,
): Promise<RepoSummary> {
  const { data } = await client.get(repoPath(owner, name), {}, signal);
  return toRepoSummary(data);
}
