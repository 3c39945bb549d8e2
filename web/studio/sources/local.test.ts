import { describe, expect, it } from 'vitest';
import {
  analyzeFolder,
  localFolder,
  pickFolder,
  projectName,
  recentFolders,
  reopenFolder,
  type FolderInfo,
} from './local';
import type { Call } from '../../shell/bridge';
import type { AnalysisProgress } from '../../analysis/pipeline/readingPlan';

interface Sent {
  command: string;
  args: Record<string, unknown> | undefined;
}

/** A fake back end over an in-memory folder; records every command in order. */
function backEnd(
  files: Record<string, string>,
  options: { branches?: unknown; fail?: string } = {},
) {
  const sent: Sent[] = [];
  const call = (async <T>(command: string, args?: Record<string, unknown>) => {
    sent.push({ command, args });
    if (options.fail === command) throw 'busy';
    switch (command) {
      case 'folder_tree':
        return [
          Object.entries(files).map(([path, t]) => ({ path, type: 'blob', size: t.length })),
          false,
        ] as T;
      case 'folder_read': {
        const out: Record<string, string> = {};
        for (const p of (args?.paths as string[]).slice(0, 1000))
          if (p in files) out[p] = files[p]!;
        return out as T;
      }
      case 'git_branches':
        if (options.branches instanceof Error) throw options.branches.message;
        return (options.branches ?? [{ name: 'main', sha: 'abc1234' }]) as T;
      default:
        throw `unexpected ${command}`;
    }
  }) as Call;
  return { call, sent };
}

const folder: FolderInfo = { id: 3, name: 'loja', branch: 'main' };

describe('analyzeFolder', () => {
  it('reads documents, files and script candidates in one request, asking for the commit just after it', async () => {
    const files = {
      'src/index.ts': 'export {}\n',
      'docs/req.md': 'RF01 - Entrar\n',
      '.brindlecote/brindlecote.json': JSON.stringify({
        version: 1,
        requirements: { paths: ['specs/*.md'] },
      }),
      'specs/a.md': 'RF02 - Sair\n',
    };
    const { call, sent } = backEnd(files);
    const stages: AnalysisProgress[] = [];
    const model = await analyzeFolder(folder, (p) => stages.push(p), undefined, call);
    expect(sent.map((s) => s.command)).toEqual([
      'folder_tree',
      'folder_read',
      'git_branches',
      'folder_read',
    ]);
    const first = sent[1]!.args!.paths as string[];
    expect(first[0]).toBe('docs/req.md');
    expect(first[first.length - 1]).toBe('.brindlecote/brindlecote.json');
    expect(sent[3]!.args).toEqual({ id: 3, paths: ['specs/a.md'] });
    expect(stages.map((s) => s.stage)).toEqual(['tree', 'files', 'files', 'graph', 'flows']);
    expect(stages[1]).toEqual({ stage: 'files', done: 0, total: first.length });
    expect(model.repo).toEqual({
      owner: '~local',
      name: 'loja',
      branch: 'main',
      sha: 'abc1234',
      private: true,
      description: null,
    });
    expect(model.authored).toMatchObject({ source: 'repo' });
    const items = (model.requirements as { items: { id: string }[] }).items.map((r) => r.id);
    // The script's own patterns replace the default ones: docs/req.md no longer counts.
    expect(items).toEqual(['RF02']);
  });

  it.each([
    ['a detached head: no branch lookup', { ...folder, branch: null }, {}, ''],
    ['a failing branch lookup', folder, { branches: new Error('no-git') }, ''],
    ['no branches', folder, { branches: [] }, ''],
  ])('%s empties the commit', async (_name, f, options, sha) => {
    const { call, sent } = backEnd({ 'a.ts': 'x' }, options);
    const model = await analyzeFolder(f, () => {}, undefined, call);
    expect(model.repo.sha).toBe(sha);
    expect(model.repo.branch).toBe(f.branch ?? '');
    expect(sent.some((s) => s.command === 'git_branches')).toBe(f.branch !== null);
  });

  it.each(['folder_tree', 'folder_read'])('passes a rejection of %s through', async (command) => {
    const { call } = backEnd({ 'a.ts': 'x' }, { fail: command });
    await expect(analyzeFolder(folder, () => {}, undefined, call)).rejects.toBe('busy');
  });

  it('prefers an imported script text over the repository one', async () => {
    const { call } = backEnd({ 'brindlecote.json': '{"version":1}', 'a.ts': 'x' });
    const model = await analyzeFolder(folder, () => {}, '{"version":1,"about":"Importado"}', call);
    expect(model.authored).toMatchObject({ source: 'import' });
    expect(model.summary.pt).toBe('Importado');
  });
});

describe('folder map', () => {
  it('registers picks and reopens under their name; the later folder of a name wins', async () => {
    const answers: Record<string, unknown> = {
      folder_pick: { id: 1, name: 'app', branch: 'main' },
      folder_reopen: { id: 2, name: 'app', branch: null },
    };
    const call = (async <T>(command: string) => answers[command] as T) as Call;
    await pickFolder(call);
    expect(localFolder('app')?.id).toBe(1);
    await reopenFolder(0, call);
    expect(localFolder('app')?.id).toBe(2);
  });

  it('registers nothing when the dialog is cancelled and lists no recent folders on failure', async () => {
    const cancelled: Call = async <T>() => null as T;
    expect(await pickFolder(cancelled)).toBeNull();
    expect(localFolder('never')).toBeNull();
    const failing: Call = async () => {
      throw 'no data dir';
    };
    expect(await recentFolders(failing)).toEqual([]);
  });

  it.each([
    [{ owner: '~local', name: 'app' }, 'app'],
    [{ owner: 'ana', name: 'app' }, 'ana/app'],
  ])('names %j as %s', (repo, name) => {
    expect(projectName(repo)).toBe(name);
  });
});
