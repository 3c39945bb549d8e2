// The portrait short video of one feature (1080 × 1920): an intro card with the feature's name and
// why, the feature's scene under a top card with the running caption, and a closing card with the
// call to action. Each part fades in from white over its first moments.

import type { ShareKit } from './requests';
import {
  background,
  card,
  ink,
  measureHeight,
  softInk,
  textBlock,
  whiteVeil,
  wrapLines,
} from './draw';
import type { Ctx } from './draw';
import type { FrameOverlay } from './frame-renderer';
import { font } from './frames';
import { brandMark, ctaPill, socialTexts } from './social';

export const shortWidth = 1080;
export const shortHeight = 1920;

export interface ShortVideoRenderer {
  canvas: HTMLCanvasElement;
  intro: (t: number) => void;
  scene: (source: CanvasImageSource | null, overlay: FrameOverlay | null, t: number) => void;
  outro: (t: number) => void;
}

export function shortVideoRenderer(kit: ShareKit): ShortVideoRenderer {
  const canvas = document.createElement('canvas');
  canvas.width = shortWidth;
  canvas.height = shortHeight;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no 2d context');
  const W = shortWidth;
  const H = shortHeight;

  /**
   * A card 56 from the sides around `content` (drawn from the card's top, returning where it
   * ends), `margin` below its end, the whole centred between 120 and 1800.
   */
  const cardBlock = (content: (c: Ctx, top: number) => number, margin: number) => {
    const height = measureHeight(ctx, 0, content) + margin;
    const top = Math.max(120, 120 + (1680 - height) / 2);
    card(ctx, 56, top, W - 112, height, 56);
    content(ctx, top);
  };

  return {
    canvas,
    intro(t) {
      ctx.clearRect(0, 0, W, H);
      background(ctx, W, H);
      cardBlock((c, top) => {
        brandMark(c, 104, top + 64, kit.project);
        const next = textBlock(c, kit.name, 104, top + 150, {
          size: 104,
          weight: 800,
          color: ink,
          width: 872,
          lines: 3,
        });
        return textBlock(c, kit.why || kit.does, 104, next + 30, {
          size: 52,
          weight: 700,
          color: softInk,
          width: 872,
          lines: 6,
        });
      }, 64);
      whiteVeil(ctx, W, H, 1 - t / 0.4);
    },
    scene(source, overlay, t) {
      ctx.clearRect(0, 0, W, H);
      background(ctx, W, H);
      const s = source as { width?: number; height?: number } | null;
      if (source && s && Number(s.width) > 0 && Number(s.height) > 0) {
        const w = (Number(s.width) / Number(s.height)) * 900;
        ctx.drawImage(source, (W - w) / 2, 500, w, 900);
      }
      card(ctx, 48, 120, 984, 330, 44);
      brandMark(ctx, 88, 160, kit.project);
      textBlock(ctx, kit.name, 88, 236, {
        size: 72,
        weight: 800,
        color: ink,
        width: 904,
        lines: 2,
      });
      if (overlay?.caption) {
        const text = overlay.icon ? `${overlay.icon}  ${overlay.caption}` : overlay.caption;
        ctx.font = font(800, 50);
        const lines = wrapLines(ctx, text, 872, 4);
        card(ctx, 48, 1430, 984, lines.length * 64 + 60, 40);
        ctx.fillStyle = ink;
        ctx.textAlign = 'center';
        lines.forEach((line, k) => ctx.fillText(line, W / 2, 1460 + 64 * (k + 1) - 16));
        ctx.textAlign = 'left';
      }
      whiteVeil(ctx, W, H, 0.9 - t / 0.42);
    },
    outro(t) {
      ctx.clearRect(0, 0, W, H);
      background(ctx, W, H);
      cardBlock((c, top) => {
        let next = textBlock(c, kit.name, 104, top + 80, {
          size: 72,
          weight: 800,
          color: ink,
          width: 872,
          lines: 2,
          align: 'center',
        });
        next = ctaPill(c, kit, 104, next + 70, 872);
        return textBlock(c, socialTexts.made[kit.lang], 104, next + 70, {
          size: 30,
          weight: 700,
          color: softInk,
          width: 872,
          lines: 1,
          align: 'center',
        });
      }, 50);
      whiteVeil(ctx, W, H, 0.9 - t / 0.42);
    },
  };
}
