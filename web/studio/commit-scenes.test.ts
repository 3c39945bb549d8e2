import { describe, expect, it } from 'vitest';
import type { ModelComponent, ProjectModel } from '../analysis/model';
import {
  changeSize,
  churnOf,
  commitScene,
  groupByPart,
  initials,
  labelColor,
  logbookScene,
  parseHeadline,
  windowOf,
  windowReads,
} from './commit-scenes';
import type { CommitDetail, CommitFile } from './records';

function component(id: string, path: string): ModelComponent {
  return {
    id,
    name: id,
    path,
    direct: false,
    layer: 'logic',
    files: 1,
    lines: 1,
    tech: [],
    entry: false,
    summary: { en: `${id} summary`, pt: `${id} resumo` },
  } as unknown as ModelComponent;
}

const parts = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'].map((id) => component(id, `src/${id}`));
const model = { components: parts } as unknown as ProjectModel;

function file(path: string, status: CommitFile['status'] = 'modified', lines = 10): CommitFile {
  return {
    path,
    previousPath: null,
    status,
    additions: lines,
    deletions: 0,
    patch: null,
    truncated: false,
  };
}

function commit(sha: string, files: CommitFile[], more: Partial<CommitDetail> = {}): CommitDetail {
  const additions = files.reduce((n, f) => n + f.additions, 0);
  return {
    sha,
    headline: 'feat(api)!: add login',
    body: '',
    author: { name: 'Ana Maria Souza', login: 'ana', avatarUrl: null },
    date: '2026-03-05T12:00:00Z',
    parents: 1,
    url: '',
    stats: { additions, deletions: 0, total: additions },
    files,
    filesTruncated: false,
    ...more,
  };
}

describe('headlines, sizes and names', () => {
  it.each([
    ['feat(api)!: add login', 'something new', 'Add login'],
    ['Merge branch x', 'a change', 'Merge branch x'],
    ['  FIX: crash on start ', 'a fix', 'Crash on start'],
    ['build: bump', 'some upkeep', 'Bump'],
    ['wip: half done', 'a change', 'Wip: half done'],
    ['', 'a change', '…'],
  ])('%j gives %s and %j', (headline, kind, text) => {
    const parsed = parseHeadline(headline);
    expect(parsed.kind.en).toBe(kind);
    expect(parsed.text).toBe(text);
  });

  it.each([
    [20, 'small change'],
    [150, 'medium change'],
    [151, 'big change'],
  ])('%s lines is a %s', (lines, size) => expect(changeSize(lines).en).toBe(size));

  it.each([
    ['', '?'],
    ['ana', 'A'],
    ['Ana Maria Souza', 'AS'],
    ['  élan  vital ', 'ÉV'],
  ])('initials of %j are %s', (name, out) => expect(initials(name)).toBe(out));

  it('colours a text the same whatever its case, from the eight label colours', () => {
    expect(labelColor('@Ana')).toBe(labelColor('@ana'));
    // h("a") = 97, 97 mod 8 = 1.
    expect(labelColor('a')).toBe('#3f9c8f');
  });
});

describe('part groups', () => {
  it('groups files by component, others apart, largest first, ties in order of first sight', () => {
    const groups = groupByPart(
      [
        commit('1', [file('README.md', 'modified', 5), file('src/a/x.ts', 'modified', 5)]),
        commit('2', [file('src/b/y.ts', 'added', 30), file('src/a/z.ts', 'removed', 0)]),
      ],
      model,
    );
    expect(
      groups.map((g) => [g.actor.id, g.files, g.lines, g.added, g.removed, [...g.commits]]),
    ).toEqual([
      ['part2', 1, 30, 1, 0, ['2']],
      ['part1', 2, 5, 0, 1, ['1', '2']],
      ['other', 1, 5, 0, 0, ['1']],
    ]);
    expect(groups[2]!.actor.name.en).toBe('Other files');
  });
});

