// Where the orthographic camera looks and how much it shows: the framing each view wants (the
// building from the street, a floor being entered, a floor from inside), how the current framing
// blends towards it, how the inside camera follows the residents who are acting, and the zoom that
// fits a framing into the canvas. Pure functions of their arguments; the camera rig applies them
// every frame.

import type { Point3 } from '../planner/walk';
import { buildingHeight, frontZ } from '../facade/facade';

/** What the scene shows: the building (perhaps zooming towards a floor) or one floor from inside. */
export type View = { mode: 'building'; entering: string | null } | { mode: 'inside'; id: string };

export interface Framing {
  target: Point3;
  azimuth: number;
  elevation: number;
  /** The width and height (metres) that must fit into the canvas. */
  fitW: number;
  fitH: number;
}

/** The camera always stands this far from its target. */
export const cameraDistance = 40;

/** What the framing depends on besides the view. */
export interface FramingContext {
  portrait: boolean;
  /** The number of floors of the building. */
  floors: number;
  /** The index (from 0, bottom up) of the floor being entered, when entering. */
  enteringFloor?: number;
  /** The layout of the floor shown inside. */
  flat?: { width: number; depth: number; plan?: string } | null;
}

/** The framing a view wants on this screen. */
export function wantedFraming(view: View, ctx: FramingContext): Framing {
  if (view.mode === 'inside' && ctx.flat) {
    const { width, depth } = ctx.flat;
    if (ctx.flat.plan === 'office') {
      return {
        target: [0, 0.42, 0.05],
        azimuth: 0.1,
        elevation: 0.56,
        fitW: ctx.portrait ? width + 1.4 : Math.min(width + 0.6, 6.4),
        fitH: 0.85 * depth + 1.6,
      };
    }
    return {
      target: [0, 0.66, 0.1],
      azimuth: 0.16,
      elevation: 0.22,
      fitW: ctx.portrait ? width + 1.4 : Math.min(width + 0.8, 4),
      fitH: 2.15,
    };
  }
  if (view.mode === 'building' && view.entering !== null && ctx.enteringFloor !== undefined) {
    return {
      target: [0, buildingHeight(ctx.enteringFloor) + 0.575, frontZ],
      azimuth: 0.12,
      elevation: 0.08,
      fitW: 3.08,
      fitH: 0.92,
    };
  }
  const h = buildingHeight(Math.max(0, ctx.floors));
  return {
    target: [0, h / 2, 0.6],
    azimuth: 0.36,
    elevation: 0.17,
    fitW: ctx.portrait ? 4.4 + 2.6 : 4.4 + 7.5,
    fitH: ctx.portrait ? 1.45 * h + 1.2 : h + 3.4,
  };
}

/** The key whose change makes the framing jump: the floor shown inside, else the plot. */
export function viewKey(view: View, lot: number): string {
  return view.mode === 'inside' ? `inside:${view.id}` : `lot:${lot}`;
}

/** Where a new view starts: its framing with both fit sizes 35 % larger, to settle inwards. */
export function jumpFraming(wanted: Framing): Framing {
  return { ...wanted, fitW: wanted.fitW * 1.35, fitH: wanted.fitH * 1.35 };
}

export interface BlendState {
  /** Seconds since the user's last camera gesture. */
  sinceGesture: number;
  entering: boolean;
  reducedMotion: boolean;
}

/** The share of the way the framing moves towards the wanted one in a frame of dt seconds. */
export function blendFactor(dt: number, state: BlendState): number {
  if (state.reducedMotion) return 1;
  const k = state.sinceGesture < 0.3 ? 14 : state.entering ? 6 : 3.2;
  return 1 - Math.exp(-k * Math.max(0, Number.isFinite(dt) ? dt : 0));
}

const mix = (a: number, b: number, f: number) => a + (b - a) * f;

