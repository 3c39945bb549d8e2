// @vitest-environment jsdom
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { endlessAnswer, fixtureAnswer } from './__fixtures__/answers';
import { buildingTotal, hasNextBuilding, useBuilding, type ReadyState } from './use-building';

/**
 * A fetch that answers from the fixture server, except that while `hold` is set each request
 * waits until released; `fail` makes the next request fail on the network.
 */
function controlledFetch() {
  const asked: string[] = [];
  const waiting: (() => void)[] = [];
  const control = {
    asked,
    hold: false,
    fail: 0,
    /** Further pages answer a body that never ends. */
    endless: false,
    release: () => waiting.splice(0).forEach((go) => go()),
  };
  const fetch = vi.fn(async (address: string, init?: RequestInit) => {
    asked.push(address);
    if (control.hold) await new Promise<void>((go) => waiting.push(go));
    init?.signal?.throwIfAborted();
    if (control.fail > 0) {
      control.fail--;
      throw new TypeError('offline');
    }
    if (control.endless && address.includes('after=')) return endlessAnswer().response;
    const { status, body } = fixtureAnswer(address);
    return new Response(body, { status });
  });
  vi.stubGlobal('fetch', fetch);
  return control;
}

// Generous waits: building the fixture's flats is slow while the whole suite runs in parallel.
const slow = { timeout: 10_000 };

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const ready = (state: unknown) => state as ReadyState;

async function readyHook(login: string) {
  const hook = renderHook(({ login }) => useBuilding(login), {
    initialProps: { login } as { login: string | null },
  });
  await waitFor(() => expect(hook.result.current.state?.kind).toBe('ready'), slow);
  return hook;
}

describe('useBuilding', () => {
  it('is null without a login, loading, then ready with one building', async () => {
    controlledFetch();
    const hook = renderHook(({ login }) => useBuilding(login), {
      initialProps: { login: null as string | null },
    });
    expect(hook.result.current.state).toBeNull();
    hook.rerender({ login: 'octo' });
    expect(hook.result.current.state).toEqual({ kind: 'loading' });
    await waitFor(() => expect(hook.result.current.state?.kind).toBe('ready'), slow);
    const s = ready(hook.result.current.state);
    expect(s.lots).toHaveLength(1);
    expect(s.lots[0]!.flats).toHaveLength(8);
    expect([s.at, s.trip, s.total]).toEqual([0, 'idle', 20]);
  });

  it.each([
    ['ghost', 'not-found'],
    ['garbage', 'unavailable'],
  ])('shows the error of %s', async (login, error) => {
    controlledFetch();
    const { result } = renderHook(() => useBuilding(login));
    await waitFor(() => expect(result.current.state).toEqual({ kind: 'error', error }), slow);
  });

  it('pages through all the buildings of the account and counts them right', async () => {
    controlledFetch();
    const { result } = await readyHook('octo');
    expect(buildingTotal(ready(result.current.state))).toBe(3);
    for (const at of [1, 2]) {
      let answered = false;
      await act(async () => {
        answered = await result.current.prepare(1);
      });
      expect(answered).toBe(true);
      act(() => result.current.go(1));
      expect(ready(result.current.state).at).toBe(at);
    }
    const last = ready(result.current.state);
    expect([last.lots.length, buildingTotal(last), hasNextBuilding(last)]).toEqual([3, 3, false]);
    await act(async () => expect(await result.current.prepare(1)).toBe(false));
    // Back to a loaded building needs no request.
    await act(async () => expect(await result.current.prepare(-2)).toBe(true));
    act(() => result.current.go(-2));
    expect(ready(result.current.state).at).toBe(0);
    await act(async () => expect(await result.current.prepare(-1)).toBe(false));
  });

  it('keeps "Building i of n" right when a later page holds fewer than six', async () => {
    controlledFetch();
    const { result } = await readyHook('odd');
    const counts = [buildingTotal(ready(result.current.state))];
    for (let k = 0; k < 2; k++) {
      await act(async () => void (await result.current.prepare(1)));
      act(() => result.current.go(1));
      counts.push(buildingTotal(ready(result.current.state)));
    }
    // 14 apartments: 8, then 3 and 3; never fewer buildings than the one on show.
    expect(counts).toEqual([2, 3, 3]);
  });

  it('fetches once when "next" is pressed twice quickly', async () => {
    const control = controlledFetch();
    const { result } = await readyHook('octo');
    control.hold = true;
    let first: Promise<boolean> = Promise.resolve(false);
    let second = true;
    await act(async () => {
      first = result.current.prepare(1);
      second = await result.current.prepare(1);
    });
    expect(second).toBe(false);
    expect(ready(result.current.state).trip).toBe('moving');
    control.release();
    await act(async () => expect(await first).toBe(true));
    expect(control.asked.filter((a) => a.includes('after='))).toEqual([
      '/api/building?user=octo&after=p2',
    ]);
  });

  it('discards the page still loading when the login changes', async () => {
    const control = controlledFetch();
    const hook = await readyHook('octo');
    control.hold = true;
    let pending: Promise<boolean> = Promise.resolve(true);
    act(() => {
      pending = hook.result.current.prepare(1);
    });
    control.hold = false;
    hook.rerender({ login: 'few' });
    await waitFor(() => expect(ready(hook.result.current.state).owner?.login).toBe('few'), slow);
    control.release();
    await act(async () => expect(await pending).toBe(false));
    const s = ready(hook.result.current.state);
    expect([s.owner.login, s.lots.length, s.trip]).toEqual(['few', 1, 'idle']);
  });

  it('discards a first answer for a login already left', async () => {
    const control = controlledFetch();
    control.hold = true;
    const hook = renderHook(({ login }) => useBuilding(login), { initialProps: { login: 'octo' } });
    control.hold = false;
    hook.rerender({ login: 'few' });
    await waitFor(() => expect(hook.result.current.state?.kind).toBe('ready'), slow);
    control.release();
    await act(async () => {});
    expect(ready(hook.result.current.state).owner.login).toBe('few');
  });

  it('keeps the building when the next one fails, and a retry gets there', async () => {
    const control = controlledFetch();
    const { result } = await readyHook('octo');
    control.fail = 1;
    await act(async () => expect(await result.current.prepare(1)).toBe(false));
    let s = ready(result.current.state);
    expect([s.trip, s.lots.length, s.at]).toEqual(['failed', 1, 0]);
    await act(async () => expect(await result.current.prepare(1)).toBe(true));
    act(() => result.current.go(1));
    s = ready(result.current.state);
    expect([s.trip, s.lots.length, s.at]).toEqual(['idle', 2, 1]);
  });

  it('keeps the building when the next one is too large to read', async () => {
    const control = controlledFetch();
    const { result } = await readyHook('octo');
    control.endless = true;
    await act(async () => expect(await result.current.prepare(1)).toBe(false));
    const s = ready(result.current.state);
    expect([s.trip, s.lots.length, s.at, s.lots[0]!.flats.length]).toEqual(['too-large', 1, 0, 8]);
  });

  it('marks a further page that answers an error as a failed trip', async () => {
    controlledFetch();
    const { result } = await readyHook('stuck');
    await act(async () => expect(await result.current.prepare(1)).toBe(false));
    expect(ready(result.current.state).trip).toBe('failed');
  });
});
