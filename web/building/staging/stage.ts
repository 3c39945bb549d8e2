// Scene staging: one scene of the project becomes one floor of the building. The cast gets rooms
// furnished from their role's template (side by side for up to three members, two rows of
// offices with a corridor for more), character models, colours and home spots; the steps become
// timed beats (walks along the lane, gestures, bubbles, the carried letter or box, captions, the
// television) that the story builder turns into the floor's looping timeline. A pure function of
// its arguments: the studio calls it whenever it recomputes its scenes.

import type { BilingualText, Lang } from '../../analysis/model';
import type { Actor, ActorRole, Flow, Step, StepAction } from '../../analysis/scene';
import {
  footprint,
  itemHeight,
  planWalks,
  type Point,
  type Rect,
  type WalkPlanner,
} from '../planner/walk';
import {
  buildStory,
  defaultWalkSpeed,
  keyedEntries,
  type Act,
  type Beat,
  type KeyedInput,
} from '../planner/story';
import {
  entranceLabel,
  roleStaging,
  roomTemplates,
  sceneKindTable,
  spareCharacterModels,
  stepActionTable,
  templateBack,
  type ActionStaging,
  type PropName,
  type RoleStaging,
  type RoomTemplate,
} from './tables';
import type {
  CastMember,
  Colour,
  Decor,
  FlatLabel,
  FlatPlan,
  FlatLayout,
  FurnitureItem,
  Room,
  StageBubble,
  StageCaption,
  StagedFlat,
  Television,
} from './types';

export interface StageOptions {
  /** Heat per actor id (missing ids count as 0); tints the member's walls towards orange. */
  heat?: KeyedInput<number>;
  /** Replaces the scene kind's label. */
  label?: FlatLabel;
}

/** Seconds a reader needs for a text: 1 s plus a third of a second per word, 2.6 s to 9 s. */
export function readingTime(text: BilingualText): number {
  const words = (s: string | undefined) =>
    typeof s === 'string'
      ? s
          .trim()
          .split(/\s+/)
          .filter((w) => w.length > 0).length
      : 0;
  const w = Math.max(words(text.pt), words(text.en));
  return Math.min(9, Math.max(2.6, 1 + w / 3));
}

const hotChannels = [249, 168, 106] as const;

/**
 * The colour moved towards a warm orange by its heat: heat 1 (or more) goes three quarters of
 * the way, 0 (or less, or not a number) leaves the colour as it is.
 */
export function heatTint(colour: Colour, heat: number): Colour {
  const n = Math.min(1, Math.max(0, Number.isFinite(heat) ? heat : 0)) * 0.75;
  if (n === 0) return colour;
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour);
  if (!m) return colour;
  return (
    '#' +
    hotChannels
      .map((t, k) => {
        const c = parseInt(m[k + 1]!, 16);
        return Math.round(c + (t - c) * n)
          .toString(16)
          .padStart(2, '0');
      })
      .join('')
  );
}

export const stripDepth = 2.6;
export const officeDepth = 4.6;
export const flatHeight = 1.55;
export const doorGap: readonly [number, number] = Object.freeze([0.05, 0.95]) as readonly [
  number,
  number,
];
export const stripLane = 0.55;
export const officeLane = 0.1;
export const officeCell = 2.5;
export const officeThreshold = 4;
const stripMeetingZ = 0.5;
const backMeetingZ = -0.18;
const frontMeetingZ = 0.38;
const backRowRoles: ReadonlySet<ActorRole> = new Set([
  'person',
  'screen',
  'database',
  'cache',
  'llm',
]);

/** A member as staging sees it while building the flat. */
interface Member {
  actor: Actor;
  role: RoleStaging;
  room: Room;
  home: Point;
  face: Point;
  meetingZ: number;
  /** The template's television placed in this room, if the template has one. */
  tv?: Television;
}

function roleOf(actor: Actor): RoleStaging {
  return Object.hasOwn(roleStaging, actor.kind) ? roleStaging[actor.kind] : roleStaging.service;
}

function actionOf(step: Step): ActionStaging {
  const action: StepAction =
    step.action && Object.hasOwn(stepActionTable, step.action) ? step.action : 'ask';
  return stepActionTable[action];
}

