// The exported files as their receivers see them, made in Chromium from a real staged floor
// driven by exact frame steps: ffprobe reads every video (codec, size, frame count, duration);
// the carousel is tested by unzip and a JS zip reader, and every picture in it is decoded.
// Frames and slides are written to e2e/output/exports-* for a look.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { strFromU8, unzipSync } from 'fflate';
import { build } from 'vite';
import labConfig, { exportsLabOut } from '../exports/lab/vite.config';
import { captionText } from '../exports/social';
import type { ShareKit } from '../studio/share-kit';
import { expect, outputDir, test, type Host } from './fixtures';

test.describe.configure({ mode: 'serial' });
test.setTimeout(240_000);
// Software WebGL is slow: a small 3-D canvas; the frames themselves are full size.
test.use({ viewport: { width: 640, height: 360 } });

test.beforeAll(async () => {
  test.setTimeout(180_000);
  await build({ ...labConfig, configFile: false });
});

async function openLab(page: Page, host: Host, lang: 'pt' | 'en'): Promise<void> {
  await page.route(`${host.origin}/exports-lab/**`, (route) => {
    const path = new URL(route.request().url()).pathname.slice('/exports-lab/'.length);
    return route.fulfill({ path: join(exportsLabOut, path || 'index.html') });
  });
  await page.goto(host.url);
  await page.goto(`${host.origin}/exports-lab/index.html?lang=${lang}`);
  await expect(page.locator('body')).toHaveAttribute('data-ready', '1', { timeout: 150_000 });
}

const scratch = () => mkdtempSync(join(tmpdir(), 'exports-e2e-'));

interface Probe {
  codec_name: string;
  width: number;
  height: number;
  nb_read_frames: string;
}

/** What ffprobe reads of a video's first stream, counting its frames by decoding them. */
function probe(file: string): { stream: Probe; duration: number } {
  const out = execFileSync(
    'ffprobe',
    [
      '-v',
      'error',
      '-count_frames',
      '-select_streams',
      'v:0',
      '-show_entries',
      'stream=codec_name,width,height,nb_read_frames:format=duration',
      '-of',
      'json',
      file,
    ],
    { encoding: 'utf8' },
  );
  const json = JSON.parse(out) as { streams: Probe[]; format: { duration: string } };
  return { stream: json.streams[0]!, duration: Number(json.format.duration) };
}

const videoCases = [
  { kind: 'presentation', frames: 45, width: 1920, height: 1080, lang: 'en' },
  { kind: 'short', frames: 36, width: 1080, height: 1920, lang: 'pt' },
] as const;

for (const c of videoCases) {
  test(`a ${c.kind} video of ${c.frames} frames is read by ffprobe as made`, async ({
    page,
    host,
  }) => {
    await openLab(page, host, c.lang);
    const made = await page.evaluate(
      (o) => window.exportsLab!.record({ kind: o.kind, frames: o.frames, encode: true }),
      c,
    );
    const file = join(scratch(), `video.${made.ext}`);
    writeFileSync(file, Buffer.from(made.data, 'base64'));
    const { stream, duration } = probe(file);
    expect(stream.codec_name).toBe(made.ext === 'mp4' ? 'h264' : expect.stringMatching(/^vp[89]$/));
    expect([stream.width, stream.height]).toEqual([c.width, c.height]);
    expect(Number(stream.nb_read_frames)).toBe(c.frames);
    expect(duration).toBeCloseTo(c.frames / 30, 1);
    // A frame from the middle, as a viewer sees it.
    execFileSync('ffmpeg', [
      '-v',
      'error',
      '-y',
      '-i',
      file,
      '-vf',
      `select=eq(n\\,${Math.floor(c.frames / 2)})`,
      '-frames:v',
      '1',
      join(outputDir, `exports-${c.kind}-frame.png`),
    ]);
  });
}

const fullKit: ShareKit = {
  lang: 'pt',
  project: 'acme/loja-virtual',
  name: 'Finalizar a compra',
  does: 'Fecha o pedido, cobra o cliente e avisa o estoque.',
  why: 'Ninguém gosta de esperar na hora de pagar.',
  use: ['Abra o carrinho', 'Confira o endereço', 'Toque em "comprar"'],
  steps: [
    { who: 'Cliente', text: 'pede para fechar o pedido', color: '#e07a5f' },
    { who: 'Loja', text: 'confere o estoque', color: '#3d85c6' },
    { who: 'Pagamentos', text: 'cobra o cartão', color: '#6aa84f' },
  ],
  cta: 'Quer isso na sua loja?',
  link: 'https://acme.example/contato',
};
const bareKit: ShareKit = { ...fullKit, lang: 'en', why: '', use: [], steps: [], cta: '' };

for (const [name, kit, slides] of [
  ['full', fullKit, 5],
  ['bare', bareKit, 2],
] as const) {
  test(`the ${name} carousel unzips and every slide decodes`, async ({ page, host }) => {
    await openLab(page, host, kit.lang);
    const zip = Buffer.from(
      await page.evaluate((k) => window.exportsLab!.carousel(k), kit as ShareKit),
      'base64',
    );
    const file = join(scratch(), 'carousel.zip');
    writeFileSync(file, zip);
    expect(execFileSync('unzip', ['-t', file], { encoding: 'utf8' })).toMatch(/No errors detected/);

    const entries = unzipSync(new Uint8Array(zip));
    const slug = 'finalizar-a-compra';
    const names = [...Array.from({ length: slides }, (_, i) => `${slug}-${i + 1}.png`)];
    expect(Object.keys(entries)).toEqual([...names, `${slug}-legenda.txt`]);
    expect(strFromU8(entries[`${slug}-legenda.txt`]!)).toBe(captionText(kit));
    for (const [i, entry] of names.entries()) {
      const png = join(outputDir, `exports-carousel-${name}-${i + 1}.png`);
      writeFileSync(png, entries[entry]!);
      // ffprobe decodes the picture; a broken PNG fails here.
      const size = execFileSync(
        'ffprobe',
        ['-v', 'error', '-show_entries', 'stream=width,height', '-of', 'csv=p=0', png],
        { encoding: 'utf8' },
      );
      expect(size.trim()).toBe('1080,1350');
    }
  });
}
