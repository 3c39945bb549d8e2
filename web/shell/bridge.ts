// The page's only road to the back end, and the small desktop operations built on it.
// In the desktop window the back end answers POST /ipc/<command> on the page's own origin;
// the injected bridge object marks that window.

import type { CommandAnswer, CommandArgs, CommandName, SaveAnswer } from './commands';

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

/**
 * The error value of a call whose answer is not the back end's: the request never got an
 * answer, or the answer is no JSON (the scheme's own "not found" and "method not allowed").
 */
export const FAILED: CommandError = 'failed';

/** Parsed JSON, or FAILED in `failed` when the text is none. */
function parseAnswer(text: string): { value: unknown } | { failed: CommandError } {
  try {
    return { value: JSON.parse(text) as unknown };
  } catch {
    return { failed: FAILED };
  }
}

// Commands awaiting their answer, for the building's frames to make way for their answers.
let inFlight = 0;
const answeredListeners = new Set<() => void>();

/** How many commands await their answer. */
export function commandsInFlight(): number {
  return inFlight;
}

/** Calls `listener` whenever the last command in flight gets its answer; returns the unsubscribe. */
export function onCommandsAnswered(listener: () => void): () => void {
  answeredListeners.add(listener);
  return () => answeredListeners.delete(listener);
}

/** The arguments after the name: optional for a command that reads none. */
export type CallRest<C extends CommandName> =
  Record<never, never> extends CommandArgs<C>
    ? [args?: CommandArgs<C>, options?: InvokeOptions]
    : [args: CommandArgs<C>, options?: InvokeOptions];

/**
 * Calls a back-end command; resolves with its JSON result, rejects with its error value (a
 * text or an object; FAILED when no usable answer came).
 */
export async function invoke<C extends CommandName>(
  command: C,
  ...[args, options]: CallRest<C>
): Promise<CommandAnswer<C>> {
  const body: Record<string, unknown> | Uint8Array = args ?? {};
  const raw = body instanceof Uint8Array;
  const headers: Record<string, string> = { ...options?.headers };
  headers['content-type'] = raw ? 'application/octet-stream' : 'application/json';
  const base = window.__BRINDLECOTE__?.ipc ?? '/ipc/';
  let text: string;
  let ok: boolean;
  inFlight++;
  try {
    const response = await fetch(base + encodeURIComponent(command), {
      method: 'POST',
      headers,
      body: raw ? (body as Uint8Array<ArrayBuffer>) : JSON.stringify(body),
    });
    ok = response.ok;
    text = await response.text();
  } catch {
    return Promise.reject(FAILED);
  } finally {
    if (--inFlight === 0) for (const listener of [...answeredListeners]) listener();
  }
  if (text === '') return ok ? (null as CommandAnswer<C>) : Promise.reject(FAILED);
  const answer = parseAnswer(text);
  if ('failed' in answer) return Promise.reject(answer.failed);
  if (!ok) return Promise.reject(answer.value as CommandError);
  return answer.value as CommandAnswer<C>;
}

/** How the page reaches the back end; tests hand in a fake. */
export type Call = typeof invoke;

/** The file name as the x-file-name header carries it: percent-encoded as a URI component. */
export function encodeFileName(name: string): string {
  return encodeURIComponent(name);
}

/**
 * Saves `contents` through the back end's save dialog, sending the bytes as the raw body.
 * Resolves true when written, false when the user closed the dialog or the save was cancelled,
 * or, for a recorded video the desktop could not re-encode, the object that says why it was
 * written as recorded; rejects on failure. With `saveId` the save can be followed
 * (`saveProgress`) and cancelled (`cancelSave`) under that name while it runs; `frames` is how
 * many frames a recorded video holds, which bounds what the desktop takes.
 */
export async function saveFile(
  name: string,
  contents: Blob,
  saveId?: string,
  frames?: number,
): Promise<SaveAnswer> {
  // The bytes, not the Blob: WebKitGTK's window process crashes reading a custom-scheme request
  // whose body is a Blob, and it refuses stream bodies, so the one copy here cannot be avoided.
  const bytes = new Uint8Array(await contents.arrayBuffer());
  const headers: Record<string, string> = { 'x-file-name': encodeFileName(name) };
  if (saveId) headers['x-save-id'] = saveId;
  if (frames !== undefined && Number.isSafeInteger(frames) && frames >= 0)
    headers['x-video-frames'] = String(frames);
  return invoke('file_save', bytes, { headers });
}

/** The share of a followed save's video re-encoding done, or null when it is not running. */
export function saveProgress(saveId: string): Promise<number | null> {
  return invoke('file_save_progress', { save: saveId });
}

/** Cancels a followed save: a video being re-encoded is not written. */
export function cancelSave(saveId: string): Promise<boolean> {
  return invoke('file_save_cancel', { save: saveId });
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
