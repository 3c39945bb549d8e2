import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './bridge';

describe('invoke', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [200, 'null', { ok: true, value: null }],
    [200, '{"a":1}', { ok: true, value: { a: 1 } }],
    [400, '"Command x not found"', { ok: false, value: 'Command x not found' }],
    [400, '{"codigo":"conflito"}', { ok: false, value: { codigo: 'conflito' } }],
  ])('status %i body %s', async (status, body, expected) => {
    vi.stubGlobal('window', {});
    vi.stubGlobal('fetch', async () => new Response(body, { status }));
    const outcome = await invoke('x').then(
      (value) => ({ ok: true, value }),
      (value: unknown) => ({ ok: false, value }),
    );
    expect(outcome).toEqual(expected);
  });
});
