import { afterAll, beforeAll, describe, expect, it } from 'vitest';
// @ts-expect-error -- plain JavaScript test helper without types
import { startFakeGitHub } from '../../tests/github/fake-github.mjs';
import {
  errorForStatus,
  fetchFileTexts,
  fileBatchQuery,
  githubClient,
  GitHubError,
  graphqlString,
  type GitHubClient,
} from './client';

interface Fake {
  origin: string;
  close(): Promise<void>;
}
const token = 'gho_fakeDeviceToken000000000000000001';
const headSha = 'a1b2c3d4e5f60718293a4b5c6d7e8f9012345678';
let fake: Fake;
let client: GitHubClient;
const control = (path: string, body: unknown = {}) =>
  fetch(fake.origin + path, { method: 'POST', body: JSON.stringify(body) });

beforeAll(async () => {
  fake = (await startFakeGitHub()) as Fake;
  client = githubClient(token, fetch, fake.origin);
});
afterAll(() => fake.close());

describe('errorForStatus', () => {
  it.each([
    [401, null, 'signed-out', 'GitHub no longer accepts this token'],
    [403, '0', 'rate-limited', 'rate-limited'],
    [403, '12', 'forbidden', 'forbidden'],
    [403, null, 'forbidden', 'forbidden'],
    [429, null, 'rate-limited', 'rate-limited'],
    [404, null, 'not-found', 'not-found'],
    [409, null, 'not-found', 'empty repository'],
    [422, null, 'invalid', 'GitHub rejected the parameters'],
    [500, null, 'unavailable', 'GitHub answered 500'],
  ])('%i with remaining %s is %s', (status, remaining, code, message) => {
    const headers = new Headers(remaining === null ? {} : { 'x-ratelimit-remaining': remaining });
    const error = errorForStatus({ status, headers });
    expect(error).toBeInstanceOf(GitHubError);
    expect({ code: error.code, message: error.message }).toEqual({ code, message });
  });

  it.each([
    [{ answer: 'ratelimit', path: '/user', times: 1 }, 'rate-limited'],
    [{ answer: 403, path: '/user', times: 1 }, 'forbidden'],
    [{ answer: 409, path: '/user', times: 1 }, 'not-found'],
    [{ answer: 'html', path: '/user', times: 1 }, 'unavailable'],
  ])('a real answer switched to %j reaches the caller as %s', async (change, code) => {
    await control('/__fake/switch', change);
    await expect(client.get('/user')).rejects.toMatchObject({ code });
  });
});

describe('githubClient', () => {
  it('sends the query without empty values and reads the next link', async () => {
    const first = await client.get('/repos/o/r/branches', {
      per_page: 100,
      page: 1,
      sha: '',
      x: undefined,
    });
    expect(first.next).toBe(true);
    const second = await client.get('/repos/o/r/branches', { per_page: 100, page: 2 });
    expect(second.next).toBe(false);
    const log = (await (await fetch(`${fake.origin}/__fake/requests`)).json()) as {
      query: string;
    }[];
    expect(log.at(-2)?.query).toBe('?per_page=100&page=1');
  });

  it('rejects with the AbortError itself when aborted, and "unavailable" when the fetch fails', async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(client.get('/user', {}, controller.signal)).rejects.toMatchObject({
      name: 'AbortError',
    });
    const broken = githubClient(
      token,
      () => Promise.reject(new TypeError('connection refused')),
      fake.origin,
    );
    await expect(broken.get('/user')).rejects.toMatchObject({
      code: 'unavailable',
      message: 'connection refused',
    });
  });

  it.each([
    ['graphql-ratelimited', 'rate-limited'],
    ['graphql-notfound', 'not-found'],
    ['graphql-empty', 'unavailable'],
  ])('a GraphQL answer %s is %s', async (answer, code) => {
    await control('/__fake/switch', { answer, path: '/graphql', times: 1 });
    await expect(client.graphql('{ viewer { login } }', {})).rejects.toMatchObject({ code });
  });
});

describe('fetchFileTexts', () => {
  it('writes each path as a GraphQL string with control characters escaped', () => {
    expect(graphqlString('a"b\\c\nd\re\tf\u0001g\u007fh')).toBe(
      '"a\\"b\\\\c\\nd\\re\\tf\\u0001g\\u007fh"',
    );
    expect(fileBatchQuery('abc', ['x.ts'])).toBe(
      'query($owner: String!, $name: String!) { repository(owner: $owner, name: $name) { f0: object(expression: "abc:x.ts") { ... on Blob { text isBinary } } } }',
    );
  });

  it('keeps texts, leaves out binary files, missing files and texts with a NUL', async () => {
    const progress: [number, number][] = [];
    const texts = await fetchFileTexts(
      client,
      'o',
      'r',
      headSha,
      ['README.md', 'assets/logo.png', 'notes/nul.txt', 'nowhere.ts', 'src/products.ts'],
      (done, total) => progress.push([done, total]),
    );
    expect(Object.keys(texts).sort()).toEqual(['README.md', 'src/products.ts']);
    expect(texts['README.md']).toContain('# Shop');
    expect(progress).toEqual([[5, 5]]);
  });

  /** A client whose GraphQL answers are scripted per batch (by the first path's index). */
  function scripted(fail: (batch: number) => GitHubError | null) {
    let inFlight = 0;
    let most = 0;
    const batches: number[] = [];
    const fake: GitHubClient = {
      get: () => Promise.reject(new Error('no REST here')),
      async graphql(query) {
        const first = /expression: "s:p(\d+)"/.exec(query);
        const batch = Math.floor(Number(first?.[1]) / 60);
        batches.push(batch);
        inFlight += 1;
        most = Math.max(most, inFlight);
        await new Promise((ok) => setTimeout(ok, 5));
        inFlight -= 1;
        const error = fail(batch);
        if (error) throw error;
        const repository: Record<string, unknown> = {};
        for (const m of query.matchAll(/(f\d+): object\(expression: "s:(p\d+)"/g))
          repository[m[1]!] = { text: m[2], isBinary: false };
        return { repository };
      },
    };
    return { fake, batches, most: () => most };
  }
  const paths = Array.from({ length: 600 }, (_, i) => `p${i}`);

  it('reads batches of 60, four at a time, and skips a batch that is unavailable', async () => {
    const s = scripted((b) => (b === 2 ? new GitHubError('unavailable') : null));
    const progress: number[] = [];
    const texts = await fetchFileTexts(s.fake, 'o', 'r', 's', paths, (done) => progress.push(done));
    expect(s.batches).toHaveLength(10);
    expect(s.most()).toBe(4);
    expect(Object.keys(texts)).toHaveLength(540);
    expect(texts.p120).toBeUndefined();
    expect(texts.p180).toBe('p180');
    expect(progress.at(-1)).toBe(600);
  });

  it('stops the whole read on a rate limit and lets it reach the caller', async () => {
    const s = scripted((b) => (b === 1 ? new GitHubError('rate-limited') : null));
    await expect(fetchFileTexts(s.fake, 'o', 'r', 's', paths)).rejects.toMatchObject({
      code: 'rate-limited',
    });
    await new Promise((ok) => setTimeout(ok, 30));
    expect(s.batches.length).toBeLessThan(10);
  });
});
