// What the release-notes building plays, as data: one floor per release (oldest at the bottom), a
// quiet neighbourhood, the new neighbour who carries a box in through the door, the neighbour who
// waves from the top floor's window, and the clock that runs the first three seconds and a short
// replay every 35 s. The component only draws what these say.

import { buildStory, type Story } from '../planner/story';
import type { Neighbourhood } from '../street/neighbourhood';
import { buildingHeight, buildingSize } from '../facade/facade';
import type { CastMember, Flat } from '../staging/types';

export const releaseOwner = 'Brindlecote';
export const releaseColour = '#9b7ac1';

export const releaseHood: Readonly<Neighbourhood> = Object.freeze({
  palette: 1,
  block: null,
  awning: releaseColour,
  street: 0,
  neighbors: [],
  mirror: false,
});

/** One floor per version, in the order given (oldest first). */
export function releaseFlats(versions: readonly string[]): Flat[] {
  return versions.map((version) => ({
    id: version,
    repo: version,
    language: { name: releaseOwner, color: releaseColour },
    docker: false,
    layout: { width: 4.4, depth: 2.4, height: 1.15, rooms: [], door: [0, 1] },
    cast: [],
    stories: {},
    narrator: '',
    intro: { pt: version, en: version },
    visitors: [],
    status: {},
  }));
}

export const releaseNeighbour: Readonly<CastMember> = Object.freeze({
  id: 'neighbor',
  tech: '',
  role: 'coder',
  model: 'character-female-d',
  color: '#eaa26c',
  story: 'main',
});

/** The new neighbour walks up with a box and goes in through the door. */
export const arrivalStory: Story = buildStory(
  { neighbor: { at: [-1.8, 2.1], yaw: Math.PI / 2 } },
  [
    {
      dur: 0.8,
      acts: { neighbor: { walk: [0, 1.65] } },
      props: { box: 'neighbor' },
      flags: { inside: false },
    },
    { dur: 0.5, acts: { neighbor: { walk: [0, 1.05] } } },
    { dur: 3600, flags: { inside: true }, props: { box: null } },
  ],
  1.8,
);

export const windowNeighbour = Object.freeze({
  id: 'neighbor-window',
  model: 'character-male-a',
  /** On the floor, half the building's depth plus 0.12 towards the street. */
  at: [0.8, buildingSize.depth / 2 + 0.12] as const,
  hideFlag: 'waiting',
});

/** The height the window neighbour stands at: the top floor's base plus 0.15. */
export function windowNeighbourY(floors: number): number {
  return buildingHeight(Math.max(0, floors - 1)) + 0.15;
}

/** The neighbour at the top floor's window waits unseen, then waves. */
export const windowStory: Story = buildStory(
  { [windowNeighbour.id]: { at: windowNeighbour.at, yaw: 0 } },
  [
    { dur: 1.8, flags: { waiting: true } },
    {
      dur: 0.9,
      flags: { waiting: false },
      acts: { [windowNeighbour.id]: { anim: 'interact-right' } },
    },
    { dur: 3600, acts: { [windowNeighbour.id]: { anim: 'idle' } } },
  ],
);

export const replayInterval = 35;

/**
 * The release building's clock at a drawn frame: t seconds since the first frame, r seconds since
 * the last replay tick (null before the first). The clock runs to 3 s and stops; a replay runs it
 * from 1.8 to 2.8 again. The glow flashes round 1.05 s. With reduced motion all stands at 3.
 */
export function releaseClock(
  t: number,
  r: number | null,
  reducedMotion: boolean,
): { current: number; paused: boolean; glow: number } {
  if (reducedMotion) return { current: 3, paused: true, glow: 0 };
  const replaying = r !== null && r < 1;
  return {
    current: replaying ? 1.8 + r : Math.min(t, 3),
    paused: t >= 3 && !replaying,
    glow: 0.6 * Math.max(0, 1 - Math.abs(t - 1.05) / 0.35),
  };
}
