import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  safeVerificationUri,
  TokenVault,
  type PageMessage,
  type VaultMessage,
  type VaultState,
} from './vault';

const api = 'https://api.example.test';
const web = 'https://web.example.test';
const base = 'brindlecote://localhost';
const goodToken = 'gho_goodToken00000000000000000001';

interface Setup {
  device?: Record<string, unknown>;
  polls?: Record<string, unknown>[];
  user?: (token: string) => Response | Error;
}

/** A vault over a scripted fetch; records every request and every state. */
function makeVault(setup: Setup = {}) {
  const requests: { url: string; body: unknown; auth: string | null }[] = [];
  const polls = [...(setup.polls ?? [])];
  const json = (v: unknown, status = 200) => new Response(JSON.stringify(v), { status });
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const headers = new Headers(init.headers);
    requests.push({
      url,
      body: typeof init.body === 'string' ? JSON.parse(init.body) : null,
      auth: headers.get('authorization'),
    });
    if (url === `${base}/api/auth/device`)
      return json(
        setup.device ?? {
          device_code: 'dc',
          user_code: 'AB-CD',
          interval: 5,
          verification_uri: `${web}/login/device`,
        },
      );
    if (url === `${base}/api/auth/token`)
      return json(polls.shift() ?? { error: 'authorization_pending' });
    if (url === `${base}/api/auth/revoke`) return json({});
    if (url === `${api}/user`) {
      const answer =
        setup.user?.(headers.get('authorization') ?? '') ?? json({ login: 'ana', name: null });
      if (answer instanceof Error) throw answer;
      return answer;
    }
    return json({ ok: true, url }, 200);
  });
  const keep = { save: vi.fn(), clear: vi.fn() };
  const vault = new TokenVault({
    fetch,
    now: () => Date.now(),
    base,
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    keep,
    apiUrl: api,
    webUrl: web,
  });
  const states: VaultState[] = [];
  vault.connect((m) => m.type === 'state' && states.push(m.state));
  const replies: VaultMessage[] = [];
  const send = (m: PageMessage) => vault.handle(m, (r) => replies.push(r));
  const paths = () => requests.map((r) => r.url.replace(base, '').replace(api, 'api:'));
  return { vault, fetch, keep, states, replies, send, requests, paths };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

describe('device flow', () => {
  it('waits 5, 5, 5 and then 10 seconds after pending, pending, slow_down(10)', async () => {
    const v = makeVault({
      polls: [
        { error: 'authorization_pending' },
        { error: 'authorization_pending' },
        { error: 'slow_down', interval: 10 },
        { access_token: goodToken, expires_in: 3600 },
      ],
    });
    const done = v.send({ type: 'start' });
    await vi.advanceTimersByTimeAsync(0);
    expect(v.states.at(-1)).toMatchObject({
      status: 'waiting',
      userCode: 'AB-CD',
      verificationUri: `${web}/login/device`,
    });
    const pollTimes: number[] = [];
    for (const step of [5000, 5000, 5000]) {
      await vi.advanceTimersByTimeAsync(step - 1);
      const before = v.paths().filter((p) => p === '/api/auth/token').length;
      await vi.advanceTimersByTimeAsync(1);
      pollTimes.push(v.paths().filter((p) => p === '/api/auth/token').length - before);
    }
    expect(pollTimes).toEqual([1, 1, 1]);
    await vi.advanceTimersByTimeAsync(9999);
    expect(v.paths().filter((p) => p === '/api/auth/token')).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(v.states.at(-1)).toEqual({
      status: 'signed-in',
      user: { login: 'ana', name: null, avatarUrl: '' },
      expiresAt: Date.now() + 3_600_000,
    });
    expect(v.keep.save).toHaveBeenCalledWith(goodToken, false);
  });

  it.each([
    [{ error: 'access_denied' }, 'denied'],
    [{ error: 'expired_token' }, 'expired'],
    [{ error: 'something_else' }, 'unavailable'],
  ])('a token answer %j ends the flow signed out %s', async (poll, reason) => {
    const v = makeVault({ polls: [poll] });
    const done = v.send({ type: 'start' });
    await vi.advanceTimersByTimeAsync(5000);
    await done;
    expect(v.states.at(-1)).toEqual({ status: 'signed-out', reason });
  });

  it('a code without expiry waits 900 seconds at most; no verification address shows the device page', async () => {
    const v = makeVault({ device: { device_code: 'dc', user_code: 'X', interval: 5 } });
    const done = v.send({ type: 'start' });
    await vi.advanceTimersByTimeAsync(0);
    expect(v.states.at(-1)).toMatchObject({
      verificationUri: `${web}/login/device`,
      expiresAt: Date.now() + 900_000,
    });
    await vi.advanceTimersByTimeAsync(900_000);
    await done;
    expect(v.states.at(-1)).toEqual({ status: 'signed-out', reason: 'expired' });
  });

  it('a disabled sign-in is "disabled"; a new start cancels the running flow', async () => {
    const off = makeVault({ device: { error: 'login-disabled' } });
    await off.send({ type: 'start' });
    expect(off.states.at(-1)).toEqual({ status: 'signed-out', reason: 'disabled' });

    const v = makeVault();
    void v.send({ type: 'start' });
    await vi.advanceTimersByTimeAsync(0);
    void v.send({ type: 'cancel' });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(v.paths().filter((p) => p === '/api/auth/token')).toHaveLength(0);
  });
});

