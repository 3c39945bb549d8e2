// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { emptyEdits } from '../analysis/edits';
import { exampleModel } from './example';
import { sessionCache } from './session-cache';

const { model } = exampleModel(new Date('2026-12-01T12:00:00Z'));

describe('sessionCache', () => {
  beforeEach(() => sessionStorage.clear());

  it('keeps a model under its lower-cased owner and name', () => {
    sessionCache.saveModel('Acme', 'Shop', {
      ...model,
      repo: { ...model.repo, owner: 'Acme', name: 'Shop' },
    });
    expect(sessionStorage.getItem('studio:model:acme/shop')).not.toBeNull();
    expect(sessionCache.model('ACME', 'shop')?.repo.name).toBe('Shop');
    sessionCache.forgetModel('acme', 'SHOP');
    expect(sessionCache.model('acme', 'shop')).toBeNull();
  });

  it('ignores a cached model that is not sound, and repairs null parts of one that is', () => {
    sessionStorage.setItem('studio:model:a/b', JSON.stringify({ ...model, summary: 'x' }));
    expect(sessionCache.model('a', 'b')).toBeNull();
    sessionStorage.setItem(
      'studio:model:a/b',
      JSON.stringify({ ...model, externals: [null, { name: 'no id' }], guides: [null] }),
    );
    const read = sessionCache.model('a', 'b');
    expect(read?.externals).toEqual([]);
    expect(read?.guides).toEqual([]);
    sessionStorage.setItem('studio:model:a/b', '{"broken');
    expect(sessionCache.model('a', 'b')).toBeNull();
  });

  it('lays stored edits over the empty ones and keeps an imported script text', () => {
    expect(sessionCache.edits('a', 'b')).toEqual(emptyEdits);
    sessionStorage.setItem('studio:edits:a/b', JSON.stringify({ hidden: ['x', 3] }));
    expect(sessionCache.edits('a', 'b')).toEqual({ ...emptyEdits, hidden: ['x'] });
    sessionCache.saveAuthored('a', 'b', '{"version":1}');
    expect(sessionCache.authored('A', 'B')).toBe('{"version":1}');
    sessionCache.saveAuthored('a', 'b', null);
    expect(sessionCache.authored('a', 'b')).toBeNull();
  });
});
