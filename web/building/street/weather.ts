// The light of each weather: outdoor settings (hemisphere, sun and fill intensities and colours,
// the glow of lamps and windows, cloud and rain amounts) and the overrides used while a floor is
// shown from inside. Lights ease towards these targets frame by frame.

export type Weather = 'sun' | 'clouds' | 'rain' | 'night';

export const weathers: readonly Weather[] = Object.freeze(['sun', 'clouds', 'rain', 'night']);

export interface WeatherLight {
  hemisphere: number;
  sky: string;
  ground: string;
  sun: number;
  sunColor: string;
  fill: number;
  glow: number;
  clouds: number;
  cloudColor: string;
  rain: number;
}

export const weatherSettings: Readonly<Record<Weather, WeatherLight>> = Object.freeze({
  sun: {
    hemisphere: 1.05,
    sky: '#ffffff',
    ground: '#c3cdf5',
    sun: 1.5,
    sunColor: '#fff4e0',
    fill: 0.45,
    glow: 0.1,
    clouds: 0.35,
    cloudColor: '#ffffff',
    rain: 0,
  },
  clouds: {
    hemisphere: 0.95,
    sky: '#eef1f8',
    ground: '#b9c1d8',
    sun: 0.65,
    sunColor: '#f1f3fa',
    fill: 0.4,
    glow: 0.25,
    clouds: 1,
    cloudColor: '#f3f5fa',
    rain: 0,
  },
  rain: {
    hemisphere: 0.78,
    sky: '#d9dfec',
    ground: '#9aa4bf',
    sun: 0.35,
    sunColor: '#dfe5f2',
    fill: 0.3,
    glow: 0.5,
    clouds: 1,
    cloudColor: '#b7bfd2',
    rain: 1,
  },
  night: {
    hemisphere: 0.4,
    sky: '#8fa0e0',
    ground: '#2c3460',
    sun: 0.18,
    sunColor: '#9fb3ff',
    fill: 0.1,
    glow: 1,
    clouds: 0.25,
    cloudColor: '#6f7aa8',
    rain: 0,
  },
});

export type IndoorLight = Pick<WeatherLight, 'hemisphere' | 'sun' | 'sky' | 'sunColor'>;

export const indoorSettings: Readonly<Record<Weather, IndoorLight>> = Object.freeze({
  sun: { hemisphere: 1.05, sun: 1.5, sky: '#ffffff', sunColor: '#fff4e0' },
  clouds: { hemisphere: 1, sun: 1.1, sky: '#f4f5fa', sunColor: '#f6f4ef' },
  rain: { hemisphere: 0.95, sun: 0.95, sky: '#eceff6', sunColor: '#f3eee6' },
  night: { hemisphere: 0.85, sun: 0.9, sky: '#ffe7c4', sunColor: '#ffd9a3' },
});

/** Inside, the ground colour stays the sunny one. */
const indoorGround = weatherSettings.sun.ground;

export function isWeather(value: unknown): value is Weather {
  return typeof value === 'string' && (weathers as readonly string[]).includes(value);
}

/** The light the scene eases towards: the weather's, with the indoor overrides while inside. */
export function lightTarget(weather: Weather, inside: boolean): WeatherLight {
  const outdoor = weatherSettings[isWeather(weather) ? weather : 'sun'];
  if (!inside) return outdoor;
  return {
    ...outdoor,
    ...indoorSettings[isWeather(weather) ? weather : 'sun'],
    ground: indoorGround,
  };
}

/** The share of the way a light value moves towards its target in a frame of dt seconds. */
export function weatherEase(dt: number): number {
  return 1 - Math.exp(-1.6 * Math.max(0, Number.isFinite(dt) ? dt : 0));
}
