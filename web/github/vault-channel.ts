// The page's side of the token vault: one channel for the page's life, the last state and its
// listeners, the sign-in commands, and `vaultFetch`, a fetch whose requests the vault sends
// with the token. In the desktop shell the vault lives in this page (its token kept in the
// credential store); in a browser it lives in a shared worker, so one sign-in serves every tab.
import type { FetchAnswer } from './client';
import type { PageMessage, VaultMessage, VaultState } from './vault';

export interface VaultPort {
  postMessage(message: PageMessage): void;
  onmessage: ((event: { data: VaultMessage }) => void) | null;
}

/**
 * The response object a vault reply becomes: its status, its headers (names in lower case, as
 * the vault passes them) and its body text, read as text or JSON.
 */
export class VaultAnswer implements FetchAnswer {
  readonly ok: boolean;
  readonly headers: { get(name: string): string | null };
  constructor(
    readonly status: number,
    headers: Record<string, string>,
    private readonly body: string,
  ) {
    this.ok = status >= 200 && status < 300;
    const names = new Map(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), v]));
    this.headers = { get: (name) => names.get(name.toLowerCase()) ?? null };
  }
  async text(): Promise<string> {
    return this.body;
  }
  async json(): Promise<unknown> {
    return JSON.parse(this.body) as unknown;
  }
}

interface Pending {
  resolve: (r: VaultAnswer) => void;
  reject: (e: unknown) => void;
}

const abortError = () => new DOMException('The operation was aborted.', 'AbortError');

/** The page end of a channel to a vault: states, claims and request replies. */
export class VaultChannel {
  private last: VaultState | null = null;
  private readonly listeners = new Set<(state: VaultState) => void>();
  private readonly pending = new Map<number, Pending>();
  private claims: ((ok: boolean) => void)[] = [];
  private nextId = 1;

  constructor(private readonly port: VaultPort) {
    port.onmessage = (event) => this.receive(event.data);
    port.postMessage({ type: 'hello' });
  }

  private receive(message: VaultMessage): void {
    if (message.type === 'state') {
      this.last = message.state;
      for (const listener of [...this.listeners]) listener(message.state);
      return;
    }
    if (message.type === 'claimed') {
      const waiting = this.claims;
      this.claims = [];
      for (const done of waiting) done(message.ok);
      return;
    }
    const request = this.pending.get(message.id);
    if (!request) return;
    this.pending.delete(message.id);
    if (message.type === 'refused') {
      if (message.reason === 'network') {
        request.reject(new TypeError('network'));
        return;
      }
      const status = message.reason === 'signed-out' ? 401 : 403;
      request.resolve(
        new VaultAnswer(
          status,
          { 'content-type': 'application/json' },
          JSON.stringify({ message: message.reason }),
        ),
      );
      return;
    }
    const empty = message.status === 204 || message.status === 205 || message.status === 304;
    request.resolve(new VaultAnswer(message.status, message.headers, empty ? '' : message.body));
  }

  onState(listener: (state: VaultState) => void): () => void {
    this.listeners.add(listener);
    if (this.last) listener(this.last);
    return () => this.listeners.delete(listener);
  }

  send(message: PageMessage): void {
    this.port.postMessage(message);
  }

  claim(): Promise<boolean> {
    return new Promise((ok) => {
      this.claims.push(ok);
      this.port.postMessage({ type: 'claim' });
    });
  }

  fetch(url: string, init: RequestInit = {}): Promise<VaultAnswer> {
    const signal = init.signal ?? null;
    if (signal?.aborted) return Promise.reject(abortError());
    const id = this.nextId++;
    return new Promise<VaultAnswer>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      signal?.addEventListener(
        'abort',
        () => {
          if (this.pending.delete(id)) reject(abortError());
        },
        { once: true },
      );
      this.port.postMessage({
        type: 'fetch',
        id,
        url,
        method: init.method ?? 'GET',
        body: typeof init.body === 'string' ? init.body : null,
      });
    });
  }
}

let channel: VaultChannel | null = null;

/** The page's one channel, made on first use: an in-page vault in the desktop shell, else a worker. */
export function vaultChannel(): VaultChannel {
  if (channel) return channel;
  channel = new VaultChannel(openPort());
  return channel;
}

function openPort(): VaultPort {
  if (typeof window !== 'undefined' && window.__BRINDLECOTE__ !== undefined) return desktopPort();
  const name = 'brindlecote-vault';
  if (typeof SharedWorker === 'function') {
    const worker = new SharedWorker(new URL('./vault-worker.ts', import.meta.url), {
      type: 'module',
      name,
    });
    const port: VaultPort = { postMessage: (m) => worker.port.postMessage(m), onmessage: null };
    worker.port.onmessage = (event: MessageEvent<VaultMessage>) =>
      port.onmessage?.({ data: event.data });
    worker.port.start();
    return port;
  }
  if (typeof Worker !== 'function') return inPagePort();
  const worker = new Worker(new URL('./vault-worker.ts', import.meta.url), {
    type: 'module',
    name,
  });
  const port: VaultPort = { postMessage: (m) => worker.postMessage(m), onmessage: null };
  worker.onmessage = (event: MessageEvent<VaultMessage>) => port.onmessage?.({ data: event.data });
  return port;
}

/** The desktop shell's in-page vault, loaded with the bridge when first needed. */
function desktopPort(): VaultPort {
  const port: VaultPort = { postMessage: () => {}, onmessage: null };
  const queue: PageMessage[] = [];
  let deliver: ((m: PageMessage) => void) | null = null;
  port.postMessage = (m) => (deliver ? deliver(m) : queue.push(m));
  void import('./desktop-host').then(async ({ desktopVault }) => {
    const handle = await desktopVault((m) => queueMicrotask(() => port.onmessage?.({ data: m })));
    deliver = handle;
    for (const m of queue.splice(0)) handle(m);
  });
  return port;
}

/** Where no worker can run: the browser's vault in the page itself (no store, 8-hour sessions). */
function inPagePort(): VaultPort {
  const port: VaultPort = { postMessage: () => {}, onmessage: null };
  const queue: PageMessage[] = [];
  let deliver: ((m: PageMessage) => void) | null = null;
  port.postMessage = (m) => (deliver ? deliver(m) : queue.push(m));
  void import('./vault').then(({ TokenVault }) => {
    const reply = (m: VaultMessage) => queueMicrotask(() => port.onmessage?.({ data: m }));
    const vault = new TokenVault({
      fetch: (url, init) => fetch(url, init),
      now: () => Date.now(),
      base: window.location.origin,
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    });
    vault.connect(reply);
    deliver = (m) => void vault.handle(m, reply);
    for (const m of queue.splice(0)) deliver(m);
  });
  return port;
}

/** Calls `listener` with every vault state (at once with the last known one). */
export function onVaultState(listener: (state: VaultState) => void): () => void {
  return vaultChannel().onState(listener);
}

export const vaultCommands = {
  start: () => vaultChannel().send({ type: 'start' }),
  claim: () => vaultChannel().claim(),
  dev: () => vaultChannel().send({ type: 'dev' }),
  paste: (token: string) => vaultChannel().send({ type: 'token', token }),
  cancel: () => vaultChannel().send({ type: 'cancel' }),
  signOut: () => vaultChannel().send({ type: 'sign-out' }),
};

/** A fetch whose request the vault sends with the token; the page's headers are not sent. */
export function vaultFetch(url: string, init?: RequestInit): Promise<VaultAnswer> {
  return vaultChannel().fetch(url, init);
}
