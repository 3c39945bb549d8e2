// The fixed tables of a web flat: the eleven resident roles in the order their rooms are laid out
// (room, character model, name and what the resident does), and the twelve furnished room
// templates with their named spots and props. Template coordinates are the room's own frame: x
// from its left wall over its width, z from -1.3 at the back wall to +1.3 at the open front, y up.

import type { BilingualText } from '../analysis/model';
import type { Point, Point3 } from '../building/planner/walk';
import type { Colour, Decor, FurnitureItem } from '../building/staging/types';

export const roles = [
  'mobile',
  'frontend',
  'security',
  'backend',
  'cache',
  'tests',
  'database',
  'worker',
  'devops',
  'game',
  'coder',
] as const;

export type Role = (typeof roles)[number];

export type RoomKind =
  | 'living'
  | 'hall'
  | 'office'
  | 'lab'
  | 'archive'
  | 'pantry'
  | 'mailroom'
  | 'workshop'
  | 'balcony'
  | 'studio'
  | 'kitchen'
  | 'bedroom';

export interface RoleRow {
  room: RoomKind;
  model: string;
  name: BilingualText;
  does: BilingualText;
}

export const roleTable: Readonly<Record<Role, RoleRow>> = Object.freeze({
  mobile: {
    room: 'balcony',
    model: 'character-female-a',
    name: { pt: 'Mobile', en: 'Mobile' },
    does: { pt: 'Leva o app para o celular', en: 'Takes the app out on a phone' },
  },
  frontend: {
    room: 'living',
    model: 'character-female-b',
    name: { pt: 'Front-end', en: 'Front end' },
    does: {
      pt: 'Pede os dados e monta a página na tela',
      en: 'Asks for data and puts the page on screen',
    },
  },
  security: {
    room: 'hall',
    model: 'character-male-c',
    name: { pt: 'Segurança', en: 'Security' },
    does: { pt: 'Confere quem pode entrar', en: 'Checks who is allowed in' },
  },
  backend: {
    room: 'office',
    model: 'character-male-d',
    name: { pt: 'Back-end', en: 'Back end' },
    does: { pt: 'Lê os pedidos e manda as respostas', en: 'Reads requests and sends the answers' },
  },
  cache: {
    room: 'pantry',
    model: 'character-female-c',
    name: { pt: 'Cache', en: 'Cache' },
    does: {
      pt: 'Entrega na hora o que acabaram de pedir',
      en: 'Hands over what was asked a moment ago',
    },
  },
  tests: {
    room: 'lab',
    model: 'character-female-e',
    name: { pt: 'Testes', en: 'Tests' },
    does: { pt: 'Confere cada pacote antes de sair', en: 'Checks every parcel before it leaves' },
  },
  database: {
    room: 'archive',
    model: 'character-male-b',
    name: { pt: 'Banco de dados', en: 'Database' },
    does: { pt: 'Guarda os dados nas prateleiras', en: 'Keeps the data on the shelves' },
  },
  worker: {
    room: 'mailroom',
    model: 'character-female-f',
    name: { pt: 'Tarefas em segundo plano', en: 'Background jobs' },
    does: {
      pt: 'Cuida do correio que não precisa ser agora',
      en: 'Sorts the mail nobody needs right now',
    },
  },
  devops: {
    room: 'workshop',
    model: 'character-male-e',
    name: { pt: 'DevOps', en: 'DevOps' },
    does: {
      pt: 'Monta o contêiner onde todos moram',
      en: 'Builds the container everyone lives in',
    },
  },
  game: {
    room: 'studio',
    model: 'character-male-a',
    name: { pt: 'Jogo', en: 'Game' },
    does: {
      pt: 'Joga sem parar para pegar os bugs',
      en: 'Plays the game over and over to catch the bugs',
    },
  },
  coder: {
    room: 'studio',
    model: 'character-male-a',
    name: { pt: 'Código', en: 'Code' },
    does: { pt: 'Escreve o código', en: 'Writes the code' },
  },
});

/** What a DevOps resident other than Docker does. */
export const ciDoes: BilingualText = Object.freeze({
  pt: 'Roda as verificações a cada push',
  en: 'Runs the checks on every push',
});

export interface FlatRoomTemplate {
  label: BilingualText;
  width: number;
  wall: Colour;
  floor: Colour;
  furniture: readonly FurnitureItem[];
  decor: readonly Decor[];
  /** Named places on the floor, (x, z); the first is where a solo resident starts. */
  spots: Readonly<Record<string, Point>>;
  /** Named places in the air where a prop lies, (x, y, z). */
  points?: Readonly<Record<string, Point3>>;
  /** The television screen's centre and size. */
  tv?: { at: Point3; size: readonly [number, number] };
}

