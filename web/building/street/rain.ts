// The rain: 700 falling drops over the street. Their places come from a seeded generator, so a
// scene advanced by the same steps shows the same drops (the video exports depend on it).
// The state is kept in flat arrays and stepped in place, as it changes every frame.

import { fnv1a32, mulberry32, type Draw } from './random';

export const rainDropCount = 700;
export const rainX: readonly [number, number] = [-11, 11];
export const rainZ: readonly [number, number] = [-2.5, 4.5];
/** The drift of every drop along x, in metres per second. */
export const rainDrift = 0.6;
/** The longest frame step the drops fall by, in seconds. */
export const rainStepCap = 0.05;

export interface RainState {
  x: Float32Array;
  y: Float32Array;
  z: Float32Array;
  speed: Float32Array;
  draw: Draw;
}

const between = (draw: Draw, [lo, hi]: readonly [number, number]) => lo + draw() * (hi - lo);

/** Drops spread over the street up to `top` + 3 m, the same ones for the same seed text. */
export function rainDrops(top: number, seed = 'rain'): RainState {
  const draw = mulberry32(fnv1a32(seed));
  const ceiling = Math.max(0, Number.isFinite(top) ? top : 0) + 3;
  const state: RainState = {
    x: new Float32Array(rainDropCount),
    y: new Float32Array(rainDropCount),
    z: new Float32Array(rainDropCount),
    speed: new Float32Array(rainDropCount),
    draw,
  };
  for (let i = 0; i < rainDropCount; i++) {
    state.x[i] = between(draw, rainX);
    state.y[i] = draw() * ceiling;
    state.z[i] = between(draw, rainZ);
    state.speed[i] = 6 + draw() * 3;
  }
  return state;
}

/** Lets the drops fall for dt seconds (at most 0.05); a drop below the ground restarts at the top. */
export function stepRain(state: RainState, dt: number, top: number): void {
  const step = Math.min(rainStepCap, Math.max(0, Number.isFinite(dt) ? dt : 0));
  const ceiling = Math.max(0, Number.isFinite(top) ? top : 0) + 3;
  for (let i = 0; i < rainDropCount; i++) {
    let y = state.y[i]! - state.speed[i]! * step;
    let x = state.x[i]! + rainDrift * step;
    if (y < 0) {
      y = ceiling;
      x = between(state.draw, rainX);
    }
    state.x[i] = x;
    state.y[i] = y;
  }
}

/** How many drops show and how opaque they are at a rain amount between 0 and 1. */
export function rainLook(amount: number): { count: number; opacity: number } {
  const a = Math.min(1, Math.max(0, Number.isFinite(amount) ? amount : 0));
  return { count: Math.floor(rainDropCount * a), opacity: 0.55 * Math.min(1, 1.5 * a) };
}
