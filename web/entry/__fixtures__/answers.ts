// Tests only, never shipped: the "/api/building" server of the web deployment, answered from
// accounts.json. Each account is either an error code, a list of pages keyed by cursor (the
// first one under ""), a body of another shape, or a body that is not JSON; "delay" slows it.
import accounts from './accounts.json' with { type: 'json' };

export interface FixtureAnswer {
  status: number;
  body: string;
  delay: number;
}

interface Account {
  error?: string;
  pages?: Record<string, unknown>;
  body?: unknown;
  raw?: string;
  delay?: number;
}

const table = accounts as Record<string, Account>;

/** The answer to a request for `address` (path and query). */
export function fixtureAnswer(address: string): FixtureAnswer {
  const url = new URL(address, 'http://fixture.invalid');
  const user = url.searchParams.get('user') ?? '';
  const after = url.searchParams.get('after') ?? '';
  const json = (status: number, value: unknown, delay = 0): FixtureAnswer => ({
    status,
    body: JSON.stringify(value),
    delay,
  });
  if (!/^[a-z0-9](?:[a-z0-9-]{0,38})$/.test(user)) return json(400, { error: 'invalid-user' });
  const account = Object.hasOwn(table, user) ? table[user]! : { error: 'not-found' };
  const delay = account.delay ?? 0;
  if (account.raw !== undefined) return { status: 502, body: account.raw, delay };
  if (account.body !== undefined) return json(200, account.body, delay);
  if (account.error !== undefined) return json(404, { error: account.error }, delay);
  const page = account.pages && Object.hasOwn(account.pages, after) ? account.pages[after] : null;
  return page ? json(200, page, delay) : json(400, { error: 'unavailable' }, delay);
}

/** The size of each chunk of `endlessAnswer`. */
export const endlessChunk = 64 * 1024;

/**
 * A hostile answer that never ends: chunks of spaces, as many as the reader pulls, optionally
 * declaring `declared` bytes. `sent` counts the bytes handed out; `cancelled` tells whether the
 * reader gave up on the rest.
 */
export function endlessAnswer(declared?: number) {
  const spaces = new Uint8Array(endlessChunk).fill(0x20);
  const state = { sent: 0, cancelled: false };
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      controller.enqueue(spaces.slice());
      state.sent += endlessChunk;
    },
    cancel() {
      state.cancelled = true;
    },
  });
  const headers: Record<string, string> =
    declared === undefined ? {} : { 'content-length': String(declared) };
  return { state, response: new Response(body, { status: 200, headers }) };
}
