// The web entry's wiring to the page: media queries followed as they change, the building
// layer's sleep under the studio, the weather's automatic cycle, and the measured band the cards
// fit in. The decisions they carry out are in town.ts.
import { useEffect, useLayoutEffect, useState, type RefObject } from 'react';
import type { Weather } from '../building/street/weather';
import { cardBand, nextWeather } from './town';

function media(query: string): boolean {
  return typeof matchMedia === 'function' && matchMedia(query).matches;
}

/** Whether a media query holds, followed as it changes. */
export function useMedia(query: string): boolean {
  const [matches, setMatches] = useState(() => media(query));
  useEffect(() => {
    if (typeof matchMedia !== 'function') return;
    const list = matchMedia(query);
    const onChange = () => setMatches(list.matches);
    list.addEventListener('change', onChange);
    return () => list.removeEventListener('change', onChange);
  }, [query]);
  return matches;
}

/** Asleep a little (0.4 s) after the layer is hidden, awake at once when it shows again. */
export function useAsleep(hidden: boolean): boolean {
  const [asleep, setAsleep] = useState(hidden);
  if (!hidden && asleep) setAsleep(false);
  useEffect(() => {
    if (!hidden) return;
    const id = setTimeout(() => setAsleep(true), 400);
    return () => clearTimeout(id);
  }, [hidden]);
  return asleep;
}

/** Moves the weather on every 22 seconds while `on`, counted afresh whenever `key` changes. */
export function useWeatherCycle(
  on: boolean,
  key: string,
  setWeather: (next: (weather: Weather) => Weather) => void,
) {
  useEffect(() => {
    if (!on) return;
    const id = setInterval(() => setWeather(nextWeather), 22_000);
    return () => clearInterval(id);
  }, [on, key, setWeather]);
}

/**
 * Sets `--bc-web-top` and `--bc-web-bottom` on the root after every render and resize: the cards
 * fit between the header's items over the middle of the window and the bottom bar.
 */
export function useCardBand(
  root: RefObject<HTMLElement | null>,
  header: RefObject<HTMLElement | null>,
  footer: RefObject<HTMLElement | null>,
) {
  useLayoutEffect(() => {
    const measure = () => {
      const el = root.current;
      if (!el) return;
      const items = header.current?.querySelectorAll<HTMLElement>('[data-measure]') ?? [];
      const band = cardBand(
        [...items].map((item) => item.getBoundingClientRect()),
        footer.current ? footer.current.getBoundingClientRect().top : null,
        innerWidth,
        innerHeight,
      );
      el.style.setProperty('--bc-web-top', `${band.top}px`);
      el.style.setProperty('--bc-web-bottom', `${band.bottom}px`);
    };
    measure();
    addEventListener('resize', measure);
    return () => removeEventListener('resize', measure);
  });
}