/** The cast in staging order, and the steps whose two members are both known. */
export function castOf(flow: Flow): { cast: Actor[]; steps: Step[] } {
  const byId = new Map<string, Actor>();
  for (const actor of flow.actors) if (!byId.has(actor.id)) byId.set(actor.id, actor);
  const cast: Actor[] = [];
  const seen = new Set<string>();
  const add = (actor: Actor | undefined) => {
    if (actor && !seen.has(actor.id)) {
      seen.add(actor.id);
      cast.push(actor);
    }
  };
  const steps = flow.steps.filter((s) => byId.has(s.from) && byId.has(s.to));
  add(flow.actors.find((a) => a.kind === 'person'));
  for (const step of steps) {
    add(byId.get(step.from));
    add(byId.get(step.to));
  }
  return { cast, steps };
}

const mirrorZ = (z: number) => 1.0 - z;

function shiftItem(item: FurnitureItem, dx: number, dz: number): FurnitureItem {
  return { ...item, at: [item.at[0] + dx, item.at[1], item.at[2] + dz] };
}

/**
 * A template's floor item turned round for a front-row room: turned by π − r, its z mirrored,
 * then moved so that its footprint starts at the same x as before and at the mirror of the old
 * footprint's far edge (so it stays against the mirrored back wall).
 */
function mirrorFloorItem(item: FurnitureItem): FurnitureItem {
  const turnedItem: FurnitureItem = {
    ...item,
    at: [item.at[0], item.at[1], mirrorZ(item.at[2])],
    rotY: Math.PI - (item.rotY ?? 0),
  };
  const before = footprint(item);
  const after = footprint(turnedItem);
  if (!before || !after) return turnedItem;
  return shiftItem(turnedItem, before.x0 - after.x0, mirrorZ(before.z1) - after.z0);
}

function mirrorRaisedItem(item: FurnitureItem): FurnitureItem {
  return {
    ...item,
    at: [item.at[0], item.at[1], mirrorZ(item.at[2])],
    rotY: Math.PI - (item.rotY ?? 0),
  };
}

const standingLevel = 0.25;
const backKeep = 1.75;
const frontKeep = 1.55;
const frontTallest = 0.5;

function frontFurniture(template: RoomTemplate, dx: number): FurnitureItem[] {
  const floor: FurnitureItem[] = [];
  const raised: FurnitureItem[] = [];
  for (const item of template.furniture) {
    const placed = shiftItem(item, dx, 0);
    if (item.at[1] <= standingLevel) {
      if (item.at[2] - templateBack <= frontKeep && itemHeight(item) <= frontTallest) {
        floor.push(mirrorFloorItem(placed));
      }
    } else {
      raised.push(mirrorRaisedItem(placed));
    }
  }
  const bases = floor.map(footprint).filter((r) => r !== null);
  const onTop = raised.filter((item) =>
    bases.some(
      (r) => item.at[0] > r.x0 && item.at[0] < r.x1 && item.at[2] > r.z0 && item.at[2] < r.z1,
    ),
  );
  return [...floor, ...onTop];
}

interface Plan {
  layout: FlatLayout;
  members: Member[];
}

/** Where a member's room stands and what it holds, in the flat's frame. */
interface Placement {
  cell: Pick<Room, 'x0' | 'x1' | 'z0' | 'z1' | 'row'>;
  furniture: FurnitureItem[];
  decor: Decor[];
  /** Moves a template point (home, face, television) into the flat. */
  place: (p: Point) => Point;
  meetingZ: number;
}

function placeMember(
  actor: Actor,
  heat: Map<string, number>,
  layout: (template: RoomTemplate) => Placement,
): Member {
  const role = roleOf(actor);
  const template = roomTemplates[role.room];
  const { cell, furniture, decor, place, meetingZ } = layout(template);
  const room: Room = {
    id: actor.id,
    label:
      actor.kind === 'person' ? { ...entranceLabel } : { en: actor.name.en, pt: actor.name.pt },
    ...cell,
    wall: heatTint(role.wall ?? template.wall, heat.get(actor.id) ?? 0),
    floor: template.floor,
    furniture,
    decor,
  };
  let tv: Television | undefined;
  if (template.tv) {
    const [x, z] = place([template.tv.at[0], template.tv.at[2]]);
    tv = { at: [x, template.tv.at[1], z], size: template.tv.size };
  }
  return {
    actor,
    role,
    room,
    home: place(template.home),
    face: place(template.face),
    meetingZ,
    tv,
  };
}