const turned = -Math.PI / 2;
const dockerBlue = '#2f8fe6';

export const flatRoomTemplates: Readonly<Record<RoomKind, FlatRoomTemplate>> = Object.freeze({
  living: {
    label: { pt: 'Front-end', en: 'Front end' },
    width: 3,
    wall: '#f7d9c9',
    floor: '#ecd2b0',
    furniture: [
      { model: 'rugRounded', at: [0.95, 0.004, 0.95] },
      { model: 'cabinetTelevision', at: [1.09, 0, -1.03] },
      { model: 'televisionModern', at: [1.5, 0.31, -1.17] },
      { model: 'speaker', at: [0.8, 0, -1.08] },
      { model: 'speaker', at: [1.98, 0, -1.08] },
      { model: 'loungeSofa', at: [1.2, 0, -0.15] },
      { model: 'pillowBlue', at: [1.35, 0.25, -0.33] },
      { model: 'tableCoffee', at: [1.35, 0, 0.4] },
      { model: 'lampRoundFloor', at: [0.15, 0, -1.08] },
      { model: 'pottedPlant', at: [2.78, 0, -1.1] },
      { model: 'books', at: [1.15, 0.31, -1.1] },
    ],
    decor: [
      { kind: 'window', x: 0.55, y: 1.05, w: 0.5, h: 0.45 },
      { kind: 'picture', x: 2.3, y: 1.1, w: 0.34, h: 0.26, color: '#e2554f' },
      { kind: 'picture', x: 2.7, y: 1.0, w: 0.22, h: 0.3, color: '#5b8def' },
      { kind: 'clock', x: 1.5, y: 1.25, w: 0.22, h: 0.22, color: '#f2a65a' },
    ],
    spots: {
      home: [1.05, 1],
      table: [2.15, 0.85],
      tableFace: [1.7, 0.3],
      tv: [1.5, -1.3],
      drop: [2.45, 0.6],
    },
    points: { onTable: [1.7, 0.235, 0.3] },
    tv: { at: [1.5, 0.56, -1.11], size: [0.58, 0.33] },
  },
  hall: {
    label: { pt: 'Segurança', en: 'Security' },
    width: 1.8,
    wall: '#cfe9dc',
    floor: '#dcd5c8',
    furniture: [
      { model: 'doorway', at: [0.48, 0, -1.2] },
      { model: 'rugDoormat', at: [0.5, 0.004, -0.85] },
      { model: 'sideTable', at: [1.36, 0, -1.08], scale: 0.8 },
      { model: 'radio', at: [1.45, 0.3, -1.15] },
      { model: 'plantSmall1', at: [0.15, 0, -1.15] },
      { model: 'coatRack', at: [1.62, 0, -0.45] },
    ],
    decor: [{ kind: 'picture', x: 1.4, y: 1.05, w: 0.3, h: 0.24, color: '#3f9c8f' }],
    spots: { post: [1.15, -0.55], check: [0.75, 0.55], door: [0.75, -0.8] },
  },
  office: {
    label: { pt: 'API', en: 'API' },
    width: 3,
    wall: '#ddd6f3',
    floor: '#e3cfae',
    furniture: [
      { model: 'desk', at: [1.5, 0, -0.95], rotY: turned },
      { model: 'computerScreen', at: [1.72, 0.38, -0.81], rotY: turned },
      { model: 'computerKeyboard', at: [1.53, 0.38, -0.75], rotY: turned },
      { model: 'plantSmall2', at: [2.85, 0, -1.15] },
      { model: 'bookcaseOpen', at: [2.3, 0, -1.05] },
      { model: 'books', at: [2.38, 0.44, -1.13] },
      { model: 'books', at: [2.4, 0.72, -1.13] },
      { model: 'trashcan', at: [0.35, 0, -1.1] },
      { model: 'lampSquareFloor', at: [0.7, 0, -1.08] },
    ],
    decor: [
      { kind: 'board', x: 0.9, y: 1.0, w: 0.7, h: 0.45 },
      { kind: 'clock', x: 2.1, y: 1.22, w: 0.22, h: 0.22, color: '#7c5cff' },
    ],
    spots: {
      work: [1.22, -0.62],
      tray: [1.66, -0.3],
      deliver: [1.35, 0.42],
      aisle: [1.2, 0.55],
      exit: [2.75, 0.55],
    },
    points: { tray: [1.66, 0.39, -0.3] },
  },
  lab: {
    label: { pt: 'Testes', en: 'Tests' },
    width: 1.8,
    wall: '#d6eef5',
    floor: '#e0d3bf',
    furniture: [
      { model: 'sideTable', at: [0.7, 0, -1.08] },
      { model: 'lampSquareTable', at: [0.45, 0.38, -1.15] },
      { model: 'books', at: [0.85, 0.38, -1.15] },
      { model: 'bookcaseClosed', at: [1.35, 0, -1.05] },
      { model: 'plantSmall3', at: [1.6, 0, -0.5] },
    ],
    decor: [{ kind: 'picture', x: 0.75, y: 1.08, w: 0.36, h: 0.26, color: '#10a37f' }],
    spots: { home: [0.75, -0.55], check: [0.42, 0.65] },
  },
  archive: {
    label: { pt: 'Banco de dados', en: 'Database' },
    width: 2.4,
    wall: '#f4e6b8',
    floor: '#d9cdb5',
    furniture: [
      { model: 'bookcaseClosedWide', at: [0.3, 0, -1.05] },
      { model: 'bookcaseOpen', at: [1.1, 0, -1.05] },
      { model: 'books', at: [1.14, 0.72, -1.13] },
      { model: 'bookcaseClosedWide', at: [1.52, 0, -1.05] },
      { model: 'cardboardBoxClosed', at: [2.1, 0, 1.15] },
      { model: 'cardboardBoxClosed', at: [2.1, 0.28, 1.13] },
      { model: 'cardboardBoxClosed', at: [1.86, 0, 1.16] },
      { model: 'cardboardBoxOpen', at: [1.6, 0, 1.2] },
    ],
    decor: [],
    spots: { home: [1.3, -0.6], shelf: [1.3, -1.3], handoff: [0.5, 0.55] },
    points: { shelf: [1.25, 0.43, -1.13] },
  },
  pantry: {
    label: { pt: 'Cache', en: 'Cache' },
    width: 1.7,
    wall: '#fde3d2',
    floor: '#e9dccb',
    furniture: [
      { model: 'kitchenFridgeSmall', at: [0.35, 0, -1.01] },
      { model: 'kitchenBar', at: [0.85, 0, -1.06] },
      { model: 'kitchenCoffeeMachine', at: [0.97, 0.42, -1.06] },
      { model: 'stoolBar', at: [1.45, 0, -0.55] },
    ],
    decor: [],
    spots: { home: [0.75, -0.45], fridge: [0.55, -1.3], ask: [0.3, 0.55] },
  },
  mailroom: {
    label: { pt: 'Fila de tarefas', en: 'Background jobs' },
    width: 2,
    wall: '#e4f0d4',
    floor: '#ddd2bd',
    furniture: [
      { model: 'kitchenBar', at: [0.18, 0, -1.09] },
      { model: 'kitchenBar', at: [0.6, 0, -1.09] },
      { model: 'books', at: [0.28, 0.42, -1.15] },
      { model: 'books', at: [0.7, 0.42, -1.15] },
      { model: 'cardboardBoxOpen', at: [1.45, 0, -0.2] },
      { model: 'cardboardBoxClosed', at: [1.65, 0, -0.95] },
    ],
    decor: [{ kind: 'picture', x: 1.45, y: 1.0, w: 0.4, h: 0.28, color: '#86c784' }],
    spots: { home: [0.6, -0.6], sort: [0.6, -1.3], out: [1.4, 0.35], outFace: [1.55, -0.4] },
  },
  workshop: {
    label: { pt: 'Docker', en: 'Docker' },
    width: 2,
    wall: '#dcebfb',
    floor: '#d3dbe6',
    furniture: [
      { model: 'cardboardBoxClosed', at: [0.75, 0, -1.05], tint: dockerBlue },
      { model: 'cardboardBoxClosed', at: [0.98, 0, -1.05], tint: dockerBlue },
      { model: 'cardboardBoxClosed', at: [0.86, 0.28, -1.03], tint: dockerBlue },
      { model: 'cardboardBoxClosed', at: [1.62, 0, 1.22], tint: dockerBlue },
      { model: 'cardboardBoxClosed', at: [1.62, 0.28, 1.2], tint: dockerBlue },
      { model: 'cardboardBoxOpen', at: [1.35, 0, -1.0], tint: dockerBlue },
    ],
    decor: [{ kind: 'picture', x: 0.5, y: 1.05, w: 0.32, h: 0.24, color: dockerBlue }],
    spots: { home: [0.85, -0.45], pack: [1, -1.3], front: [1.15, 0.75], packFront: [1.7, 0.8] },
  },
  balcony: {
    label: { pt: 'Mobile', en: 'Mobile' },
    width: 1.8,
    wall: '#e8e0fb',
    floor: '#dfe7d9',
    furniture: [
      { model: 'loungeChairRelax', at: [0.1, 0, -0.5] },
      { model: 'pottedPlant', at: [1.55, 0, -1.05] },
      { model: 'plantSmall1', at: [0.2, 0, 1.1] },
      { model: 'rugRound', at: [0.95, 0.004, 0.1] },
    ],
    decor: [{ kind: 'window', x: 0.95, y: 1.05, w: 0.55, h: 0.45 }],
    spots: { home: [0.95, 0.15], sky: [0.95, -1.3] },
  },
  studio: {
    label: { pt: 'Código', en: 'Code' },
    width: 3.2,
    wall: '#d5ecd9',
    floor: '#e6cfa9',
    furniture: [
      { model: 'rugRound', at: [0.9, 0.004, 0.3] },
      { model: 'loungeChairRelax', at: [0.1, 0, -0.7] },
      { model: 'lampSquareFloor', at: [0.85, 0, -1.1] },
      { model: 'desk', at: [1.63, 0, -0.95], rotY: turned },
      { model: 'laptop', at: [1.8, 0.384, -0.45], rotY: turned },
      { model: 'plantSmall1', at: [2.22, 0, -1.15] },
      { model: 'bookcaseOpen', at: [2.55, 0, -1.05] },
      { model: 'books', at: [2.63, 0.44, -1.13] },
      { model: 'pottedPlant', at: [0.3, 0, 1.05] },
    ],
    decor: [
      { kind: 'window', x: 0.6, y: 1.05, w: 0.5, h: 0.45 },
      { kind: 'picture', x: 1.9, y: 1.1, w: 0.34, h: 0.26, color: '#9b6fd0' },
    ],
    spots: {
      desk: [1.35, -0.58],
      laptop: [1.75, -0.58],
      shelf: [2.75, -0.62],
      shelfFace: [2.75, -1.3],
      exit: [3, 0.55],
      guest: [0.78, -0.42],
    },
  },
  kitchen: {
    label: { pt: 'Cozinha', en: 'Kitchen' },
    width: 2.3,
    wall: '#fbe0cf',
    floor: '#e9dccb',
    furniture: [
      { model: 'kitchenCabinet', at: [0.3, 0, -1.02] },
      { model: 'kitchenSink', at: [0.72, 0, -1.02] },
      { model: 'kitchenStove', at: [1.14, 0, -1.02] },
      { model: 'kitchenCoffeeMachine', at: [0.43, 0.42, -1.1] },
      { model: 'kitchenFridgeSmall', at: [1.56, 0, -1.01] },
      { model: 'table', at: [1.12, 0, 1.25], scale: 0.85 },
      { model: 'chair', at: [0.74, 0, 1.22] },
      { model: 'chair', at: [1.9, 0, 1.22] },
    ],
    decor: [
      { kind: 'window', x: 1.0, y: 1.1, w: 0.5, h: 0.4 },
      { kind: 'clock', x: 1.9, y: 1.2, w: 0.2, h: 0.2, color: '#e2554f' },
    ],
    spots: { coffee: [0.5, -0.62], coffeeFace: [0.5, -1.3], entry: [0.25, 0.55] },
  },
  bedroom: {
    label: { pt: 'Quarto', en: 'Bedroom' },
    width: 2.6,
    wall: '#f6d6e2',
    floor: '#e3cdb2',
    furniture: [
      { model: 'bedSingle', at: [0.3, 0, -0.2], scale: 0.9 },
      { model: 'sideTable', at: [1.35, 0, -1.08] },
      { model: 'lampSquareTable', at: [1.1, 0.38, -1.15] },
      { model: 'rugRectangle', at: [1.2, 0.004, 0.5], scale: 0.7 },
      { model: 'plantSmall2', at: [2.4, 0, -1.15] },
    ],
    decor: [
      { kind: 'window', x: 1.8, y: 1.05, w: 0.5, h: 0.45 },
      { kind: 'picture', x: 0.6, y: 1.1, w: 0.3, h: 0.24, color: '#e05d8c' },
    ],
    spots: { home: [1, 0.6] },
  },
});

/** Every furniture model of the templates, for preloading. */
export const flatFurnitureModels: readonly string[] = Object.freeze([
  ...new Set(Object.values(flatRoomTemplates).flatMap((t) => t.furniture.map((f) => f.model))),
]);

export const visitorModel = 'character-female-d';

/** Every character model of the roles table and the pull-request visitor, for preloading. */
export const flatCharacterModels: readonly string[] = Object.freeze([
  ...new Set([...Object.values(roleTable).map((r) => r.model), visitorModel]),
]);

/** Flat constants, metres. */
export const flatDepth = 2.6;
export const flatHeight = 1.55;
export const flatDoor: readonly [number, number] = Object.freeze([0.05, 0.95]);
export const walkway = 0.55;
export const leastFlatWidth = 7.5;
export const flatWalkSpeed = 0.85;
