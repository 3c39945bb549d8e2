// Panning the architecture map of 1,000 components (5,000 dependencies) in headless Chromium,
// against panning an empty board of the same size, back to back in the same run: frames drawn
// per second while the pointer drags the board for a few seconds. The goal is a ratio
// (map / empty) of at least 50 %.
//   node bench/map/pan.mjs        writes bench/map/results.txt
import { writeFileSync, existsSync, statSync, createReadStream } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const web = resolve(here, '../../web');
const require = createRequire(join(web, 'package.json'));
const { chromium } = require('playwright-core');
const { build } = await import(require.resolve('vite'));
const seconds = Number(process.env.BENCH_SECONDS ?? 4);

await build({ configFile: join(web, 'lab/map/vite.config.ts'), logLevel: 'warn' });
const out = join(web, 'e2e/output/map-lab');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2' };
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/map-lab\//, '');
  const file = join(out, path);
  if (!file.startsWith(out) || !existsSync(file) || !statSync(file).isFile()) return res.writeHead(404).end();
  res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: process.env.BRINDLECOTE_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
});

async function panRate(n) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(`${origin}/map-lab/index.html?n=${n}`);
  await page.locator('body[data-ready]').waitFor();
  const frame = await page.locator('.bc-board-frame').boundingBox();
  await page.evaluate(() => {
    window.frames = 0;
    const tick = () => {
      window.frames++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const cx = frame.x + frame.width / 2;
  const cy = frame.y + frame.height / 2;
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  const start = await page.evaluate(() => [window.frames, performance.now()]);
  const until = Date.now() + seconds * 1000;
  let k = 0;
  while (Date.now() < until) {
    k++;
    await page.mouse.move(cx + 200 * Math.sin(k / 10), cy + 120 * Math.cos(k / 13));
  }
  const end = await page.evaluate(() => [window.frames, performance.now()]);
  await page.mouse.up();
  await page.close();
  return ((end[0] - start[0]) * 1000) / (end[1] - start[1]);
}

const empty = await panRate(0);
const full = await panRate(1000);
await browser.close();
server.close();
const lines = [
  `# node bench/map/pan.mjs, ${new Date().toISOString().slice(0, 10)}, headless Chromium (software), 1440x900, ${seconds} s of dragging each, load average ${(await import('node:os')).loadavg()[0].toFixed(1)}`,
  `empty board: ${empty.toFixed(1)} fps`,
  `map of 1,000 components and 5,000 dependencies: ${full.toFixed(1)} fps`,
  `ratio map / empty: ${((full / empty) * 100).toFixed(0)} % (goal at least 50 %)`,
];
for (const l of lines) console.log(l);
writeFileSync(join(here, 'results.txt'), `${lines.join('\n')}\n`);
