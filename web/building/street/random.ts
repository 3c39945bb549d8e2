// The seeded pseudo-random sources of the street: a repository always gets the same
// neighbourhood, and the rain falls the same way in every run, because every draw comes from a
// generator seeded from text, in a fixed order.

/** 32-bit FNV-1a of the text, over the first UTF-16 code unit of each character. */
export function fnv1a32(text: string): number {
  let h = 2166136261;
  for (const ch of text) {
    h ^= ch.charCodeAt(0);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h >>> 0;
}

export type Draw = () => number;

/** The mulberry32 generator: each draw is a number in [0, 1). */
export function mulberry32(seed: number): Draw {
  let state = seed >>> 0;
  return () => {
    state = (state + 1831565813) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** An element of the list chosen by one draw. */
export function pick<T>(draw: Draw, list: readonly T[]): T {
  return list[Math.floor(draw() * list.length)]!;
}
