// The token vault: the one holder of the code-hosting token. It runs the sign-in (device flow,
// a pasted token, a stored one), answers the page over a message channel with its state, and
// sends on the page's behalf only the reads the allow-list admits. The page never sees the
// token. Its host (the page itself in the desktop shell, a worker in a browser) gives it fetch,
// the clock, timers and, in the desktop shell, the credential store.
import { allowedGitHubRequest } from './allow-list';
import { githubApiUrl, githubWebUrl } from './settings';

export type SignedOutReason = 'rejected' | 'expired' | 'unavailable' | 'denied' | 'disabled';

export interface VaultUser {
  login: string;
  name: string | null;
  avatarUrl: string;
}

export type VaultState =
  | { status: 'signed-out'; reason?: SignedOutReason }
  | { status: 'waiting'; userCode: string; verificationUri: string; expiresAt: number }
  | { status: 'signed-in'; user: VaultUser; expiresAt: number };

export type PageMessage =
  | { type: 'hello' }
  | { type: 'start' }
  | { type: 'claim' }
  | { type: 'dev' }
  | { type: 'token'; token: string }
  | { type: 'restore'; token: string; own: boolean }
  | { type: 'cancel' }
  | { type: 'sign-out' }
  | { type: 'fetch'; id: number; url: string; method: string; body: string | null };

export type VaultMessage =
  | { type: 'state'; state: VaultState }
  | { type: 'claimed'; ok: boolean }
  | { type: 'refused'; id: number; reason: 'blocked' | 'signed-out' | 'network' }
  | {
      type: 'response';
      id: number;
      status: number;
      headers: Record<string, string>;
      body: string;
    };

export interface VaultDeps {
  fetch: (url: string, init?: RequestInit) => Promise<Response>;
  now: () => number;
  /** The page's origin, where the sign-in relay answers. */
  base: string;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
  maxSessionMs?: number;
  keep?: { save(token: string, own: boolean): void | Promise<void>; clear(): void | Promise<void> };
  apiUrl?: string;
  webUrl?: string;
}

const tokenForm = /^[\w-]{20,255}$/;
const eightHours = 28_800_000;
const passedHeaders = ['link', 'x-ratelimit-remaining', 'content-type'];
const relayHeaders = { 'Content-Type': 'application/json', 'X-Requested-With': 'brindlecote' };

/**
 * The verification address to show and open: the service's own answer only when it lies on
 * the configured web origin (https in the real build), else that origin's device page, so a
 * forged answer cannot send the user to someone else's site.
 */
export function safeVerificationUri(uri: unknown, webUrl: string = githubWebUrl): string {
  const fallback = `${webUrl}/login/device`;
  if (typeof uri !== 'string') return fallback;
  try {
    const url = new URL(uri);
    const web = new URL(webUrl);
    const secure = url.protocol === 'https:' || web.protocol === 'http:';
    if (!secure || url.origin !== web.origin || url.username !== '' || url.password !== '')
      return fallback;
    return url.href;
  } catch {
    return fallback;
  }
}

type Json = Record<string, unknown>;
const asJson = (v: unknown): Json => (v && typeof v === 'object' ? (v as Json) : {});

export class TokenVault {
  private token: string | null = null;
  private own = false;
  private state: VaultState = { status: 'signed-out' };
  private flow: { cancelled: boolean } | null = null;
  private expiry: unknown = null;
  private readonly listeners = new Set<(message: VaultMessage) => void>();
  private readonly d: Required<Omit<VaultDeps, 'keep'>> & Pick<VaultDeps, 'keep'>;

  constructor(deps: VaultDeps) {
    this.d = {
      maxSessionMs: eightHours,
      apiUrl: githubApiUrl,
      webUrl: githubWebUrl,
      ...deps,
    };
  }

