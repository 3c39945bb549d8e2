// The studio's view of GitHub sign-in: one GitHubSession value made from the sign-in
// configuration and the token vault's state, the clock the time left is worded from, and the
// actions that go with it.
import { useEffect, useState } from 'react';
import { isDesktop } from '../shell/bridge';
import type { SignInError } from './texts';
import type { VaultState, VaultUser } from './vault';
import { onVaultState, vaultCommands } from './vault-channel';

export interface SignInConfig {
  enabled: boolean;
  web: boolean;
  devLogin: boolean;
  install: string | null;
}

export type GitHubSession =
  | { status: 'loading' }
  | { status: 'signed-in'; user: VaultUser; expiresAt: number }
  | { status: 'waiting'; code: { userCode: string; verificationUri: string; expiresAt: number } }
  | {
      status: 'signed-out';
      enabled: boolean;
      web: boolean;
      devLogin: boolean;
      error?: SignInError;
    };

const vaultWaitMs = 5000;
const claimWaitMs = 10_000;
const clockMs = 15_000;

async function readConfig(): Promise<SignInConfig> {
  let raw: Record<string, unknown> = {};
  try {
    if (isDesktop()) {
      raw = await (await import('./desktop-bridge')).desktopConfig();
    } else {
      const answer: unknown = await (await fetch('/api/auth/config')).json();
      if (answer && typeof answer === 'object') raw = answer as Record<string, unknown>;
    }
  } catch {
    raw = {};
  }
  return {
    enabled: Boolean(raw.enabled),
    web: Boolean(raw.web),
    devLogin: Boolean(raw.devLogin),
    install: typeof raw.install === 'string' ? raw.install : null,
  };
}

/** What a "signin" parameter on return from a web sign-in asks for. */
export type Return = { claim: boolean; error?: SignInError };
let returned: Return | null | undefined;
let claiming: Promise<boolean> | null = null;

/** Reads and removes the page address's "signin" parameter, once per page. */
export function readReturn(): Return | null {
  if (returned !== undefined) return returned;
  const url = new URL(window.location.href);
  const value = url.searchParams.get('signin');
  if (value === null) return (returned = null);
  url.searchParams.delete('signin');
  window.history.replaceState(window.history.state, '', url.pathname + url.search + url.hash);
  if (value === '1') returned = { claim: true };
  else if (value === 'denied') returned = { claim: false, error: 'denied' };
  else if (value === 'off') returned = { claim: false };
  else returned = { claim: false, error: 'unavailable' };
  return returned;
}

/** Derives the session from what is known; exported for tests. */
export function deriveSession(
  config: SignInConfig | null,
  vault: VaultState | null,
  claimPending: boolean,
  returnError: SignInError | undefined,
): GitHubSession {
  if (!config || !vault || claimPending) return { status: 'loading' };
  if (vault.status === 'signed-in')
    return { status: 'signed-in', user: vault.user, expiresAt: vault.expiresAt };
  if (vault.status === 'waiting') {
    const { userCode, verificationUri, expiresAt } = vault;
    return { status: 'waiting', code: { userCode, verificationUri, expiresAt } };
  }
  const reason = vault.reason === 'disabled' ? 'unavailable' : vault.reason;
  const error = reason ?? returnError;
  const base = {
    status: 'signed-out' as const,
    enabled: config.enabled,
    web: config.web,
    devLogin: config.devLogin,
  };
  return error ? { ...base, error } : base;
}

export function useGitHubSession() {
  const [config, setConfig] = useState<SignInConfig | null>(null);
  const [vault, setVault] = useState<VaultState | null>(null);
  const [now, setNow] = useState(() => Date.now());
  // The return from a web sign-in is read once per page, before the first render.
  const [back] = useState(() => (typeof window === 'undefined' ? null : readReturn()));
  const [claimPending, setClaimPending] = useState(() => back?.claim === true);
  const returnError = back?.error;

  useEffect(() => {
    let live = true;
    void readConfig().then((c) => live && setConfig(c));
    let arrived = false;
    const stop = onVaultState((state) => {
      arrived = true;
      if (live) setVault(state);
    });
    const fallback = setTimeout(() => {
      if (!arrived && live) setVault({ status: 'signed-out', reason: 'unavailable' });
    }, vaultWaitMs);
    const clock = setInterval(() => setNow(Date.now()), clockMs);

    let claimTimer: ReturnType<typeof setTimeout> | undefined;
    if (back?.claim) {
      claiming ??= vaultCommands.claim();
      claimTimer = setTimeout(() => live && setClaimPending(false), claimWaitMs);
      void claiming.finally(() => live && setClaimPending(false));
    }
    return () => {
      live = false;
      stop();
      clearTimeout(fallback);
      clearTimeout(claimTimer);
      clearInterval(clock);
    };
  }, [back]);

  const state = deriveSession(config, vault, claimPending, returnError);
  return {
    state,
    now,
    install: config?.install ?? null,
    signIn() {
      if (config?.web) {
        window.location.assign(
          `/api/auth/login?next=${encodeURIComponent(window.location.pathname)}`,
        );
      } else if (config?.devLogin) vaultCommands.dev();
      else vaultCommands.start();
    },
    paste: vaultCommands.paste,
    cancel: vaultCommands.cancel,
    signOut: vaultCommands.signOut,
  };
}
