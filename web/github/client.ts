// The page's client of the code-hosting service: REST reads and GraphQL, every failure turned
// into a GitHubError with one of six codes. In the app the client carries no token: its fetch is
// the token vault's, which adds the token and lets only reads through. Also here: the batched
// file reader the analyser and the studio use.
import { Failure } from '../shell/failure';
import { githubApiUrl } from './settings';

export type GitHubErrorCode =
  'signed-out' | 'rate-limited' | 'forbidden' | 'not-found' | 'invalid' | 'unavailable';

export class GitHubError extends Failure<GitHubErrorCode> {
  override readonly name = 'GitHubError';
}

/**
 * What the client reads of an answer. A fetch Response has it; so has the vault channel's
 * answer, which holds the vault's reply text as it came instead of wrapping it in a Response
 * whose body stream costs more than the read itself.
 */
export interface FetchAnswer {
  readonly ok: boolean;
  readonly status: number;
  readonly headers: { get(name: string): string | null };
  json(): Promise<unknown>;
}

export type FetchLike = (url: string, init?: RequestInit) => Promise<FetchAnswer>;

export interface GitHubClient {
  get(
    path: string,
    query?: Record<string, string | number | undefined>,
    signal?: AbortSignal,
  ): Promise<{ data: unknown; next: boolean }>;
  graphql(
    query: string,
    variables: Record<string, unknown>,
    signal?: AbortSignal,
  ): Promise<unknown>;
}

export const isAbortError = (e: unknown): boolean =>
  typeof e === 'object' && e !== null && (e as { name?: unknown }).name === 'AbortError';

export const abortError = () => new DOMException('The operation was aborted.', 'AbortError');

/** The error for a non-2xx answer, from its status and rate-limit header. */
export function errorForStatus(response: Pick<FetchAnswer, 'status' | 'headers'>): GitHubError {
  const status = response.status;
  if (status === 401) return new GitHubError('signed-out', 'GitHub no longer accepts this token');
  if (status === 429 || (status === 403 && response.headers.get('x-ratelimit-remaining') === '0'))
    return new GitHubError('rate-limited');
  if (status === 403) return new GitHubError('forbidden');
  if (status === 404) return new GitHubError('not-found');
  if (status === 409) return new GitHubError('not-found', 'empty repository');
  if (status === 422) return new GitHubError('invalid', 'GitHub rejected the parameters');
  return new GitHubError('unavailable', `GitHub answered ${status}`);
}

/** True when a `Link` header names a next page. */
export function hasNextLink(link: string | null): boolean {
  return link !== null && /<[^>]*>;\s*rel="next"/.test(link);
}

/**
 * A client over `fetch`. With a token it sends it itself; the app's client has none and relies
 * on the vault's fetch. Aborts reject with the AbortError; other fetch failures are "unavailable".
 */
export function githubClient(
  token: string | null,
  fetchFn: FetchLike,
  apiUrl: string = githubApiUrl,
): GitHubClient {
  const headers: Record<string, string> = { Accept: 'application/vnd.github+json' };
  if (token) headers.Authorization = `Bearer ${token}`;

  const send = async (url: string, init: RequestInit): Promise<FetchAnswer> => {
    let response: FetchAnswer;
    try {
      response = await fetchFn(url, init);
    } catch (e) {
      if (isAbortError(e)) throw e;
      throw new GitHubError('unavailable', e instanceof Error ? e.message : String(e));
    }
    if (!response.ok) throw errorForStatus(response);
    return response;
  };
  const json = async (response: FetchAnswer): Promise<unknown> => {
    try {
      return await response.json();
    } catch (e) {
      if (isAbortError(e)) throw e;
      throw new GitHubError('unavailable', 'GitHub answered something that is not JSON');
    }
  };

  return {
    async get(path, query = {}, signal) {
      const url = new URL(apiUrl + path);
      for (const [key, value] of Object.entries(query)) {
        if (value !== undefined && value !== '') url.searchParams.set(key, String(value));
      }
      const response = await send(url.href, { headers, signal: signal ?? null });
      const data = await json(response);
      return { data, next: hasNextLink(response.headers.get('link')) };
    },
    async graphql(query, variables, signal) {
      const response = await send(`${apiUrl}/graphql`, {
        method: 'POST',
        headers: { ...headers, 'Content-Type': 'application/json' },
        body: JSON.stringify({ query, variables }),
        signal: signal ?? null,
      });
      const answer = (await json(response)) as {
        data?: unknown;
        errors?: { type?: unknown; message?: unknown }[];
      } | null;
      const errors = Array.isArray(answer?.errors) ? answer.errors : [];
      if (errors.some((e) => e?.type === 'RATE_LIMITED')) throw new GitHubError('rate-limited');
      if (errors.some((e) => e?.type === 'NOT_FOUND')) throw new GitHubError('not-found');
      if (
        answer === null ||
        typeof answer !== 'object' ||
        !('data' in answer) ||
        answer.data == null
      ) {
        const first = errors[0]?.message;
        throw new GitHubError(
          'unavailable',
          typeof first === 'string' ? first : 'empty GraphQL answer',
        );
      }
      return answer.data;
    },
  };
}

