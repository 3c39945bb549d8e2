import { describe, expect, it } from 'vitest';
import { exampleModel } from './example';
import { studioSource, studioTitle, type OpenFile, type StudioPlace } from './studio-route';

const file = exampleModel();
const opened: OpenFile = { file, origin: null };
const published: OpenFile = {
  file,
  origin: { projeto: 'acme/shop', numero: 3 } as unknown as NonNullable<OpenFile['origin']>,
};
const folder = { id: 7, name: 'shop', branch: 'main' };
const nowhere: StudioPlace = {
  open: null,
  localRoute: false,
  folder: null,
  signedIn: true,
  owner: null,
  repo: null,
};

describe('the source the studio opens', () => {
  it.each<[string, Partial<StudioPlace>, string | null, string | null]>([
    // the place, the source's kind, its view's key
    ['an open file', { open: opened, owner: 'acme', repo: 'shop' }, 'file', 'file'],
    ['a company file', { open: published }, 'file', 'company:acme/shop#3'],
    ['a known folder', { localRoute: true, folder }, 'local', 'local:7'],
    ['a forgotten folder', { localRoute: true, owner: '~local', repo: 'gone' }, null, null],
    ['a repository, signed in', { owner: 'acme', repo: 'shop' }, 'repo', 'repo:acme/shop'],
    ['a repository, signed out', { owner: 'acme', repo: 'shop', signedIn: false }, null, null],
    ['the start', {}, null, null],
  ])('%s', (_, place, kind, key) => {
    const opened = studioSource({ ...nowhere, ...place });
    expect(opened?.source.kind ?? null).toBe(kind);
    expect(opened?.key ?? null).toBe(key);
  });

  it('keeps a company file’s record with its source', () => {
    expect(studioSource({ ...nowhere, open: published })?.source).toEqual({
      kind: 'file',
      file,
      origin: published.origin,
    });
  });
});

describe('the window title', () => {
  it.each([
    [opened, 'acme', 'shop', 'en', `${file.model.repo.name} · Studio`],
    [null, 'acme', 'shop', 'en', 'acme/shop · Studio'],
    [null, '~local', 'shop', 'pt', 'shop · Estúdio'],
    [null, null, null, 'en', 'Studio · Brindlecote'],
  ] as const)('%#: %s', (open, owner, repo, lang, title) => {
    expect(studioTitle(open, owner, repo, lang)).toBe(title);
  });
});
