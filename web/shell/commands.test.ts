// The page's list of commands against the back end's own table, read from its C++ sources: a
// command added, renamed or removed on one side only fails here.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { commandNames } from './commands';

const src = fileURLToPath(new URL('../../src', import.meta.url));

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.(?:cpp|hpp)$/.test(entry.name) ? [path] : [];
  });
}

/** The quoted names of one C++ array `name` of `type`, found in `texts`. */
function tableNames(texts: readonly string[], type: string, name: string): string[] {
  const start = new RegExp(`constexpr\\s+${type}\\s+${name}\\s*\\[\\]\\s*=\\s*\\{`);
  const found = texts.filter((text) => start.test(text));
  if (found.length !== 1) throw new Error(`${found.length} definitions of the table ${name}`);
  const text = found[0]!;
  const open = text.search(start);
  const body = text.slice(open, text.indexOf('};', open));
  return [...body.matchAll(/\{\s*"([^"]+)"\s*,/g)].map((m) => m[1]!);
}

/** Every name the back end answers: the dispatcher's joined tables and the shell's own. */
function backEndNames(): string[] {
  const texts = sourceFiles(src).map((path) => readFileSync(path, 'utf8'));
  const dispatcher = readFileSync(join(src, 'app/dispatcher.cpp'), 'utf8');
  const joined = /=\s*joined\(([^)]*)\)/.exec(dispatcher);
  if (!joined) throw new Error('no joined table in the dispatcher');
  const parts = joined[1]!.split(',').map((part) => part.trim());
  const shell = readFileSync(join(src, 'app/shell_commands.cpp'), 'utf8');
  return [
    ...parts.flatMap((part) => tableNames(texts, 'Command', part)),
    ...tableNames([shell], 'ShellCommand', 'commands'),
  ];
}

describe('the command list', () => {
  it('reads a table of every part of the back end', () => {
    const names = backEndNames();
    expect(new Set(names).size).toBe(names.length);
    for (const prefix of ['app_', 'update_', 'mcp_', 'folder_', 'git_', 'github_', 'token_'])
      expect(
        names.some((name) => name.startsWith(prefix)),
        prefix,
      ).toBe(true);
    expect(names).toEqual(expect.arrayContaining(['file_save', 'empresa_eu', 'empresa_membros']));
  });

  it('names exactly the commands of the back end', () => {
    expect([...commandNames].sort()).toEqual(backEndNames().sort());
  });
});
