// The arithmetic of the pan-and-zoom board, apart from the DOM: a view is a scale and an offset,
// the contents drawn translated by the offset, then scaled.

export interface View {
  scale: number;
  x: number;
  y: number;
}

export const minScale = 0.4;
export const maxScale = 2.5;
/** Pointer travel, in pixels, after which a press is a drag and its click is swallowed. */
export const dragDistance = 6;

export const clampScale = (s: number): number => Math.min(maxScale, Math.max(minScale, s));

/** The view that shows the whole content centred, or at scale 1 when the sizes say nothing. */
export function fitView(viewW: number, viewH: number, contentW: number, contentH: number): View {
  const raw = Math.min((viewW - 32) / contentW, (viewH - 32) / contentH);
  const scale = Number.isFinite(raw) && raw > 0 ? clampScale(raw) : 1;
  return { scale, x: (viewW - contentW * scale) / 2, y: (viewH - contentH * scale) / 2 };
}

/** The view zoomed by a factor about a point of the board, the point staying where it is. */
export function zoomAbout(view: View, factor: number, px: number, py: number): View {
  const scale = clampScale(view.scale * factor);
  const k = scale / view.scale;
  return { scale, x: px - (px - view.x) * k, y: py - (py - view.y) * k };
}

/** The zoom factor of one wheel event; a delta given in lines counts 16 pixels a line. */
export function wheelFactor(deltaY: number, deltaMode: number): number {
  const pixels = deltaMode === 1 ? deltaY * 16 : deltaY;
  return Math.exp(-0.0015 * pixels);
}

export type BoardKeyAction =
  { kind: 'move'; dx: number; dy: number } | { kind: 'zoom'; factor: number } | { kind: 'fit' };

/** What a key does on the focused board, or null. Arrows move the contents the other way. */
export function boardKey(key: string, shift: boolean): BoardKeyAction | null {
  const step = shift ? 120 : 40;
  switch (key) {
    case 'ArrowLeft':
      return { kind: 'move', dx: step, dy: 0 };
    case 'ArrowRight':
      return { kind: 'move', dx: -step, dy: 0 };
    case 'ArrowUp':
      return { kind: 'move', dx: 0, dy: step };
    case 'ArrowDown':
      return { kind: 'move', dx: 0, dy: -step };
    case '+':
    case '=':
      return { kind: 'zoom', factor: 1.25 };
    case '-':
    case '_':
      return { kind: 'zoom', factor: 1 / 1.25 };
    case '0':
      return { kind: 'fit' };
    default:
      return null;
  }
}
