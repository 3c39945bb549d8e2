// The presentation-file cases shared with the back end's tests: each case's file must get the
// page reader's verdict recorded beside it, and an accepted file must hold the recorded values.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { githubWebUrl, parsePresentation } from './presentation';

interface Case {
  name: string;
  set?: Record<string, unknown>;
  remove?: string[];
  page: boolean;
  backend: boolean;
  commitCopies?: number;
  firstCommitWithoutSha?: boolean;
  rawVersion?: string;
  deepAt?: string;
  depth?: number;
  pageExpect?: Record<string, unknown>;
}

const casesPath = new URL('../../tests/fixtures/presentation-cases/cases.json', import.meta.url);
const doc = JSON.parse(readFileSync(casesPath, 'utf8')) as { base: unknown; cases: Case[] };

/** The value with every "{web}" in its texts replaced by the web address setting. */
function withWeb(value: unknown): unknown {
  if (typeof value === 'string') return value.replaceAll('{web}', githubWebUrl);
  if (Array.isArray(value)) return value.map(withWeb);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, withWeb(v)]));
  }
  return value;
}

const tokens = (pointer: string) =>
  pointer
    .split('/')
    .slice(1)
    .map((t) => t.replaceAll('~1', '/').replaceAll('~0', '~'));

function parentOf(root: unknown, pointer: string): [Record<string, unknown>, string] {
  const path = tokens(pointer);
  const last = path.pop() as string;
  let at = root as Record<string, unknown>;
  for (const t of path) at = at[t] as Record<string, unknown>;
  return [at, last];
}

function valueAt(root: unknown, pointer: string): unknown {
  let at = root as Record<string, unknown> | undefined;
  for (const t of tokens(pointer)) {
    if (at === undefined || at === null || typeof at !== 'object' || !(t in at)) return '$absent';
    at = at[t] as Record<string, unknown>;
  }
  return at;
}

/** The text of a case's file. */
function caseText(c: Case): string {
  const file = withWeb(structuredClone(doc.base)) as Record<string, unknown>;
  if (c.commitCopies !== undefined) {
    const model = (file.commits as unknown[])[0];
    file.commits = Array.from({ length: c.commitCopies }, (_, i) => ({
      ...(model as object),
      sha: String(i),
    }));
  }
  if (c.firstCommitWithoutSha)
    delete ((file.commits as unknown[])[0] as Record<string, unknown>).sha;
  for (const [pointer, value] of Object.entries(c.set ?? {})) {
    const [parent, key] = parentOf(file, pointer);
    parent[key] = withWeb(value);
  }
  for (const pointer of c.remove ?? []) {
    const [parent, key] = parentOf(file, pointer);
    delete parent[key];
  }
  if (c.deepAt) {
    let deep: unknown = [];
    for (let i = 1; i < (c.depth ?? 0); i++) deep = [deep];
    const [parent, key] = parentOf(file, c.deepAt);
    parent[key] = deep;
  }
  let text = JSON.stringify(file);
  if (c.rawVersion) text = text.replace('"version":1,', `"version":${c.rawVersion},`);
  return text;
}

describe('the shared presentation-file cases, as the page reads them', () => {
  it.each(doc.cases.map((c) => [c.name, c] as const))('%s', (_, c) => {
    const read = parsePresentation(caseText(c));
    expect(read !== null).toBe(c.page);
    for (const [pointer, wanted] of Object.entries(c.pageExpect ?? {})) {
      const lengthOf = pointer.endsWith('#length');
      const got = valueAt(read, lengthOf ? pointer.slice(0, -'#length'.length) : pointer);
      if (lengthOf) expect((got as { length: number }).length, pointer).toBe(wanted);
      else expect(got, pointer).toEqual(withWeb(wanted));
    }
  });

  it('every case records both verdicts', () => {
    for (const c of doc.cases) {
      expect(typeof c.page, c.name).toBe('boolean');
      expect(typeof c.backend, c.name).toBe('boolean');
    }
  });
});
