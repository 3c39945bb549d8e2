// The story builder and its queries: a list of beats (who walks where, who plays which gesture
// facing what, who holds the letter or the box, which flags are on, the caption and the speech
// bubbles) becomes a looping timeline of motion segments per resident and timed events, which the
// renderer samples every frame. Pure data in, pure data out: the same beats always give the same
// story, and a query never throws for a resident or prop the story does not know.

import type { Point, Point3 } from './walk';

/** A map keyed by resident (or prop, or flag) name: a Map, or a plain object written by hand. */
export type KeyedInput<T> = ReadonlyMap<string, T> | Readonly<Record<string, T>>;

export function keyedEntries<T>(input: KeyedInput<T> | undefined): [string, T][] {
  if (!input) return [];
  if (input instanceof Map) return [...(input as ReadonlyMap<string, T>).entries()];
  return Object.entries(input as Readonly<Record<string, T>>);
}

export type Act = { walk: Point } | { path: readonly Point[] } | { anim: string; face?: Point };

/** Who holds a prop from a beat on: a resident id, a spot where it lies, or nobody. */
export type PropHolder = string | Point3 | null;

export interface Beat<C = unknown, B = unknown> {
  dur?: number;
  acts?: KeyedInput<Act>;
  props?: KeyedInput<PropHolder>;
  flags?: KeyedInput<boolean>;
  caption?: C;
  say?: KeyedInput<B>;
}

export interface Segment {
  t0: number;
  t1: number;
  from: Point;
  to: Point;
  anim: string;
  yaw: number;
  rest?: boolean;
}

export interface PropEvent {
  t: number;
  holder: PropHolder;
}

export interface FlagEvent {
  t: number;
  on: boolean;
}

export interface Timed {
  t0: number;
  t1: number;
}

export interface CaptionSpan<C> extends Timed {
  caption: C;
}

export interface BubbleSpan<B> extends Timed {
  bubble: B;
}

export interface Story<C = unknown, B = unknown> {
  duration: number;
  tracks: ReadonlyMap<string, readonly Segment[]>;
  props: ReadonlyMap<string, readonly PropEvent[]>;
  flags: ReadonlyMap<string, readonly FlagEvent[]>;
  captions: readonly CaptionSpan<C>[];
  bubbles: ReadonlyMap<string, readonly BubbleSpan<B>[]>;
}

export interface StartSpot {
  at: Point;
  yaw: number;
}

export interface Pose {
  x: number;
  z: number;
  yaw: number;
  anim: string;
  carrying: boolean;
  rest: boolean;
}

export type RouteFn = (from: Point, to: Point) => readonly Point[];

export const defaultWalkSpeed = 0.85;
/** How long a gesture lasts in a beat that states no length. */
export const gestureLength = 1.2;

const tiny = 1e-6;

/** The error text of an act for a resident that is not in the start map. */
export function unknownResidentMessage(id: string): string {
  return `story: unknown resident "${id}"`;
}

const distance = (a: Point, b: Point) => Math.hypot(b[0] - a[0], b[1] - a[1]);
const yawTowards = (from: Point, to: Point, previous: number) =>
  distance(from, to) < tiny ? previous : Math.atan2(to[0] - from[0], to[1] - from[1]);

function walkPoints(act: Act): readonly Point[] | null {
  if ('walk' in act) return [act.walk];
  if ('path' in act) return act.path;
  return null;
}

