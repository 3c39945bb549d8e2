import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  apartmentsToFlats,
  fetchBuilding,
  flatIntro,
  maxApartments,
  maxBodyBytes,
  maxResidents,
  normaliseLogin,
  readAnswer,
  type Apartment,
  type BuildingPage,
} from './building';
import { endlessAnswer, endlessChunk, fixtureAnswer } from './__fixtures__/answers';

/** Answers fetch from the fixture server, recording each address asked for. */
function fixtureFetch(asked: string[] = []) {
  return vi.fn(async (address: string, init?: RequestInit) => {
    asked.push(address);
    init?.signal?.throwIfAborted();
    const { status, body } = fixtureAnswer(address);
    return new Response(body, { status });
  });
}

afterEach(() => vi.unstubAllGlobals());

describe('normaliseLogin', () => {
  it.each([
    [' @Foo ', 'Foo'],
    ['foo', 'foo'],
    ['https://github.com/Foo/bar?tab=repositories', 'Foo'],
    ['HTTP://WWW.GitHub.com/foo#top', 'foo'],
    ['github.com/foo', 'foo'],
    ['foo#x', 'foo'],
    ['foo?x=1', 'foo'],
    ['foo/bar', 'foo'],
    ['@@foo', '@foo'],
    ['https://gitlab.com/foo', 'https:'],
    ['', ''],
    ['   ', ''],
    ['@', ''],
  ])('%j gives %j', (typed, login) => {
    expect(normaliseLogin(typed)).toBe(login);
  });
});

describe('fetchBuilding', () => {
  it('asks for the lower-cased, encoded login and the encoded cursor', async () => {
    const asked: string[] = [];
    vi.stubGlobal('fetch', fixtureFetch(asked));
    await fetchBuilding('Octo');
    await fetchBuilding('a b&c', undefined, 'x/y&z');
    expect(asked).toEqual([
      '/api/building?user=octo',
      '/api/building?user=a%20b%26c&after=x%2Fy%26z',
    ]);
  });

  it.each([
    ['ghost', { error: 'not-found' }],
    ['empty', { error: 'no-repos' }],
    ['busy', { error: 'rate-limited' }],
    ['down', { error: 'unavailable' }],
    ['-bad-', { error: 'invalid-user' }],
    ['garbage', { error: 'unavailable' }],
    ['strange', { error: 'unavailable' }],
  ])('%s answers %j whatever the HTTP status', async (login, answer) => {
    vi.stubGlobal('fetch', fixtureFetch());
    expect(await fetchBuilding(login)).toEqual(answer);
  });

  it('turns a network failure into unavailable, but passes an abort on', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => Promise.reject(new TypeError('offline'))),
    );
    expect(await fetchBuilding('octo')).toEqual({ error: 'unavailable' });
    vi.stubGlobal('fetch', fixtureFetch());
    const controller = new AbortController();
    controller.abort();
    await expect(fetchBuilding('octo', controller.signal)).rejects.toThrow();
  });

  it('stops reading a body that goes on past the bound', async () => {
    const { state, response } = endlessAnswer();
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => response),
    );
    expect(await fetchBuilding('octo')).toEqual({ error: 'too-large' });
    expect(state.cancelled).toBe(true);
    // Whatever the stream had queued besides, nowhere near the 300 MB it would go on to.
    expect(state.sent).toBeLessThanOrEqual(maxBodyBytes + 2 * endlessChunk);
  });

  it('reads nothing of a body that declares more than the bound', async () => {
    const { state, response } = endlessAnswer(300_000_000);
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => response),
    );
    expect(await fetchBuilding('octo')).toEqual({ error: 'too-large' });
    expect(state.cancelled).toBe(true);
    expect(state.sent).toBeLessThanOrEqual(endlessChunk);
  });

  it.each([
    ['exactly the bound', 0, 'octo'],
    ['one byte more', 1, 'too-large'],
  ])('takes a body of %s as it takes a small one', async (_, extra, expected) => {
    const { body } = fixtureAnswer('/api/building?user=octo');
    const padded = body + ' '.repeat(maxBodyBytes - new TextEncoder().encode(body).length + extra);
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(padded)),
    );
    const answer = await fetchBuilding('octo');
    expect('owner' in answer ? answer.owner.login : answer.error).toBe(expected);
  });
});

