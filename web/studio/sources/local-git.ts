// The studio's repository-history questions for a local folder (branches, commits, one commit,
// churn), answered by the back end's Git commands. A folder is named by its folder name; every
// failure becomes one of three codes, so the studio never has to know the back end's texts.
import { invoke, type Call } from '../../shell/bridge';
import type { CommandAnswer, CommandArgs } from '../../shell/commands';
import { Failure } from '../../shell/failure';
import { localFolder } from './local';
import type { CommitFilters } from '../records';

export type LocalGitCode = 'not-found' | 'invalid' | 'unavailable';

export class LocalGitError extends Failure<LocalGitCode> {
  override readonly name = 'LocalGitError';
}

/** The code of a back-end refusal text. */
export function localGitCode(reason: unknown): LocalGitCode {
  if (reason === 'not-repo' || reason === 'empty' || reason === 'unknown folder')
    return 'not-found';
  if (reason === 'invalid') return 'invalid';
  return 'unavailable';
}

type GitCommand = 'git_branches' | 'git_log' | 'git_commit' | 'git_churn';

async function send<C extends GitCommand>(
  name: string,
  command: C,
  args: Omit<CommandArgs<C>, 'id'>,
  call: Call,
): Promise<CommandAnswer<C>> {
  const folder = localFolder(name);
  if (!folder) throw new LocalGitError('not-found');
  try {
    return await call(command, { id: folder.id, ...args } as CommandArgs<C>);
  } catch (reason) {
    throw new LocalGitError(localGitCode(reason));
  }
}

/** The local Git reads; `call` is the command channel, replaced in tests. */
export function makeLocalGit(call: Call = invoke) {
  return {
    branches: (name: string) => send(name, 'git_branches', {}, call),
    commits: (name: string, filters: CommitFilters, page: number) =>
      send(
        name,
        'git_log',
        {
          branch: filters.branch ?? null,
          author: filters.author ?? null,
          since: filters.since ?? null,
          until: filters.until ?? null,
          page,
        },
        call,
      ),
    commit: (name: string, sha: string) => send(name, 'git_commit', { sha }, call),
    churn: (name: string, limit: number) => send(name, 'git_churn', { limit }, call),
  };
}

export const localGit = makeLocalGit();
