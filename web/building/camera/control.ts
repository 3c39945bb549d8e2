// The user's own camera moves outside the building: an offset {az, zoom, s, y} on top of the wanted
// framing, changed by drags, pinches, the wheel and the keyboard, and always kept within limits.
// A drag also decides whether the click that ends it still selects a floor. Pure state changes;
// the camera rig turns DOM events into these calls.

import type { Framing } from './framing';

export interface CameraOffset {
  /** Added azimuth (radians). */
  az: number;
  /** Divides both fit sizes. */
  zoom: number;
  /** Sideways shift along the view (metres). */
  s: number;
  /** Upward shift (metres). */
  y: number;
}

export const restOffset: Readonly<CameraOffset> = Object.freeze({ az: 0, zoom: 1, s: 0, y: 0 });

export const zoomLimits: readonly [number, number] = Object.freeze([0.8, 5]) as readonly [
  number,
  number,
];
export const azimuthLimit = 0.9;
export const turnPerPixel = 0.006;
export const keyTurn = 0.15;
export const keyMovePixels = 60;

export function isRest(o: CameraOffset): boolean {
  return o.az === 0 && o.zoom === 1 && o.s === 0 && o.y === 0;
}

const clamp = (v: number, lo: number, hi: number) =>
  Math.min(hi, Math.max(lo, Number.isFinite(v) ? v : 0));

/**
 * The offset kept within its limits for a wanted framing: zoom 0.8 to 5, the total azimuth within
 * ±0.9, and the shifts within half the fit size × max(0, 1 − 1/zoom) × 1.25.
 */
export function clampOffset(
  o: CameraOffset,
  wanted: Pick<Framing, 'azimuth' | 'fitW' | 'fitH'>,
): CameraOffset {
  const zoom = Number.isFinite(o.zoom) ? clamp(o.zoom, zoomLimits[0], zoomLimits[1]) : 1;
  const reach = Math.max(0, 1 - 1 / zoom) * 1.25;
  const sMax = (wanted.fitW / 2) * reach;
  const yMax = (wanted.fitH / 2) * reach;
  return {
    az: clamp(o.az, -azimuthLimit - wanted.azimuth, azimuthLimit - wanted.azimuth),
    zoom,
    s: clamp(o.s, -sMax, sMax),
    y: clamp(o.y, -yMax, yMax),
  };
}

/** The framing with the user's offset applied (outside only, while not entering a floor). */
export function offsetFraming(wanted: Framing, o: CameraOffset): Framing {
  const az = wanted.azimuth + o.az;
  const side: [number, number] = [Math.cos(az), -Math.sin(az)];
  return {
    target: [
      wanted.target[0] + side[0] * o.s,
      wanted.target[1] + o.y,
      wanted.target[2] + side[1] * o.s,
    ],
    azimuth: az,
    elevation: wanted.elevation,
    fitW: wanted.fitW / o.zoom,
    fitH: wanted.fitH / o.zoom,
  };
}

/** A one-pointer drag of (dx, dy) pixels: turns, and moves the view up and down. */
export function dragTurn(
  o: CameraOffset,
  dx: number,
  dy: number,
  pixelsPerMetre: number,
): CameraOffset {
  return { ...o, az: o.az - dx * turnPerPixel, y: o.y + dy / Math.max(1e-6, pixelsPerMetre) };
}

/** A right-button, shift or two-pointer drag: the view follows the pointer. */
export function dragPan(
  o: CameraOffset,
  dx: number,
  dy: number,
  pixelsPerMetre: number,
): CameraOffset {
  const ppm = Math.max(1e-6, pixelsPerMetre);
  return { ...o, s: o.s - dx / ppm, y: o.y + dy / ppm };
}

/**
 * Zooms by `factor` about a point `from` pixels from the view's centre (x right, y down), so that
 * what lies under it stays under it.
 */
export function zoomAbout(
  o: CameraOffset,
  factor: number,
  from: readonly [number, number],
  pixelsPerMetre: number,
): CameraOffset {
  const k = Number.isFinite(factor) && factor > 0 ? factor : 1;
  const ppm = Math.max(1e-6, pixelsPerMetre);
  const keep = 1 - 1 / k;
  return {
    ...o,
    zoom: o.zoom * k,
    s: o.s + (from[0] / ppm) * keep,
    y: o.y - (from[1] / ppm) * keep,
  };
}

/** The zoom factor of a wheel event: e^(−deltaY·f), f 0.01 with ctrl (a pinch), lines counted 16 px. */
export function wheelFactor(deltaY: number, ctrl: boolean, lineMode: boolean): number {
  const f = ctrl ? 0.01 : 0.0015;
  const d = (Number.isFinite(deltaY) ? deltaY : 0) * (lineMode ? 16 : 1);
  return Math.exp(-d * f);
}

export interface KeyState {
  key: string;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  /** Focus is in a text field. */
  typing: boolean;
  /** The canvas sits inside an inert element. */
  inert: boolean;
}

/**
 * The offset after a key press, or null when the key is not the camera's: arrows left and right
 * turn by 0.15, up and down move by 60 pixels, "+"/"=" zoom in ×1.25, "-" out ×0.8, "0" and
 * Escape go back to rest. Keys with alt, ctrl or meta, while typing or inert, are left alone.
 */
export function keyOffset(
  o: CameraOffset,
  k: KeyState,
  pixelsPerMetre: number,
): CameraOffset | null {
  if (k.altKey || k.ctrlKey || k.metaKey || k.typing || k.inert) return null;
  const move = keyMovePixels / Math.max(1e-6, pixelsPerMetre);
  switch (k.key) {
    case 'ArrowLeft':
      return { ...o, az: o.az - keyTurn };
    case 'ArrowRight':
      return { ...o, az: o.az + keyTurn };
    case 'ArrowUp':
      return { ...o, y: o.y + move };
    case 'ArrowDown':
      return { ...o, y: o.y - move };
    case '+':
    case '=':
      return { ...o, zoom: o.zoom * 1.25 };
    case '-':
      return { ...o, zoom: o.zoom * 0.8 };
    case '0':
    case 'Escape':
      return { ...restOffset };
    default:
      return null;
  }
}

/** How far (pixels) a pointer must travel before its gesture is a drag and not a click. */
export function dragThreshold(pointerType: string): number {
  return pointerType === 'touch' ? 12 : 6;
}

/**
 * Follows one gesture from pointer down to the click that ends it: once the pointer has travelled
 * more than the threshold from where it went down, the gesture is a drag (the grabbing cursor
 * shows) and the click that follows is swallowed.
 */
export class DragTracker {
  private origin: [number, number] | null = null;
  private threshold = 6;
  private dragged = false;

  down(x: number, y: number, pointerType: string): void {
    this.origin = [x, y];
    this.threshold = dragThreshold(pointerType);
    this.dragged = false;
  }

  /** Reports whether the gesture is now a drag. */
  move(x: number, y: number): boolean {
    if (this.origin && !this.dragged) {
      this.dragged = Math.hypot(x - this.origin[0], y - this.origin[1]) > this.threshold;
    }
    return this.dragged;
  }

  get dragging(): boolean {
    return this.origin !== null && this.dragged;
  }

  up(): void {
    this.origin = null;
  }

  /** Whether the click that ends the gesture is swallowed; the answer is given once. */
  takeClick(): boolean {
    const swallow = this.dragged;
    this.dragged = false;
    return swallow;
  }
}
