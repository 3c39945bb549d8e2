// Helpers of the browser suite: the test-only host (one per worker, with its own data folder),
// a page booted as in the desktop window, command calls from inside the page, and a second
// origin for "someone else's page" tests. See e2e/README.md.
import { test as base, expect, type Page } from '@playwright/test';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export { expect };

const here = dirname(fileURLToPath(import.meta.url));
/** Screenshots go here (gitignored); open them and look. */
export const outputDir = join(here, 'output');

/** The host program: BRINDLECOTE_TEST_HOST, else the default build's. */
function hostProgram(): string {
  return (
    process.env.BRINDLECOTE_TEST_HOST ??
    resolve(here, '../../build/tests/browser_host/brindlecote-test-host')
  );
}

export interface Host {
  /** First navigation: carries the run's token; answered with the token cookie. */
  url: string;
  /** http://127.0.0.1:<port> */
  origin: string;
  token: string;
  /** The cookie header value that carries the token, for requests from the test itself. */
  cookie: string;
  /** HOME of the host process; its data folder is dataHome/data/dev.tarvokine.brindlecote. */
  dataHome: string;
  /** Addresses the page asked the shell's opener to open (recorded, never opened). */
  opened(): Promise<string[]>;
  /**
   * Names of every command request that reached the application, in arrival order, except the
   * AI runner's and the proposal watcher's polls, which a desktop page sends every second or two
   * for as long as it is open.
   */
  commands(): Promise<string[]>;
  /** Plain HTTP from the test process: no browser, no cookie unless given. */
  request(path: string, init?: RequestInit): Promise<Response>;
}

const polledCommands = new Set(['mcp_requests', 'mcp_proposals']);

/**
 * Starts a host of its own, with a fresh data folder: another computer, for tests that need two.
 * The test stops it.
 */
export async function startHost(): Promise<{ host: Host; stop: () => void }> {
  const dataHome = mkdtempSync(join(tmpdir(), 'brindlecote-e2e-'));
  const child = spawn(hostProgram(), [], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: {
      ...process.env,
      HOME: dataHome,
      XDG_DATA_HOME: join(dataHome, 'data'),
      XDG_CONFIG_HOME: join(dataHome, 'config'),
    },
  });
  const line = await new Promise<string>((ok, fail) => {
    child.once('error', fail);
    child.once('exit', (code) => fail(new Error(`test host exited with ${code}`)));
    createInterface({ input: child.stdout }).once('line', ok);
  });
  const url = new URL(line);
  const token = url.searchParams.get('token') ?? '';
  const origin = url.origin;
  const cookie = `brindlecote_${url.port}=${token}`;
  const request = (path: string, init: RequestInit = {}) => fetch(origin + path, init);
  const listing = async (path: string) => {
    const response = await request(path, { headers: { cookie } });
    expect(response.status).toBe(200);
    return (await response.json()) as string[];
  };
  const host: Host = {
    url: line,
    origin,
    token,
    cookie,
    dataHome,
    request,
    opened: () => listing('/__test/opened'),
    commands: async () => (await listing('/__test/commands')).filter((c) => !polledCommands.has(c)),
  };
  const stop = () => {
    child.kill('SIGTERM');
    rmSync(dataHome, { recursive: true, force: true });
  };
  return { host, stop };
}

export interface CommandOutcome {
  status: number;
  ok: boolean;
  value: unknown;
}

/**
 * Calls a command from inside `page` the way the page's `invoke` does (same origin, with the
 * cookie the browser holds). `args` goes as JSON; `bytes` sends a raw body instead, `rawBody`
 * sends a text body unchanged.
 */
export async function callCommand(
  page: Page,
  command: string,
  args: unknown = {},
  options: { bytes?: number[]; rawBody?: string; headers?: Record<string, string> } = {},
): Promise<CommandOutcome> {
  return page.evaluate(
    async ({ command, args, options }) => {
      const bytes = options.bytes ? new Uint8Array(options.bytes) : undefined;
      const headers: Record<string, string> = {
        'content-type': bytes ? 'application/octet-stream' : 'application/json',
        ...options.headers,
      };
      const response = await fetch('/ipc/' + encodeURIComponent(command), {
        method: 'POST',
        headers,
        body: bytes ?? options.rawBody ?? JSON.stringify(args),
      });
      const text = await response.text();
      let value: unknown = text;
      try {
        value = text === '' ? null : JSON.parse(text);
      } catch {
        // not JSON: keep the text
      }
      return { status: response.status, ok: response.ok, value };
    },
    { command, args, options },
  );
}

/** A tiny web server on another port of this machine: somebody else's page. */
export async function otherOrigin(html: string): Promise<{ origin: string; close: () => void }> {
  const server = createServer((_, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(html);
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return { origin: `http://127.0.0.1:${port}`, close: () => server.close() };
}

export const test = base.extend<
  { desktopPage: Page; consoleErrors: string[] },
  { host: Host; ownHost: string }
>({
  // A spec whose tests leave state behind in the host (company mode: a server, a signed-in
  // host) names its own host here; tests with another value never share a worker with it, so
  // each value gets a host of its own.
  ownHost: ['', { scope: 'worker', option: true }],
  host: [
    async ({ ownHost }, use) => {
      void ownHost;
      const { host, stop } = await startHost();
      await use(host);
      stop();
    },
    { scope: 'worker' },
  ],
  // Nothing leaves the machine: requests to anything but this machine are aborted.
  page: async ({ page }, use) => {
    await page.route(
      (url) => url.hostname !== '127.0.0.1',
      (route) => route.abort(),
    );
    await use(page);
  },
  // Console errors and uncaught exceptions of the page (a policy violation shows up here).
  consoleErrors: async ({ page }, use) => {
    const errors: string[] = [];
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', (e) => errors.push(e.message));
    await use(errors);
  },
  /**
   * The page booted as in the desktop window: bridge present, desktop shell mounted, its start-up
   * command answered.
   */
  desktopPage: async ({ page, host }, use) => {
    // The shell's last start-up call is the bar's AI status, once the company state is in.
    const aiStatus = page.waitForResponse((r) => r.url().endsWith('/ipc/mcp_status'));
    // The studio's start screen lists the recent folders once it has loaded.
    const recent = page.waitForResponse((r) => r.url().endsWith('/ipc/folder_recent'));
    await page.goto(host.url);
    await expect(page.locator('[data-app="desktop"]')).toBeVisible();
    // The boot's own command has answered, so it cannot land in a test's listing later.
    await expect(page.locator('html')).toHaveAttribute('data-bridge', /^(ok|failed)$/);
    // So have the shell's start-up loads.
    await aiStatus;
    await recent;
    await use(page);
  },
});
