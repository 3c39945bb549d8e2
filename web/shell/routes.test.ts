import { describe, expect, it } from 'vitest';
import { parseRoute } from './routes';

describe('parseRoute', () => {
  it.each([
    ['', { login: null, demo: false }],
    ['/', { login: null, demo: false }],
    ['///', { login: null, demo: false }],
    ['/demo', { login: null, demo: true }],
    ['/privacidade', { login: null, demo: false, privacy: true }],
    ['/privacy/', { login: null, demo: false, privacy: true }],
    ['/studio', { login: null, demo: false, studio: { owner: null, repo: null } }],
    ['/studio/', { login: null, demo: false, studio: { owner: null, repo: null } }],
    // an owner without a repository is the studio's start page, with the owner kept
    ['/studio/ana', { login: null, demo: false, studio: { owner: 'ana', repo: null } }],
    ['/studio/ana/loja', { login: null, demo: false, studio: { owner: 'ana', repo: 'loja' } }],
    [
      '/studio/~local/meu%20projeto',
      { login: null, demo: false, studio: { owner: '~local', repo: 'meu projeto' } },
    ],
    [
      '/studio/~local/caf%C3%A9/',
      { login: null, demo: false, studio: { owner: '~local', repo: 'café' } },
    ],
    // a segment that does not decode stays as it is
    ['/studio/ana/100%', { login: null, demo: false, studio: { owner: 'ana', repo: '100%' } }],
    ['/@ana', { login: '@ana', demo: false }],
    ['/torvalds/extra', { login: 'torvalds', demo: false }],
    ['/Studio', { login: 'Studio', demo: false }],
  ])('%j', (path, expected) => {
    expect(parseRoute(path)).toEqual(expected);
  });
});