describe('verification address', () => {
  it.each([
    [`${web}/login/device`, `${web}/login/device`],
    ['https://evil.example/login/device', `${web}/login/device`],
    ['http://web.example.test/login/device', `${web}/login/device`],
    ['https://web.example.test.evil.example/x', `${web}/login/device`],
    ['javascript:alert(1)', `${web}/login/device`],
    [42, `${web}/login/device`],
  ])('%s opens %s', (given, opened) => {
    expect(safeVerificationUri(given, web)).toBe(opened);
  });
  it('accepts the fake on http only when the configured address itself is that fake', () => {
    expect(safeVerificationUri('http://127.0.0.1:4000/login/device', 'http://127.0.0.1:4000')).toBe(
      'http://127.0.0.1:4000/login/device',
    );
  });
});

describe('tokens', () => {
  it('trims a pasted token and adopts it as own; 19 characters are rejected without a request', async () => {
    const v = makeVault();
    await v.send({ type: 'token', token: `  ${goodToken} ` });
    expect(v.requests.at(-1)?.auth).toBe(`Bearer ${goodToken}`);
    expect(v.states.at(-1)).toMatchObject({
      status: 'signed-in',
      expiresAt: Date.now() + 28_800_000,
    });
    const w = makeVault();
    await w.send({ type: 'token', token: 'a'.repeat(19) });
    expect(w.requests).toHaveLength(0);
    expect(w.states.at(-1)).toEqual({ status: 'signed-out', reason: 'rejected' });
  });

  it('revokes a device-flow token on sign-out, never a pasted one', async () => {
    const own = makeVault();
    await own.send({ type: 'token', token: goodToken });
    await own.send({ type: 'sign-out' });
    expect(own.paths()).not.toContain('/api/auth/revoke');
    await vi.advanceTimersByTimeAsync(0);
    expect(own.keep.clear).toHaveBeenCalledTimes(1);

    const device = makeVault();
    await device.send({ type: 'restore', token: goodToken, own: false });
    await device.send({ type: 'sign-out' });
    expect(device.paths()).toContain('/api/auth/revoke');
    expect(device.requests.at(-1)?.body).toEqual({ access_token: goodToken });
  });

  it.each([
    [
      'a 401, device token',
      false,
      () => new Response('{}', { status: 401 }),
      'expired',
      true,
      true,
    ],
    ['a 401, own token', true, () => new Response('{}', { status: 401 }), 'rejected', false, true],
    ['a 502', false, () => new Response('{}', { status: 502 }), 'unavailable', false, false],
    ['no connection', false, () => new TypeError('offline'), 'unavailable', false, false],
  ])('restoring a stored token that meets %s', async (_n, own, user, reason, revoked, cleared) => {
    const v = makeVault({ user });
    await v.send({ type: 'restore', token: goodToken, own });
    await vi.advanceTimersByTimeAsync(0);
    expect(v.states.at(-1)).toEqual({ status: 'signed-out', reason });
    expect(v.paths().includes('/api/auth/revoke')).toBe(revoked);
    expect(v.keep.clear).toHaveBeenCalledTimes(cleared ? 1 : 0);
    expect(v.keep.save).not.toHaveBeenCalled();
  });

  it('ends the session when its time is up', async () => {
    const v = makeVault();
    await v.send({ type: 'token', token: goodToken });
    await vi.advanceTimersByTimeAsync(28_800_000);
    expect(v.states.at(-1)).toEqual({ status: 'signed-out', reason: 'expired' });
  });
});

describe('proxy', () => {
  it('refuses what the allow-list does not admit, and everything while signed out', async () => {
    const v = makeVault();
    await v.send({ type: 'fetch', id: 1, url: `${api}/user`, method: 'GET', body: null });
    await v.send({ type: 'fetch', id: 2, url: `${api}/user`, method: 'DELETE', body: null });
    expect(v.replies).toEqual([
      { type: 'refused', id: 1, reason: 'signed-out' },
      { type: 'refused', id: 2, reason: 'blocked' },
    ]);
  });

  it('sends an allowed read with the token and passes back only three headers', async () => {
    const v = makeVault();
    await v.send({ type: 'token', token: goodToken });
    v.fetch.mockResolvedValueOnce(
      new Response('[1]', {
        status: 200,
        headers: {
          link: '<x>; rel="next"',
          'x-ratelimit-remaining': '9',
          'content-type': 'application/json',
          'set-cookie': 'a=b',
          etag: 'e',
        },
      }),
    );
    await v.send({
      type: 'fetch',
      id: 3,
      url: `${api}/user/repos?page=2`,
      method: 'get',
      body: null,
    });
    const [url, init] = v.fetch.mock.calls.at(-1)!;
    expect(url).toBe(`${api}/user/repos?page=2`);
    expect(new Headers(init?.headers).get('authorization')).toBe(`Bearer ${goodToken}`);
    expect(v.replies.at(-1)).toEqual({
      type: 'response',
      id: 3,
      status: 200,
      headers: {
        link: '<x>; rel="next"',
        'x-ratelimit-remaining': '9',
        'content-type': 'application/json',
      },
      body: '[1]',
    });
  });

  it('forwards only query and variables of a GraphQL read, and signs out on a 401', async () => {
    const v = makeVault();
    await v.send({ type: 'token', token: goodToken });
    const body = JSON.stringify({
      query: '{ viewer { login } }',
      variables: {},
      operationName: 'X',
    });
    await v.send({ type: 'fetch', id: 4, url: `${api}/graphql`, method: 'POST', body });
    expect(v.requests.at(-1)?.body).toEqual({ query: '{ viewer { login } }', variables: {} });
    v.fetch.mockResolvedValueOnce(new Response('{}', { status: 401 }));
    await v.send({ type: 'fetch', id: 5, url: `${api}/user`, method: 'GET', body: null });
    expect(v.replies.at(-1)).toMatchObject({ type: 'response', id: 5, status: 401 });
    expect(v.states.at(-1)).toEqual({ status: 'signed-out', reason: 'expired' });
  });
});