  /** Registers a receiver of every broadcast; returns its removal. */
  connect(listener: (message: VaultMessage) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  current(): VaultState {
    return this.state;
  }

  private set(state: VaultState): void {
    this.state = state;
    for (const listener of this.listeners) listener({ type: 'state', state });
  }

  private revoke(token: string): void {
    void this.relay('/api/auth/revoke', { access_token: token }).catch(() => {});
  }

  private forget(reason?: SignedOutReason): void {
    if (this.token !== null && !this.own) this.revoke(this.token);
    if ((this.token !== null || reason !== undefined) && reason !== 'unavailable') {
      void Promise.resolve()
        .then(() => this.d.keep?.clear())
        .catch(() => {});
    }
    this.token = null;
    this.own = false;
    if (this.flow) this.flow.cancelled = true;
    this.flow = null;
    if (this.expiry !== null) this.d.clearTimeout(this.expiry);
    this.expiry = null;
    this.set(reason ? { status: 'signed-out', reason } : { status: 'signed-out' });
  }

  private async relay(path: string, body?: Json): Promise<Json> {
    const init: RequestInit =
      body === undefined
        ? { method: 'GET' }
        : { method: 'POST', headers: relayHeaders, body: JSON.stringify(body) };
    const response = await this.d.fetch(this.d.base + path, init);
    return asJson(await response.json());
  }

  private wait(ms: number): Promise<void> {
    return new Promise((ok) => this.d.setTimeout(ok, ms));
  }

  /** Checks `token` with the service and, when it answers, signs in with it. */
  private async adopt(token: string, expiresIn: number | null, own: boolean): Promise<void> {
    let response: Response;
    try {
      response = await this.d.fetch(`${this.d.apiUrl}/user`, {
        headers: { Authorization: `Bearer ${token}`, Accept: 'application/vnd.github+json' },
      });
    } catch {
      // A passing failure: the token may be fine, so it is neither revoked nor cleared.
      this.forget('unavailable');
      return;
    }
    if (!response.ok) {
      // Only a token the service refused is revoked and cleared; a passing failure keeps it.
      if (response.status === 401) {
        if (!own) this.revoke(token);
        this.forget(own ? 'rejected' : 'expired');
      } else {
        this.forget('unavailable');
      }
      return;
    }
    let user: Json;
    try {
      user = asJson(await response.json());
    } catch {
      this.forget('unavailable');
      return;
    }
    const length =
      expiresIn !== null && expiresIn * 1000 < this.d.maxSessionMs
        ? expiresIn * 1000
        : this.d.maxSessionMs;
    if (this.expiry !== null) this.d.clearTimeout(this.expiry);
    this.token = token;
    this.own = own;
    void Promise.resolve()
      .then(() => this.d.keep?.save(token, own))
      .catch(() => {});
    this.expiry = this.d.setTimeout(() => this.forget('expired'), length);
    this.set({
      status: 'signed-in',
      user: {
        login: typeof user.login === 'string' ? user.login : '',
        name: typeof user.name === 'string' ? user.name : null,
        avatarUrl: typeof user.avatar_url === 'string' ? user.avatar_url : '',
      },
      expiresAt: this.d.now() + length,
    });
  }

  /** The device flow: asks for a code, shows it, polls until the user answered or it expired. */
  private async start(): Promise<void> {
    if (this.flow) this.flow.cancelled = true;
    const flow = { cancelled: false };
    this.flow = flow;
    let code: Json;
    try {
      code = await this.relay('/api/auth/device', {});
    } catch {
      if (!flow.cancelled) this.forget('unavailable');
      return;
    }
    if (flow.cancelled) return;
    if (typeof code.device_code !== 'string' || typeof code.user_code !== 'string') {
      this.forget(code.error === 'login-disabled' ? 'disabled' : 'unavailable');
      return;
    }
    const seconds = (v: unknown, fallback: number) =>
      typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : fallback;
    const deadline = this.d.now() + seconds(code.expires_in, 900) * 1000;
    this.set({
      status: 'waiting',
      userCode: code.user_code,
      verificationUri: safeVerificationUri(code.verification_uri, this.d.webUrl),
      expiresAt: deadline,
    });
    let interval = seconds(code.interval, 5);
    while (this.d.now() < deadline) {
      await this.wait(interval * 1000);
      if (flow.cancelled) return;
      let answer: Json;
      try {
        answer = await this.relay('/api/auth/token', { device_code: code.device_code });
      } catch {
        continue; // a lost relay answer is tried again at the next interval
      }
      if (flow.cancelled) return;
      if (typeof answer.access_token === 'string') {
        this.flow = null;
        await this.adopt(
          answer.access_token,
          typeof answer.expires_in === 'number' ? answer.expires_in : null,
          false,
        );
        return;
      }
      if (answer.error === 'slow_down') {
        interval = Math.max(interval + 5, seconds(answer.interval, 0));
      } else if (answer.error === 'access_denied') {
        this.forget('denied');
        return;
      } else if (answer.error !== 'authorization_pending') {
        this.forget(answer.error === 'expired_token' ? 'expired' : 'unavailable');
        return;
      }
    }
    if (!flow.cancelled) this.forget('expired');
  }

  private async claim(): Promise<boolean> {
    let answer: Json;
    try {
      answer = await this.relay('/api/auth/claim', {});
    } catch {
      this.forget('unavailable');
      return false;
    }
    if (typeof answer.access_token === 'string') {
      await this.adopt(
        answer.access_token,
        typeof answer.expires_in === 'number' ? answer.expires_in : null,
        false,
      );
      return this.state.status === 'signed-in';
    }
    if (answer.error === 'none') return false;
    this.forget('unavailable');
    return false;
  }

  private async dev(): Promise<void> {
    try {
      const answer = await this.relay('/api/auth/dev');
      if (typeof answer.access_token === 'string') {
        await this.adopt(answer.access_token, null, false);
        return;
      }
    } catch {
      // fall through
    }
    this.forget('unavailable');
  }

  private async proxy(
    message: Extract<PageMessage, { type: 'fetch' }>,
    reply: (m: VaultMessage) => void,
  ): Promise<void> {
    const { id } = message;
    const allowed = allowedGitHubRequest(message.method, message.url, message.body, this.d.apiUrl);
    if (!allowed) {
      reply({ type: 'refused', id, reason: 'blocked' });
      return;
    }
    if (
      this.token === null ||
      this.state.status !== 'signed-in' ||
      this.d.now() >= this.state.expiresAt
    ) {
      if (this.token !== null) this.forget('expired');
      reply({ type: 'refused', id, reason: 'signed-out' });
      return;
    }
    const headers: Record<string, string> = {
      Authorization: `Bearer ${this.token}`,
      Accept: 'application/vnd.github+json',
    };
    if (allowed.body !== null) headers['Content-Type'] = 'application/json';
    let response: Response;
    let body: string;
    try {
      response = await this.d.fetch(allowed.url, {
        method: allowed.method,
        headers,
        ...(allowed.body !== null ? { body: allowed.body } : {}),
      });
      body = await response.text();
    } catch {
      reply({ type: 'refused', id, reason: 'network' });
      return;
    }
    if (response.status === 401) this.forget('expired');
    const passed: Record<string, string> = {};
    for (const name of passedHeaders) {
      const value = response.headers.get(name);
      if (value !== null) passed[name] = value;
    }
    reply({ type: 'response', id, status: response.status, headers: passed, body });
  }

  /** Handles one message of a page; `reply` reaches that page only. */
  async handle(message: PageMessage, reply: (m: VaultMessage) => void): Promise<void> {
    switch (message.type) {
      case 'hello':
        reply({ type: 'state', state: this.state });
        return;
      case 'start':
        return this.start();
      case 'claim':
        reply({ type: 'claimed', ok: await this.claim() });
        return;
      case 'dev':
        return this.dev();
      case 'token': {
        const token = String(message.token ?? '').trim();
        if (tokenForm.test(token)) return this.adopt(token, null, true);
        this.forget('rejected');
        return;
      }
      case 'restore':
        if (typeof message.token === 'string' && tokenForm.test(message.token))
          return this.adopt(message.token, null, message.own === true);
        this.forget();
        return;
      case 'cancel':
      case 'sign-out':
        this.forget();
        return;
      case 'fetch':
        return this.proxy(message, reply);
    }
  }
}
