// What a feature becomes for social media: the caption text of a post, the carousel of slides
// (a zip of PNG pictures and the caption), and the pieces the short video shares with the
// carousel (the brand mark, the call-to-action pill, the social cards' texts).

import type { ShareKit } from './requests';
import {
  background,
  card,
  centred,
  ink,
  makeCanvas,
  roundedPath,
  socialAccent,
  softInk,
  textBlock,
  widest,
  wrapLines,
  type Ctx,
} from './draw';
import { font } from './frames';
import { featureSlug } from './names';
import { writeZip, type ZipEntry } from './zip';
import { bilingual as t } from '../analysis/bilingual';

export const socialTexts = {
  why: t('Why it matters', 'Para que serve'),
  use: t('How to use it', 'Como usar'),
  inside: t('How it works inside', 'Como funciona por dentro'),
  cta: t('Want this working in your business?', 'Quer isso funcionando no seu negócio?'),
  swipe: t('Swipe →', 'Arraste para o lado →'),
  made: t('Made with Brindlecote', 'Feito com Brindlecote'),
};

const hashtags = {
  pt: ['#tecnologia', '#automacao', '#produtividade'],
  en: ['#tech', '#automation', '#productivity'],
};

/** The text of a post about the feature, in blocks separated by an empty line. */
export function captionText(kit: ShareKit): string {
  const lang = kit.lang;
  const blocks: string[] = [];
  blocks.push(kit.does ? `${kit.name}: ${kit.does}` : kit.name);
  if (kit.why) blocks.push(`🎯 ${kit.why}`);
  if (kit.use.length > 0) {
    const head = lang === 'pt' ? '👆 Como usar:' : '👆 How to use it:';
    blocks.push(`${head}\n${kit.use.map((u, i) => `${i + 1}. ${u}`).join('\n')}`);
  }
  blocks.push(
    [kit.cta || socialTexts.cta[lang], kit.link].filter((part) => part !== '').join(' 👉 '),
  );
  const lastSegment = kit.project.split('/').pop() ?? '';
  const tags = [
    `#${featureSlug(lastSegment).replace(/-/g, '')}`,
    `#${featureSlug(kit.name).replace(/-/g, '')}`,
    ...hashtags[lang],
  ];
  blocks.push([...new Set(tags)].join(' '));
  return blocks.filter((b) => b !== '').join('\n\n');
}

/** The small drawn building and the project's name beside it, 44 high from (x, y). */
export function brandMark(ctx: Ctx, x: number, y: number, project: string): void {
  ctx.save();
  ctx.fillStyle = '#ee9f7f';
  roundedPath(ctx, x, y, 36, 44, 6);
  ctx.fill();
  const panes = [
    [x + 7, y + 8, '#ffffff'],
    [x + 21, y + 8, '#ffe08a'],
    [x + 7, y + 20, '#ffe08a'],
    [x + 21, y + 20, '#ffffff'],
  ] as const;
  for (const [px, py, colour] of panes) {
    ctx.fillStyle = colour;
    ctx.fillRect(px, py, 8, 8);
  }
  ctx.fillStyle = '#3f9c8f';
  ctx.fillRect(x + 13, y + 32, 10, 12);
  ctx.font = font(800, 26);
  ctx.fillStyle = softInk;
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  ctx.fillText(project, x + 50, y + 22);
  ctx.textBaseline = 'alphabetic';
  ctx.restore();
}

/**
 * The call-to-action pill centred in a column of `width` from x, its top at y, with the link
 * below it when the kit has one. Returns the next free y.
 */
