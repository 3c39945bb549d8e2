import { describe, expect, it } from 'vitest';
import { GitHubError } from '../github/client';
import { RepoApiError } from '../github/repo-api';
import { LocalGitError } from '../studio/sources/local-git';
import { Failure, failureCode, textOfCode } from './failure';

describe('failureCode', () => {
  it.each<[string, unknown, string | undefined]>([
    ['a failure', new Failure('busy'), 'busy'],
    ['a service error', new GitHubError('rate-limited'), 'rate-limited'],
    ['a repository error', new RepoApiError('not-found'), 'not-found'],
    ['a local Git error', new LocalGitError('invalid'), 'invalid'],
    ['an object with a text code', { code: 'signed-out' }, 'signed-out'],
    ['a browser error with a numeric code', new DOMException('gone', 'NotFoundError'), undefined],
    ['a plain error', new Error('boom'), undefined],
    ['a refusal text', 'failed', undefined],
    ['nothing', null, undefined],
  ])('%s', (_, reason, expected) => {
    expect(failureCode(reason)).toBe(expected);
  });

  it('keeps the named kinds apart, each with its code as the message unless given one', () => {
    const kinds = [new GitHubError('invalid', 'bad owner or repo name'), new RepoApiError('x')];
    expect(kinds.map((e) => [e.name, e.message, e instanceof Failure])).toEqual([
      ['GitHubError', 'bad owner or repo name', true],
      ['RepoApiError', 'x', true],
    ]);
    expect(new LocalGitError('not-found')).not.toBeInstanceOf(GitHubError);
  });
});

describe('textOfCode', () => {
  const texts: Partial<Record<string, string>> = { busy: 'Busy', unavailable: 'Away' };
  it.each<[string | undefined, string]>([
    ['busy', 'Busy'],
    ['unknown-code', 'Away'],
    [undefined, 'Away'],
    ['constructor', 'Away'], // a name every object inherits is no code of the table
  ])('%s reads %s', (code, expected) => {
    expect(textOfCode(texts, code, texts.unavailable!)).toBe(expected);
  });
});
