// The studio's one entry point for repository data. Repositories on the code-hosting service go
// through the page's client (over the token vault); local folders (owner "~local") go to the
// back end's Git reader, loaded on first use. Every failure comes out as a RepoApiError with a
// code the studio words with repoErrorText; an abort stays an AbortError.
import type { ProjectModel } from '../analysis/model';
import type { AnalysisProgress } from '../analysis/pipeline/pipeline';
import type { Branch, Churn, CommitDetail, CommitFilters, CommitPage } from './records';
import {
  abortError,
  fetchFileTexts,
  githubClient,
  GitHubError,
  isAbortError,
  type GitHubClient,
} from './client';
import {
  commitChurn,
  getCommit,
  getRepo,
  listBranches,
  listCommits,
  listRepos,
  type RepoSummary,
} from './repo-reads';
import { vaultFetch } from './vault-channel';
import { Failure, failureCode, textOfCode } from '../shell/failure';
import type { Lang } from '../analysis/bilingual';

export const localOwner = '~local';

export class RepoApiError extends Failure {
  override readonly name = 'RepoApiError';
}

/** The back end's Git reads of a local folder, named by the folder's name. */
export interface LocalGit {
  branches(name: string): Promise<Branch[]>;
  commits(name: string, filters: CommitFilters, page: number): Promise<CommitPage>;
  commit(name: string, sha: string): Promise<CommitDetail>;
  churn(name: string, limit: number): Promise<Churn>;
}

// The studio owns the local reader and says how to load it; it is loaded on first use.
let localLoader: (() => Promise<LocalGit>) | null = null;
let localGit: Promise<LocalGit> | null = null;
export function setLocalGitLoader(load: () => Promise<LocalGit>): void {
  localLoader = load;
  localGit = null;
}
const loadLocalGit = () => {
  if (!localLoader) return Promise.reject(new Error('no local reader'));
  return (localGit ??= localLoader());
};

/** Runs one operation and turns what it throws into a RepoApiError (aborts pass through). */
async function wrap<T>(signal: AbortSignal | undefined, local: boolean, run: () => Promise<T>) {
  let value: T;
  try {
    value = await run();
  } catch (e) {
    if (isAbortError(e) || signal?.aborted) throw isAbortError(e) ? e : abortError();
    if (e instanceof GitHubError) throw new RepoApiError(e.code);
    const code = failureCode(e);
    if (local && (e as Error)?.name === 'LocalGitError' && code !== undefined)
      throw new RepoApiError(code);
    throw new RepoApiError('unavailable');
  }
  if (signal?.aborted) throw abortError();
  return value;
}

export interface RepoApi {
  repos(
    page: number,
    search: string,
    signal?: AbortSignal,
  ): Promise<{ repos: RepoSummary[]; next: number | null }>;
  repo(owner: string, name: string, signal?: AbortSignal): Promise<RepoSummary>;
  branches(owner: string, repo: string, signal?: AbortSignal): Promise<Branch[]>;
  commits(
    owner: string,
    repo: string,
    filters: CommitFilters,
    page: number,
    signal?: AbortSignal,
  ): Promise<CommitPage>;
  commit(owner: string, repo: string, sha: string, signal?: AbortSignal): Promise<CommitDetail>;
  churn(
    owner: string,
    repo: string,
    filters: CommitFilters,
    limit?: number,
    signal?: AbortSignal,
  ): Promise<Churn>;
  architecture(
    owner: string,
    repo: string,
    branch: string | undefined,
    onProgress: (progress: { type: 'progress' } & AnalysisProgress) => void,
    signal?: AbortSignal,
    authored?: string,
  ): Promise<ProjectModel>;
}