describe('readAnswer', () => {
  const page = (patch: Record<string, unknown>) => ({
    owner: { login: 'o', name: 'O', avatarUrl: '' },
    total: 1,
    apartments: [
      {
        name: 'r',
        language: { name: 'Go', color: '#00add8' },
        residents: [],
        url: 'https://github.com/o/r',
        stars: 1,
        description: null,
      },
    ],
    next: null,
    fetched: 1,
    ...patch,
  });

  const apartments = (count: number) =>
    Array.from({ length: count }, (_, i) => ({
      name: `r${i}`,
      language: { name: 'Go', color: '#00add8' },
      residents: [],
      url: `https://github.com/o/r${i}`,
      stars: 0,
      description: null,
    }));

  it.each([
    ['not an object', 'hello'],
    ['neither error nor apartments', { hello: 1 }],
    ['an empty error', { error: '' }],
    ['a total that is text', page({ total: '3' })],
    ['a negative fetched', page({ fetched: -1 })],
    ['apartments that are not a list', page({ apartments: {} })],
    ['a next that is a number', page({ next: 2 })],
    ['an owner without a login', page({ owner: { name: 'x' } })],
    [
      'an apartment without a name',
      page({ apartments: [{ language: { name: 'Go' }, residents: [] }] }),
    ],
    [
      'a resident without a role',
      page({ apartments: [{ name: 'r', language: { name: 'Go' }, residents: [{ tech: 'Go' }] }] }),
    ],
    [
      'a status with a strange ci',
      page({
        apartments: [
          { name: 'r', language: { name: 'Go' }, residents: [], status: { ci: 'green' } },
        ],
      }),
    ],
    [
      'open pull requests as text',
      page({
        apartments: [
          { name: 'r', language: { name: 'Go' }, residents: [], status: { prs: { open: '2' } } },
        ],
      }),
    ],
  ])('treats %s as unavailable', (_, body) => {
    expect(readAnswer(body)).toEqual({ error: 'unavailable' });
  });

  const resident = { tech: 'Go', role: 'backend', color: '#00add8' };
  const crowded = (count: number, residents: number) =>
    apartments(count).map((a) => ({ ...a, residents: Array(residents).fill(resident) }));

  it.each([
    ['more apartments than an answer may hold', apartments(maxApartments + 1)],
    ['twenty thousand apartments', apartments(20_000)],
    ['an apartment with more residents than one may hold', crowded(1, maxResidents + 1)],
    ['sixty apartments of twenty thousand residents', crowded(maxApartments, 20_000)],
  ])('treats %s as too large', (_, list) => {
    expect(readAnswer(page({ apartments: list }))).toEqual({ error: 'too-large' });
  });

  it('reads an answer of as many apartments and residents as one may hold', () => {
    const answer = readAnswer(page({ apartments: crowded(maxApartments, maxResidents) }));
    expect('apartments' in answer && answer.apartments.length).toBe(maxApartments);
    expect('apartments' in answer && answer.apartments[0]!.residents.length).toBe(maxResidents);
  });

  it('keeps unknown error codes as they are', () => {
    expect(readAnswer({ error: 'teapot' })).toEqual({ error: 'teapot' });
  });

  it('lets only https addresses and hexadecimal colours through', () => {
    const answer = readAnswer(
      page({
        owner: { login: 'o', name: 'O', avatarUrl: 'javascript:alert(1)' },
        apartments: [
          {
            name: 'a',
            language: { name: 'Go', color: 'red;background:url(x)' },
            residents: [{ tech: 'Go', role: 'backend', color: 'url(x)' }],
            url: 'javascript:alert(1)',
            stars: 0,
            description: null,
          },
          {
            name: 'b',
            language: { name: 'Go', color: '#ABC' },
            residents: [],
            url: 'http://github.com/o/b',
            stars: 0,
            description: null,
          },
          {
            name: 'c',
            language: { name: 'Go', color: '#00add8' },
            residents: [],
            url: 'https://github.com/o/c',
            stars: 0,
            description: null,
          },
        ],
      }),
    ) as BuildingPage;
    expect(answer.owner.avatarUrl).toBe('');
    expect(answer.apartments.map((a) => a.url)).toEqual(['', '', 'https://github.com/o/c']);
    expect(answer.apartments.map((a) => a.language.color)).toEqual(['#9aa3b5', '#ABC', '#00add8']);
    expect(answer.apartments[0]!.residents[0]!.color).toBe('#9aa3b5');
  });
});

describe('flatIntro', () => {
  const apartment = (techs: string[], description: string | null = null): Apartment => ({
    name: 'r',
    language: { name: 'Go', color: '#000000' },
    residents: techs.map((tech) => ({ tech, role: 'coder', color: '#000000' })),
    url: '',
    stars: 0,
    description,
  });
  it.each([
    [apartment([], 'My notes'), { pt: 'My notes', en: 'My notes' }],
    [
      apartment([]),
      {
        pt: 'Ainda não tem código aqui, então ninguém se mudou.',
        en: 'No code here yet, so nobody has moved in.',
      },
    ],
    [apartment(['Go']), { pt: 'Um projeto em Go.', en: 'A Go project.' }],
    [
      apartment(['Go', 'Redis']),
      { pt: 'Um projeto com Go e Redis.', en: 'A project with Go and Redis.' },
    ],
    [
      apartment(['React', 'Go', 'Redis']),
      { pt: 'Um projeto com React, Go e Redis.', en: 'A project with React, Go and Redis.' },
    ],
  ])('%#', (a, intro) => {
    expect(flatIntro(a)).toEqual(intro);
  });
});

describe('apartmentsToFlats', () => {
  it('builds one flat per apartment; a flat without code takes its first resident’s language', async () => {
    vi.stubGlobal('fetch', fixtureFetch());
    const page = (await fetchBuilding('octo')) as BuildingPage;
    const flats = apartmentsToFlats(page);
    expect(flats.map((f) => f.repo)).toEqual(page.apartments.map((a) => a.name));
    const byName = new Map(flats.map((f) => [f.repo, f]));
    expect(byName.get('dotfiles')!.language).toEqual({ name: '—', color: '#cccccc' });
    expect(byName.get('scripts')!.language).toEqual({ name: 'Rust', color: '#dea584' });
    expect(byName.get('shop-api')!.intro.en).toBe('A small shop with a cart and a checkout.');
    expect(
      flats.every((f) => f.visitors.some((v) => v.id === 'manager' && v.tech === '@octo')),
    ).toBe(true);
  });
});
