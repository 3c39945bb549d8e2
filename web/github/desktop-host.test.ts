// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { githubApiUrl } from './settings';
import { desktopVault } from './desktop-host';
import type { VaultMessage, VaultState } from './vault';

const goodToken = 'gho_goodToken00000000000000000001';

/** What the credential store's `load` answers: a value, a refusal, or no answer at all. */
type Stored = { value: unknown } | 'refuses' | 'never answers';

async function startWith(stored: Stored, userStatus = 200) {
  const asked: string[] = [];
  const fetchFn = vi.fn(async (url: string, init: RequestInit = {}) => {
    asked.push(`${url} ${new Headers(init.headers).get('authorization') ?? ''}`);
    return new Response(JSON.stringify({ login: 'ana', name: null }), { status: userStatus });
  });
  const store = {
    save: vi.fn(async () => {}),
    clear: vi.fn(async () => {}),
    load: () =>
      stored === 'refuses'
        ? Promise.reject(new Error('locked'))
        : stored === 'never answers'
          ? new Promise<unknown>(() => {})
          : Promise.resolve(stored.value),
  };
  const states: VaultState[] = [];
  const deliver = (m: VaultMessage) => {
    if (m.type === 'state') states.push(m.state);
  };
  await desktopVault(deliver, store, fetchFn as unknown as typeof fetch, 20);
  return { asked, states, store, last: states[states.length - 1] };
}

describe('desktopVault at start', () => {
  it.each<[string, Stored]>([
    ['a GitHub sign-in', { value: { token: goodToken, own: false } }],
    ['an own token', { value: { token: goodToken, own: true } }],
  ])('restores %s kept in the credential store', async (_, stored) => {
    const { asked, last } = await startWith(stored);
    expect(asked).toEqual([`${githubApiUrl}/user Bearer ${goodToken}`]);
    expect(last).toMatchObject({ status: 'signed-in', user: { login: 'ana' } });
  });

  // Nothing usable kept, or a store that refuses or never answers: the start goes on signed
  // out, without asking GitHub anything.
  it.each<[string, Stored]>([
    ['nothing kept', { value: null }],
    ['a record without a token', { value: { own: true } }],
    ['a token that is not one', { value: { token: 'not a token', own: false } }],
    ['a refusing store', 'refuses'],
    ['a store that never answers', 'never answers'],
  ])('starts signed out with %s', async (_, stored) => {
    const { asked, last } = await startWith(stored);
    expect(asked).toEqual([]);
    expect(last?.status ?? 'signed-out').toBe('signed-out');
  });

  // A kept token that GitHub refuses is cleared: the next start does not try it again.
  it.each([
    [false, 'expired'],
    [true, 'rejected'],
  ] as const)('forgets a refused token (own %s)', async (own, reason) => {
    const { last, store } = await startWith({ value: { token: goodToken, own } }, 401);
    expect(last).toEqual({ status: 'signed-out', reason });
    expect(store.clear).toHaveBeenCalled();
  });
});