function flatLayout(
  plan: FlatPlan,
  width: number,
  members: Member[],
  tvFrom: readonly Member[],
  walls?: Rect[],
): FlatLayout {
  const layout: FlatLayout = {
    width,
    depth: plan === 'office' ? officeDepth : stripDepth,
    height: flatHeight,
    door: [doorGap[0], doorGap[1]],
    rooms: members.map((m) => m.room),
    plan,
    lane: plan === 'office' ? officeLane : stripLane,
  };
  if (walls) layout.walls = walls;
  const tv = tvFrom.find((m) => m.tv)?.tv;
  if (tv) layout.tv = tv;
  return layout;
}

function stripPlan(cast: Actor[], heat: Map<string, number>): Plan {
  let x = 0;
  const members = cast.map((actor) =>
    placeMember(actor, heat, (template) => {
      const dx = x;
      x += template.width;
      return {
        cell: { x0: dx, x1: dx + template.width },
        furniture: template.furniture.map((item) => shiftItem(item, dx, 0)),
        decor: template.decor.map((d) => ({ ...d, x: d.x + dx })),
        place: (p) => [p[0] + dx, p[1]],
        meetingZ: stripMeetingZ,
      };
    }),
  );
  return { layout: flatLayout('strip', x, members, members), members };
}

const backRow = { z0: -2.3, z1: -0.4, row: 'back' } as const;
const frontRow = { z0: 0.6, z1: 2.3, row: 'front' } as const;
const cellWall = (i: number, row: { z0: number; z1: number }): Rect => ({
  x0: officeCell * i - 0.03,
  z0: row.z0,
  x1: officeCell * i + 0.03,
  z1: row.z1,
});

function officePlan(cast: Actor[], heat: Map<string, number>): Plan {
  const backCap = Math.ceil(cast.length / 2);
  const frontCap = cast.length - backCap;
  const back: Actor[] = [];
  const front: Actor[] = [];
  for (const actor of cast) {
    const toBack =
      (backRowRoles.has(actor.kind) && back.length < backCap) || front.length >= frontCap;
    (toBack ? back : front).push(actor);
  }
  const cellShift = (i: number, template: RoomTemplate) =>
    officeCell * i + (officeCell - template.width) / 2;
  const backMembers = back.map((actor, i) =>
    placeMember(actor, heat, (template) => {
      const dx = cellShift(i, template);
      return {
        cell: { x0: officeCell * i, x1: officeCell * (i + 1), ...backRow },
        furniture: template.furniture
          .filter((item) => item.at[2] - templateBack <= backKeep)
          .map((item) => shiftItem(item, dx, -1.0)),
        decor: template.decor.map((d) => ({ ...d, x: d.x + dx })),
        place: (p) => [p[0] + dx, p[1] - 1.0],
        meetingZ: backMeetingZ,
      };
    }),
  );
  const frontMembers = front.map((actor, i) =>
    placeMember(actor, heat, (template) => {
      const dx = cellShift(i, template);
      return {
        cell: { x0: officeCell * i, x1: officeCell * (i + 1), ...frontRow },
        furniture: frontFurniture(template, dx),
        decor: [],
        place: (p) => [p[0] + dx, mirrorZ(p[1])],
        meetingZ: frontMeetingZ,
      };
    }),
  );
  const walls = [
    ...backMembers.slice(1).map((_, k) => cellWall(k + 1, backRow)),
    ...frontMembers.slice(1).map((_, k) => cellWall(k + 1, frontRow)),
  ];
  const byId = new Map([...backMembers, ...frontMembers].map((m) => [m.actor.id, m]));
  const members = cast.map((a) => byId.get(a.id)!);
  return {
    layout: flatLayout('office', officeCell * back.length, members, backMembers, walls),
    members,
  };
}

/** Each member's character model: its role's, or the first free spare when that is taken. */
export function castModels(roles: readonly RoleStaging[]): string[] {
  const taken = new Set<string>();
  return roles.map((role) => {
    let model = role.model;
    if (taken.has(model)) model = spareCharacterModels.find((m) => !taken.has(m)) ?? role.model;
    taken.add(model);
    return model;
  });
}

