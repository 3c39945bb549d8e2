import { describe, expect, it, vi } from 'vitest';
import { registerLocalFolder } from './local';
import { localGitCode, makeLocalGit } from './local-git';

describe('localGit', () => {
  it.each([
    ['not-repo', 'not-found'],
    ['empty', 'not-found'],
    ['unknown folder', 'not-found'],
    ['invalid', 'invalid'],
    ['no-git', 'unavailable'],
    ['failed', 'unavailable'],
    ['busy', 'unavailable'],
    ['anything else', 'unavailable'],
    [{ codigo: 'x' }, 'unavailable'],
  ])('maps the refusal %j to %s', (reason, code) => {
    expect(localGitCode(reason)).toBe(code);
  });

  it('sends nothing for a folder the page does not know', async () => {
    const call = vi.fn();
    await expect(makeLocalGit(call).branches('nowhere')).rejects.toMatchObject({
      code: 'not-found',
    });
    expect(call).not.toHaveBeenCalled();
  });

  it('sends each read with the folder id and maps its refusal', async () => {
    registerLocalFolder({ id: 4, name: 'loja', branch: 'main' });
    const call = vi.fn(async (command: string) => {
      if (command === 'git_churn') throw 'no-git';
      return { command };
    });
    const git = makeLocalGit(call as never);
    await git.commits('loja', { author: 'ana' }, 2);
    expect(call).toHaveBeenLastCalledWith('git_log', {
      id: 4,
      branch: null,
      author: 'ana',
      since: null,
      until: null,
      page: 2,
    });
    await git.commit('loja', 'abc');
    expect(call).toHaveBeenLastCalledWith('git_commit', { id: 4, sha: 'abc' });
    await expect(git.churn('loja', 30)).rejects.toMatchObject({
      code: 'unavailable',
      message: 'unavailable',
    });
  });
});
