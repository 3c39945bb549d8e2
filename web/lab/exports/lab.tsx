// A page that runs the export pieces on a real 3-D scene, for the browser suite and the bench:
//   window.exportsLab.record({kind, frames, encode, width?}) drives one staged floor by exact
//     frame steps, draws each frame with the video's (or the short video's) renderer and, when
//     encode is on, hands it to the recorder; answers the file as base64 with its extension and
//     the time it took;
//   window.exportsLab.frame(kind, seconds) answers one drawn frame as a PNG data address;
//   window.exportsLab.carousel(kit) answers the carousel archive as base64;
//   window.exportsLab.cardsFollow() draws overlays in turn on one frame renderer and answers, for
//     each, whether its frame equals that of a renderer drawing only it;
//   window.exportsLab.drawTiming(rounds) times the video frame's 2-D drawing of 30 frames with
//     the title and caption cards against the same frames without them, alternating, medians;
//   window.exportsLab.carouselTiming(kit, rounds) times drawing the slides alone against making
//     the whole archive (PNG encoding and zip), `rounds` times each.
// ?lang=pt|en. The body's data-ready (and the title "ready") say the models are loaded.
import '@fontsource-variable/nunito';
import { useRef } from 'react';
import { createRoot } from 'react-dom/client';
import { officeFlow } from '../building/flows';
import { stageFlow } from '../../building/staging/stage';
import type { StageStory } from '../../building/staging/types';
import type { SceneClock } from '../../building/view/context';
import { BuildingScene } from '../../building/view/scene';
import { recordedCaption } from '../../player/timeline';
import type { ShareKit } from '../../exports/requests';
import { frameRenderer } from '../../exports/frame-renderer';
import { frameStep, nextTick, waitForFonts } from '../../exports/frames';
import { createRecorder } from '../../exports/recorder';
import { shortVideoRenderer } from '../../exports/short-video';
import { makeCanvas, type Ctx } from '../../exports/draw';
import {
  buildCarousel,
  carouselSlides,
  drawSlide,
  slideHeight,
  slideWidth,
} from '../../exports/social';

type Kind = 'presentation' | 'short';

interface RecordOptions {
  kind: Kind;
  frames: number;
  encode: boolean;
  kit?: ShareKit;
  /** Answer the file's bytes (default); off, only its size. */
  keep?: boolean;
}

declare global {
  interface Window {
    exportsLab?: {
      record: (o: RecordOptions) => Promise<{
        data: string;
        ext: string;
        ms: number;
        bytes: number;
        split: { scene: number; draw: number; encode: number };
      }>;
      frame: (kind: Kind, seconds: number) => Promise<string>;
      carousel: (kit: ShareKit) => Promise<string>;
      carouselTiming: (kit: ShareKit, rounds: number) => Promise<{ draw: number; full: number }>;
      cardsFollow: () => Promise<boolean[]>;
      drawTiming: (rounds: number) => Promise<{ plain: number; cards: number }>;
      duration: number;
    };
  }
}

const lang = new URLSearchParams(location.search).get('lang') === 'pt' ? 'pt' : 'en';
const flat = stageFlow(officeFlow, lang);
const story = flat.stories[flat.narrator] as StageStory;

const labKit: ShareKit = {
  lang,
  project: 'acme/shop',
  name: lang === 'pt' ? 'Finalizar a compra' : 'Checkout',
  does: lang === 'pt' ? 'Fecha o pedido e cobra o cliente.' : 'Closes the order and charges.',
  why: '',
  use: [],
  steps: [],
  cta: '',
  link: 'https://acme.example/contact',
};

async function toBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

async function carouselTiming(kit: ShareKit, rounds: number) {
  await waitForFonts();
  const slides = carouselSlides(kit);
  const ctx = makeCanvas(slideWidth, slideHeight).getContext('2d') as Ctx;
  const t0 = performance.now();
  for (let r = 0; r < rounds; r++) {
    slides.forEach((slide, i) => drawSlide(ctx, kit, slide, i + 1, slides.length));
    // Wait for the drawing itself, as the encoding does.
    ctx.getImageData(0, 0, 1, 1);
  }
  const t1 = performance.now();
  for (let r = 0; r < rounds; r++) await buildCarousel(kit);
  return { draw: t1 - t0, full: performance.now() - t1 };
}

/**
 * The frame renderer keeps its cards from frame to frame: after a new title or caption, or a
 * return to an earlier one, its frame must be what a renderer that drew only that overlay makes.
 * Each overlay is drawn twice, the second time past the cut's white flash.
 */
async function cardsFollow(): Promise<boolean[]> {
  await waitForFonts();
  const scene = (n: number, caption: string | null) => ({
    kicker: `Scene ${n} of 2 · Office`,
    title:
      n === 1 ? 'The order comes in' : 'A much longer title that has to be cut to fit on its card',
    caption,
    icon: caption ? '💬' : '',
  });
  const overlays = [
    scene(1, 'The shopper asks to pay'),
    scene(1, 'The shop checks the stock, then answers with a caption long enough to wrap'),
    scene(1, null),
    scene(2, 'The shopper asks to pay'),
    scene(1, 'The shopper asks to pay'),
  ];
  const pixels = (r: ReturnType<typeof frameRenderer>) =>
    (r.canvas.getContext('2d') as CanvasRenderingContext2D).getImageData(0, 0, 1920, 1080).data;
  const shared = frameRenderer(1920, 1080);
  let t = 0;
  return overlays.map((o) => {
    shared.draw(null, o, (t += 1000));
    shared.draw(null, o, (t += 1000));
    const alone = frameRenderer(1920, 1080);
    alone.draw(null, o, 0);
    alone.draw(null, o, 1000);
    const a = pixels(shared);
    const b = pixels(alone);
    return a.length === b.length && a.every((v, i) => v === b[i]);
  });
}

