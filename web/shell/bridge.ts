// The page's only road to the back end, and the small desktop operations built on it.
// In the desktop window the back end answers POST /ipc/<command> on the page's own origin;
// the injected bridge object marks that window.

export type CommandError = string | Record<string, unknown>;

declare global {
  interface Window {
    __BRINDLECOTE__?: { ipc: string };
  }
}

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export function isDesktop(): boolean {
  return typeof window !== 'undefined' && window.__BRINDLECOTE__ !== undefined;
}

/** Calls a back-end command; resolves with its JSON result, rejects with its error value. */
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> | Uint8Array = {},
  options: InvokeOptions = {},
): Promise<T> {
  const raw = args instanceof Uint8Array;
  const headers: Record<string, string> = { ...options.headers };
  headers['content-type'] = raw ? 'application/octet-stream' : 'application/json';
  const base = window.__BRINDLECOTE__?.ipc ?? '/ipc/';
  const response = await fetch(base + encodeURIComponent(command), {
    method: 'POST',
    headers,
    body: raw ? (args as Uint8Array<ArrayBuffer>) : JSON.stringify(args),
  });
  const text = await response.text();
  const value: unknown = text === '' ? null : JSON.parse(text);
  if (!response.ok) throw value as CommandError;
  return value as T;
}
