import { afterAll, beforeAll, describe, expect, it } from 'vitest';
// @ts-expect-error -- plain JavaScript test helper without types
import { startFakeGitHub } from '../../tests/github/fake-github.mjs';
import { githubClient, type GitHubClient } from './client';
import {
  checkRepoName,
  commitChurn,
  cutPatch,
  getCommit,
  listBranches,
  listCommits,
  listRepos,
  normalizeFilters,
  splitMessage,
  toCommitFile,
} from './repo-reads';

let fake: { origin: string; close(): Promise<void> };
let client: GitHubClient;
beforeAll(async () => {
  fake = await startFakeGitHub();
  client = githubClient('gho_fakeDeviceToken000000000000000001', fetch, fake.origin);
});
afterAll(() => fake.close());

/** A client that must never be called: parameter errors come before any request. */
const untouchable: GitHubClient = {
  get: () => Promise.reject(new Error('a request was sent')),
  graphql: () => Promise.reject(new Error('a request was sent')),
};

describe('parameters are checked before any request', () => {
  it.each([
    [{ branch: '  main ' }, { branch: 'main' }],
    [{ branch: 'a..b' }, 'bad branch'],
    [{ branch: 'x\u0007' }, 'bad branch'],
    [{ branch: 'b'.repeat(201) }, 'bad branch'],
    [{ author: 'a'.repeat(101) }, 'bad author'],
    [{ author: ' ana ' }, { author: 'ana' }],
    [{ since: '2024-02-29' }, { since: '2024-02-29T00:00:00Z' }],
    [{ until: '2024-02-29' }, { until: '2024-02-29T23:59:59Z' }],
    [{ since: '2024-02-30' }, 'bad date'],
    [{ since: '2023-02-29' }, 'bad date'],
    [{ since: '2024-01-02T10:20+02:00' }, { since: '2024-01-02T10:20+02:00' }],
    [{ since: '2024-01-02T25:00:00Z' }, 'bad date'],
    [{ since: 'yesterday' }, 'bad date'],
    [{ branch: ' ', author: '', since: '  ' }, {}],
  ])('filters %j give %j', (filters, expected) => {
    if (typeof expected === 'string') {
      expect(() => normalizeFilters(filters)).toThrow(
        expect.objectContaining({ code: 'invalid', message: expected }),
      );
    } else {
      expect(normalizeFilters(filters)).toEqual(expected);
    }
  });

  it.each([
    ['a-b', 'r', true],
    ['-ab', 'r', false],
    ['a--b', 'r', false],
    ['o'.repeat(40), 'r', false],
    ['o', '...', false],
    ['o', '.github', true],
    ['o', 'r/x', false],
  ])('owner %s repo %s valid: %s', (owner, repo, valid) => {
    if (valid) expect(() => checkRepoName(owner, repo)).not.toThrow();
    else expect(() => checkRepoName(owner, repo)).toThrow('bad owner or repo name');
  });

  it.each([
    ['a 6-character sha', () => getCommit(untouchable, 'o', 'r', 'abcdef'), 'bad commit sha'],
    ['a churn of 61', () => commitChurn(untouchable, 'o', 'r', {}, 61), 'bad limit'],
    ['page 0', () => listCommits(untouchable, 'o', 'r', {}, 0), 'bad page'],
    ['page 10,001', () => listRepos(untouchable, 10_001), 'bad page'],
    ['a long search', () => listRepos(untouchable, 1, 'x'.repeat(101)), 'search too long'],
  ])('%s is invalid', async (_name, run, message) => {
    await expect(run()).rejects.toMatchObject({ code: 'invalid', message });
  });
});

describe('records', () => {
  it('splits messages and cuts long patches at a line end', () => {
    expect(splitMessage('Title \r\n\r\n body \r\n')).toEqual({ headline: 'Title', body: 'body' });
    expect(splitMessage('  only ')).toEqual({ headline: 'only', body: '' });
    const patch = `${'x'.repeat(59_989)}\n${'y'.repeat(10_010)}`;
    expect(cutPatch(patch)).toEqual({ patch: 'x'.repeat(59_989), truncated: true });
    expect(cutPatch('z'.repeat(70_000)).patch).toHaveLength(60_000);
    expect(toCommitFile({ filename: 'a', status: 'weird', additions: 1, deletions: 2 })).toEqual({
      path: 'a',
      previousPath: null,
      status: 'changed',
      additions: 1,
      deletions: 2,
      patch: null,
      truncated: false,
    });
  });
});

describe('reads against the fake service', () => {
  it('follows the branch pages, so the default branch on page 2 comes first', async () => {
    const branches = await listBranches(client, 'o', 'r');
    expect(branches).toHaveLength(124);
    expect(branches[0]).toEqual({
      name: 'main',
      sha: 'a1b2c3d4e5f60718293a4b5c6d7e8f9012345678',
      protected: true,
    });
    expect(branches[1]?.name).toBe('alpha');
  });

  it('pages commits by 40 and reads a commit', async () => {
    const first = await listCommits(client, 'o', 'big', {}, 1);
    expect(first.commits).toHaveLength(40);
    expect(first.next).toBe(2);
    expect((await listCommits(client, 'o', 'big', {}, 3)).next).toBeNull();
    const detail = await getCommit(client, 'o', 'r', 'A1B2C3D');
    expect(detail.headline).toBe('Orders: list products on the page');
    expect(detail.body).toBe('The page now shows what the API lists.');
    expect(detail.author).toEqual({ name: 'Ana Lima', login: 'ana', avatarUrl: '' });
    expect(detail.files.length).toBeGreaterThan(0);
  });

  it('adds up the churn of the last commits across pages', async () => {
    const churn = await commitChurn(client, 'o', 'big', {}, 45);
    expect(churn.commits).toBe(45);
    expect(churn.files.reduce((n, f) => n + f.commits, 0)).toBe(90);
    const order = churn.files.map((f) => f.commits);
    expect([...order].sort((a, b) => b - a)).toEqual(order);
  });

  it('an empty repository answers "not-found"', async () => {
    await expect(listCommits(client, 'o', 'empty')).rejects.toMatchObject({ code: 'not-found' });
  });

  it('lists repositories, and a search scans at most 10 pages', async () => {
    const page = await listRepos(client, 1);
    expect(page.repos.map((r) => r.fullName)).toEqual(['o/r', 'o/empty', 'o/big']);
    expect(page.next).toBeNull();
    expect((await listRepos(client, 1, 'GENERATED')).repos.map((r) => r.name)).toEqual(['big']);

    const pages: number[] = [];
    const endless: GitHubClient = {
      ...untouchable,
      get: async (_path, query) => {
        pages.push(Number(query?.page));
        return { data: [{ name: 'x', full_name: 'o/x', owner: { login: 'o' } }], next: true };
      },
    };
    expect(await listRepos(endless, 1, 'nothing')).toEqual({ repos: [], next: 11 });
    expect(pages).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  });
});
