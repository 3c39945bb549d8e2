// The exported files as their receivers see them, made in Chromium from a real staged floor
// driven by exact frame steps: ffprobe reads every video (codec, size, frame count, duration);
// the carousel is tested by unzip and a JS zip reader, and every picture in it is decoded.
// Frames and slides are written to e2e/output/exports-* for a look.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { strFromU8, unzipSync } from 'fflate';
import { build } from 'vite';
import labConfig, { exportsLabOut } from '../lab/exports/vite.config';
import { captionText } from '../exports/social';
import type { ShareKit } from '../exports/requests';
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

/** An MP4's top-level boxes in file order; the index (moov) must come before the media (mdat). */
function topBoxes(file: string): string[] {
  const bytes = readFileSync(file);
  const names: string[] = [];
  for (let at = 0; at + 8 <= bytes.length;) {
    const small = bytes.readUInt32BE(at);
    const size = small === 1 ? Number(bytes.readBigUInt64BE(at + 8)) : small || bytes.length - at;
    names.push(bytes.toString('latin1', at + 4, at + 8));
    if (size < 8) break;
    at += size;
  }
  return names;
}

/** The checks every saved video passes besides its frames: index first, decodes to the end. */
function expectWhole(file: string, ext: string): void {
  if (ext === 'mp4') {
    const boxes = topBoxes(file);
    expect(boxes.indexOf('moov')).toBeGreaterThan(-1);
    expect(boxes.indexOf('moov')).toBeLessThan(boxes.indexOf('mdat'));
  }
  const errors = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-f', 'null', '-'], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  expect(errors).toBe('');
}

// The presentation video is made through the player below; the short video's drawing here.
const videoCases = [{ kind: 'short', frames: 36, width: 1080, height: 1920, lang: 'pt' }] as const;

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
    expectWhole(file, made.ext);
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

test('the video frame shows the title and caption it is given, after changes and returns', async ({
  page,
  host,
}) => {
  await openLab(page, host, 'en');
  expect(await page.evaluate(() => window.exportsLab!.cardsFollow())).toEqual([
    true,
    true,
    true,
    true,
    true,
  ]);
});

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

// Through the scene player itself: the export is asked for as the studio asks, made by the
// player's loops and saved as a download (outside the desktop, saving downloads).
async function openPlayer(page: Page, host: Host, query: string): Promise<void> {
  await page.route(`${host.origin}/exports-lab/**`, (route) => {
    const path = new URL(route.request().url()).pathname.slice('/exports-lab/'.length);
    return route.fulfill({ path: join(exportsLabOut, path || 'player.html') });
  });
  await page.goto(host.url);
  await page.goto(`${host.origin}/exports-lab/player.html?${query}`);
  await expect(page.locator('body')).toHaveAttribute('data-ready', '1');
  await expect(page.locator('canvas')).toBeVisible({ timeout: 60_000 });
}

/** Sends "brindlecote:export" and resolves with what the player's onStart said (null: started). */
function askExport(page: Page, kind: 'video' | 'deck'): Promise<string | null> {
  return page.evaluate(
    (kind) =>
      new Promise<string | null>((resolve) => {
        window.dispatchEvent(
          new CustomEvent('brindlecote:export', {
            detail: {
              kind,
              received: () => {},
              active: () => true,
              onStart: (e?: string) => resolve(e ?? null),
            },
          }),
        );
      }),
    kind,
  );
}

test.describe('through the player', () => {
  test.use({ viewport: { width: 800, height: 450 } });

  test('a cancelled video saves nothing; the next has every frame and refuses a second export', async ({
    page,
    host,
  }) => {
    test.setTimeout(480_000);
    await openPlayer(page, host, 'lang=pt&scenes=1');
    const downloads: string[] = [];
    page.on('download', (d) => downloads.push(d.suggestedFilename()));

    expect(await askExport(page, 'video')).toBeNull();
    await expect(page.getByText(/Gravando o vídeo/)).toBeVisible();
    // The toast lasts a moment: every text shown from here on is kept.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { seen: string[] }).seen = seen;
      new MutationObserver(() => seen.push(document.body.innerText)).observe(document.body, {
        subtree: true,
        childList: true,
        characterData: true,
      });
    });
    await page.getByRole('button', { name: 'Cancelar (Esc)' }).click();
    await expect
      .poll(() => page.evaluate(() => (window as unknown as { seen: string[] }).seen.join('\n')))
      .toMatch(/^Cancelado$/m);
    await expect(page.getByText(/Gravando o vídeo/)).toHaveCount(0);

    const download = page.waitForEvent('download', { timeout: 420_000 });
    expect(await askExport(page, 'video')).toBeNull();
    expect(await askExport(page, 'deck')).toBe('Já existe uma exportação em andamento.');
    const file = await download;
    expect(downloads).toEqual([file.suggestedFilename()]);
    expect(file.suggestedFilename()).toMatch(/^Acme-Shop-checkout-apresentacao\.(mp4|webm)$/);
    const frames = await page.evaluate(() => window.playerLab!.frames);
    const path = (await file.path())!;
    const { stream, duration } = probe(path);
    expect(stream.codec_name).toMatch(/^(h264|vp8|vp9)$/);
    expect([stream.width, stream.height]).toEqual([1920, 1080]);
    expect(Number(stream.nb_read_frames)).toBe(frames);
    expect(duration).toBeCloseTo(frames / 30, 1);
    expectWhole(path, stream.codec_name === 'h264' ? 'mp4' : 'webm');
    execFileSync('ffmpeg', [
      '-v',
      'error',
      '-y',
      '-i',
      path,
      '-vf',
      'select=eq(n\\,200)',
      '-frames:v',
      '1',
      join(outputDir, 'exports-player-video-frame.png'),
    ]);
  });

  test('the deck opens in LibreOffice with a picture of every scene', async ({ page, host }) => {
    // LibreOffice's first start makes its profile, which alone can take minutes on a busy machine.
    test.setTimeout(600_000);
    await openPlayer(page, host, 'lang=pt&scenes=2');
    const download = page.waitForEvent('download', { timeout: 240_000 });
    expect(await askExport(page, 'deck')).toBeNull();
    const file = await download;
    expect(file.suggestedFilename()).toBe('Acme-Shop-checkout-apresentacao.pptx');
    const dir = scratch();
    const deck = join(dir, 'deck.pptx');
    await file.saveAs(deck);
    const parts = unzipSync(new Uint8Array(readFileSync(deck)));
    for (const n of [2, 3])
      expect(strFromU8(parts[`ppt/slides/slide${n}.xml`]!)).toContain('<p:pic>');
    execFileSync(
      'soffice',
      [
        `-env:UserInstallation=file://${dir}/profile`,
        '--headless',
        '--convert-to',
        'pdf',
        '--outdir',
        dir,
        deck,
      ],
      { stdio: 'ignore', timeout: 300_000 },
    );
    expect(execFileSync('pdfinfo', [join(dir, 'deck.pdf')], { encoding: 'utf8' })).toMatch(
      /^Pages:\s+4$/m,
    );
    execFileSync('pdftoppm', [
      '-png',
      '-r',
      '80',
      join(dir, 'deck.pdf'),
      join(outputDir, 'exports-player-deck'),
    ]);
  });
});
