// Only the page the host served, on the host's own origin, can run a command: not a page of
// another local origin, not a request without the run's token, not one that names another host.
import { expect, otherOrigin, test } from './fixtures';

test('a page of another origin cannot run a command', async ({ page, host, desktopPage }) => {
  // The browser holds the token cookie (desktopPage booted), and cookies ignore ports: only the
  // origin check stands between that page and the command.
  void desktopPage;
  const other = await otherOrigin('<!doctype html><title>other</title><p>other</p>');
  try {
    const before = await host.commands();
    await page.goto(other.origin);
    const outcomes = await page.evaluate(async (target) => {
      const attempt = (init: RequestInit) =>
        fetch(target + '/ipc/app_idioma', { method: 'POST', credentials: 'include', ...init }).then(
          (r) => `status ${r.status}`,
          () => 'refused',
        );
      return [
        // A "simple" request: no preflight, so it reaches the host.
        await attempt({ headers: { 'content-type': 'text/plain' }, body: '{"lang":"pt"}' }),
        await attempt({ mode: 'no-cors', body: '{"lang":"pt"}' }),
        // JSON needs a preflight, which the host refuses.
        await attempt({
          headers: { 'content-type': 'application/json' },
          body: '{"lang":"pt"}',
        }),
      ];
    }, host.origin);
    expect(outcomes).toEqual(['refused', 'status 0', 'refused']);
    expect(await page.evaluate(() => window.__BRINDLECOTE__)).toBeUndefined();
    expect((await host.commands()).slice(before.length)).toEqual([]);
  } finally {
    other.close();
  }
});

test('requests without the token, or under another name, are refused', async ({ host }) => {
  const origin = host.origin;
  const post = { method: 'POST', body: '{"lang":"pt"}' };
  const cases: [string, string, RequestInit, number][] = [
    ['page without token', '/studio', {}, 403],
    ['file without token', '/index.html', {}, 403],
    ['wrong token', '/studio?token=' + 'f'.repeat(64), {}, 403],
    ['command without token', '/ipc/app_idioma', { ...post, headers: { origin } }, 403],
    [
      'command with cookie but no origin',
      '/ipc/app_idioma',
      { ...post, headers: { cookie: host.cookie } },
      403,
    ],
    [
      'command from another origin',
      '/ipc/app_idioma',
      { ...post, headers: { cookie: host.cookie, origin: 'http://127.0.0.1:1' } },
      403,
    ],
    [
      'command with token and origin',
      '/ipc/app_idioma',
      { ...post, headers: { cookie: host.cookie, origin } },
      200,
    ],
    ['first navigation', '/studio?token=' + host.token, { redirect: 'manual' }, 303],
  ];
  const before = await host.commands();
  for (const [what, path, init, status] of cases) {
    const response = await host.request(path, init);
    expect({ what, status: response.status }).toEqual({ what, status });
  }
  // Only the one allowed command reached the application.
  expect((await host.commands()).slice(before.length)).toEqual(['app_idioma']);
});
