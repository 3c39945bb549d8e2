// The slide deck of a presentation (.pptx): a title slide, one slide per scene with its picture
// (or, for a requirement, a sequence diagram), who takes part and the numbered steps, and a
// closing slide. Positions are inches on the wide 16:9 slide; sizes are points. The module is
// loaded with the first deck, so the deck writer stays out of the studio's first load.

import PptxGenJS from 'pptxgenjs';
import type { Flow } from '../analysis/scene';
import type { Lang } from '../analysis/bilingual';

export interface DeckCastMember {
  name: string;
  note: string;
  /** "#" and six hexadecimal digits. */
  color: string;
}

export interface DeckScene {
  title: string;
  kind: string;
  summary: string;
  /** A data address of a PNG or JPEG picture; anything else counts as none. */
  image: string | null;
  steps: string[];
  cast: DeckCastMember[];
  sequence?: Flow;
}

export interface DeckInput {
  lang: Lang;
  title: string;
  summary: string;
  subtitle: string;
  scenes: DeckScene[];
}

export const deckMime = 'application/vnd.openxmlformats-officedocument.presentationml.presentation';

const face = 'Nunito';
const inkColor = '23263A';
const softColor = '5B6078';
const accent = '2F8FE6';
const slideColor = 'F4F6FD';
const white = 'FFFFFF';

const texts = {
  kicker: { en: 'PRESENTATION', pt: 'APRESENTAÇÃO' },
  steps: { en: 'Step by step', pt: 'Passo a passo' },
  cast: { en: 'Who takes part', pt: 'Quem participa' },
  noImage: { en: '(no image)', pt: '(sem imagem)' },
  closing: {
    en: "Generated automatically from the system's own code.",
    pt: 'Gerado automaticamente a partir do código do próprio sistema.',
  },
};

/** `text` cut to `n` characters: the first n − 1, trailing spaces trimmed, and "…". */
export function cut(text: string, n: number): string {
  const chars = Array.from(text);
  if (chars.length <= n) return text;
  return `${chars
    .slice(0, n - 1)
    .join('')
    .trimEnd()}…`;
}

/** The largest of 12, 11, 10, 9, 8 points at which the steps fit their box (8 when none does). */
export function stepFontSize(steps: readonly string[]): number {
  for (const s of [12, 11, 10, 9, 8]) {
    const perLine = Math.max(1, Math.floor((3.93 * 72) / (0.5 * s)));
    const lines = steps.reduce(
      (sum, step) => sum + Math.max(1, Math.ceil(Array.from(step).length / perLine)),
      0,
    );
    const height = lines * 1.2 * s + Math.max(0, steps.length - 1) * 0.4 * s;
    if (height / 72 <= 4.45) return s;
  }
  return 8;
}

const pictureAddress = /^data:image\/(png|jpe?g);base64,/i;

/** The pixel size of a PNG or JPEG data address, or null when it cannot be read. */
export function pictureSize(address: string): [number, number] | null {
  let bytes: Uint8Array;
  try {
    const head = address.slice(address.indexOf(',') + 1, address.indexOf(',') + 1 + 87_384);
    const binary = atob(head.slice(0, head.length - (head.length % 4)));
    bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
  const at = (i: number) => bytes[i] ?? 0;
  const u16 = (i: number) => (at(i) << 8) | at(i + 1);
  const u32 = (i: number) =>
    ((at(i) << 24) | (at(i + 1) << 16) | (at(i + 2) << 8) | at(i + 3)) >>> 0;
  if (at(0) === 0x89 && at(1) === 0x50 && at(2) === 0x4e && at(3) === 0x47) {
    const w = u32(16);
    const h = u32(20);
    return w > 0 && h > 0 ? [w, h] : null;
  }
  if (at(0) !== 0xff || at(1) !== 0xd8) return null;
  let i = 2;
  while (i + 9 < bytes.length) {
    if (at(i) !== 0xff) return null;
    const marker = at(i + 1);
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      const h = u16(i + 5);
      const w = u16(i + 7);
      return w > 0 && h > 0 ? [w, h] : null;
    }
    i += 2 + u16(i + 2);
  }
  return null;
}

type Slide = PptxGenJS.Slide;

