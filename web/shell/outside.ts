// Opening addresses outside the application and the in-place update.
import { invoke, openOutside } from './bridge';

/** True for an absolute https address. */
export function isHttpsAddress(address: string): boolean {
  try {
    return new URL(address).protocol === 'https:';
  } catch {
    return false;
  }
}

/** Opens `address` in the system browser, only when it is https; anything else is refused. */
export async function openHttps(address: string): Promise<boolean> {
  if (!isHttpsAddress(address)) return false;
  await openOutside(address);
  return true;
}

/** The download page that the update falls back to; a build setting, empty when there is none. */
export const downloadPage: string = __BRINDLECOTE_DOWNLOAD_PAGE__;

/**
 * Whether the update is worth offering: the back end can install one (a build without the key
 * that verifies packages cannot), or there is a download page to fall back to.
 */
export async function updateOffered(address: string = downloadPage): Promise<boolean> {
  if (isHttpsAddress(address)) return true;
  return (await invoke('update_available').catch(() => false)) === true;
}

/**
 * Tries the in-place update; when the back end has nothing to install or fails, opens the
 * download page (when one is given). Resolves without a value in every case.
 */
export async function runUpdate(address: string = downloadPage): Promise<void> {
  const available = await invoke('update_available').catch(() => false);
  if (available === true) {
    const installed = await invoke('update_install').catch(() => false);
    // true: the back end installs and restarts; nothing more to do here.
    if (installed === true) return;
  }
  if (address !== '') await openHttps(address).catch(() => false);
}
