// The web entry's building layer decides here, in pure functions: which building it shows, the
// status card of an account that is not ready, how many buildings the account fills, the next
// weather of the automatic cycle, and the band of the window the cards fit in. The layer owns the
// state, the timers and the measuring; nothing here reads the page.
import { weathers, type Weather } from '../building/street/weather';
import { buildingTotal, type BuildingState, type ReadyState } from './use-building';

/**
 * The building shown: an account's once it is ready (none while it loads or failed), the demo's
 * on every other route.
 */
export function shownBuilding(
  account: boolean,
  state: BuildingState,
  demo: () => ReadyState,
): ReadyState | null {
  if (!account) return demo();
  return state?.kind === 'ready' ? state : null;
}

/** The status card of an account that is not ready: its error, or none while it loads. */
export function accountStatus(
  account: boolean,
  state: BuildingState,
): { error: string | null } | null {
  if (!account || state?.kind === 'ready') return null;
  return { error: state?.kind === 'error' ? state.error : null };
}

/** How many buildings there are: an account's as it counts them, the demo's one, none unshown. */
export function buildingCount(ready: ReadyState | null, account: boolean): number {
  if (!ready) return 0;
  return account ? buildingTotal(ready) : 1;
}

/** The weather after `weather` in the automatic cycle, back to the first after the last. */
export function nextWeather(weather: Weather): Weather {
  return weathers[(weathers.indexOf(weather) + 1) % weathers.length]!;
}

export interface Box {
  left: number;
  right: number;
  bottom: number;
  width: number;
}

/**
 * The band the cards fit in, as distances from the window's top and bottom: below every header
 * item that overlaps the middle of the window (512 px, or the whole of a narrower window), and
 * above the footer's top. Items of no width (hidden) do not count.
 */
export function cardBand(
  items: readonly Box[],
  footerTop: number | null,
  width: number,
  height: number,
): { top: number; bottom: number } {
  const middle = Math.min(512, width);
  const left = (width - middle) / 2;
  let top = 0;
  for (const r of items) {
    if (r.width === 0 || r.right < left || r.left > left + middle) continue;
    top = Math.max(top, r.bottom);
  }
  const bottom = footerTop === null ? 0 : height - footerTop;
  return { top: Math.ceil(top), bottom: Math.ceil(bottom) };
}
