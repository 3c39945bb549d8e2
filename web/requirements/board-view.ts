// The diagram board's arithmetic, apart from the DOM.
import type { View } from '../studio/map/pan-zoom';

export const boardMinScale = 0.2;
export const boardMaxScale = 2.5;
export const dragStart = 4;

const clamp = (s: number) => Math.min(boardMaxScale, Math.max(boardMinScale, s));

/**
 * The view that shows the whole content: never above scale 1 nor below `floor`, centred but at
 * least 16 from the top and left. `alignTop` puts a result held at the floor at the top, so a
 * tall diagram starts at its beginning.
 */
export function fitBoard(
  frameW: number,
  frameH: number,
  contentW: number,
  contentH: number,
  floor: number,
  alignTop = false,
): View {
  const fitW = Math.max(1, frameW - 32) / Math.max(1, contentW);
  const fitH = Math.max(1, frameH - 32) / Math.max(1, contentH);
  const scale = Math.min(1, Math.max(floor, Math.min(fitW, fitH)));
  const x = Math.max(16, (frameW - contentW * scale) / 2);
  const y = alignTop && scale === floor ? 16 : Math.max(16, (frameH - contentH * scale) / 2);
  return { scale, x, y };
}

/** The view zoomed by a factor about a point of the frame, clamped to 0.2–2.5. */
export function zoomBoard(view: View, factor: number, px: number, py: number): View {
  const scale = clamp(view.scale * factor);
  const k = scale / view.scale;
  return { scale, x: px - (px - view.x) * k, y: py - (py - view.y) * k };
}

/** A node drag in diagram units: pixels over the scale, on a grid of 10. */
export const snapped = (pixels: number, scale: number): number =>
  Math.round(pixels / scale / 10) * 10;
