// The frames of the presentation video and the deck's pictures: the 3-D view letterboxed on the
// sky gradient, a title card with the scene's kicker and title, the current caption on a card near
// the bottom, and a short white flash whenever the scene changes, so cuts read as cuts.

import {
  background,
  card,
  cardReach,
  makeCanvas,
  whiteVeil,
  widest,
  wrapLines,
  ink,
  softInk,
} from './draw';
import type { Ctx } from './draw';
import { font } from './frames';

export interface FrameOverlay {
  kicker: string;
  title: string;
  /** The caption's text, or null before the scene's first caption. */
  caption: string | null;
  icon?: string;
}

export interface FrameRenderer {
  canvas: HTMLCanvasElement;
  draw: (source: CanvasImageSource | null, overlay: FrameOverlay | null, timeMs?: number) => void;
  /** The 3-D view alone on the gradient, as a JPEG data address. */
  still: (source: CanvasImageSource | null) => string;
}

const flashMs = 420;

function sourceSize(source: CanvasImageSource): [number, number] {
  const s = source as { width?: number; height?: number };
  return [Number(s.width) || 0, Number(s.height) || 0];
}

/** Draws `source` as large as fits in w × h, centred, its aspect kept. */
export function drawContained(ctx: Ctx, source: CanvasImageSource | null, w: number, h: number) {
  if (!source) return;
  const [sw, sh] = sourceSize(source);
  if (!(sw > 0 && sh > 0)) return;
  const scale = Math.min(w / sw, h / sh);
  const dw = sw * scale;
  const dh = sh * scale;
  ctx.drawImage(source, (w - dw) / 2, (h - dh) / 2, dw, dh);
}

/** `text` cut to one line of `width`, ending in "…" when it had to be cut. */
function oneLine(ctx: Ctx, text: string, width: number): string {
  if (ctx.measureText(text).width <= width) return text;
  let cut = text;
  while (cut !== '' && ctx.measureText(`${cut}…`).width > width) cut = cut.slice(0, -1).trimEnd();
  return `${cut}…`;
}

export function frameRenderer(width = 1920, height = 1080): FrameRenderer {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no 2d context');
  let shown: string | null = null;
  let flashFrom = -Infinity;

  const base = (source: CanvasImageSource | null) => {
    ctx.clearRect(0, 0, width, height);
    background(ctx, width, height);
    drawContained(ctx, source, width, height);
  };

  /**
   * A card with its text, drawn once on a canvas of its own (with room for the shadow) and then
   * copied onto every frame that shows it: the shadows' blur cost more than the rest of a frame's
   * 2-D drawing, and the cards only change when the scene or the caption does.
   */
  interface Sprite {
    key: string;
    layer: HTMLCanvasElement | OffscreenCanvas | null;
    x: number;
    y: number;
  }
  const sprite = (
    key: string,
    box: { x: number; y: number; w: number; h: number },
    paint: (c: Ctx) => void,
  ): Sprite => {
    // Whole-pixel placement keeps the copy exact; the fraction stays inside the layer.
    const x = Math.floor(box.x) - cardReach;
    const y = Math.floor(box.y) - cardReach;
    const w = Math.ceil(box.w + box.x - Math.floor(box.x)) + 2 * cardReach;
    const h = Math.ceil(box.h + box.y - Math.floor(box.y)) + 2 * cardReach;
    const layer = makeCanvas(w, h);
    const c = layer.getContext('2d') as Ctx | null;
    if (!c) return { key, layer: null, x, y };
    c.translate(-x, -y);
    paint(c);
    return { key, layer, x, y };
  };

  const titleSprite = (overlay: FrameOverlay): Sprite => {
    ctx.font = font(800, 22);
    const kicker = overlay.kicker.toUpperCase();
    const kickerWidth = ctx.measureText(kicker).width;
    ctx.font = font(800, 46);
    const title = oneLine(ctx, overlay.title, width / 2);
    const titleWidth = ctx.measureText(title).width;
    const box = { x: 44, y: 44, w: Math.max(kickerWidth, titleWidth) + 64, h: 128 };
    return sprite(`${overlay.kicker}\u0000${overlay.title}`, box, (c) => {
      card(c, box.x, box.y, box.w, box.h, 26);
      c.textAlign = 'left';
      c.textBaseline = 'alphabetic';
      c.font = font(800, 22);
      c.fillStyle = softInk;
      c.fillText(kicker, 76, 92);
      c.font = font(800, 46);
      c.fillStyle = ink;
      c.fillText(title, 76, 146);
    });
  };

  const captionSprite = (text: string): Sprite => {
    ctx.font = font(800, 46);
    const lines = wrapLines(ctx, text, width * 0.78, 3);
    const w = widest(ctx, lines) + 96;
    const h = lines.length * 60 + 52;
    const box = { x: (width - w) / 2, y: height - 44 - h, w, h };
    return sprite(text, box, (c) => {
      card(c, box.x, box.y, w, h, 30);
      c.font = font(800, 46);
      c.fillStyle = ink;
      c.textAlign = 'center';
      c.textBaseline = 'alphabetic';
      lines.forEach((line, i) => c.fillText(line, width / 2, box.y + 26 + 60 * (i + 1) - 14));
    });
  };

  let titleShown: Sprite | null = null;
  let captionShown: Sprite | null = null;
  const put = (s: Sprite) => {
    if (s.layer) ctx.drawImage(s.layer, s.x, s.y);
  };

  const titleCard = (overlay: FrameOverlay) => {
    const key = `${overlay.kicker}\u0000${overlay.title}`;
    if (!titleShown || titleShown.key !== key) titleShown = titleSprite(overlay);
    put(titleShown);
  };

  const captionCard = (overlay: FrameOverlay) => {
    if (overlay.caption === null || overlay.caption === '') return;
    const text = overlay.icon ? `${overlay.icon}  ${overlay.caption}` : overlay.caption;
    if (!captionShown || captionShown.key !== text) captionShown = captionSprite(text);
    put(captionShown);
  };

  return {
    canvas,
    draw(source, overlay, timeMs = performance.now()) {
      base(source);
      if (!overlay) return;
      const key = `${overlay.kicker}\u0000${overlay.title}`;
      if (key !== shown) {
        shown = key;
        flashFrom = timeMs;
      }
      titleCard(overlay);
      captionCard(overlay);
      const elapsed = timeMs - flashFrom;
      if (elapsed >= 0 && elapsed < flashMs) {
        whiteVeil(ctx, width, height, 0.9 * (1 - elapsed / flashMs));
      }
    },
    still(source) {
      base(source);
      return canvas.toDataURL('image/jpeg', 0.88);
    },
  };
}
