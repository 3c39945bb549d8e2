// The fixed tables of scene staging: the nine furnished room templates, what each actor role gets
// (room, wall colour, character model, colour, resident word), what each step action carries and
// plays, and the label of each scene kind. Template coordinates are the template's own frame: x
// from the room's left wall, z with the back wall at -1.3 and the open front at +1.3.

import type { ActorRole, SceneKind, StepAction } from '../../analysis/scene';
import type { BilingualText } from '../../analysis/model';
import type { Colour, Decor, FurnitureItem, ResidentWord, Television } from './types';
import type { Point } from '../planner/walk';

export type RoomKind =
  | 'entrance'
  | 'screen'
  | 'desk'
  | 'agent'
  | 'model'
  | 'archive'
  | 'pantry'
  | 'mailroom'
  | 'workshop';

export interface RoomTemplate {
  width: number;
  wall: Colour;
  floor: Colour;
  home: Point;
  face: Point;
  furniture: readonly FurnitureItem[];
  decor: readonly Decor[];
  tv?: Television;
}

/** The back wall of every template, and its open front. */
export const templateBack = -1.3;
export const templateFront = 1.3;

const turned = -Math.PI / 2;

export const roomTemplates: Readonly<Record<RoomKind, RoomTemplate>> = Object.freeze({
  entrance: {
    width: 1.8,
    wall: '#cfe9dc',
    floor: '#dcd5c8',
    home: [0.75, -0.45],
    face: [0.75, 1.2],
    furniture: [
      { model: 'doorway', at: [0.5, 0, -1.2] },
      { model: 'rugDoormat', at: [0.53, 0.004, -0.9] },
      { model: 'coatRack', at: [1.45, 0, -1.1] },
      { model: 'plantSmall1', at: [1.55, 0, 1.05] },
    ],
    decor: [{ kind: 'picture', x: 1.3, y: 1.05, w: 0.34, h: 0.26, color: '#3f9c8f' }],
  },
  screen: {
    width: 2.6,
    wall: '#f7d9c9',
    floor: '#ecd2b0',
    home: [1.3, -0.4],
    face: [1.3, -1.3],
    furniture: [
      { model: 'cabinetTelevision', at: [0.9, 0, -1.05] },
      { model: 'televisionModern', at: [1.3, 0.31, -1.18] },
      { model: 'speaker', at: [0.6, 0, -1.1] },
      { model: 'speaker', at: [1.82, 0, -1.1] },
      { model: 'lampRoundFloor', at: [0.15, 0, -1.08] },
      { model: 'pottedPlant', at: [2.3, 0, -1] },
      { model: 'rugRounded', at: [0.55, 0.004, 0.75] },
    ],
    decor: [{ kind: 'window', x: 2.15, y: 1.05, w: 0.5, h: 0.45 }],
    tv: { at: [1.3, 0.56, -1.11], size: [0.58, 0.33] },
  },
  desk: {
    width: 2.4,
    wall: '#ddd6f3',
    floor: '#e3cfae',
    home: [0.92, -0.62],
    face: [1.5, -0.62],
    furniture: [
      { model: 'desk', at: [1.2, 0, -0.95], rotY: turned },
      { model: 'computerScreen', at: [1.42, 0.38, -0.81], rotY: turned },
      { model: 'computerKeyboard', at: [1.23, 0.38, -0.75], rotY: turned },
      { model: 'bookcaseOpen', at: [1.95, 0, -1.05] },
      { model: 'books', at: [2.05, 0.44, -1.13] },
      { model: 'trashcan', at: [0.2, 0, -1.1] },
    ],
    decor: [{ kind: 'board', x: 0.6, y: 0.95, w: 0.7, h: 0.45 }],
  },
  agent: {
    width: 2.6,
    wall: '#e8e0fb',
    floor: '#e6cfa9',
    home: [1.02, -0.58],
    face: [1.5, -0.58],
    furniture: [
      { model: 'desk', at: [1.3, 0, -0.95], rotY: turned },
      { model: 'laptop', at: [1.34, 0.38, -0.7], rotY: turned },
      { model: 'books', at: [1.5, 0.38, -1.05] },
      { model: 'bookcaseOpen', at: [2.15, 0, -1.05] },
      { model: 'books', at: [2.25, 0.44, -1.13] },
      { model: 'lampSquareFloor', at: [0.2, 0, -1.1] },
    ],
    decor: [
      { kind: 'board', x: 0.65, y: 0.98, w: 0.75, h: 0.48 },
      { kind: 'clock', x: 1.85, y: 1.2, w: 0.22, h: 0.22, color: '#7c5cff' },
    ],
  },
  model: {
    width: 2.2,
    wall: '#d6eef5',
    floor: '#e0d3bf',
    home: [0.95, -0.5],
    face: [0.95, -1.3],
    furniture: [
      { model: 'sideTable', at: [0.8, 0, -1.08] },
      { model: 'computerScreen', at: [0.9, 0.38, -1.16] },
      { model: 'lampSquareTable', at: [0.5, 0.38, -1.15] },
      { model: 'bookcaseClosed', at: [1.55, 0, -1.05] },
    ],
    decor: [{ kind: 'picture', x: 1.75, y: 1.08, w: 0.36, h: 0.26, color: '#10a37f' }],
  },
  archive: {
    width: 2.4,
    wall: '#f4e6b8',
    floor: '#d9cdb5',
    home: [1.3, -0.55],
    face: [1.3, -1.3],
    furniture: [
      { model: 'bookcaseClosedWide', at: [0.3, 0, -1.05] },
      { model: 'bookcaseOpen', at: [1.12, 0, -1.05] },
      { model: 'books', at: [1.2, 0.44, -1.13] },
      { model: 'bookcaseClosedWide', at: [1.56, 0, -1.05] },
      { model: 'cardboardBoxClosed', at: [2.12, 0, 1] },
    ],
    decor: [],
  },
  pantry: {
    width: 1.9,
    wall: '#fde3d2',
    floor: '#e9dccb',
    home: [0.75, -0.45],
    face: [0.55, -1.3],
    furniture: [
      { model: 'kitchenFridgeSmall', at: [0.35, 0, -1.01] },
      { model: 'kitchenBar', at: [0.85, 0, -1.09] },
      { model: 'kitchenCoffeeMachine', at: [0.97, 0.42, -1.06] },
    ],
    decor: [],
  },
  mailroom: {
    width: 2.1,
    wall: '#e4f0d4',
    floor: '#ddd2bd',
    home: [0.6, -0.55],
    face: [0.6, -1.3],
    furniture: [
      { model: 'kitchenBar', at: [0.3, 0, -1.09] },
      { model: 'kitchenBar', at: [0.73, 0, -1.09] },
      { model: 'books', at: [0.4, 0.42, -1.15] },
      { model: 'books', at: [0.85, 0.42, -1.15] },
      { model: 'cardboardBoxOpen', at: [1.65, 0, -1] },
    ],
    decor: [{ kind: 'picture', x: 1.55, y: 1, w: 0.4, h: 0.28, color: '#86c784' }],
  },
  workshop: {
    width: 2,
    wall: '#dcebfb',
    floor: '#d3dbe6',
    home: [0.85, -0.45],
    face: [1.3, -1.3],
    furniture: [
      { model: 'sideTable', at: [0.35, 0, -1.08] },
      { model: 'radio', at: [0.42, 0.38, -1.16] },
      { model: 'cardboardBoxClosed', at: [1.2, 0, -1.05], tint: '#f2a65a' },
      { model: 'cardboardBoxClosed', at: [1.43, 0, -1.05], tint: '#f2a65a' },
      { model: 'cardboardBoxClosed', at: [1.32, 0.28, -1.03], tint: '#f2a65a' },
    ],
    decor: [{ kind: 'clock', x: 0.9, y: 1.15, w: 0.24, h: 0.24, color: '#f2a65a' }],
  },
});

