// What grows in the page's heap between the first and the 20th opening of a scene: node kinds and
// object names from two heap snapshots, largest growth first. Uses the lab pages bench/building/run.mjs
// builds (run it once first) and the models in web/dist.
//   node bench/building/heap-growth.mjs [street|reference|empty]
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
const web = resolve(dirname(fileURLToPath(import.meta.url)), '../../web');
const require = createRequire(join(web, 'package.json'));
const { chromium } = require('playwright-core');
const labOut = join(web, 'e2e/output/lab-bench');
if (!existsSync(labOut)) {
  console.error('heap-growth: run bench/building/run.mjs first (it builds the lab pages)');
  process.exit(2);
}
const types = { '.html': 'text/html', '.js': 'text/javascript', '.glb': 'model/gltf-binary', '.woff2': 'font/woff2' };
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.startsWith('/lab/') ? join(labOut, path.slice(5)) : join(web, 'dist', path);
  if (!existsSync(file) || !statSync(file).isFile()) return res.writeHead(404).end();
  res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const browser = await chromium.launch({ executablePath: process.env.BRINDLECOTE_CHROMIUM ?? '/usr/bin/chromium', args: ['--headless', '--no-sandbox'] });
const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
const cdp = await page.context().newCDPSession(page);
await page.goto(`http://127.0.0.1:${server.address().port}/lab/bench.html`);
await page.waitForFunction(() => document.title === 'ready', null, { timeout: 300000 });
const snap = async () => {
  for (let k = 0; k < 3; k++) await cdp.send('HeapProfiler.collectGarbage');
  const chunks = [];
  const take = (c) => chunks.push(c.chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', take);
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  cdp.off('HeapProfiler.addHeapSnapshotChunk', take);
  const s = JSON.parse(chunks.join(''));
  const f = s.snapshot.meta.node_fields, kinds = s.snapshot.meta.node_types[0];
  const [t, n, sz] = [f.indexOf('type'), f.indexOf('name'), f.indexOf('self_size')];
  const by = new Map();
  for (let i = 0; i < s.nodes.length; i += f.length) {
    const kind = kinds[s.nodes[i + t]];
    const name = kind === 'object' || kind === 'closure' || kind==='native' ? `${kind}:${s.strings[s.nodes[i + n]]}`.slice(0, 80) : kind;
    const e = by.get(name) ?? [0, 0]; e[0]++; e[1] += s.nodes[i + sz]; by.set(name, e);
  }
  return by;
};
const which = process.argv[2] ?? 'street';
await page.evaluate((w) => window.benchOpenClose(1, w), which);
const a = await snap();
await page.evaluate((w) => window.benchOpenClose(19, w), which);
const b = await snap();
const rows = [...b].map(([k, [c, s]]) => [k, c - (a.get(k)?.[0] ?? 0), s - (a.get(k)?.[1] ?? 0)]).sort((x, y) => y[2] - x[2]);
for (const r of rows.slice(0, 25)) console.log(r[2], r[1], r[0]);
console.log('total', rows.reduce((s, r) => s + r[2], 0));
await browser.close(); server.close();
