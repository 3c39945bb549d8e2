// The page boots under its content policy as in the desktop window, reaches the real dispatcher
// through the bridge, and mounts the web entry where there is no bridge.
import { join } from 'node:path';
import { callCommand, expect, outputDir, test } from './fixtures';

test('boots as the desktop window and tells the back end its language', async ({
  page,
  host,
  consoleErrors,
}) => {
  const before = await host.commands();
  await page.goto(host.url);
  // The token left the address bar; the cookie carries it from now on.
  await expect(page).toHaveURL(`${host.origin}/studio`);
  await expect(page.locator('[data-app="desktop"]')).toBeVisible();
  await expect(page.locator('html')).toHaveAttribute('data-bridge', 'ok');
  // The shell's start-up: the language for the tray, the company state and the AI status; the
  // studio's start screen lists the recent folders, and its GitHub sign-in asks whether sign-in
  // is set up, whether the command-line tool is signed in, and for a stored token; the release
  // notes shown at a first start ask whether an update can be installed before offering one.
  await expect
    .poll(async () => (await host.commands()).slice(before.length).sort())
    .toEqual([
      'app_idioma',
      'empresa_eu',
      'folder_recent',
      'github_cli_status',
      'github_config',
      'mcp_status',
      'token_load',
      'update_available',
    ]);
  expect(await page.evaluate(() => window.__BRINDLECOTE__)).toEqual({ ipc: '/ipc/' });
  // The boot installed the document's trusted-types default policy.
  expect(
    await page.evaluate(
      () =>
        (window as unknown as { trustedTypes?: { defaultPolicy?: { name: string } } }).trustedTypes
          ?.defaultPolicy?.name,
    ),
  ).toBe('default');
  // The bridge marker cannot be replaced by page scripts.
  expect(
    await page.evaluate(() => {
      try {
        (window as unknown as Record<string, unknown>).__BRINDLECOTE__ = { ipc: '/x/' };
      } catch {
        // strict-mode modules throw; either way it must stay
      }
      return window.__BRINDLECOTE__?.ipc;
    }),
  ).toBe('/ipc/');
  // The injected script ran under the policy (its hash is in script-src): nothing was refused.
  // (A command the program does not have yet answers 400, which the console notes.)
  expect(consoleErrors.filter((e) => !e.includes('status of 400'))).toEqual([]);
  expect(await page.evaluate(() => document.cookie)).toBe(''); // HttpOnly
  await page.screenshot({ path: join(outputDir, 'desktop-boot.png') });
});

test('every route of the page answers the entry document', async ({ desktopPage, host }) => {
  for (const path of ['/studio/~local/projeto', '/privacidade', '/privacy', '/']) {
    const response = await desktopPage.goto(host.origin + path);
    expect(response?.status(), path).toBe(200);
    expect(response?.headers()['content-type'], path).toBe('text/html; charset=utf-8');
    expect(response?.headers()['content-security-policy'], path).toContain("object-src 'none'");
    await expect(desktopPage.locator('[data-app="desktop"]'), path).toBeVisible();
  }
});

test('the author-script schema is served at its fixed address', async ({ desktopPage, host }) => {
  const response = await desktopPage.goto(host.origin + '/schema/brindlecote-1.json');
  expect(response?.status()).toBe(200);
  expect(response?.headers()['content-type']).toContain('application/json');
  const schema = (await response?.json()) as { $schema?: string; type?: string };
  expect(schema.type).toBe('object');
});