export interface RoleStaging {
  room: RoomKind;
  /** Replaces the template's wall colour when set. */
  wall?: Colour;
  model: string;
  color: Colour;
  resident: ResidentWord;
}

export const roleStaging: Readonly<Record<ActorRole, RoleStaging>> = Object.freeze({
  person: { room: 'entrance', model: 'character-female-d', color: '#f2a65a', resident: 'coder' },
  screen: { room: 'screen', model: 'character-female-b', color: '#61dafb', resident: 'frontend' },
  api: {
    room: 'desk',
    wall: '#ddd6f3',
    model: 'character-male-d',
    color: '#7c5cff',
    resident: 'backend',
  },
  security: {
    room: 'desk',
    wall: '#cfe9dc',
    model: 'character-male-c',
    color: '#3f9c8f',
    resident: 'security',
  },
  service: {
    room: 'desk',
    wall: '#d5ecd9',
    model: 'character-male-f',
    color: '#2f8fe6',
    resident: 'backend',
  },
  agent: { room: 'agent', model: 'character-female-a', color: '#a855f7', resident: 'coder' },
  llm: { room: 'model', model: 'character-female-e', color: '#10a37f', resident: 'coder' },
  tool: { room: 'workshop', model: 'character-male-a', color: '#f59e0b', resident: 'devops' },
  worker: { room: 'mailroom', model: 'character-female-f', color: '#37814a', resident: 'worker' },
  queue: {
    room: 'mailroom',
    wall: '#e4f0d4',
    model: 'character-female-f',
    color: '#37814a',
    resident: 'worker',
  },
  database: { room: 'archive', model: 'character-male-b', color: '#4169e1', resident: 'database' },
  cache: { room: 'pantry', model: 'character-female-c', color: '#dc382d', resident: 'cache' },
  external: {
    room: 'mailroom',
    wall: '#fbe0cf',
    model: 'character-male-e',
    color: '#8d6748',
    resident: 'devops',
  },
});

