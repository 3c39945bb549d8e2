import { describe, expect, it } from 'vitest';
import type { PageMessage, VaultMessage } from './vault';
import { VaultChannel, type VaultPort } from './vault-channel';

/** A channel over a port whose vault side the test plays. */
function channel() {
  const sent: PageMessage[] = [];
  const port: VaultPort = { postMessage: (m) => sent.push(m), onmessage: null };
  const c = new VaultChannel(port);
  const answer = (m: VaultMessage) => port.onmessage?.({ data: m });
  return { c, sent, answer };
}

describe('VaultChannel', () => {
  it('says hello, numbers requests from 1 and sends no headers', () => {
    const { c, sent } = channel();
    void c.fetch('https://api/x', { headers: { Authorization: 'Bearer nope' } });
    void c.fetch('https://api/graphql', { method: 'POST', body: '{}' });
    expect(sent).toEqual([
      { type: 'hello' },
      { type: 'fetch', id: 1, url: 'https://api/x', method: 'GET', body: null },
      { type: 'fetch', id: 2, url: 'https://api/graphql', method: 'POST', body: '{}' },
    ]);
  });

  it('turns refusals into 401, 403 and a network TypeError, and 204 into no body', async () => {
    const { c, answer } = channel();
    const replies = [1, 2, 3, 4].map((id) => c.fetch(`https://api/${id}`));
    answer({ type: 'refused', id: 1, reason: 'signed-out' });
    answer({ type: 'refused', id: 2, reason: 'blocked' });
    answer({ type: 'refused', id: 3, reason: 'network' });
    answer({ type: 'response', id: 4, status: 204, headers: { link: 'l' }, body: 'ignored' });
    answer({ type: 'response', id: 99, status: 200, headers: {}, body: '' });
    const [signedOut, blocked, network, empty] = replies;
    expect([(await signedOut!).status, (await signedOut!).ok]).toEqual([401, false]);
    expect(await (await blocked!).json()).toEqual({ message: 'blocked' });
    await expect(network!).rejects.toBeInstanceOf(TypeError);
    const none = await empty!;
    expect([none.status, none.ok, await none.text(), none.headers.get('Link')]).toEqual([
      204,
      true,
      '',
      'l',
    ]);
  });

  it('rejects with an AbortError when aborted, before or after sending, and ignores the late reply', async () => {
    const { c, sent, answer } = channel();
    const early = new AbortController();
    early.abort();
    await expect(c.fetch('https://api/a', { signal: early.signal })).rejects.toMatchObject({
      name: 'AbortError',
    });
    expect(sent).toHaveLength(1);
    const late = new AbortController();
    const pending = c.fetch('https://api/b', { signal: late.signal });
    late.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    answer({ type: 'response', id: 1, status: 200, headers: {}, body: 'late' });
  });

  it('keeps the last state for new listeners and resolves every waiting claim', async () => {
    const { c, answer } = channel();
    answer({ type: 'state', state: { status: 'signed-out', reason: 'expired' } });
    const seen: unknown[] = [];
    c.onState((s) => seen.push(s));
    expect(seen).toEqual([{ status: 'signed-out', reason: 'expired' }]);
    const claims = [c.claim(), c.claim()];
    answer({ type: 'claimed', ok: true });
    expect(await Promise.all(claims)).toEqual([true, true]);
  });
});
