// The people of the street in front of the building: two walkers going up and down the pavement,
// two visitors who ring at the door and go in for a while, a stroller who waves, and the building
// manager on a surprise inspection. Each has a looping story (no route: the pavement is open) and
// a time offset so that they do not move in step. Hidden stretches (inside the building, or going
// back along the far side of the road) are the flag named after the resident with ":hidden".

import type { BilingualText } from '../../analysis/model';
import { buildStory, type Beat, type Story } from '../planner/story';
import type { Point } from '../planner/walk';
import type { StageBubble } from '../staging/types';
import { managerModel } from './neighbourhood';

export interface StreetResident {
  id: string;
  model: string;
  color: string;
  /** The name tag, when the resident has one. */
  label: BilingualText | null;
  /** Seconds added to the clock before the resident's story is sampled. */
  offset: number;
  umbrella: true;
  hideFlag: string;
  story: Story<never, StageBubble>;
}

export const nearLane = 1.62;
export const farLane = 2.15;
/** The far side of the road, where residents walk back unseen. */
export const farSide = 4.15;
export const streetEnd = 11;
/** Where visitors stand to ring, just in front of the door. */
export const doorStep: Point = [0, 1.32];
const streetSpeed = 0.85;
const facingStreet = (x: number): Point => [x, 10];
const facingBuilding = (x: number): Point => [x, 0];

export const hiddenFlag = (id: string) => `${id}:hidden`;

type StreetBeat = Beat<never, StageBubble>;

function story(id: string, at: Point, beats: StreetBeat[]): Story<never, StageBubble> {
  return buildStory(new Map([[id, { at, yaw: Math.PI / 2 }]]), beats, streetSpeed);
}

const walk = (id: string, ...path: Point[]): StreetBeat => ({ acts: new Map([[id, { path }]]) });
const hidden = (id: string, on: boolean, beat: StreetBeat = {}): StreetBeat => ({
  ...beat,
  flags: new Map([[hiddenFlag(id), on]]),
});

/** Up the pavement to the far end, across, back, and across again. */
function walkerStory(id: string, lane: number): Story<never, StageBubble> {
  const other = lane === farLane ? nearLane : farLane;
  return story(
    id,
    [-streetEnd, lane],
    [
      walk(id, [streetEnd, lane]),
      walk(id, [streetEnd, other]),
      walk(id, [-streetEnd, other]),
      walk(id, [-streetEnd, lane]),
    ],
  );
}

/** From one end to the door, a ring, nine seconds inside, off to the other end, back unseen. */
function visitorStory(id: string, from: number): Story<never, StageBubble> {
  const to = -from;
  return story(
    id,
    [from, nearLane],
    [
      hidden(id, false, walk(id, [doorStep[0], nearLane], doorStep)),
      { dur: 0.8, acts: new Map([[id, { anim: 'interact-right', face: facingBuilding(0) }]]) },
      hidden(id, true, { dur: 9 }),
      hidden(id, false, walk(id, [doorStep[0], nearLane], [to, nearLane])),
      hidden(id, true, walk(id, [to, farSide], [from, farSide], [from, nearLane])),
    ],
  );
}

/** In from the right, a wave at the street, a pause, off to the left, back unseen. */
function strollerStory(id: string): Story<never, StageBubble> {
  const stop = 3.6;
  return story(
    id,
    [streetEnd, farLane],
    [
      hidden(id, false, walk(id, [stop, farLane])),
      { dur: 1.4, acts: new Map([[id, { anim: 'emote-yes', face: facingStreet(stop) }]]) },
      { dur: 2.5, acts: new Map([[id, { anim: 'idle' }]]) },
      walk(id, [-streetEnd, farLane]),
      hidden(id, true, walk(id, [-streetEnd, farSide], [streetEnd, farSide], [streetEnd, farLane])),
    ],
  );
}

export const managerBubbles: Readonly<
  Record<'arrive' | 'inspect' | 'approve' | 'thanks', StageBubble>
> = Object.freeze({
  arrive: { icon: '\u{2728}', text: { en: 'surprise visit', pt: 'visita surpresa' } },
  inspect: { icon: '\u{1F9D0}', text: { en: 'inspecting', pt: 'vistoriando' } },
  approve: { icon: '\u{1F4CB}', text: { en: 'all in order', pt: 'tudo em ordem' } },
  thanks: { icon: '\u{1F44D}' },
});

/** Hidden for 6 s, a surprise visit along the facade, off to the right, hidden for 16 s. */
function managerStory(id: string): Story<never, StageBubble> {
  const at: Point = [0.8, nearLane];
  const say = (bubble: StageBubble) => new Map([[id, bubble]]);
  return story(id, at, [
    hidden(id, true, { dur: 6 }),
    hidden(id, false, {
      dur: 1.4,
      say: say(managerBubbles.arrive),
      acts: new Map([[id, { anim: 'emote-yes', face: facingStreet(at[0]) }]]),
    }),
    walk(id, [-1.9, nearLane]),
    {
      dur: 2.4,
      say: say(managerBubbles.inspect),
      acts: new Map([[id, { anim: 'idle', face: facingBuilding(-1.9) }]]),
    },
    walk(id, [1.9, nearLane]),
    {
      dur: 2.2,
      say: say(managerBubbles.approve),
      acts: new Map([[id, { anim: 'interact-right', face: facingBuilding(1.9) }]]),
    },
    { dur: 1, say: say(managerBubbles.thanks), acts: new Map([[id, { anim: 'idle' }]]) },
    walk(id, [streetEnd, nearLane]),
    hidden(id, true, { dur: 16 }),
  ]);
}

/** The manager's name tag: "Manager @owner" / "Síndico @owner". */
export function managerLabel(owner: string): BilingualText {
  return { en: `Manager @${owner}`, pt: `Síndico @${owner}` };
}

function resident(
  id: string,
  model: string,
  color: string,
  offset: number,
  made: Story<never, StageBubble>,
  label: BilingualText | null = null,
): StreetResident {
  return { id, model, color, label, offset, umbrella: true, hideFlag: hiddenFlag(id), story: made };
}

/** Everyone on the street in front of the building of `owner`. */
export function streetResidents(owner: string): StreetResident[] {
  return [
    resident('walker-1', 'character-female-d', '#f2a65a', 0, walkerStory('walker-1', farLane)),
    resident('walker-2', 'character-male-f', '#7c83ff', 17, walkerStory('walker-2', nearLane)),
    resident('visitor-1', 'character-female-c', '#e88aa8', 4, visitorStory('visitor-1', streetEnd)),
    resident('visitor-2', 'character-male-a', '#3f9c8f', 21, visitorStory('visitor-2', -streetEnd)),
    resident('stroller', 'character-male-b', '#f4d35e', 9, strollerStory('stroller')),
    resident(
      'manager',
      managerModel(owner),
      '#2f8fe6',
      0,
      managerStory('manager'),
      managerLabel(owner),
    ),
  ];
}