function titleSlide(pptx: PptxGenJS, input: DeckInput): void {
  const slide = pptx.addSlide();
  slide.background = { color: slideColor };
  slide.addShape(pptx.ShapeType.rect, {
    x: 0.5,
    y: 0.7,
    w: 0.9,
    h: 0.07,
    fill: { color: accent },
    line: { type: 'none' },
  });
  slide.addText(texts.kicker[input.lang], {
    x: 0.5,
    y: 0.9,
    w: 12.3,
    h: 0.35,
    fontFace: face,
    fontSize: 12,
    bold: true,
    color: accent,
    charSpacing: 2,
  });
  slide.addText(cut(input.title, 80), {
    x: 0.5,
    y: 1.3,
    w: 12.3,
    h: 1.3,
    fontFace: face,
    fontSize: 40,
    bold: true,
    color: inkColor,
    valign: 'top',
    fit: 'shrink',
  });
  slide.addText(input.subtitle, {
    x: 0.5,
    y: 2.6,
    w: 12.3,
    h: 0.4,
    fontFace: face,
    fontSize: 14,
    color: softColor,
  });
  slide.addText(input.summary, {
    shape: pptx.ShapeType.roundRect,
    rectRadius: 0.15,
    fill: { color: white },
    line: { type: 'none' },
    x: 0.5,
    y: 3.3,
    w: 12.3,
    h: 2.9,
    fontFace: face,
    fontSize: 16,
    color: inkColor,
    lineSpacingMultiple: 1.2,
    valign: 'top',
    margin: 20,
    fit: 'shrink',
  });
}

function sequenceDiagram(pptx: PptxGenJS, slide: Slide, flow: Flow, lang: Lang): void {
  const actors = flow.actors;
  const a = 7.3 / Math.max(1, actors.length);
  const column = (id: string) =>
    Math.max(
      0,
      actors.findIndex((x) => x.id === id),
    );
  const centre = (index: number) => 0.65 + (index + 0.5) * a;
  actors.forEach((actor, i) => {
    const cx = centre(i);
    slide.addText(actor.name[lang], {
      x: cx - a / 2,
      y: 2.42,
      w: a,
      h: 0.45,
      align: 'center',
      fontFace: face,
      fontSize: 10,
      bold: true,
      color: inkColor,
      fit: 'shrink',
      margin: 2,
    });
    slide.addShape(pptx.ShapeType.line, {
      x: cx,
      y: 2.95,
      w: 0,
      h: 2.95,
      line: { color: 'BCC3D4', width: 1, dashType: 'dash' },
    });
  });
  const steps = flow.steps;
  const u = 2.9 / Math.max(1, steps.length);
  steps.forEach((step, k) => {
    const row = 2.95 + (k + 0.5) * u;
    const from = centre(column(step.from));
    const to = centre(column(step.to));
    const self = from === to;
    const left = self ? from : Math.min(from, to);
    const width = self ? Math.min(0.3, 0.4 * a) : Math.abs(to - from);
    const headAtEnd = self || to > from;
    slide.addShape(pptx.ShapeType.line, {
      x: left,
      y: row,
      w: width,
      h: 0,
      line: {
        color: accent,
        width: 1,
        ...(headAtEnd ? { endArrowType: 'triangle' } : { beginArrowType: 'triangle' }),
      },
    });
    slide.addText(String(k + 1), {
      x: left,
      y: row - Math.min(0.16, 0.5 * u),
      w: self ? 0.4 * a : width,
      h: Math.min(0.16, 0.8 * u),
      align: 'center',
      fontFace: face,
      fontSize: Math.min(9, 45 * u),
      color: inkColor,
      margin: 0,
    });
  });
}

/** The box (x, y, w, h) of a picture of `size` contained in the panel less 0.1 on every side. */
function containedBox(size: [number, number] | null) {
  const box = { x: 0.6, y: 2.4, w: 7.4, h: 3.5 };
  if (!size) return box;
  const scale = Math.min(box.w / size[0], box.h / size[1]);
  const w = size[0] * scale;
  const h = size[1] * scale;
  return { x: box.x + (box.w - w) / 2, y: box.y + (box.h - h) / 2, w, h };
}