const batchSize = 60;
const batchesInParallel = 4;

/** `text` as a GraphQL string literal, control characters escaped. */
export function graphqlString(text: string): string {
  let out = '"';
  for (const ch of text) {
    const c = ch.codePointAt(0)!;
    if (ch === '\\') out += '\\\\';
    else if (ch === '"') out += '\\"';
    else if (ch === '\n') out += '\\n';
    else if (ch === '\r') out += '\\r';
    else if (ch === '\t') out += '\\t';
    else if (c < 32 || c === 127) out += `\\u${c.toString(16).padStart(4, '0')}`;
    else out += ch;
  }
  return `${out}"`;
}

/** The query that reads one batch of files at `sha`. */
export function fileBatchQuery(sha: string, paths: readonly string[]): string {
  const fields = paths.map(
    (path, i) =>
      `f${i}: object(expression: ${graphqlString(`${sha}:${path}`)}) { ... on Blob { text isBinary } }`,
  );
  return `query($owner: String!, $name: String!) { repository(owner: $owner, name: $name) { ${fields.join(' ')} } }`;
}

/**
 * Reads the texts of `paths` at `sha`, 60 paths per GraphQL request and 4 requests at a time.
 * Binary files, missing files and texts holding a NUL are left out; a batch that fails as
 * "unavailable" leaves its paths out and the read goes on; any other GitHubError (signed out,
 * rate-limited, …) or an abort stops the whole read and reaches the caller.
 */
export async function fetchFileTexts(
  client: GitHubClient,
  owner: string,
  repo: string,
  sha: string,
  paths: readonly string[],
  onProgress: (done: number, total: number) => void = () => {},
  signal?: AbortSignal,
): Promise<Record<string, string>> {
  const batches: string[][] = [];
  for (let i = 0; i < paths.length; i += batchSize) batches.push(paths.slice(i, i + batchSize));
  const texts: Record<string, string> = {};
  const total = paths.length;
  let done = 0;
  let next = 0;
  let stopped = false;

  const readBatch = async (batch: string[]) => {
    try {
      const data = (await client.graphql(
        fileBatchQuery(sha, batch),
        { owner, name: repo },
        signal,
      )) as { repository?: Record<string, { text?: unknown; isBinary?: unknown } | null> | null };
      const found = data?.repository ?? {};
      batch.forEach((path, i) => {
        const blob = found[`f${i}`];
        if (!blob || blob.isBinary === true || typeof blob.text !== 'string') return;
        if (blob.text.includes('\u0000')) return;
        texts[path] = blob.text;
      });
    } catch (e) {
      if (isAbortError(e) || (e instanceof GitHubError && e.code !== 'unavailable')) throw e;
      // A batch the service could not answer: its paths stay missing.
    }
  };
  const worker = async () => {
    while (!stopped && next < batches.length) {
      const batch = batches[next++]!;
      try {
        await readBatch(batch);
      } catch (e) {
        stopped = true;
        throw e;
      }
      done += batch.length;
      onProgress(Math.min(done, total), total);
    }
  };
  const workers = Array.from({ length: Math.min(batchesInParallel, batches.length) }, worker);
  await Promise.all(workers);
  return texts;
}