/** The colour of each actor role, shared by every view that colours actors. */
export const kindColors: Readonly<Record<ActorRole, Colour>> = Object.freeze(
  Object.fromEntries(Object.entries(roleStaging).map(([role, row]) => [role, row.color])) as Record<
    ActorRole,
    Colour
  >,
);

/** Tried in this order when a role's model is already taken in the flat. */
export const spareCharacterModels: readonly string[] = Object.freeze([
  'character-male-a',
  'character-male-e',
  'character-female-c',
  'character-male-f',
  'character-female-f',
  'character-male-b',
  'character-female-e',
  'character-male-c',
]);

/** Every character model the building uses. */
export const characterModels: readonly string[] = Object.freeze([
  'character-female-a',
  'character-female-b',
  'character-female-c',
  'character-female-d',
  'character-female-e',
  'character-female-f',
  'character-male-a',
  'character-male-b',
  'character-male-c',
  'character-male-d',
  'character-male-e',
  'character-male-f',
]);

export type PropName = 'letter' | 'box';

export interface ActionStaging {
  prop: PropName;
  icon: string;
  animation: string;
  done: string;
}

export const stepActionTable: Readonly<Record<StepAction, ActionStaging>> = Object.freeze({
  ask: { prop: 'letter', icon: '\u{1F4E8}', animation: 'interact-right', done: '\u{1F9D0}' },
  check: { prop: 'letter', icon: '\u{1F511}', animation: 'interact-right', done: '\u{1F50D}' },
  call: { prop: 'letter', icon: '\u{1F4CB}', animation: 'interact-right', done: '\u{1F4BC}' },
  fetch: { prop: 'letter', icon: '\u{1F50E}', animation: 'pick-up', done: '\u{1F4E6}' },
  save: { prop: 'box', icon: '\u{1F4BE}', animation: 'interact-right', done: '\u{1F5C4}\u{FE0F}' },
  think: { prop: 'letter', icon: '\u{1F4DC}', animation: 'interact-right', done: '\u{1F4DC}' },
  decide: { prop: 'letter', icon: '\u{1F914}', animation: 'emote-yes', done: '\u{1F4A1}' },
  'use-tool': {
    prop: 'letter',
    icon: '\u{1F6E0}\u{FE0F}',
    animation: 'interact-right',
    done: '\u{1F527}',
  },
  reply: { prop: 'box', icon: '\u{1F4E6}', animation: 'emote-yes', done: '\u{1F44D}' },
  show: { prop: 'box', icon: '\u{1F5A5}\u{FE0F}', animation: 'emote-yes', done: '\u{2728}' },
  queue: { prop: 'letter', icon: '\u{2709}\u{FE0F}', animation: 'pick-up', done: '\u{1F4EC}' },
  send: { prop: 'letter', icon: '\u{1F4E4}', animation: 'interact-left', done: '\u{1F680}' },
});

/** Every clip name staging asks the character models for. */
export const stagingClips: readonly string[] = Object.freeze([
  'idle',
  'walk',
  'holding-both',
  ...new Set(Object.values(stepActionTable).map((row) => row.animation)),
]);

export interface SceneKindLabel extends BilingualText {
  color: Colour;
}

export const sceneKindTable: Readonly<Record<SceneKind, SceneKindLabel>> = Object.freeze({
  authored: { en: "Author's script", pt: 'Roteiro do autor', color: '#7c5cff' },
  features: { en: 'Features', pt: 'Funcionalidades', color: '#e05d8c' },
  journey: { en: 'Journey', pt: 'Jornada', color: '#d9480f' },
  agent: { en: 'AI agent', pt: 'Agente de IA', color: '#a855f7' },
  request: { en: 'Request', pt: 'Pedido', color: '#2f8fe6' },
  job: { en: 'Background', pt: 'Segundo plano', color: '#37814a' },
  overview: { en: 'Overview', pt: 'Visão geral', color: '#f2a65a' },
  commit: { en: 'Commit', pt: 'Commit', color: '#3f9c8f' },
  activity: { en: 'Activity', pt: 'Atividade', color: '#f28c28' },
});

export const entranceLabel: BilingualText = Object.freeze({ en: 'Entrance', pt: 'Entrada' });

function distinct(values: Iterable<string>): string[] {
  return [...new Set(values)];
}

/** What the player preloads: every furniture model of the templates and every character model. */
export const stagingModels: {
  readonly furniture: readonly string[];
  readonly characters: readonly string[];
} = Object.freeze({
  furniture: Object.freeze(
    distinct(Object.values(roomTemplates).flatMap((t) => t.furniture.map((f) => f.model))),
  ),
  characters: Object.freeze(
    distinct([...Object.values(roleStaging).map((r) => r.model), ...spareCharacterModels]),
  ),
});
