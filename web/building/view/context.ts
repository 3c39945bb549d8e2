// The contexts every piece of the 3-D scene reads: the scene language, the weather, the scene
// clock (story time in seconds, paused, rate) and the wall time shown by clocks on the walls.

import { createContext, useContext } from 'react';
import type { Lang } from '../../analysis/model';

import type { Weather } from '../street/weather';

export type { Weather };

export interface SceneClock {
  current: number;
  paused: boolean;
  rate: number;
}

export const LangContext = createContext<Lang>('en');
export const WeatherContext = createContext<Weather>('sun');
/** The clock is one mutable record read every frame; it never causes a re-render. */
export const ClockContext = createContext<SceneClock>({ current: 0, paused: false, rate: 1 });
/** The local time the wall clocks show; a fixed one makes a picture repeatable. */
export const WallTimeContext = createContext<() => Date>(() => new Date());

/** The weather's glow (street lamps, lit windows), eased by the scene; read every frame. */
export interface GlowRef {
  current: number;
}
export const GlowContext = createContext<GlowRef>({ current: 0.1 });

export const useLang = () => useContext(LangContext);
export const useWeather = () => useContext(WeatherContext);
export const useClock = () => useContext(ClockContext);
export const useGlow = () => useContext(GlowContext);
export const useWallTime = () => useContext(WallTimeContext);

/**
 * Residents move, so they are kept out of the contact shadows, which are drawn once per view;
 * the camera and the sun's shadow camera see this layer too.
 */
export const residentLayer = 1;

/** The layer of the furniture's shadow stand-ins: only the sun's shadow camera sees it. */
export const shadowOnlyLayer = 2;
