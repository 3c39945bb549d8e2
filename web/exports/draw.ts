// The drawing kit shared by the video frames, the short video and the carousel slides: the
// page's sky gradient, white cards with a soft shadow, wrapped text blocks with an ellipsis on
// the last line that fits, and vertical centring measured on a scratch canvas made once.

import { font } from './frames';

export type Ctx = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

export const ink = '#23263a';
export const softInk = '#5b6078';
export const socialAccent = '#a14b32';

/** The vertical gradient behind every frame and slide. */
export function background(ctx: Ctx, width: number, height: number): void {
  const g = ctx.createLinearGradient(0, 0, 0, height);
  g.addColorStop(0, '#cfe0ff');
  g.addColorStop(0.45, '#e6ecff');
  g.addColorStop(1, '#f1f0ff');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, width, height);
}

export function roundedPath(ctx: Ctx, x: number, y: number, w: number, h: number, r: number) {
  ctx.beginPath();
  roundedSubpath(ctx, x, y, w, h, r);
}

function roundedSubpath(ctx: Ctx, x: number, y: number, w: number, h: number, r: number) {
  const radius = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.moveTo(x + radius, y);
  ctx.arcTo(x + w, y, x + w, y + h, radius);
  ctx.arcTo(x + w, y + h, x, y + h, radius);
  ctx.arcTo(x, y + h, x, y, radius);
  ctx.arcTo(x, y, x + w, y, radius);
  ctx.closePath();
}

/** How far a card's shadow reaches beyond its edges (its blur and its drop, with room). */
export const cardReach = 160;

/**
 * A rounded card of white at 93 % with a soft shadow below it. The shadow is drawn outside the
 * card only: under a see-through card it would show through as grey patches.
 */
export function card(ctx: Ctx, x: number, y: number, w: number, h: number, r: number): void {
  ctx.save();
  ctx.beginPath();
  // Around the card rather than the whole canvas, so a card drawn on a small canvas of its own
  // (moved there by a translation) keeps all of its shadow.
  ctx.rect(x - cardReach, y - cardReach, w + 2 * cardReach, h + 2 * cardReach);
  roundedSubpath(ctx, x, y, w, h, r);
  ctx.clip('evenodd');
  ctx.shadowColor = 'rgba(40, 52, 110, 0.28)';
  ctx.shadowBlur = 48;
  ctx.shadowOffsetY = 18;
  ctx.fillStyle = '#ffffff';
  roundedPath(ctx, x, y, w, h, r);
  ctx.fill();
  ctx.restore();
  ctx.save();
  ctx.fillStyle = 'rgba(255, 255, 255, 0.93)';
  roundedPath(ctx, x, y, w, h, r);
  ctx.fill();
  ctx.restore();
}

/** Covers the drawing with white at `opacity` (nothing at 0 or below). */
export function whiteVeil(ctx: Ctx, width: number, height: number, opacity: number): void {
  const a = Math.min(1, Math.round(opacity * 1000) / 1000);
  if (!(a > 0)) return;
  ctx.save();
  ctx.fillStyle = `rgba(255, 255, 255, ${a})`;
  ctx.fillRect(0, 0, width, height);
  ctx.restore();
}

/**
 * The lines of `text` for `width` in the context's current font: words added greedily (a first
 * word always goes in), at most `maxLines`; when more would be needed, the last kept line is
 * shortened until it and "…" fit, and ends in "…".
 */
export function wrapLines(ctx: Ctx, text: string, width: number, maxLines: number): string[] {
  const words = text.split(/\s+/).filter((w) => w !== '');
  const lines: string[] = [];
  let line = '';
  for (const word of words) {
    const next = line === '' ? word : `${line} ${word}`;
    if (line === '' || ctx.measureText(next).width <= width) line = next;
    else {
      lines.push(line);
      line = word;
    }
  }
  if (line !== '') lines.push(line);
  if (lines.length <= maxLines) return lines;
  const kept = lines.slice(0, Math.max(1, maxLines));
  let last = kept[kept.length - 1]!;
  while (last !== '' && ctx.measureText(`${last}…`).width > width) {
    last = last.slice(0, -1).trimEnd();
  }
  kept[kept.length - 1] = `${last}…`;
  return kept;
}

export interface TextStyle {
  size: number;
  weight: number;
  color: string;
  width: number;
  lines?: number;
  align?: 'left' | 'center';
}

/**
 * Draws `text` wrapped at (x, y): line k's baseline at y + size + k·lineHeight, lineHeight
 * round(1.28·size); centred text is centred on the block's width. Returns the next free y.
 * An empty text draws nothing and returns y.
 */
export function textBlock(ctx: Ctx, text: string, x: number, y: number, style: TextStyle): number {
  ctx.font = font(style.weight, style.size);
  const lines = wrapLines(ctx, text, style.width, style.lines ?? 4);
  if (lines.length === 0) return y;
  const lineHeight = Math.round(1.28 * style.size);
  ctx.fillStyle = style.color;
  ctx.textBaseline = 'alphabetic';
  const centre = style.align === 'center';
  ctx.textAlign = centre ? 'center' : 'left';
  lines.forEach((l, k) => {
    ctx.fillText(l, centre ? x + style.width / 2 : x, y + style.size + k * lineHeight);
  });
  ctx.textAlign = 'left';
  return y + style.size + lineHeight * (lines.length - 1) + Math.round(0.6 * style.size);
}

/** The widest of `lines` in the context's current font. */
export const widest = (ctx: Ctx, lines: readonly string[]) =>
  lines.reduce((w, l) => Math.max(w, ctx.measureText(l).width), 0);

let scratch: Ctx | null = null;

/** One context, made once, on which content is drawn only to be measured. */
function scratchContext(width: number, height: number): Ctx {
  if (!scratch) {
    const canvas = makeCanvas(width, height);
    scratch = canvas.getContext('2d') as Ctx;
  }
  if (scratch.canvas.width < width) scratch.canvas.width = width;
  if (scratch.canvas.height < height) scratch.canvas.height = height;
  return scratch;
}

/** The height `content` takes when drawn from `top`, measured on the scratch canvas. */
export function measureHeight(
  like: Ctx,
  top: number,
  content: (ctx: Ctx, y: number) => number,
): number {
  const measure = scratchContext(like.canvas.width, like.canvas.height);
  measure.save();
  const end = content(measure, top);
  measure.restore();
  return end - top;
}

/**
 * Draws `content` (which draws from a top y and returns the next free y) centred between
 * `top` and `bottom`: shifted down by max(top, top + (bottom − top − height) / 2).
 */
export function centred(
  ctx: Ctx,
  top: number,
  bottom: number,
  content: (ctx: Ctx, y: number) => number,
): void {
  const height = measureHeight(ctx, top, content);
  content(ctx, Math.max(top, top + (bottom - top - height) / 2));
}

/** A canvas of the page (or an off-screen one where the page has none, as in a worker). */
export function makeCanvas(width: number, height: number): HTMLCanvasElement | OffscreenCanvas {
  if (typeof document !== 'undefined') {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }
  return new OffscreenCanvas(width, height);
}
