// Where the street's moving things are at render time τ: the four cars, the eight clouds and the
// residents seen through the windows of each floor. Plain functions of time, so a frame advanced
// to the same time shows them in the same place.

export interface Car {
  color: string;
  z: number;
  /** +1 drives towards +x, −1 towards −x. */
  direction: 1 | -1;
  speed: number;
  phase: number;
}

export const cars: readonly Car[] = Object.freeze([
  { color: '#f2a65a', z: 2.96, direction: 1, speed: 2.1, phase: 0 },
  { color: '#7cc6e8', z: 2.96, direction: 1, speed: 2.1, phase: 15 },
  { color: '#e88aa8', z: 3.68, direction: -1, speed: 1.8, phase: 6 },
  { color: '#9bd38c', z: 3.68, direction: -1, speed: 1.8, phase: 23 },
]);

const mod = (a: number, n: number) => ((a % n) + n) % n;
const time = (tau: number) => (Number.isFinite(tau) ? tau : 0);

/** The car's x on its 34 m loop and the small bounce of its body. */
export function carAt(car: Car, tau: number): { x: number; bounce: number } {
  const t = time(tau);
  return {
    x: car.direction * (mod(t * car.speed + car.phase, 34) - 17),
    bounce: 0.008 * Math.abs(Math.sin(9 * t + car.phase)),
  };
}

export const cloudCount = 8;

export interface Cloud {
  x: number;
  y: number;
  z: number;
  scale: number;
}

/**
 * Cloud k at time τ over a building of height `top`, drifting on a 32 m loop. It shows while
 * k/8 is below the weather's cloud amount.
 */
export function cloudAt(k: number, tau: number, top: number): Cloud {
  const x0 = -14 + 3.7 * k + 0.8 * (k % 3);
  const speed = 0.18 + 0.05 * (k % 4);
  return {
    x: mod(x0 + time(tau) * speed + 16, 32) - 16,
    y: top - 1.4 + 0.55 * (k % 4),
    z: -4.6 + 1.1 * (k % 3),
    scale: 0.8 + 0.3 * (k % 3),
  };
}

export function cloudShows(k: number, amount: number): boolean {
  return k / cloudCount < amount;
}

/** At most this many residents of a floor show through its windows. */
export const silhouettesPerFloor = 6;

/**
 * Resident k of the n shown on `floor`, seen through the windows at time τ: x from the building's
 * left edge, z inside the storey, and the bob of its walk.
 */
export function silhouetteAt(
  floor: number,
  k: number,
  n: number,
  tau: number,
): { x: number; z: number; bob: number } {
  const t = time(tau);
  const home = 0.4 + ((k + 0.5) / Math.max(1, n)) * 3.6;
  const phase = 1.7 * floor + 2.1 * k;
  return {
    x: home + 0.45 * Math.sin(t * (0.35 + 0.07 * k) + phase),
    z: -0.05 + 0.25 * (k % 2),
    bob: 0.015 * Math.abs(Math.sin(3 * t + phase)),
  };
}