describe('a commit scene', () => {
  it('uses the adds form for a part whose files were all added', () => {
    const scene = commitScene(
      commit('abc', [
        file('src/a/1.ts', 'added'),
        file('src/a/2.ts', 'added'),
        file('src/a/3.ts', 'added'),
      ]),
      model,
      'en',
    );
    const visit = scene.flow.steps[1]!;
    expect(visit.text.en).toBe('@ana adds 3 files to a');
    expect(visit.text.pt).toBe('@ana cria 3 arquivos em a');
    expect(visit.say?.en).toBe('new!');
    expect(scene.flow.steps[0]!.text.en).toBe('@ana brings something new: “Add login”');
    expect(scene.flow.id).toBe('commit:abc');
    expect(scene.label).toEqual({ name: '@ana', color: labelColor('@ana') });
  });

  it('visits at most six parts but counts all of them at the end', () => {
    const scene = commitScene(
      commit(
        'big',
        parts.map((c, i) => file(`src/${c.id}/f.ts`, 'modified', 100 - i)),
      ),
      model,
      'en',
    );
    expect(scene.flow.steps.filter((s) => s.action === 'save')).toHaveLength(6);
    expect(scene.flow.actors).toHaveLength(7);
    expect(scene.flow.steps.at(-1)!.text).toEqual({
      en: 'Done! 8 files changed in 8 parts of the system',
      pt: 'Pronto! 8 arquivos mudaram em 8 partes do sistema',
    });
    expect(scene.heat.get('part0')).toBe(1);
    expect(scene.flow.summary.en).toMatch(/^@ana · .* · 8 files, a big change$/);
  });

  it('tells a merge as work brought in from another branch', () => {
    const scene = commitScene(
      commit('m', [file('x.txt')], { parents: 2, headline: 'Merge x' }),
      model,
    );
    expect(scene.flow.steps[0]!.text.pt).toBe('@ana junta o trabalho de outro ramo: “Merge x”');
    expect(scene.flow.steps.at(-1)!.text.pt).toBe('Pronto! 1 arquivo mudou em 1 parte do sistema');
  });
});

describe('the logbook', () => {
  it('begins with the last commit alone in both languages', () => {
    const book = logbookScene([commit('1', [file('src/a/x.ts')])], model)!;
    expect(book.flow.steps[0]!.text.en).toMatch(/^Over the last commit,/);
    expect(book.flow.steps[0]!.text.pt).toMatch(/^No último commit,/);
    expect(book.flow.steps[1]!.text.en).toBe('The busiest: a, changed in 1 commit');
  });

  it('is absent when the commits changed no file', () => {
    expect(logbookScene([commit('1', [])], model)).toBeNull();
  });
});

describe('churn', () => {
  it('sums each path over the commits, largest change first', () => {
    const churn = churnOf(
      [
        commit('1', [file('a', 'modified', 3), file('b', 'modified', 1)]),
        commit('2', [file('b', 'modified', 5)]),
      ],
      { author: 'ana' },
    );
    expect(churn).toEqual({
      files: [
        { path: 'b', commits: 2, additions: 6, deletions: 0 },
        { path: 'a', commits: 1, additions: 3, deletions: 0 },
      ],
      commits: 2,
      filters: { author: 'ana' },
    });
  });
});

describe('the window of 12 in pages of 40', () => {
  it.each([
    [0, 1, 0, 13],
    [12, 1, 12, 25],
    [36, 1, 36, 49],
    [40, 2, 0, 13],
  ])('offset %s reads from page %s, skips %s, needs %s', (offset, firstPage, skip, need) => {
    expect(windowReads(offset)).toEqual({ firstPage, skip, need });
  });

  it('shows commits 36 to 47 from pages 1 and 2 at offset 36', () => {
    const gathered = Array.from({ length: 80 }, (_, i) => i);
    expect(windowOf(gathered, 36, true)).toEqual({
      window: Array.from({ length: 12 }, (_, i) => 36 + i),
      more: true,
    });
  });

  it('has no more when nothing lies past the window and the last page was the last', () => {
    expect(windowOf([0, 1, 2], 0, false)).toEqual({ window: [0, 1, 2], more: false });
    expect(
      windowOf(
        Array.from({ length: 13 }, (_, i) => i),
        0,
        false,
      ).more,
    ).toBe(true);
  });
});
