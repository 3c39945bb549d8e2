// The staged scene: one floor of the 3-D building with its rooms, furniture, residents and the
// story they act. The same record serves every floor of the building (the release-notes building
// and the commit floors build it by hand). Lengths are metres: the floor is y = 0, x runs from the
// left wall to the flat's width, z is negative towards the back wall and positive towards the viewer.

import type { BilingualText } from '../../analysis/model';
import type { Point, Point3, Rect } from '../planner/walk';
import type { Story } from '../planner/story';

export type Colour = string;

export interface FurnitureItem {
  model: string;
  at: Point3;
  rotY?: number;
  tint?: Colour;
  scale?: number;
}

export type DecorKind = 'picture' | 'window' | 'board' | 'clock';

/** A flat thing on the back wall, centred at (x, y). */
export interface Decor {
  kind: DecorKind;
  x: number;
  y: number;
  w: number;
  h: number;
  color?: Colour;
}

export type RoomRow = 'back' | 'front';

export interface Room {
  id: string;
  label: BilingualText;
  x0: number;
  x1: number;
  /** Office plan only. */
  z0?: number;
  z1?: number;
  row?: RoomRow;
  wall: Colour;
  floor: Colour;
  furniture: FurnitureItem[];
  decor: Decor[];
}

export interface Television {
  at: Point3;
  size: readonly [number, number];
}

export type FlatPlan = 'strip' | 'office';

export interface FlatLayout {
  width: number;
  depth: number;
  height: number;
  door: readonly [number, number];
  rooms: Room[];
  tv?: Television;
  plan?: FlatPlan;
  lane?: number;
  /** Office plan only: the walls between neighbouring rooms of a row. */
  walls?: Rect[];
}

/** The building's resident vocabulary. */
export type ResidentWord =
  'coder' | 'frontend' | 'backend' | 'security' | 'devops' | 'worker' | 'database' | 'cache';

export interface CastMember {
  id: string;
  /** The member's name in the staging language, shown on its name tag. */
  tech: string;
  /** A resident word; hand-built flats may use others. */
  role: ResidentWord | string;
  model: string;
  color: Colour;
  story: string;
  /** A visitor's title, shown before its name ("Manager @owner"). */
  title?: BilingualText;
}

export interface FlatLabel {
  name: string;
  color: Colour;
}

/** The caption of a staged step: its text in both languages and the action's icon. */
export interface StageCaption {
  en: string;
  pt: string;
  icon: string;
}

/** A speech bubble: an icon, and the step's line when it has one. */
export interface StageBubble {
  icon: string;
  text?: BilingualText;
}

export type StageStory = Story<StageCaption, StageBubble>;

export interface Flat {
  id: string;
  repo: string;
  language: FlatLabel;
  docker: boolean;
  layout: FlatLayout;
  cast: CastMember[];
  stories: Record<string, Story>;
  narrator: string;
  intro: BilingualText;
  visitors: CastMember[];
  status: Record<string, unknown>;
}

/** A staged scene's flat, whose main story carries staging's captions and bubbles. */
export interface StagedFlat extends Flat {
  stories: { main: StageStory };
  narrator: 'main';
}

export type { Point, Point3 };