function pushTo<K, V>(map: Map<K, V[]>, key: K, value: V): void {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/**
 * Builds the story of the beats from the start spots. Each beat lasts its stated length, raised
 * to the longest walk in it at `speed` and, when it states none, to 1.2 s for a gesture. With
 * `route`, every leg of a walk is replaced by the planner's route for it.
 * Throws an Error with `unknownResidentMessage(id)` when an act names a resident not in `start`.
 */
export function buildStory<C, B>(
  start: KeyedInput<StartSpot>,
  beats: readonly Beat<C, B>[],
  speed: number = defaultWalkSpeed,
  route?: RouteFn,
): Story<C, B> {
  const state = new Map<string, { at: Point; yaw: number }>();
  for (const [id, spot] of keyedEntries(start)) state.set(id, { at: spot.at, yaw: spot.yaw });
  const tracks = new Map<string, Segment[]>();
  for (const id of state.keys()) tracks.set(id, []);
  const props = new Map<string, PropEvent[]>();
  const flags = new Map<string, FlagEvent[]>();
  const captions: CaptionSpan<C>[] = [];
  const bubbles = new Map<string, BubbleSpan<B>[]>();
  const pace = speed > 0 && Number.isFinite(speed) ? speed : defaultWalkSpeed;
  let T = 0;

  for (const beat of beats) {
    const s = T;
    for (const [name, holder] of keyedEntries(beat.props)) pushTo(props, name, { t: s, holder });
    for (const [name, on] of keyedEntries(beat.flags)) pushTo(flags, name, { t: s, on });

    const stated = beat.dur !== undefined && Number.isFinite(beat.dur) ? Math.max(0, beat.dur) : 0;
    let L = stated;
    const walks = new Map<string, Point[]>();
    const gestures = new Map<string, { anim: string; face?: Point }>();
    for (const [id, act] of keyedEntries(beat.acts)) {
      const resident = state.get(id);
      if (!resident) throw new Error(unknownResidentMessage(id));
      const points = walkPoints(act);
      if (points) {
        const expanded: Point[] = [];
        let from = resident.at;
        for (const to of points) {
          if (route) expanded.push(...route(from, to));
          else expanded.push(to);
          from = to;
        }
        let total = 0;
        let at = resident.at;
        for (const p of expanded) {
          total += distance(at, p);
          at = p;
        }
        L = Math.max(L, total / pace);
        walks.set(id, expanded);
      } else if ('anim' in act) {
        gestures.set(id, act);
        if (beat.dur === undefined) L = Math.max(L, gestureLength);
      }
    }

    const E = s + L;
    for (const [id, resident] of state) {
      const track = tracks.get(id)!;
      const walk = walks.get(id);
      const gesture = gestures.get(id);
      if (walk) {
        let t = s;
        let cumulative = 0;
        for (const p of walk) {
          const d = distance(resident.at, p);
          if (d === 0) continue;
          cumulative += d;
          const t1 = s + cumulative / pace;
          const yaw = yawTowards(resident.at, p, resident.yaw);
          track.push({ t0: t, t1, from: resident.at, to: p, anim: 'walk', yaw });
          resident.at = p;
          resident.yaw = yaw;
          t = t1;
        }
        if (t < E)
          track.push({
            t0: t,
            t1: E,
            from: resident.at,
            to: resident.at,
            anim: 'idle',
            yaw: resident.yaw,
          });
      } else if (gesture) {
        if (gesture.face) resident.yaw = yawTowards(resident.at, gesture.face, resident.yaw);
        if (E > s) {
          track.push({
            t0: s,
            t1: E,
            from: resident.at,
            to: resident.at,
            anim: gesture.anim,
            yaw: resident.yaw,
          });
        }
      } else if (E > s) {
        track.push({
          t0: s,
          t1: E,
          from: resident.at,
          to: resident.at,
          anim: 'idle',
          yaw: resident.yaw,
        });
      }
    }

    if (E > s) {
      if (beat.caption !== undefined) captions.push({ t0: s, t1: E, caption: beat.caption });
      for (const [id, bubble] of keyedEntries(beat.say))
        pushTo(bubbles, id, { t0: s, t1: E, bubble });
    }
    T = E;
  }

  return { duration: T, tracks, props, flags, captions, bubbles };
}

/** The story's time folded into its loop: [0, duration), and 0 for a story of no length. */
export function loopTime(story: Pick<Story, 'duration'>, t: number): number {
  const d = story.duration;
  if (!(d > 0) || !Number.isFinite(t)) return 0;
  const u = t % d;
  return u < 0 ? u + d : u;
}

/** The last event at or before u; when none is, the list's last (the loop wraps round). */
function eventAt<E extends { t: number }>(events: readonly E[] | undefined, u: number): E | null {
  if (!events || events.length === 0) return null;
  let found: E | null = null;
  for (const event of events) {
    if (event.t > u) break;
    found = event;
  }
  return found ?? events[events.length - 1]!;
}

export function holderAt(story: Story, prop: string, t: number): PropHolder {
  return eventAt(story.props.get(prop), loopTime(story, t))?.holder ?? null;
}

export function flagAt(story: Story, name: string, t: number): boolean {
  return eventAt(story.flags.get(name), loopTime(story, t))?.on ?? false;
}

/** The caption that started last; during a loop's opening pause, the story's last one. */
export function captionAt<C>(story: Story<C>, t: number): C | null {
  const u = loopTime(story, t);
  let found: CaptionSpan<C> | null = null;
  for (const span of story.captions) {
    if (span.t0 <= u) found = span;
  }
  if (found) return found.caption;
  const last = story.captions[story.captions.length - 1];
  return last ? last.caption : null;
}

export function bubbleAt<B>(story: Story<unknown, B>, id: string, t: number): B | null {
  const u = loopTime(story, t);
  for (const span of story.bubbles.get(id) ?? []) {
    if (span.t0 <= u && u < span.t1) return span.bubble;
  }
  return null;
}

/** Where a resident is and what it plays; null for a resident without a track. */
export function poseAt(story: Story, id: string, t: number): Pose | null {
  const track = story.tracks.get(id);
  if (!track || track.length === 0) return null;
  const u = loopTime(story, t);
  const segment = track.find((s) => s.t0 <= u && u < s.t1) ?? track[track.length - 1]!;
  const length = segment.t1 - segment.t0;
  const p = length > 0 ? Math.min(1, Math.max(0, (u - segment.t0) / length)) : 1;
  let carrying = false;
  for (const events of story.props.values()) {
    if (eventAt(events, u)?.holder === id) {
      carrying = true;
      break;
    }
  }
  return {
    x: segment.from[0] + (segment.to[0] - segment.from[0]) * p,
    z: segment.from[1] + (segment.to[1] - segment.from[1]) * p,
    yaw: segment.yaw,
    anim: segment.anim,
    carrying,
    rest: segment.rest ?? false,
  };
}

export interface Rest<B> {
  anim: string;
  bubble?: B;
}

const standsStill = (s: Segment) =>
  Math.abs(s.from[0] - s.to[0]) < tiny && Math.abs(s.from[1] - s.to[1]) < tiny;
const samePoint = (a: Point, b: Point) =>
  Math.abs(a[0] - b[0]) < tiny && Math.abs(a[1] - b[1]) < tiny;

/**
 * A copy of the story in which residents with a registered rest use long idle stretches for it:
 * neighbouring idle segments at one spot and yaw are merged first, then each still idle segment
 * of at least `least` seconds becomes idle for `margin`, the rest clip facing the viewer (with
 * the rest bubble from 0.3 s after its start) and idle for the last `margin`.
 */
export function addRests<C, B>(
  story: Story<C, B>,
  rests: KeyedInput<Rest<B>>,
  least = 4.2,
  margin = 0.7,
): Story<C, B> {
  const tracks = new Map(story.tracks);
  const bubbles = new Map(story.bubbles);
  for (const [id, rest] of keyedEntries(rests)) {
    const track = story.tracks.get(id);
    if (!track) continue;
    const merged: Segment[] = [];
    for (const segment of track) {
      const previous = merged[merged.length - 1];
      if (
        previous &&
        previous.anim === 'idle' &&
        segment.anim === 'idle' &&
        previous.yaw === segment.yaw &&
        standsStill(segment) &&
        samePoint(segment.from, previous.to)
      ) {
        merged[merged.length - 1] = { ...previous, t1: segment.t1 };
      } else {
        merged.push(segment);
      }
    }
    const out: Segment[] = [];
    const added: BubbleSpan<B>[] = [];
    for (const s of merged) {
      if (s.anim !== 'idle' || !standsStill(s) || s.t1 - s.t0 < least) {
        out.push(s);
        continue;
      }
      const r0 = s.t0 + margin;
      const r1 = s.t1 - margin;
      out.push({ ...s, t1: r0 });
      out.push({ ...s, t0: r0, t1: r1, anim: rest.anim, yaw: 0, rest: true });
      out.push({ ...s, t0: r1 });
      if (rest.bubble !== undefined) added.push({ t0: r0 + 0.3, t1: r1, bubble: rest.bubble });
    }
    tracks.set(id, out);
    if (added.length > 0) {
      const all = [...(story.bubbles.get(id) ?? []), ...added];
      all.sort((a, b) => a.t0 - b.t0);
      bubbles.set(id, all);
    }
  }
  return { ...story, tracks, bubbles };
}
