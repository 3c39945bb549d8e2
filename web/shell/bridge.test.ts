import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandsInFlight, encodeFileName, invoke, onCommandsAnswered, saveFile } from './bridge';

interface Sent {
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

function recordFetch(status = 200, body = 'true') {
  const sent: Sent[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    sent.push({ url, headers: init.headers as Record<string, string>, body: init.body });
    return new Response(body, { status });
  });
  return sent;
}

beforeEach(() => vi.stubGlobal('window', {}));
afterEach(() => vi.unstubAllGlobals());

describe('invoke', () => {
  it.each([
    [200, 'null', { ok: true, value: null }],
    [200, '{"a":1}', { ok: true, value: { a: 1 } }],
    [400, '"Command x not found"', { ok: false, value: 'Command x not found' }],
    [400, '{"codigo":"conflito"}', { ok: false, value: { codigo: 'conflito' } }],
    [500, '"failed"', { ok: false, value: 'failed' }],
    // Answers that are not the back end's JSON: the scheme's own, an empty or a cut one.
    [404, 'not found\n', { ok: false, value: 'failed' }],
    [405, 'method not allowed\n', { ok: false, value: 'failed' }],
    [500, '', { ok: false, value: 'failed' }],
    [200, '{"a":', { ok: false, value: 'failed' }],
  ])('status %i body %s', async (status, body, expected) => {
    recordFetch(status, body);
    const outcome = await invoke('empresa_eu').then(
      (value) => ({ ok: true, value }),
      (value: unknown) => ({ ok: false, value }),
    );
    expect(outcome).toEqual(expected);
  });

  it('rejects with the failure text when the request gets no answer', async () => {
    vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Failed to fetch')));
    await expect(invoke('empresa_eu')).rejects.toBe('failed');
  });

  it('rejects with the failure text when the answer breaks off', async () => {
    vi.stubGlobal('fetch', async () => ({
      ok: true,
      text: () => Promise.reject(new TypeError('network error')),
    }));
    await expect(invoke('empresa_eu')).rejects.toBe('failed');
  });
});

describe('commands in flight', () => {
  // Answers held until the test lets them go: each call's fetch resolves with its own answer.
  function heldFetch() {
    const held: Array<(answer: Response | Error) => void> = [];
    vi.stubGlobal(
      'fetch',
      () =>
        new Promise<Response>((ok, fail) =>
          held.push((a) => (a instanceof Error ? fail(a) : ok(a))),
        ),
    );
    return held;
  }

  it.each([
    ['answered', () => new Response('true')],
    ['refused', () => new Response('"no"', { status: 400 })],
    ['without an answer', () => new TypeError('Failed to fetch')],
  ])('are counted until the last one is %s, and told once', async (_, answer) => {
    const held = heldFetch();
    const told = vi.fn();
    const stop = onCommandsAnswered(told);
    const calls = [invoke('empresa_eu').catch(() => null), invoke('empresa_eu').catch(() => null)];
    expect(commandsInFlight()).toBe(2);
    held[0]!(answer());
    await calls[0];
    expect(commandsInFlight()).toBe(1);
    expect(told).not.toHaveBeenCalled();
    held[1]!(answer());
    await calls[1];
    expect(commandsInFlight()).toBe(0);
    expect(told).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe('saveFile', () => {
  it.each([
    ['relatório final.pptx', 'relat%C3%B3rio%20final.pptx'],
    ['Deck-2.v1_a.pdf', 'Deck-2.v1_a.pdf'],
    ["a!~*'()b", "a!~*'()b"],
    ['a/b\\c?#&=+', 'a%2Fb%5Cc%3F%23%26%3D%2B'],
    ['ação 😀', 'a%C3%A7%C3%A3o%20%F0%9F%98%80'],
  ])('%s travels as %s', (name, encoded) => {
    expect(encodeFileName(name)).toBe(encoded);
  });

  it('sends the raw bytes and the encoded name to file_save', async () => {
    const sent = recordFetch(200, 'false');
    const result = await saveFile('vídeo curto.webm', new Blob([new Uint8Array([0, 255, 10])]));
    expect(result).toBe(false);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.url).toBe('/ipc/file_save');
    expect(sent[0]!.headers).toEqual({
      'x-file-name': 'v%C3%ADdeo%20curto.webm',
      'content-type': 'application/octet-stream',
    });
    expect(Array.from(sent[0]!.body as Uint8Array)).toEqual([0, 255, 10]);
  });

  it('names a followed save in the x-save-id header', async () => {
    const sent = recordFetch(200, 'true');
    expect(await saveFile('a.mp4', new Blob(['x']), 'export-7')).toBe(true);
    expect(sent[0]!.headers).toEqual({
      'x-file-name': 'a.mp4',
      'x-save-id': 'export-7',
      'content-type': 'application/octet-stream',
    });
  });

  it('tells how many frames a recorded video holds, and passes the notice answer on', async () => {
    const notice = { reencoded: false, reason: 'failed' };
    const sent = recordFetch(200, JSON.stringify(notice));
    expect(await saveFile('a.mp4', new Blob(['x']), 'export-8', 450)).toEqual(notice);
    expect(sent[0]!.headers).toEqual({
      'x-file-name': 'a.mp4',
      'x-save-id': 'export-8',
      'x-video-frames': '450',
      'content-type': 'application/octet-stream',
    });
  });

  it('passes a failure on', async () => {
    recordFetch(400, '"failed"');
    await expect(saveFile('a.txt', new Blob(['x']))).rejects.toBe('failed');
  });
});
