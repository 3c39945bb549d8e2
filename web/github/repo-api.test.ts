import { describe, expect, it, vi } from 'vitest';
import { GitHubError, type GitHubClient } from './client';
import { errorCode, makeRepoApi, repoErrorText } from './repo-api';

const never: GitHubClient = {
  get: (_p, _q, signal) =>
    new Promise((_ok, fail) =>
      signal?.addEventListener('abort', () => fail(new GitHubError('unavailable', 'cut off'))),
    ),
  graphql: () => Promise.reject(new GitHubError('unavailable')),
};

describe('repoApi', () => {
  it('rejects an aborted call with an AbortError, never a RepoApiError', async () => {
    const api = makeRepoApi(never);
    const controller = new AbortController();
    const call = api.repo('o', 'r', controller.signal);
    controller.abort();
    await expect(call).rejects.toMatchObject({ name: 'AbortError' });
  });

  it.each([
    [new GitHubError('rate-limited'), 'rate-limited'],
    [new Error('boom'), 'unavailable'],
  ])('wraps %s as RepoApiError %s', async (thrown, code) => {
    const api = makeRepoApi({ ...never, get: () => Promise.reject(thrown) });
    await expect(api.repo('o', 'r')).rejects.toMatchObject({ name: 'RepoApiError', code });
  });

  it('sends "~local" to the local reader, without the filters for churn', async () => {
    class LocalGitError extends Error {
      code = 'not-found';
      override name = 'LocalGitError';
    }
    const local = {
      branches: vi.fn(async () => []),
      commits: vi.fn(async () => ({ commits: [], next: null })),
      commit: vi.fn(async () => Promise.reject(new LocalGitError())),
      churn: vi.fn(async () => ({ files: [], commits: 0, filters: {} })),
    };
    const api = makeRepoApi(never, async () => local as never);
    await api.churn('~local', 'Loja', { branch: 'dev' }, 10);
    expect(local.churn).toHaveBeenCalledWith('Loja', 10);
    await expect(api.commit('~local', 'Loja', 'abc1234')).rejects.toMatchObject({
      code: 'not-found',
    });
  });

  it('words every code, unknown ones as "unavailable"', () => {
    expect(repoErrorText('forbidden', 'en')).toBe('GitHub doesn’t let your account read this.');
    expect(repoErrorText('whatever', 'pt')).toBe(
      'O GitHub não respondeu direito. Tente de novo em instantes.',
    );
    expect([
      errorCode(new GitHubError('invalid')),
      errorCode(new Error('x')),
      errorCode(null),
    ]).toEqual(['invalid', 'unavailable', 'unavailable']);
  });
});
