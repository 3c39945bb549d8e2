// A small writer of story beats that remembers where every resident stands, so that "facing the
// front" or "walks back via the same doors" can be said without working positions out by hand.
// Acts for residents it was not given are dropped rather than passed on: the story builder throws
// for those, and a flat must always build.

import type { BilingualText } from '../analysis/model';
import type { Act, Beat, PropHolder, StartSpot } from '../building/planner/story';
import type { Point } from '../building/planner/walk';
import type { StageBubble, StageCaption } from '../building/staging/types';

export type FlatBeat = Beat<StageCaption, StageBubble>;

/** A caption from its two texts and icon. */
export function caption(icon: string, pt: string, en: string): StageCaption {
  return { pt, en, icon };
}

/** A speech bubble: an icon, and a line in both languages when given. */
export function bubble(icon: string, pt?: string, en?: string): StageBubble {
  if (pt === undefined) return { icon };
  const text: BilingualText = { pt, en: en ?? pt };
  return { icon, text };
}

export const anims = {
  work: 'interact-right',
  workLeft: 'interact-left',
  nod: 'emote-yes',
  shake: 'emote-no',
  pickUp: 'pick-up',
  idle: 'idle',
  sit: 'sit',
} as const;

interface BeatSpec {
  dur?: number;
  caption?: StageCaption;
  say?: Record<string, StageBubble>;
  props?: Record<string, PropHolder>;
  flags?: Record<string, boolean>;
}

export class Script {
  readonly start = new Map<string, StartSpot>();
  readonly beats: FlatBeat[] = [];
  private readonly at = new Map<string, Point>();
  private current: { spec: BeatSpec; acts: Map<string, Act> } | null = null;

  place(id: string, at: Point, yaw = 0): void {
    this.start.set(id, { at, yaw });
    this.at.set(id, at);
  }

  has(id: string): boolean {
    return this.at.has(id);
  }

  /** Where the resident will stand once the beats so far have played. */
  where(id: string): Point {
    return this.at.get(id) ?? [0, 0];
  }

  /** A point in front of the resident (towards the viewer). */
  front(id: string): Point {
    const [x, z] = this.where(id);
    return [x, z + 1];
  }

  /** A point behind the resident (towards the back wall). */
  back(id: string): Point {
    const [x, z] = this.where(id);
    return [x, z - 1];
  }

  /** Starts a beat; the acts that follow belong to it until the next one. */
  beat(spec: BeatSpec = {}): this {
    this.flush();
    this.current = { spec, acts: new Map() };
    return this;
  }

  walk(id: string, ...points: Point[]): this {
    if (!this.has(id) || points.length === 0) return this;
    this.act(id, { path: points });
    this.at.set(id, points[points.length - 1]!);
    return this;
  }

  play(id: string, anim: string, face?: Point): this {
    if (!this.has(id)) return this;
    this.act(id, face ? { anim, face } : { anim });
    return this;
  }

  private act(id: string, act: Act): void {
    if (!this.current) this.beat();
    this.current!.acts.set(id, act);
  }

  private flush(): void {
    if (!this.current) return;
    const { spec, acts } = this.current;
    const say = spec.say
      ? Object.fromEntries(Object.entries(spec.say).filter(([id]) => this.has(id)))
      : undefined;
    const beat: FlatBeat = { acts };
    if (spec.dur !== undefined) beat.dur = spec.dur;
    if (spec.caption) beat.caption = spec.caption;
    if (say) beat.say = new Map(Object.entries(say));
    if (spec.props) beat.props = new Map(Object.entries(spec.props));
    if (spec.flags) beat.flags = new Map(Object.entries(spec.flags));
    this.beats.push(beat);
    this.current = null;
  }

  /** The beats written, the last one included. */
  done(): FlatBeat[] {
    this.flush();
    return this.beats;
  }
}
