// One repository as a flat of the web building: the rooms its residents' roles ask for (laid out
// left to right, filled with a kitchen and a bedroom when narrow), the cast, the main story or
// the solo routines, the pull-request visitor and the building manager. Deterministic: the same
// input always gives the same flat, whatever the residents say.

import type { BilingualText } from '../analysis/model';
import { planWalks, type Point, type Point3, type WalkPlanner } from '../building/planner/walk';
import type { Story } from '../building/planner/story';
import type { CastMember, Flat, FlatLabel, Room } from '../building/staging/types';
import { managerModel } from '../building/street/neighbourhood';
import {
  emptyStory,
  inMainStory,
  mainStory,
  managerStory,
  soloStory,
  type FlatPlaces,
} from './stories';
import {
  ciDoes,
  flatDepth,
  flatDoor,
  flatHeight,
  flatRoomTemplates,
  leastFlatWidth,
  roles,
  roleTable,
  walkway,
  type Role,
  type RoomKind,
} from './tables';

export { managerModel };

export interface FlatResident {
  tech: string;
  role: string;
  color: string;
}

export type FlatStatus = {
  ci?: 'passing' | 'failing';
  prs?: { open: number; conflict?: boolean };
};

export interface FlatInput {
  id: string;
  repo: string;
  language: FlatLabel;
  intro: BilingualText;
  residents: readonly FlatResident[];
  status?: FlatStatus;
  url: string;
  stars: number;
  owner?: string;
}

export type FlatVisitor = CastMember;

export interface FlatRecord extends Flat {
  visitors: FlatVisitor[];
  status: FlatStatus;
  url: string;
  stars: number;
}

const isRole = (role: string): role is Role => (roles as readonly string[]).includes(role);

export function roleInfo(role: Role): { name: BilingualText; does: BilingualText } {
  const row = roleTable[role];
  return { name: row.name, does: row.does };
}

/** What a resident of `role` does; a DevOps resident other than Docker runs the checks. */
export function residentDoes(role: Role, tech: string): BilingualText {
  if (role === 'devops' && tech !== 'Docker') return ciDoes;
  return roleTable[role].does;
}

/** The first resident of each known role, in the roles table's order. */
function presentResidents(residents: readonly FlatResident[]): Map<Role, FlatResident> {
  const first = new Map<Role, FlatResident>();
  for (const r of residents) {
    if (isRole(r.role) && !first.has(r.role)) first.set(r.role, r);
  }
  return new Map(roles.filter((role) => first.has(role)).map((role) => [role, first.get(role)!]));
}

interface PlannedRoom {
  kind: RoomKind;
  id: string;
  label: BilingualText;
  role: Role | null;
}

/**
 * The rooms, left to right. Two roles that want the same kind of room (a game and a coder both
 * want a studio) each get their own: the second one's id gets a "-2" so ids stay distinct, and
 * each resident works at its own desk. A game's studio is signed as the game's.
 */
function planRooms(present: Map<Role, FlatResident>): PlannedRoom[] {
  const rooms: PlannedRoom[] = [];
  const seen = new Map<RoomKind, number>();
  const add = (kind: RoomKind, role: Role | null) => {
    const n = (seen.get(kind) ?? 0) + 1;
    seen.set(kind, n);
    const template = flatRoomTemplates[kind];
    let label = template.label;
    if (role === 'devops') {
      const tech = present.get('devops')!.tech;
      label = { pt: tech, en: tech };
    } else if (role === 'game' || (n > 1 && role)) label = roleTable[role].name;
    rooms.push({ kind, id: n === 1 ? kind : `${kind}-${n}`, label, role });
  };
  for (const role of present.keys()) add(roleTable[role].room, role);
  const hasFront = present.has('frontend');
  const hasBack = present.has('backend');
  if (!seen.has('studio') && !hasFront && (present.size === 1 || !hasBack)) add('studio', null);
  const width = () => rooms.reduce((sum, r) => sum + flatRoomTemplates[r.kind].width, 0);
  if (width() < leastFlatWidth) add('kitchen', null);
  if (width() < leastFlatWidth) add('bedroom', null);
  return rooms;
}

const shift = (p: Point, x0: number): Point => [p[0] + x0, p[1]];

/** Samples closer than this to either end are not looked at: spots may stand by furniture. */
const endReach = 0.2;

function clearLine(planner: WalkPlanner, a: Point, b: Point): boolean {
  const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
  const n = Math.max(1, Math.ceil(length / 0.05));
  for (let k = 0; k <= n; k++) {
    const d = (length * k) / n;
    if (d < endReach || length - d < endReach) continue;
    const p: Point = [a[0] + ((b[0] - a[0]) * k) / n, a[1] + ((b[1] - a[1]) * k) / n];
    if (planner.blocked(p)) return false;
  }
  return true;
}

/**
 * A walk from a to b: straight when nothing stands between; else out to the walkway, along it
 * and in again, the way people cross a flat through its doors; the planner's search only when
 * neither way is free. The search is by far the dearest part of building a flat, and almost every
 * walk in these stories is one of the first two kinds.
 */
function laneRoute(planner: WalkPlanner, a: Point, b: Point): readonly Point[] {
  if (clearLine(planner, a, b)) return [b];
  const out: Point = [a[0], walkway];
  const back: Point = [b[0], walkway];
  const legs: Point[] = [];
  let from = a;
  for (const p of [out, back, b]) {
    if (Math.hypot(p[0] - from[0], p[1] - from[1]) < 1e-9) continue;
    if (!clearLine(planner, from, p) || (p !== b && planner.blocked(p))) return planner.route(a, b);
    legs.push(p);
    from = p;
  }
  return legs.length > 0 ? legs : [b];
}
const shift3 = (p: Point3, x0: number): Point3 => [p[0] + x0, p[1], p[2]];