const near = (a: Point, b: Point) => Math.abs(a[0] - b[0]) < 1e-6 && Math.abs(a[1] - b[1]) < 1e-6;

/** The points of a walk: onto the lane, along it, and off it to the target. */
export function lanePath(from: Point, to: Point, lane: number): Point[] {
  const candidates: Point[] = [];
  if (Math.abs(from[1] - lane) > 0.05) candidates.push([from[0], lane]);
  candidates.push([to[0], lane], to);
  const out: Point[] = [];
  let previous = from;
  for (const p of candidates) {
    if (near(p, previous)) continue;
    out.push(p);
    previous = p;
  }
  return out;
}

type Where = { home: true } | { home: false; with: string; at: Point };

/** Builds the beats of the kept steps, tracking who is at home and who is visiting whom. */
class Choreography {
  readonly beats: Beat<StageCaption, StageBubble>[] = [];
  private readonly where = new Map<string, Where>();

  constructor(
    private readonly members: Map<string, Member>,
    private readonly lane: number,
    private readonly planner: WalkPlanner,
  ) {
    for (const id of members.keys()) this.where.set(id, { home: true });
  }

  private spot(id: string): Point {
    const w = this.where.get(id)!;
    return w.home ? this.members.get(id)!.home : w.at;
  }

  private walkTo(id: string, target: Point): Act | null {
    const path = lanePath(this.spot(id), target, this.lane);
    return path.length > 0 ? { path } : null;
  }

  /** Acts that bring home every away member except the two named and persons. */
  private sendHome(acts: Map<string, Act>, a: string, b: string): void {
    for (const [id, w] of this.where) {
      if (w.home || id === a || id === b || this.members.get(id)!.actor.kind === 'person') continue;
      this.goHome(acts, id);
    }
  }

  private goHome(acts: Map<string, Act>, id: string): void {
    if (this.where.get(id)!.home) return;
    const act = this.walkTo(id, this.members.get(id)!.home);
    if (act) acts.set(id, act);
    this.where.set(id, { home: true });
  }

  private meetingSpot(visitor: string, host: string): Point {
    const m = this.members.get(host)!;
    let k = 0;
    for (const [id, w] of this.where) if (id !== visitor && !w.home && w.with === host) k++;
    const x = m.home[0] + (k === 0 ? 0.48 : -0.42);
    const clamped = Math.min(m.room.x1 - 0.2, Math.max(m.room.x0 + 0.2, x));
    return this.planner.nearestFree([clamped, m.meetingZ + 0.1 * k]);
  }

  opening(): void {
    this.beats.push({ dur: 0.6, flags: { tv: false }, props: { letter: null, box: null } });
  }