test('the content policy allows only its own origins', async ({ desktopPage }) => {
  // Stand-ins for the outside hosts: whatever the policy lets through is answered here.
  const pixel = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
    'base64',
  );
  await desktopPage.route(/^https:\/\/(avatars\.githubusercontent\.com|example\.org)\//, (route) =>
    route.fulfill({ contentType: 'image/png', body: pixel }),
  );
  const outcome = await desktopPage.evaluate(async () => {
    const violations: string[] = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      violations.push(`${e.effectiveDirective} ${e.blockedURI}`),
    );
    const results: string[] = [];
    for (const url of ['https://example.org/data.json', 'http://127.0.0.1:9/x']) {
      results.push(
        await fetch(url).then(
          () => 'loaded',
          () => 'refused',
        ),
      );
    }
    const picture = (src: string) =>
      new Promise<string>((ok) => {
        const img = new Image();
        img.onload = () => ok('loaded');
        img.onerror = () => ok('refused');
        img.src = src;
      });
    results.push(await picture('https://avatars.githubusercontent.com/u/1?v=4'));
    results.push(await picture('https://example.org/u/1.png'));
    const inline = document.createElement('script');
    inline.textContent = 'window.__inlineRan = true';
    document.head.append(inline);
    await new Promise((r) => setTimeout(r, 50));
    return {
      results,
      violations,
      inlineRan: (window as unknown as { __inlineRan?: boolean }).__inlineRan === true,
    };
  });
  expect(outcome.results).toEqual(['refused', 'refused', 'loaded', 'refused']);
  expect(outcome.violations).toEqual([
    'connect-src https://example.org/data.json',
    'connect-src http://127.0.0.1:9/x',
    'img-src https://example.org/u/1.png',
    'script-src-elem inline',
  ]);
  expect(outcome.inlineRan).toBe(false);
});

test('outside links go to the shell opener, not into the window', async ({ desktopPage, host }) => {
  const before = await host.opened();
  // The first-start tour is a modal dialog over the page: close it first.
  await desktopPage.keyboard.press('Escape');
  await expect(desktopPage.getByRole('dialog')).toHaveCount(0);
  await desktopPage.evaluate(() => {
    const a = document.createElement('a');
    a.href = 'https://example.org/docs?x=1';
    a.target = '_blank';
    a.id = 'outside';
    const img = document.createElement('span');
    img.textContent = 'docs';
    a.append(img);
    document.body.append(a);
  });
  await desktopPage.locator('#outside span').click();
  await expect
    .poll(async () => (await host.opened()).slice(before.length))
    .toEqual(['https://example.org/docs?x=1']);
  await expect(desktopPage).toHaveURL(`${host.origin}/studio`);
  expect(desktopPage.context().pages()).toHaveLength(1);
});

test('the shell opener refuses anything but https and mailto', async ({ desktopPage, host }) => {
  const before = await host.opened();
  const cases: [string, boolean, unknown][] = [
    ['mailto:eu@example.org', true, null],
    ['http://example.org/', false, 'not allowed to open http://example.org/'],
    ['file:///etc/passwd', false, 'not allowed to open file:///etc/passwd'],
  ];
  for (const [url, ok, value] of cases) {
    const outcome = await callCommand(desktopPage, 'plugin:opener|open_url', { url });
    expect({ url, ok: outcome.ok, value: outcome.value }).toEqual({ url, ok, value });
  }
  expect((await host.opened()).slice(before.length)).toEqual(['mailto:eu@example.org']);
});

test('an ordinary browser gets the web entry and keeps its links', async ({ page, host }) => {
  await page.goto(host.url); // takes the token cookie
  // Serve the entry document without the injected bridge, as a plain web server would.
  await page.route(`${host.origin}/privacy`, async (route) => {
    const response = await route.fetch();
    const body = (await response.text()).replace(
      /<script>Object\.defineProperty[^<]*<\/script>/,
      '',
    );
    expect(body).not.toContain('__BRINDLECOTE__');
    await route.fulfill({ response, body });
  });
  await page.goto(`${host.origin}/privacy`);
  await expect(page.locator('[data-app="web"]')).toBeVisible();
  expect(await page.evaluate(() => window.__BRINDLECOTE__)).toBeUndefined();
  await page.screenshot({ path: join(outputDir, 'web-entry.png') });

  await page.evaluate(() => {
    const a = document.createElement('a');
    a.href = 'https://example.org/';
    a.id = 'outside';
    a.textContent = 'x';
    document.body.append(a);
  });
  const prevented = await page.evaluate(() => {
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    // Stop the real navigation after the page's listeners have seen the click.
    window.addEventListener('click', (e) => {
      const seen = e.defaultPrevented;
      e.preventDefault();
      (window as unknown as { __seen: boolean }).__seen = seen;
    });
    document.getElementById('outside')!.dispatchEvent(event);
    return (window as unknown as { __seen: boolean }).__seen;
  });
  expect(prevented).toBe(false);
});