/** A repoApi over `client` (the app's, over the vault, unless a test gives its own). */
export function makeRepoApi(
  client: GitHubClient,
  local: () => Promise<LocalGit> = loadLocalGit,
): RepoApi {
  const reader = {
    get: (path: string, query?: Record<string, string>) => client.get(path, query),
    fetchFileTexts: (
      owner: string,
      repo: string,
      sha: string,
      paths: string[],
      onProgress: (done: number, total: number) => void,
    ) => fetchFileTexts(client, owner, repo, sha, paths, onProgress),
  };
  return {
    repos: (page, search, signal) =>
      wrap(signal, false, () => listRepos(client, page, search, signal)),
    repo: (owner, name, signal) => wrap(signal, false, () => getRepo(client, owner, name, signal)),
    branches: (owner, repo, signal) =>
      owner === localOwner
        ? wrap(signal, true, async () => (await local()).branches(repo))
        : wrap(signal, false, () => listBranches(client, owner, repo, signal)),
    commits: (owner, repo, filters, page, signal) =>
      owner === localOwner
        ? wrap(signal, true, async () => (await local()).commits(repo, filters, page))
        : wrap(signal, false, () => listCommits(client, owner, repo, filters, page, signal)),
    commit: (owner, repo, sha, signal) =>
      owner === localOwner
        ? wrap(signal, true, async () => (await local()).commit(repo, sha))
        : wrap(signal, false, () => getCommit(client, owner, repo, sha, signal)),
    churn: (owner, repo, filters, limit, signal) =>
      owner === localOwner
        ? wrap(signal, true, async () => (await local()).churn(repo, limit ?? 30))
        : wrap(signal, false, () => commitChurn(client, owner, repo, filters, limit, signal)),
    architecture: (owner, repo, branch, onProgress, signal, authored) =>
      wrap(signal, false, async () =>
        (await import('../analysis/pipeline/pipeline')).analyzeGitHubRepo(
          reader,
          owner,
          repo,
          branch ?? '',
          (stage) => onProgress({ type: 'progress', ...stage }),
          authored,
        ),
      ),
  };
}

let appClient: GitHubClient | null = null;
/** The page's one client: no token of its own, every request through the vault. */
export const pageClient = (): GitHubClient => (appClient ??= githubClient(null, vaultFetch));

let appApi: RepoApi | null = null;
const api = () => (appApi ??= makeRepoApi(pageClient()));

/** The app's repoApi, over the page's client. */
export const repoApi: RepoApi = {
  repos: (...a) => api().repos(...a),
  repo: (...a) => api().repo(...a),
  branches: (...a) => api().branches(...a),
  commits: (...a) => api().commits(...a),
  commit: (...a) => api().commit(...a),
  churn: (...a) => api().churn(...a),
  architecture: (...a) => api().architecture(...a),
};

/** The reads the studio's project view needs, in the shape of its RepoReader. */
export const repoReader = {
  architecture: (
    owner: string,
    name: string,
    branch: undefined,
    onProgress: (progress: { stage: string; done?: number; total?: number }) => void,
    signal: AbortSignal,
    script?: string,
  ) => repoApi.architecture(owner, name, branch, onProgress as never, signal, script),
  repo: (owner: string, name: string, signal: AbortSignal) => repoApi.repo(owner, name, signal),
  churn: (owner: string, name: string, limit: number) => repoApi.churn(owner, name, {}, limit),
};

const errorTexts: Record<string, Record<Lang, string>> = {
  'signed-out': {
    en: 'Your session ended. Sign in again to continue.',
    pt: 'Sua sessão terminou. Entre de novo para continuar.',
  },
  forbidden: {
    en: 'GitHub doesn’t let your account read this.',
    pt: 'O GitHub não deixa sua conta ler isso.',
  },
  'not-found': { en: 'We couldn’t find this on GitHub.', pt: 'Não encontramos isso no GitHub.' },
  invalid: {
    en: 'Something in the search isn’t valid. Check the dates and try again.',
    pt: 'Algo na busca não é válido. Confira as datas e tente de novo.',
  },
  'rate-limited': {
    en: 'Too many requests in a row. Wait a moment and try again.',
    pt: 'Muitas consultas seguidas. Espere um pouco e tente de novo.',
  },
  'login-disabled': {
    en: 'Sign-in isn’t set up on this server yet.',
    pt: 'O login ainda não está configurado neste servidor.',
  },
  unavailable: {
    en: 'GitHub didn’t answer properly. Try again in a moment.',
    pt: 'O GitHub não respondeu direito. Tente de novo em instantes.',
  },
};

/** The studio's text for a repository error code; unknown codes read as "unavailable". */
export function repoErrorText(code: string, lang: Lang): string {
  return textOfCode(errorTexts, code, errorTexts.unavailable!)[lang];
}

/** The code of any error: its `code` when it has a text one, else "unavailable". */
export function errorCode(e: unknown): string {
  return failureCode(e) ?? 'unavailable';
}
