import { describe, expect, it } from 'vitest';
import type { StudioEdits } from '../analysis/edits';
import type { ProjectModel } from '../analysis/model';
import { exampleModel } from './example';
import {
  codeOf,
  initialTab,
  labelledModelOf,
  mapModelOf,
  projectTabs,
  shownModelOf,
  shownTab,
  sourceTraits,
  type StudioSource,
} from './project-model';

const { model } = exampleModel();
const file = { kind: 'file', file: { model } } as unknown as StudioSource;
const published = { ...file, origin: { projeto: 'acme/shop' } } as unknown as StudioSource;
const repo: StudioSource = { kind: 'repo', owner: 'acme', repo: 'shop' };
const checkout: StudioSource = { kind: 'local', folder: { id: 1, name: 'shop', branch: 'main' } };
const folder: StudioSource = { kind: 'local', folder: { id: 1, name: 'shop', branch: null } };

describe('a source', () => {
  it.each([
    // source, may publish, readable, history, editable
    ['a repository', repo, false, true, true, true],
    ['a git checkout', checkout, false, true, true, true],
    ['a folder without git', folder, false, true, false, true],
    ['a file', file, false, false, false, true],
    ['a company file, not allowed to publish', published, false, false, false, false],
    ['a company file, allowed to publish', published, true, false, false, true],
  ] as const)(
    '%s: readable, history and editable',
    (_, source, may, readable, history, editable) => {
      expect(sourceTraits(source, may)).toEqual({ readable, hasHistory: history, editable });
    },
  );

  it.each([
    // kind, history, guides, requirements, tabs
    ['repo', true, 2, 0, ['present', 'features', 'commits', 'map']],
    ['repo', true, 0, 3, ['present', 'features', 'commits', 'map']],
    ['repo', true, 0, 0, ['present', 'commits', 'map']],
    ['local', false, 1, 0, ['present', 'features', 'map']],
    ['local', true, 0, 0, ['present', 'commits', 'map']],
    ['file', false, 0, 0, ['present', 'commits', 'map']],
  ] as const)('a %s (history %s, %s guides, %s requirements) offers %j', (k, h, g, r, tabs) => {
    expect(projectTabs(k, h, g, r)).toEqual(tabs);
  });
});

describe('the tab', () => {
  it.each([
    // chosen, offered, a model read, shown
    ['features', ['present', 'commits', 'map'], true, 'present'],
    ['features', ['present', 'commits', 'map'], false, 'features'],
    ['features', ['present', 'features', 'map'], true, 'features'],
    ['map', ['present', 'map'], true, 'map'],
  ] as const)('chosen %s among %j (read %s) shows %s', (chosen, tabs, read, tab) => {
    expect(shownTab(chosen, tabs, read)).toBe(tab);
  });

  it.each([
    ['?tab=map', 'map'],
    ['?tab=commits&login=1', 'commits'],
    ['?tab=nothing', 'present'],
    ['', 'present'],
  ])('the address %j opens %s', (search, tab) => {
    expect(initialTab(search)).toBe(tab);
  });
});

describe('the failure code of an error', () => {
  it.each([
    [Object.assign(new Error('x'), { code: 'not-found' }), 'not-found'],
    [{ code: 'rate-limited' }, 'rate-limited'],
    [{ code: 404 }, 'unavailable'],
    [new Error('network'), 'unavailable'],
    ['busy', 'unavailable'],
    [null, 'unavailable'],
  ])('%j is %s', (error, code) => expect(codeOf(error)).toBe(code));
});

describe('the views of a model', () => {
  const base = {
    ...model,
    components: [
      { ...model.components[0]!, id: 'api', name: 'orders-api', label: undefined },
      { ...model.components[0]!, id: 'db', name: 'postgres', label: { pt: 'Banco', en: 'Store' } },
    ],
  } as ProjectModel;
  const renamed = (actors: StudioEdits['actors']) => labelledModelOf(base, actors);

  it.each([
    // the user's names, the labels then
    [{}, [undefined, { pt: 'Banco', en: 'Store' }]],
    [
      { api: { en: 'Orders' } },
      [
        { pt: 'orders-api', en: 'Orders' },
        { pt: 'Banco', en: 'Store' },
      ],
    ],
    [{ db: { pt: ' ', en: 'Vault' } }, [undefined, { pt: 'Banco', en: 'Vault' }]],
    [{ gone: { en: 'X' } }, [undefined, { pt: 'Banco', en: 'Store' }]],
  ] as const)('renamed %j are labelled %j', (actors, labels) => {
    expect(renamed(actors).components.map((c) => c.label)).toEqual(labels);
  });

  it.each([
    // naming of parts, language, the map's names
    [undefined, 'en', ['orders-api', 'Store']],
    [undefined, 'pt', ['orders-api', 'Banco']],
    ['code', 'en', ['orders-api', 'postgres']],
  ] as const)('with parts named %s in %s the map says %j', (parts, lang, names) => {
    const naming = parts ? { parts, tools: 'plain', services: 'plain' } : undefined;
    const map = mapModelOf(renamed({}), naming as StudioEdits['naming'], lang);
    expect(map.components.map((c) => c.name)).toEqual(names);
  });

  it('shows the automatic scenes only while asked and only when the model has them', () => {
    const automatic = { ...base, automatic: [] };
    expect(shownModelOf(automatic, true).flows).toEqual([]);
    expect(shownModelOf(automatic, false)).toBe(automatic);
    expect(shownModelOf(base, true)).toBe(base);
  });
});