export function buildFlat(input: FlatInput): FlatRecord {
  const present = presentResidents(input.residents);
  const planned = planRooms(present);
  const rooms: Room[] = [];
  const roomOfRole = new Map<Role | 'kitchen', { x0: number; kind: RoomKind }>();
  let x = 0;
  for (const p of planned) {
    const t = flatRoomTemplates[p.kind];
    const x0 = x;
    x = Math.round((x + t.width) * 1000) / 1000;
    rooms.push({
      id: p.id,
      label: p.label,
      x0,
      x1: x,
      wall: t.wall,
      floor: t.floor,
      furniture: t.furniture.map((f) => ({ ...f, at: shift3(f.at, x0) })),
      decor: t.decor.map((d) => ({ ...d, x: d.x + x0 })),
    });
    if (p.role) roomOfRole.set(p.role, { x0, kind: p.kind });
    if (p.kind === 'kitchen') roomOfRole.set('kitchen', { x0, kind: p.kind });
  }
  const width = x;
  const living = rooms.find((r) => r.id === 'living');
  const tvTemplate = flatRoomTemplates.living.tv!;
  const layout: Flat['layout'] = {
    width,
    depth: flatDepth,
    height: flatHeight,
    door: flatDoor,
    rooms,
    ...(living ? { tv: { at: shift3(tvTemplate.at, living.x0), size: tvTemplate.size } } : {}),
  };

  const planner = planWalks(layout);
  const routes = new Map<string, readonly Point[]>();
  const spot = (role: Role | 'kitchen', name: string): Point | undefined => {
    const room = roomOfRole.get(role);
    const p = room && flatRoomTemplates[room.kind].spots[name];
    return room && p ? shift(p, room.x0) : undefined;
  };
  const entry = ((): Point => {
    const door = spot('security', 'door');
    if (door) return door;
    for (let k = 0; 0.3 + 0.05 * k < width; k++) {
      const p: Point = [Math.round((0.3 + 0.05 * k) * 100) / 100, walkway];
      if (!planner.blocked(p)) return p;
    }
    return [0.3, walkway];
  })();
  const places: FlatPlaces = {
    width,
    entry,
    spot,
    point: (role, name) => {
      const room = roomOfRole.get(role);
      const p = room && flatRoomTemplates[room.kind].points?.[name];
      return room && p ? shift3(p, room.x0) : undefined;
    },
    nearestFree: (p) => planner.nearestFree(p),
    route: (a, b) => {
      const key = `${a[0]},${a[1]}>${b[0]},${b[1]}`;
      let r = routes.get(key);
      if (!r) routes.set(key, (r = laneRoute(planner, a, b)));
      return r;
    },
  };

  const devops = present.get('devops');
  const docker = devops?.tech === 'Docker';
  const status: FlatStatus = input.status ?? {};
  const hasBackend = present.has('backend');
  const stories: Record<string, Story> = {};
  const techs = new Map([...present].map(([role, r]) => [role, r.tech]));
  if (hasBackend) stories.main = mainStory(places, techs, status);
  const visitorStory = hasBackend
    ? 'main'
    : present.has('coder')
      ? 'coder'
      : present.has('game')
        ? 'game'
        : null;
  const prs = (status.prs?.open ?? 0) > 0;
  for (const [role, r] of present) {
    if (inMainStory(role, hasBackend)) continue;
    stories[role] = soloStory(places, role, r.tech, status, {
      visitor: prs && visitorStory === role,
      docker,
    });
  }
  if (present.size === 0) stories.main = emptyStory();

  const cast: CastMember[] = [...present].map(([role, r]) => ({
    id: role,
    tech: r.tech,
    role,
    model: roleTable[role].model,
    color: r.color,
    story: inMainStory(role, hasBackend) ? 'main' : role,
  }));

  const visitors: FlatVisitor[] = [];
  if (prs && visitorStory) {
    visitors.push({
      id: 'visitor',
      tech: 'PR',
      role: 'coder',
      model: 'character-female-d',
      color: '#f2a65a',
      story: visitorStory,
    });
  }
  if (input.owner) {
    stories.manager = managerStory(places, present.size === 0);
    visitors.push({
      id: 'manager',
      tech: `@${input.owner}`,
      title: { pt: 'Síndico', en: 'Manager' },
      role: 'coder',
      model: managerModel(input.owner),
      color: '#2f8fe6',
      story: 'manager',
    });
  }

  return {
    id: input.id,
    repo: input.repo,
    language: input.language,
    docker,
    layout,
    cast,
    stories,
    narrator: narratorOf(stories, cast),
    intro: input.intro,
    visitors: visitors.filter((v) => stories[v.story]?.tracks.has(v.id) === true),
    status,
    url: input.url,
    stars: input.stars,
  };
}

const narratorOrder = [
  'game',
  'coder',
  'frontend',
  'worker',
  'devops',
  'mobile',
  'tests',
  'database',
] as const;

function narratorOf(stories: Record<string, Story>, cast: readonly CastMember[]): string {
  if (stories.main) return 'main';
  const named = narratorOrder.find((role) => stories[role]);
  if (named) return named;
  const first = cast[0];
  if (first && stories[first.story]) return first.story;
  return 'main';
}
