// The building state of the login on show: loading, an error, or the buildings loaded so far with
// the one on show and the walk to the next one. Only the latest login's answers count: a change of
// login (or leaving the page) aborts what is in flight, and a late answer for a login the user has
// left changes nothing.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { FlatRecord } from '../flats/flat';
import {
  apartmentsToFlats,
  fetchBuilding,
  pageSize,
  tooLarge,
  type BuildingAnswer,
  type Owner,
} from './building';

export interface Lot {
  flats: FlatRecord[];
  next: string | null;
  fetched: number;
}

/** "too-large": the next building's answer was over the page's bounds (see readAnswer). */
export type Trip = 'idle' | 'moving' | 'failed' | 'too-large';

export type BuildingState =
  | null
  | { kind: 'loading' }
  | { kind: 'error'; error: string }
  | { kind: 'ready'; owner: Owner; total: number; lots: Lot[]; at: number; trip: Trip };

export type ReadyState = Extract<BuildingState, { kind: 'ready' }>;

/**
 * How many buildings the account fills: those loaded, and when the last one announces more, the
 * apartments not loaded yet at six a building (at least one more). Counting what was really
 * loaded keeps "Building i of n" right when a later page holds another number of apartments.
 */
export function buildingTotal(state: Pick<ReadyState, 'total' | 'lots'>): number {
  const loaded = state.lots.reduce((sum, lot) => sum + lot.flats.length, 0);
  const last = state.lots[state.lots.length - 1];
  if (!last?.next) return state.lots.length;
  return state.lots.length + Math.max(1, Math.ceil(Math.max(0, state.total - loaded) / pageSize));
}

/** A further building exists: it is loaded, or the current one's page announces it. */
export function hasNextBuilding(state: ReadyState): boolean {
  return state.at + 1 < state.lots.length || Boolean(state.lots[state.at]?.next);
}

export type Fetcher = (
  login: string,
  signal?: AbortSignal,
  cursor?: string,
) => Promise<BuildingAnswer>;

function lotOf(answer: Extract<BuildingAnswer, { total: number }>): Lot {
  return { flats: apartmentsToFlats(answer), next: answer.next, fetched: answer.fetched };
}

export function useBuilding(login: string | null, fetcher: Fetcher = fetchBuilding) {
  // The state as last set, with the login it belongs to: for any other login the state is
  // "loading" (or null without a login) until that login's first answer arrives.
  const [stored, setStored] = useState<{ login: string | null; state: BuildingState }>({
    login: null,
    state: null,
  });
  const state: BuildingState =
    stored.login === login ? stored.state : login === null ? null : { kind: 'loading' };
  // The latest state, read by prepare() between renders (a double press sees "moving").
  const latest = useRef(stored);
  const set = useCallback((forLogin: string, next: BuildingState) => {
    latest.current = { login: forLogin, state: next };
    setStored(latest.current);
  }, []);
  // The login on show and the scope of its requests, aborted when it changes or the page goes.
  const scope = useRef<{ login: string | null; controller: AbortController } | null>(null);

  useEffect(() => {
    const controller = new AbortController();
    scope.current = { login, controller };
    if (login === null) return () => controller.abort();
    fetcher(login, controller.signal).then(
      (answer) => {
        if (controller.signal.aborted) return;
        if ('error' in answer) set(login, { kind: 'error', error: answer.error });
        else
          set(login, {
            kind: 'ready',
            owner: answer.owner,
            total: answer.total,
            lots: [lotOf(answer)],
            at: 0,
            trip: 'idle',
          });
      },
      () => {
        // aborted: the login changed, nothing to do
      },
    );
    return () => controller.abort();
  }, [login, fetcher, set]);

  /** The ready state of the login on show, or null. */
  const shown = (): { login: string; state: ReadyState; signal: AbortSignal } | null => {
    const s = scope.current;
    const now = latest.current;
    if (!s || s.login === null || now.login !== s.login || now.state?.kind !== 'ready') return null;
    return { login: s.login, state: now.state, signal: s.controller.signal };
  };

  const prepare = useCallback(
    async (delta: number): Promise<boolean> => {
      const before = shown();
      if (!before || before.state.trip === 'moving') return false;
      const s = before.state;
      const target = s.at + delta;
      if (target < 0) return false;
      if (target < s.lots.length) return true;
      const cursor = s.lots[s.lots.length - 1]?.next;
      if (!cursor || target !== s.lots.length) return false;
      set(before.login, { ...s, trip: 'moving' });
      let answer: BuildingAnswer;
      try {
        answer = await fetcher(s.owner.login, before.signal, cursor);
      } catch {
        return false;
      }
      const after = shown();
      if (before.signal.aborted || !after || after.login !== before.login) return false;
      if (after.state.owner.login !== s.owner.login) return false;
      if ('error' in answer) {
        set(after.login, {
          ...after.state,
          trip: answer.error === tooLarge.error ? 'too-large' : 'failed',
        });
        return false;
      }
      set(after.login, {
        ...after.state,
        lots: [...after.state.lots, lotOf(answer)],
        trip: 'idle',
      });
      return true;
    },
    [fetcher, set],
  );

  const go = useCallback(
    (delta: number) => {
      const now = shown();
      if (!now) return;
      const target = now.state.at + delta;
      if (target < 0 || target >= now.state.lots.length) return;
      set(now.login, { ...now.state, at: target, trip: 'idle' });
    },
    [set],
  );

  return { state, prepare, go };
}