  step(step: Step): void {
    const action = actionOf(step);
    const r = readingTime(step.text);
    const caption: StageCaption = { en: step.text.en, pt: step.text.pt, icon: action.icon };
    const bubble: StageBubble = step.say
      ? { icon: action.icon, text: step.say }
      : { icon: action.icon };
    const done: StageBubble = { icon: action.done };
    const holding = (holder: string) => heldBy(action.prop, holder);
    const { from, to } = step;
    const acts = new Map<string, Act>();
    this.sendHome(acts, from, to);
    // The first beat of a visit or a reply: the sender's bubble and the prop in its hands.
    const handOver = () =>
      this.beats.push({
        dur: 0.9,
        caption,
        say: new Map([[from, bubble]]),
        props: holding(from),
        acts,
      });

    if (from === to) {
      const member = this.members.get(from)!;
      const show = step.action === 'show';
      if (this.where.get(from)!.home) {
        const anim = step.action === 'decide' ? 'idle' : action.animation;
        acts.set(from, { anim, face: member.face });
        this.beats.push({
          dur: Math.max(1.9, r),
          caption,
          say: new Map([[from, bubble]]),
          acts,
          ...(show ? { flags: { tv: true } } : {}),
        });
      } else {
        this.goHome(acts, from);
        this.beats.push({ dur: 0.8, caption, acts });
        const anim = step.action === 'decide' ? 'emote-yes' : action.animation;
        this.beats.push({
          dur: Math.max(1.8, r - 0.8),
          say: new Map([[from, bubble]]),
          acts: new Map([[from, { anim, face: member.face }]]),
          ...(show ? { flags: { tv: true } } : {}),
        });
      }
      if (step.action === 'decide') {
        this.beats.push({
          dur: 1.1,
          say: new Map([[from, done]]),
          acts: new Map([[from, { anim: 'emote-yes', face: [member.home[0], 2] }]]),
        });
      }
      return;
    }

    const receiverWhere = this.where.get(to)!;
    if (!receiverWhere.home && receiverWhere.with === from) {
      const sender = this.members.get(from)!;
      if (this.where.get(from)!.home) acts.set(from, { anim: 'interact-right', face: sender.face });
      else this.goHome(acts, from);
      handOver();
      const receiverSpot = this.spot(to);
      const anim = action.animation === 'pick-up' ? 'emote-yes' : action.animation;
      this.beats.push({
        dur: Math.max(1.3, r - 0.9),
        props: { [action.prop]: to },
        say: new Map([[to, done]]),
        acts: new Map<string, Act>([
          [from, { anim: 'interact-right', face: receiverSpot }],
          [to, { anim, face: sender.home }],
        ]),
      });
      return;
    }

    const receiver = this.members.get(to)!;
    this.goHome(acts, to);
    const senderWhere = this.where.get(from)!;
    const target =
      !senderWhere.home && senderWhere.with === to ? senderWhere.at : this.meetingSpot(from, to);
    const walk = this.walkTo(from, target);
    if (walk) acts.set(from, walk);
    this.where.set(from, { home: false, with: to, at: target });
    handOver();
    const face = action.animation === 'pick-up' ? receiver.face : target;
    this.beats.push({
      dur: Math.max(1.5, r - 0.9),
      props: { [action.prop]: to },
      say: new Map([[to, done]]),
      acts: new Map<string, Act>([
        [to, { anim: action.animation, face }],
        [from, { anim: 'idle', face: receiver.home }],
      ]),
    });
  }

  closing(): void {
    const acts = new Map<string, Act>();
    for (const id of this.where.keys()) this.goHome(acts, id);
    this.beats.push({ acts, props: { letter: null, box: null } });
    this.beats.push({ dur: 1.4, flags: { tv: false } });
  }
}

function heldBy(prop: PropName, holder: string): Record<PropName, string | null> {
  return prop === 'letter' ? { letter: holder, box: null } : { letter: null, box: holder };
}

function sceneLabel(flow: Flow, lang: Lang, label: FlatLabel | undefined): FlatLabel {
  if (label) return { name: label.name, color: label.color };
  const row =
    flow.kind && Object.hasOwn(sceneKindTable, flow.kind) ? sceneKindTable[flow.kind] : null;
  return row ? { name: row[lang], color: row.color } : { name: '', color: '#999999' };
}

/**
 * Stages a scene as a floor of the building in the language `lang`. Steps that name an actor the
 * scene does not list are dropped; a scene left without steps still gives a valid flat whose
 * story is the opening and closing pauses.
 */
export function stageFlow(flow: Flow, lang: Lang, options: StageOptions = {}): StagedFlat {
  const { cast, steps } = castOf(flow);
  const heat = new Map<string, number>(keyedEntries(options.heat));
  const plan = cast.length >= officeThreshold ? officePlan(cast, heat) : stripPlan(cast, heat);
  const planner = planWalks(plan.layout);
  const models = castModels(plan.members.map((m) => m.role));
  const members = new Map(plan.members.map((m) => [m.actor.id, m]));

  const choreography = new Choreography(members, plan.layout.lane!, planner);
  choreography.opening();
  for (const step of steps) choreography.step(step);
  choreography.closing();

  const start = new Map(plan.members.map((m) => [m.actor.id, { at: m.home, yaw: 0 }]));
  const story = buildStory(start, choreography.beats, defaultWalkSpeed, planner.route);

  const castMembers: CastMember[] = plan.members.map((m, i) => ({
    id: m.actor.id,
    tech: m.actor.name[lang],
    role: m.role.resident,
    model: models[i]!,
    color: m.role.color,
    story: 'main',
  }));

  return {
    id: flow.id,
    repo: flow.title[lang],
    language: sceneLabel(flow, lang, options.label),
    docker: false,
    layout: plan.layout,
    cast: castMembers,
    stories: { main: story },
    narrator: 'main',
    intro: { en: flow.summary.en, pt: flow.summary.pt },
    visitors: [],
    status: {},
  };
}