export function blendFraming(current: Framing, wanted: Framing, factor: number): Framing {
  return {
    target: [
      mix(current.target[0], wanted.target[0], factor),
      mix(current.target[1], wanted.target[1], factor),
      mix(current.target[2], wanted.target[2], factor),
    ],
    azimuth: mix(current.azimuth, wanted.azimuth, factor),
    elevation: mix(current.elevation, wanted.elevation, factor),
    fitW: mix(current.fitW, wanted.fitW, factor),
    fitH: mix(current.fitH, wanted.fitH, factor),
  };
}

/** The mean x of the residents who are acting (neither idle nor resting), or null when none is. */
export function actingMeanX(
  poses: readonly ({ x: number; anim: string; rest: boolean } | null)[],
): number | null {
  let sum = 0;
  let count = 0;
  for (const pose of poses) {
    if (!pose || pose.anim === 'idle' || pose.rest || !Number.isFinite(pose.x)) continue;
    sum += pose.x;
    count++;
  }
  return count > 0 ? sum / count : null;
}

/**
 * The inside camera's followed x (centred flat coordinates) after a frame: eased towards the
 * acting residents' mean, kept where it was while nobody acts, and clamped so that both ends of a
 * flat `flatWidth` wide stay in a view `viewWidth` wide with 0.25 to spare.
 */
export function followX(
  current: number,
  acting: number | null,
  dt: number,
  flatWidth: number,
  viewWidth: number,
): number {
  const f = 1 - Math.exp(-1.4 * Math.max(0, Number.isFinite(dt) ? dt : 0));
  const next = acting === null ? current : current + (acting - current) * f;
  const room = Math.max(0, flatWidth / 2 + 0.25 - viewWidth / 2);
  return Math.min(room, Math.max(-room, Number.isFinite(next) ? next : 0));
}

/** The camera's position for a framing: 40 m from the target along azimuth and elevation. */
export function cameraPosition(f: Framing): Point3 {
  const c = Math.cos(f.elevation);
  return [
    f.target[0] + cameraDistance * Math.sin(f.azimuth) * c,
    f.target[1] + cameraDistance * Math.sin(f.elevation),
    f.target[2] + cameraDistance * Math.cos(f.azimuth) * c,
  ];
}

/** The canvas's right-hand direction on the ground for a camera at this azimuth. */
export function sideways(azimuth: number): Point3 {
  return [Math.cos(azimuth), 0, -Math.sin(azimuth)];
}

/** Pixels kept free on the right for the side panel on wide canvases. */
export const panelWidth = 360;

/**
 * The orthographic zoom (pixels per metre) that fits the framing into the part of the canvas that
 * stays visible, how far the view is shifted left (pixels) to leave the side panel free, and how
 * far down (`lift`) to clear `coveredTop` pixels along the top (the title card of a show). The
 * view moves down by the whole covered height: the wall signs hang above the framed box, so
 * centring the box below the card would still leave them under it.
 */
export function frameZoom(
  canvasWidth: number,
  canvasHeight: number,
  framing: Pick<Framing, 'fitW' | 'fitH'>,
  panel: boolean,
  coveredTop = 0,
): { zoom: number; shift: number; lift: number } {
  const reserve = panel && canvasWidth >= 1024 ? panelWidth : 0;
  const usable = Math.max(1, canvasWidth - reserve);
  // The top is given up only while most of the height stays for the scene.
  const top = Number.isFinite(coveredTop) ? Math.min(Math.max(0, coveredTop), canvasHeight / 3) : 0;
  const height = Math.max(1, canvasHeight - top);
  const zoom = Math.min(
    usable / Math.max(1e-6, framing.fitW),
    height / Math.max(1e-6, framing.fitH),
  );
  return {
    zoom: Number.isFinite(zoom) && zoom > 0 ? zoom : 1,
    shift: reserve / 2,
    lift: top,
  };
}

/** The pointer's parallax: added azimuth and elevation for a pointer at (−1…1, −1…1). */
export function parallax(
  pointerX: number,
  pointerY: number,
  reducedMotion: boolean,
): [number, number] {
  if (reducedMotion) return [0, 0];
  return [
    0.035 * (Number.isFinite(pointerX) ? pointerX : 0),
    0.02 * (Number.isFinite(pointerY) ? pointerY : 0),
  ];
}