function Lab() {
  const drive = useRef<((step: number) => void) | null>(null);
  const clock = useRef<SceneClock | null>(null);
  const canvas = useRef<HTMLCanvasElement | null>(null);

  const overlay = () => {
    const caption = recordedCaption(story, clock.current?.current ?? 0);
    return {
      kicker: `${lang === 'pt' ? 'Cena 1 de 1' : 'Scene 1 of 1'} · ${flat.language.name}`,
      title: officeFlow.title[lang],
      caption: caption ? caption[lang] : null,
      icon: caption?.icon ?? '',
    };
  };

  /** The frames of one export: frame steps of the scene, each drawn and (maybe) encoded. */
  const record = async ({ kind, frames, encode, kit, keep = true }: RecordOptions) => {
    await waitForFonts();
    const short = kind === 'short' ? shortVideoRenderer(kit ?? labKit) : null;
    const video = short ? null : frameRenderer(1920, 1080);
    const target = short ? short.canvas : video!.canvas;
    const recorder = encode ? await createRecorder(target, 30, frames) : null;
    const c = clock.current!;
    c.current = 0;
    c.paused = false;
    // Where a frame's time goes: the building's step and the yield, the frame's 2-D drawing
    // (which waits for the 3-D picture), and handing the frame to the encoder.
    const split = { scene: 0, draw: 0, encode: 0 };
    const t0 = performance.now();
    for (let k = 0; k < frames; k++) {
      const a = performance.now();
      drive.current!(frameStep);
      await nextTick();
      const b = performance.now();
      if (short) short.scene(canvas.current, overlay(), (k + 1) / 30);
      else video!.draw(canvas.current, overlay(), (k * 1000) / 30);
      const c = performance.now();
      if (recorder) await recorder.add();
      split.scene += b - a;
      split.draw += c - b;
      split.encode += performance.now() - c;
    }
    const blob = recorder ? await recorder.finish() : null;
    const ms = performance.now() - t0;
    const data = blob && keep ? await toBase64(blob) : '';
    return { data, ext: recorder?.ext ?? '', ms, bytes: blob?.size ?? 0, split };
  };

  const drawTiming = async (rounds: number) => {
    await waitForFonts();
    const video = frameRenderer(1920, 1080);
    const ctx = video.canvas.getContext('2d') as CanvasRenderingContext2D;
    const run = (withCards: boolean) => {
      const t0 = performance.now();
      for (let k = 0; k < 30; k++) {
        // A caption change every ten frames, as a scene's steps go by.
        const o = { ...overlay(), caption: `Step ${Math.floor(k / 10)}: the shopper asks to pay` };
        video.draw(canvas.current, withCards ? o : null, 10_000 + k * 1000);
      }
      // Wait for the drawing itself.
      ctx.getImageData(0, 0, 1, 1);
      return performance.now() - t0;
    };
    const plain: number[] = [];
    const cards: number[] = [];
    for (let r = 0; r < rounds; r++) {
      const order = r % 2 === 0 ? [false, true] : [true, false];
      for (const withCards of order) (withCards ? cards : plain).push(run(withCards));
    }
    const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)]!;
    return { plain: median(plain), cards: median(cards) };
  };

  const frame = async (kind: Kind, seconds: number) => {
    await waitForFonts();
    const c = clock.current!;
    c.current = seconds;
    c.paused = true;
    for (let k = 0; k < 3; k++) drive.current!(frameStep);
    if (kind === 'short') {
      const short = shortVideoRenderer(labKit);
      short.scene(canvas.current, overlay(), 1);
      return short.canvas.toDataURL('image/png');
    }
    const video = frameRenderer(1920, 1080);
    video.draw(canvas.current, overlay(), 0);
    // Past the cut's white flash.
    video.draw(canvas.current, overlay(), 1000);
    return video.canvas.toDataURL('image/png');
  };

  return (
    <BuildingScene
      lang={lang}
      weather="sun"
      flats={[flat]}
      owner="Acme"
      view={{ mode: 'inside', id: flat.id }}
      drive={drive}
      clock={clock}
      paused={false}
      panel={false}
      onFrame={(c) => {
        canvas.current = c;
      }}
      wallTime={() => new Date(2026, 10, 10, 10, 8, 0)}
      onReady={() => {
        requestAnimationFrame(() => {
          drive.current?.(frameStep);
          window.exportsLab = {
            record,
            frame,
            carousel: async (kit) => toBase64(await buildCarousel(kit)),
            carouselTiming,
            cardsFollow,
            drawTiming,
            duration: story.duration,
          };
          document.body.dataset.ready = '1';
          document.title = 'ready';
        });
      }}
    />
  );
}

createRoot(document.getElementById('root')!).render(<Lab />);