export function ctaPill(ctx: Ctx, kit: ShareKit, x: number, y: number, width: number): number {
  const text = kit.cta || socialTexts.cta[kit.lang];
  ctx.font = font(800, 44);
  const lines = wrapLines(ctx, text, width - 96, 3);
  const w = Math.min(width, widest(ctx, lines) + 96);
  const h = lines.length * 58 + 56;
  const left = x + (width - w) / 2;
  ctx.fillStyle = socialAccent;
  roundedPath(ctx, left, y, w, h, 36);
  ctx.fill();
  ctx.fillStyle = '#ffffff';
  ctx.textAlign = 'center';
  lines.forEach((line, k) => ctx.fillText(line, x + width / 2, y + 28 + 58 * (k + 1) - 14));
  ctx.textAlign = 'left';
  let next = y + h;
  if (kit.link) {
    const shown = kit.link.replace(/^https?:\/\//i, '');
    next = textBlock(ctx, shown, x, next + 28, {
      size: 38,
      weight: 800,
      color: ink,
      width,
      lines: 2,
      align: 'center',
    });
  }
  return next;
}

export const slideWidth = 1080;
export const slideHeight = 1350;
const textWidth = 912;

type Slide = (ctx: Ctx, y: number) => number;

/** The heading of a carousel slide: an emoji, a space and the heading in the social accent. */
function heading(ctx: Ctx, text: string, y: number): number {
  return textBlock(ctx, text, 84, y, {
    size: 44,
    weight: 800,
    color: socialAccent,
    width: textWidth,
    lines: 1,
  });
}

/** The slides' contents in order, each only when what it shows exists. */
export function carouselSlides(kit: ShareKit): Slide[] {
  const lang = kit.lang;
  const slides: Slide[] = [];
  if (kit.name || kit.does) {
    slides.push((ctx, y) => {
      let next = textBlock(ctx, kit.name, 84, y, {
        size: 96,
        weight: 800,
        color: ink,
        width: textWidth,
        lines: 3,
      });
      if (kit.does) {
        next = textBlock(ctx, kit.does, 84, next + 20, {
          size: 46,
          weight: 700,
          color: softInk,
          width: textWidth,
          lines: 5,
        });
      }
      return next;
    });
  }
  if (kit.why) {
    slides.push((ctx, y) => {
      const next = heading(ctx, `🎯 ${socialTexts.why[lang]}`, y);
      return textBlock(ctx, kit.why, 84, next + 30, {
        size: 64,
        weight: 800,
        color: ink,
        width: textWidth,
        lines: 7,
      });
    });
  }
  if (kit.use.length > 0) {
    slides.push((ctx, y) => {
      let next = heading(ctx, `👆 ${socialTexts.use[lang]}`, y) + 30;
      kit.use.forEach((item, i) => {
        if (i > 0) next += 22;
        const top = next;
        next = textBlock(ctx, item, 170, top, {
          size: 44,
          weight: 700,
          color: ink,
          width: textWidth - 86,
          lines: 3,
        });
        disc(ctx, 114, top + 30, i + 1);
      });
      return next;
    });
  }
  if (kit.steps.length > 0) {
    slides.push((ctx, y) => {
      let next = heading(ctx, `🧩 ${socialTexts.inside[lang]}`, y) + 16;
      let shown = 0;
      for (const [i, step] of kit.steps.slice(0, 8).entries()) {
        if (next > 930) break;
        shown++;
        const top = next;
        // Both ends of the step: its text may tell what either of them does.
        const ends = step.whom ? `${step.who} → ${step.whom}` : step.who;
        const whoEnd = textBlock(ctx, `${i + 1}. ${ends}`, 116, top, {
          size: 30,
          weight: 800,
          color: softInk,
          width: 880,
          lines: 1,
        });
        next = textBlock(ctx, step.text, 116, whoEnd - 12, {
          size: 40,
          weight: 700,
          color: ink,
          width: 880,
          lines: 2,
        });
        ctx.fillStyle = step.color;
        roundedPath(ctx, 84, top, 12, 76, 6);
        ctx.fill();
        next += 18;
      }
      // A flow cut short says so rather than seem to end where the slide ran out of room.
      if (shown < kit.steps.length) {
        next = textBlock(ctx, '…', 116, next - 12, {
          size: 40,
          weight: 800,
          color: softInk,
          width: 880,
          lines: 1,
        });
      }
      return next;
    });
  }
  slides.push((ctx, y) => {
    let next = textBlock(ctx, kit.name, 84, y, {
      size: 72,
      weight: 800,
      color: ink,
      width: textWidth,
      lines: 2,
      align: 'center',
    });
    next = ctaPill(ctx, kit, 84, next + 60, textWidth);
    return textBlock(ctx, socialTexts.made[lang], 84, next + 60, {
      size: 26,
      weight: 700,
      color: softInk,
      width: textWidth,
      lines: 1,
      align: 'center',
    });
  });
  return slides;
}

/** A dark numbered disc of radius 30 centred at (x, y). */
function disc(ctx: Ctx, x: number, y: number, n: number): void {
  ctx.fillStyle = ink;
  ctx.beginPath();
  ctx.arc(x, y, 30, 0, 2 * Math.PI);
  ctx.fill();
  ctx.font = font(800, 30);
  ctx.fillStyle = '#ffffff';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(String(n), x, y + 1);
  ctx.textAlign = 'left';
  ctx.textBaseline = 'alphabetic';
}

/** Draws slide k (from 1) of n on a 1080 × 1350 context. */
export function drawSlide(ctx: Ctx, kit: ShareKit, slide: Slide, k: number, n: number): void {
  ctx.clearRect(0, 0, slideWidth, slideHeight);
  background(ctx, slideWidth, slideHeight);
  card(ctx, 48, 48, 984, 1254, 44);
  brandMark(ctx, 84, 84, kit.project);
  centred(ctx, 170, 1200, slide);
  ctx.font = font(800, 24);
  ctx.fillStyle = softInk;
  ctx.textAlign = 'right';
  ctx.fillText(`${k}/${n}`, 996, 1276);
  ctx.textAlign = 'left';
  if (k < n) ctx.fillText(socialTexts.swipe[kit.lang], 84, 1276);
}

async function png(canvas: HTMLCanvasElement | OffscreenCanvas): Promise<Uint8Array> {
  let blob: Blob | null;
  try {
    blob =
      'convertToBlob' in canvas
        ? await canvas.convertToBlob({ type: 'image/png' })
        : await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  } catch {
    blob = null;
  }
  if (!blob || blob.size === 0) throw new Error('no picture');
  return new Uint8Array(await blob.arrayBuffer());
}

/**
 * The carousel archive: one PNG per slide, then the caption text, as a zip blob whose entries
 * are dated `made` (the moment of the export).
 */
export async function buildCarousel(kit: ShareKit, made: Date = new Date()): Promise<Blob> {
  const slug = featureSlug(kit.name);
  const slides = carouselSlides(kit);
  const canvas = makeCanvas(slideWidth, slideHeight);
  const ctx = canvas.getContext('2d') as Ctx | null;
  if (!ctx) throw new Error('no picture');
  const entries: ZipEntry[] = [];
  for (const [i, slide] of slides.entries()) {
    drawSlide(ctx, kit, slide, i + 1, slides.length);
    entries.push({ name: `${slug}-${i + 1}.png`, data: await png(canvas) });
  }
  entries.push({
    name: `${slug}-legenda.txt`,
    data: new TextEncoder().encode(captionText(kit)),
  });
  return writeZip(entries, made);
}
