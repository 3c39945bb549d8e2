// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { actorKey, emptyEdits } from '../analysis/edits';
import { requirementFlow } from '../requirements/requirement-flow';
import { exampleModel } from './example';
import {
  anonymizeCommits,
  buildPresentation,
  maxPresentationLength,
  parsePresentation,
  presentationRefusal,
} from './presentation';
import type { CommitDetail } from './records';

const commit = (
  author: Partial<CommitDetail['author']> | undefined,
  over: Partial<CommitDetail> = {},
): CommitDetail =>
  ({
    sha: 'a'.repeat(40),
    headline: 'Ajusta',
    body: '',
    author,
    date: '2026-01-01T00:00:00Z',
    parents: 1,
    url: 'https://github.com',
    stats: { additions: 1, deletions: 0, total: 1 },
    files: [
      {
        path: 'a.ts',
        previousPath: 'b.ts',
        status: 'modified',
        additions: 1,
        deletions: 0,
        patch: '+x',
        truncated: true,
      },
    ],
    filesTruncated: false,
    ...over,
  }) as CommitDetail;

describe('anonymizeCommits', () => {
  it('numbers authors by login, else name, in order, ignoring letter case', () => {
    const out = anonymizeCommits(
      [
        commit({ name: 'Ana', login: 'Ana-Dev' }),
        commit({ name: 'Bia', login: null }),
        commit({ name: 'Ana Souza', login: 'ana-dev' }),
      ],
      'en',
    );
    expect(out.map((c) => c.author)).toEqual([
      { name: 'Author 1', login: null, avatarUrl: null },
      { name: 'Author 2', login: null, avatarUrl: null },
      { name: 'Author 1', login: null, avatarUrl: null },
    ]);
    expect(anonymizeCommits([commit({ name: 'x', login: 'x' })], 'pt')[0]?.author.name).toBe(
      'Autor 1',
    );
  });

  it('does not throw for an author with neither login nor name, or no author at all', () => {
    const out = anonymizeCommits(
      [commit({}), commit(undefined), commit({ login: null, name: undefined })],
      'en',
    );
    expect(out.map((c) => c.author.name)).toEqual(['Author 1', 'Author 1', 'Author 1']);
  });

  it('removes e-mail lines and runs of blank lines', () => {
    const body =
      'Fixes the cart.\n\n\n\nSigned-off-by: Ana <ana@example.com>\nCo-authored-by: Bia <bia@x.io>\n\nDone.  ';
    const [out] = anonymizeCommits(
      [commit({ name: 'Ana', login: 'ana' }, { body, headline: 'Merge <a@b.c> x' })],
      'en',
    );
    expect(out?.body).toBe('Fixes the cart.\n\nDone.');
    expect(out?.headline).toBe('');
  });
});

describe('buildPresentation and parsePresentation', () => {
  const example = exampleModel(new Date('2026-12-01T12:00:00Z'));

  it('writes patches as null and keeps the rest of a commit as it is', () => {
    const file = buildPresentation(example.model, emptyEdits, [
      commit({ name: 'Ana', login: 'ana' }),
    ]);
    expect(Object.keys(file)).toEqual(['kind', 'version', 'model', 'edits', 'commits']);
    expect(file.commits[0]?.files[0]).toMatchObject({
      patch: null,
      previousPath: 'b.ts',
      truncated: true,
    });
  });

  it('reads a written file back with its edits', () => {
    const text = JSON.stringify(example, null, 2);
    const read = parsePresentation(text);
    expect(read?.edits).toEqual(example.edits);
    expect(read?.model.flows.map((f) => f.id)).toEqual(example.model.flows.map((f) => f.id));
    expect(read?.commits).toEqual(example.commits);
  });

  it('reads a text of exactly the limit and refuses one unit more', () => {
    const text = JSON.stringify(example);
    const padded = (length: number) =>
      text.replace(/}$/, `,"pad":"${'x'.repeat(length - text.length - 9)}"}`);
    expect(padded(maxPresentationLength).length).toBe(maxPresentationLength);
    expect(parsePresentation(padded(maxPresentationLength))).not.toBeNull();
    expect(parsePresentation(padded(maxPresentationLength + 1))).toBeNull();
  }, 30_000);

  it.each([
    ['not JSON', '{'],
    ['a list', '[]'],
    ['null', 'null'],
  ])('refuses %s without throwing', (_, text) => {
    expect(parsePresentation(text)).toBeNull();
  });

  it.each([
    ['a later version', { version: 2 }, 'newer'],
    ['a far later version', { version: 41 }, 'newer'],
    ['version 0', { version: 0 }, 'invalid'],
    ['a fractional version', { version: 2.5 }, 'invalid'],
    ['a version in text', { version: '2' }, 'invalid'],
    ['another kind of file', { kind: 'other', version: 2 }, 'invalid'],
  ] as const)('tells %s apart when it refuses one', (_, over, refusal) => {
    const text = JSON.stringify({ ...example, ...over });
    expect(parsePresentation(text)).toBeNull();
    expect(presentationRefusal(text)).toBe(refusal);
  });

  it.each([['{'], ['[]'], ['null']])('calls the text %s invalid', (text) => {
    expect(presentationRefusal(text)).toBe('invalid');
  });
});

describe('the example project', () => {
  it('gives the same scenes and commits at two moments, with the dates shifted', () => {
    const a = exampleModel(new Date('2026-12-01T12:00:00Z'));
    const b = exampleModel(new Date('2026-12-08T12:00:00Z'));
    expect(b.model.flows).toEqual(a.model.flows);
    expect(b.commits.map((c) => c.sha)).toEqual(a.commits.map((c) => c.sha));
    const shift = (x: string, y: string) => Date.parse(y) - Date.parse(x);
    for (let i = 0; i < a.commits.length; i++) {
      expect(shift(a.commits[i]!.date, b.commits[i]!.date)).toBe(7 * 86_400_000);
    }
  });

  it('has seven distinct 40-character shas, the newest abc0000 and zeros', () => {
    const shas = exampleModel().commits.map((c) => c.sha);
    expect(new Set(shas).size).toBe(7);
    expect(shas.every((s) => s.length === 40)).toBe(true);
    expect(shas[0]).toBe('abc0000' + '0'.repeat(33));
  });

  it('finds the scenes and guides its edits refer to', () => {
    const { model, edits } = exampleModel();
    // The requirement document's scenes and people count as well as the analysed ones.
    const requirementFlows = (model.requirements?.items ?? []).map((r) =>
      requirementFlow(r, model),
    );
    const actors = new Set([
      ...model.components.map((c) => c.id),
      ...requirementFlows.flatMap((f) => f.actors.map(actorKey)),
    ]);
    for (const id of Object.keys(edits.actors)) expect(actors, id).toContain(id);
    const flows = new Set([...model.flows, ...requirementFlows].map((f) => f.id));
    for (const id of Object.keys(edits.titles)) expect(flows, id).toContain(id);
    for (const id of Object.keys(edits.steps)) expect(flows, id).toContain(id.split('#')[0]);
    expect(model.guides?.map((g) => [g.name.en, g.scene])).toEqual([
      ['Check out', 'journey:POST /orders'],
      ['Add to cart', 'journey:POST /cart'],
    ]);
  });
});
