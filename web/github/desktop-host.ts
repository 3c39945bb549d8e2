// The vault's host in the desktop shell: in the page itself, over the bridge's fetch, with the
// token kept in the system's credential store and restored (within 3 seconds) at start.
import { desktopFetch, keychain } from './desktop-bridge';
import { TokenVault, type PageMessage, type VaultMessage } from './vault';

const thirtyDays = 2_592_000_000;
const longestTimer = 2_147_483_647;
const restoreWaitMs = 3000;

/** The stored token, or null when there is none or the store does not answer in time. */
async function storedToken(load: () => Promise<unknown>, waitMs: number): Promise<unknown> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<null>((ok) => (timer = setTimeout(() => ok(null), waitMs)));
  try {
    return await Promise.race([load().catch(() => null), late]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Makes the in-page vault, restores a stored token, and answers with the function that handles
 * the page's messages; replies and broadcasts go to `deliver`.
 */
export async function desktopVault(
  deliver: (message: VaultMessage) => void,
  store = keychain,
  fetchFn = desktopFetch,
  waitMs = restoreWaitMs,
): Promise<(message: PageMessage) => void> {
  const vault = new TokenVault({
    fetch: fetchFn,
    now: () => Date.now(),
    base: window.location.origin,
    setTimeout: (run, ms) => setTimeout(run, Math.min(ms, longestTimer)),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    maxSessionMs: thirtyDays,
    keep: { save: (token, own) => store.save(token, own), clear: () => store.clear() },
  });
  vault.connect(deliver);
  const stored = await storedToken(() => store.load(), waitMs);
  const value = stored && typeof stored === 'object' ? (stored as Record<string, unknown>) : null;
  if (value && typeof value.token === 'string') {
    await vault.handle({ type: 'restore', token: value.token, own: value.own === true }, deliver);
  }
  return (message) => void vault.handle(message, deliver);
}
