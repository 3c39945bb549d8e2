// The desktop shell's side of sign-in: the vault's fetch (its sign-in relay answered by the back
// end's device-flow commands, everything else the platform's own fetch), the credential store
// through the token commands, and the sign-in configuration and the command-line tool's token.
import { invoke, isDesktop } from '../shell/bridge';

export { isDesktop };

const json = (value: unknown) =>
  new Response(JSON.stringify(value), {
    status: 200,
    headers: { 'Content-Type': 'application/json' },
  });

/**
 * The vault's fetch in the desktop shell. Requests to the page's own "/api/auth/…" never leave
 * the page: the device code and token requests become the back end's commands, the other relay
 * paths answer {"error": "none"}. Every other address goes to fetch unchanged.
 */
export async function desktopFetch(input: string, init: RequestInit = {}): Promise<Response> {
  const url = new URL(input, window.location.href);
  if (url.origin !== window.location.origin || !url.pathname.startsWith('/api/auth/'))
    return fetch(input, init);
  let body: Record<string, unknown> = {};
  if (typeof init.body === 'string') {
    try {
      const parsed: unknown = JSON.parse(init.body);
      if (parsed && typeof parsed === 'object') body = parsed as Record<string, unknown>;
    } catch {
      body = {};
    }
  }
  if (url.pathname === '/api/auth/device') return json(await invoke('github_device_start'));
  if (url.pathname === '/api/auth/token') {
    const deviceCode = typeof body.device_code === 'string' ? body.device_code : '';
    return json(await invoke('github_device_poll', { deviceCode }));
  }
  return json({ error: 'none' });
}

/** The token's copy in the system's credential store, through the back end. */
export const keychain = {
  async save(token: string, own: boolean): Promise<void> {
    await invoke('token_save', { token, own }).catch(() => {});
  },
  async load(): Promise<unknown> {
    return invoke('token_load').catch(() => null);
  },
  async clear(): Promise<void> {
    await invoke('token_clear').catch(() => {});
  },
};

export async function desktopConfig(): Promise<{ enabled: boolean }> {
  const answer = await invoke('github_config');
  return { enabled: answer?.enabled === true };
}

export type CliStatus = 'ready' | 'missing' | 'logged-out';

export async function cliStatus(): Promise<CliStatus> {
  const answer = await invoke('github_cli_status');
  const status = answer?.status;
  return status === 'ready' || status === 'logged-out' ? status : 'missing';
}

export async function cliToken(): Promise<string> {
  return invoke('github_cli_token');
}