function sceneSlide(pptx: PptxGenJS, input: DeckInput, scene: DeckScene, i: number): void {
  const lang = input.lang;
  const n = input.scenes.length;
  const slide = pptx.addSlide();
  slide.background = { color: slideColor };
  const header = lang === 'pt' ? `Cena ${i} de ${n}` : `Scene ${i} of ${n}`;
  slide.addText(`${header} · ${scene.kind}`, {
    x: 0.5,
    y: 0.4,
    w: 12.3,
    h: 0.35,
    fontFace: face,
    fontSize: 12,
    bold: true,
    color: softColor,
  });
  slide.addText(cut(scene.title, 60), {
    x: 0.5,
    y: 0.75,
    w: 12.3,
    h: 0.7,
    fontFace: face,
    fontSize: 28,
    bold: true,
    color: inkColor,
    fit: 'shrink',
  });
  slide.addText(scene.summary, {
    x: 0.5,
    y: 1.45,
    w: 12.3,
    h: 0.7,
    fontFace: face,
    fontSize: 13,
    color: softColor,
    fit: 'shrink',
  });

  slide.addShape(pptx.ShapeType.roundRect, {
    x: 0.5,
    y: 2.3,
    w: 7.6,
    h: 3.7,
    rectRadius: 0.12,
    fill: { color: white },
    line: { type: 'none' },
  });
  if (scene.sequence) sequenceDiagram(pptx, slide, scene.sequence, lang);
  else if (scene.image && pictureAddress.test(scene.image)) {
    slide.addImage({ data: scene.image, ...containedBox(pictureSize(scene.image)) });
  } else {
    slide.addText(texts.noImage[lang], {
      x: 0.5,
      y: 2.3,
      w: 7.6,
      h: 3.7,
      align: 'center',
      valign: 'middle',
      fontFace: face,
      fontSize: 14,
      color: softColor,
    });
  }

  const cast = scene.cast.slice(0, 7);
  if (cast.length > 0) {
    slide.addText(texts.cast[lang], {
      x: 0.5,
      y: 6.15,
      w: 7.6,
      h: 0.3,
      fontFace: face,
      fontSize: 14,
      bold: true,
      color: inkColor,
    });
    const size = cast.length > 5 ? 8.5 : 9.5;
    const runs: PptxGenJS.TextProps[] = cast.flatMap((member) => [
      // A no-break space keeps each dot on the line of the name it marks.
      { text: '●\u00a0', options: { color: member.color.replace(/^#/, ''), fontSize: 10 } },
      { text: member.name, options: { bold: true, color: inkColor, fontSize: size } },
      {
        text: member.note ? ` ${cut(member.note, 46)}    ` : '    ',
        options: { color: softColor, fontSize: size },
      },
    ]);
    slide.addText(runs, {
      x: 0.5,
      y: 6.45,
      w: 7.6,
      h: 0.85,
      fontFace: face,
      valign: 'top',
      fit: 'shrink',
    });
  }

  slide.addText(texts.steps[lang], {
    x: 8.45,
    y: 2.3,
    w: 4.38,
    h: 0.35,
    fontFace: face,
    fontSize: 14,
    bold: true,
    color: inkColor,
  });
  if (scene.steps.length > 0) {
    const s = stepFontSize(scene.steps);
    slide.addText(
      scene.steps.map((text) => ({
        text,
        options: { bullet: { type: 'number' }, breakLine: true },
      })),
      {
        x: 8.45,
        y: 2.7,
        w: 4.38,
        h: 4.55,
        fontFace: face,
        fontSize: s,
        color: inkColor,
        valign: 'top',
        fit: 'shrink',
        margin: 0,
        paraSpaceAfter: Math.round(0.4 * s),
      },
    );
  }
  slide.addNotes([scene.summary, ...scene.steps.map((text, k) => `${k + 1}. ${text}`)].join('\n'));
}

function closingSlide(pptx: PptxGenJS, lang: Lang): void {
  const slide = pptx.addSlide();
  slide.background = { color: slideColor };
  slide.addText(texts.closing[lang], {
    x: 0.5,
    y: 2.8,
    w: 12.3,
    h: 1.5,
    align: 'center',
    valign: 'middle',
    fontFace: face,
    fontSize: 16,
    color: softColor,
  });
}

/** The deck as a .pptx blob: the title slide, one slide per scene, the closing slide. */
export async function buildDeck(input: DeckInput): Promise<Blob> {
  const pptx = new PptxGenJS();
  pptx.layout = 'LAYOUT_WIDE';
  // The file's own properties: without these the writer names itself as author and subject.
  pptx.title = input.title;
  pptx.subject = input.subtitle || input.title;
  pptx.author = 'Brindlecote';
  pptx.company = 'Brindlecote';
  titleSlide(pptx, input);
  input.scenes.forEach((scene, i) => sceneSlide(pptx, input, scene, i + 1));
  closingSlide(pptx, input.lang);
  const bytes = (await pptx.write({ outputType: 'uint8array' })) as Uint8Array;
  return new Blob([bytes as BlobPart], { type: deckMime });
}
