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

/** The file name as the x-file-name header carries it: percent-encoded as a URI component. */
export function encodeFileName(name: string): string {
  return encodeURIComponent(name);
}

/**
 * Saves `contents` through the back end's save dialog, sending the bytes as the raw body.
 * Resolves true when written, false when the user closed the dialog; rejects on failure.
 */
export async function saveFile(name: string, contents: Blob): Promise<boolean> {
  const bytes = new Uint8Array(await contents.arrayBuffer());
  return invoke<boolean>('file_save', bytes, {
    headers: { 'x-file-name': encodeFileName(name) },
  });
}

/** Asks the shell's opener to show `url` in the system's default browser. */
export async function openOutside(url: string): Promise<void> {
  const { openUrl } = await import('./opener');
  await openUrl(url);
}

/** The anchor whose address a click on `target` follows, if any. */
function anchorOf(target: EventTarget | null): Element | null {
  const node = target as Node | null;
  if (!node || typeof node.nodeType !== 'number') return null;
  const element = node.nodeType === 1 ? (node as Element) : node.parentElement;
  return element?.closest('a[href]') ?? null;
}

/**
 * Sends clicks on links to other http(s) origins to the system browser instead of navigating
 * the window. Same-origin links and other schemes (mailto:) keep their usual handling.
 */
export function sendLinksOutside(doc: Document = document): void {
  doc.addEventListener('click', (event) => {
    const anchor = anchorOf(event.target);
    const href = anchor?.getAttribute('href');
    if (href == null) return;
    let url: URL;
    try {
      url = new URL(href, doc.location.href);
    } catch {
      return;
    }
    if (url.origin === doc.location.origin) return;
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
    event.preventDefault();
    // Not awaited: a failure surfaces as the page's unhandled rejection, for the crash watcher.
    void openOutside(url.href);
  });
}
