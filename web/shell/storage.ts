// Local storage that tolerates being unavailable (private mode, a broken profile, a full disk):
// reads give a fallback, writes and removals are dropped and say so.

/** The stored text of `key`; null when there is none, `unavailable` when storage refuses. */
export function readStored(key: string, unavailable: string | null = null): string | null {
  try {
    return globalThis.localStorage.getItem(key);
  } catch {
    return unavailable;
  }
}

/** Stores `value` under `key`; false when storage refused it. */
export function writeStored(key: string, value: string): boolean {
  try {
    globalThis.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeStored(key: string): void {
  try {
    globalThis.localStorage.removeItem(key);
  } catch {
    // nothing to do: the storage is not there
  }
}
