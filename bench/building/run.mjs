// The 3-D building's bench, in one run: frames per second of our building (the street in the
// rain, an office floor from inside, and the web entry's street with a 30-flat building) against a plain three.js reference scene, rendered back
// to back at the same size in headless Chromium (software WebGL) and in a bare WebKitGTK window
// under Xvfb; then the page's heap after opening and closing the street scene 20 times against
// the heap after the first time, its growth judged against an empty canvas's opened and closed as
// many times in the same run. Also saves a WebKitGTK screenshot of the street.
// Beside them, the floor: a frame that only clears the canvas (the view's size and context
// attributes, the same software renderer), timed the same way. At the size the window opens
// (1280x820) each scene's frame rate is also held against the frame budget below.
//   node bench/building/run.mjs            (needs web/dist: cd web && npm run build)
// Prints one line per measurement and the ratios with their goals; writes
// bench/building/results.txt after the rounds it already holds, and exits with status 1 when a
// goal is missed.
// BENCH_ROUNDS (default 3) alternated rounds per figure, BENCH_FRAMES (default 60) frames each;
// BENCH_HEAP_ROUNDS (default 3) alternated pairs of the street and the empty canvas for the heap.
// BENCH_FPS=0 leaves Chromium's frame rates out, BENCH_HEAP=0 the heap.
// BENCH_PROFILE=1 also prints where each scene's frame goes (renderer counts, overdraw, and the
// frame rate with shadows, lighting, skinned residents, the sky or pixels taken away);
// BENCH_VARIANTS=a,b keeps only those variants (besides "all"), BENCH_PROFILE_FRAMES=n times
// each over n frames (default 8); BENCH_PROFILE_SCENES=street,...
// picks the scenes; BENCH_EACH=1 also lists the fragments each mesh rasterises alone.
// BENCH_BEFORE=<git ref> also builds the lab pages of that commit and measures its scenes in the
// same rounds, in turns with ours, so a change's before and after come from one run (Chromium).
import { execFileSync, spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const web = resolve(here, '../../web');
const require = createRequire(join(web, 'package.json'));
const { chromium } = require('playwright-core');
const { build } = await import(require.resolve('vite'));
const frames = Number(process.env.BENCH_FRAMES ?? 60);
// The machine's load while the bench ran (other work slows every figure alike, not the ratios).
const loadAtStart = loadavg()[0];

if (!existsSync(join(web, 'dist/models'))) {
  console.error('bench: build the page first (cd web && npm run build)');
  process.exit(2);
}
// The lab pages, built beside the page (into a folder of the bench's own, so a browser suite
// building the lab at the same time does not empty it under a loading page).
// BENCH_TAG names the folders of a run of its own, beside another one running.
const tag = process.env.BENCH_TAG ?? '';
const labOut = join(web, `e2e/output/lab-bench${tag}`);
await build({ configFile: join(web, 'lab/building/vite.config.ts'), logLevel: 'warn', build: { outDir: labOut } });
// The same pages as a former commit had them, from its files (the models are today's).
const before = process.env.BENCH_BEFORE;
const beforeOut = join(web, `e2e/output/lab-bench-before${tag}`);
if (before) {
  const tree = mkdtempSync(join(tmpdir(), 'bench-building-'));
  execFileSync('sh', ['-c', `git -C "${resolve(web, '..')}" archive "${before}" web | tar -x -C "${tree}"`]);
  symlinkSync(join(web, 'node_modules'), join(tree, 'web/node_modules'));
  // Commits before the lab pages had a folder of their own kept them in web/building/lab.
  const beforeConfig = ['web/lab/building', 'web/building/lab'].map((dir) => join(tree, dir, 'vite.config.ts')).find((file) => existsSync(file));
  await build({ configFile: beforeConfig, logLevel: 'warn', base: '/before/', build: { outDir: beforeOut, emptyOutDir: true } });
  rmSync(tree, { recursive: true, force: true });
}

// A static server: /lab/ from the lab build, everything else (the models) from web/dist.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.glb': 'model/gltf-binary', '.woff2': 'font/woff2' };
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.startsWith('/lab/') ? join(labOut, path.slice(5)) : path.startsWith('/before/') ? join(beforeOut, path.slice(8)) : join(web, 'dist', path);
  if (!file.startsWith(web) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const origin = `http://127.0.0.1:${server.address().port}`;

// BENCH_QUICK=1: Chromium at the smaller size and the heap only.
const quick = process.env.BENCH_QUICK === '1';
// BENCH_SIZES=1280x820,... sets the sizes measured.
const sizes = process.env.BENCH_SIZES
  ? process.env.BENCH_SIZES.split(',').map((s) => s.split('x').map(Number))
  : quick
  ? [[1280, 820]]
  : [
      [1280, 820],
      [1920, 1230],
    ];
const lines = [];
const say = (line) => {
  console.log(line);
  lines.push(line);
};
let missed = false;
// "goal …: met" or "goal …: MISSED", remembering a miss for the exit status.
const goal = (text, met) => {
  missed ||= !met;
  return `goal ${text}: ${met ? 'met' : 'MISSED'}`;
};

// The frame budget at the size the window opens: 30 frames a second, a frame within 33.3 ms.
// The view never asks for more (its frame cap) and the exported videos play at 30; at that rate
// the residents' walk reads as smooth motion, and well below it as steps. Each scene is timed
// drawing back to back, its clock stepped 1/30 s a frame, so the residents keep moving and every
// frame is drawn (the view's own on-demand loop would skip frames while nothing changes).
const budgetFps = 30;
const windowSize = '1280x820';
const budget = (name, size, fps, scenes, labels) => {
  if (`${size[0]}x${size[1]}` !== windowSize) return;
  const each = scenes.filter((k) => fps[k]).map((k) => `${labels[k] ?? k} ${fps[k].toFixed(1)} fps (${(1000 / fps[k]).toFixed(1)} ms)`);
  const met = scenes.every((k) => fps[k] >= budgetFps);
  say(`${name} ${windowSize} against the window's frame budget of ${budgetFps} fps (${(1000 / budgetFps).toFixed(1)} ms a frame): ${each.join(', ')}; the floor, a frame that only clears, ${fps.clear.toFixed(1)} fps (${(1000 / fps.clear).toFixed(1)} ms); ${goal(`every scene at least ${budgetFps} fps`, met)}`);
};

// In the page: frames per second of a scene, or of the floor ('clear'): the view's canvas size
// and context attributes (taken from the street's canvas as it opens), and each frame only a
// clear of colour, depth and stencil and the same one-pixel read as the scenes' frames.
const pageFps = `async (which, frames) => {
  if (which !== 'clear') return window.benchFps(which, frames);
  if (!window.benchView) {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
      const context = getContext.call(this, kind, attributes);
      if (context && /webgl/.test(kind) && !window.benchView) window.benchView = { canvas: this, kind, attributes: context.getContextAttributes() };
      return context;
    };
    await window.benchFps('street', 1);
    HTMLCanvasElement.prototype.getContext = getContext;
  }
  const { canvas: view, kind, attributes } = window.benchView;
  const canvas = document.createElement('canvas');
  canvas.style.cssText = 'position:fixed;inset:0;width:100%;height:100%';
  canvas.width = view.width;
  canvas.height = view.height;
  document.body.append(canvas);
  const gl = canvas.getContext(kind, attributes);
  const pixel = new Uint8Array(4);
  let k = 0;
  const frame = () => {
    gl.clearColor((k++ % 2) * 0.5, 0.7, 0.9, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT | gl.STENCIL_BUFFER_BIT);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  };
  for (let i = 0; i < 5; i++) frame();
  const t0 = performance.now();
  for (let i = 0; i < frames; i++) frame();
  const fps = (frames * 1000) / (performance.now() - t0);
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  canvas.remove();
  return fps;
}`;

// BENCH_BROWSERS=chromium,webkitgtk (the default) chooses the browsers measured.
const browsers = (process.env.BENCH_BROWSERS ?? 'chromium,webkitgtk').split(',');
// Headless Chromium.
const browser = await chromium.launch({
  executablePath: process.env.BRINDLECOTE_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--enable-precise-memory-info'],
});
// Each figure is the median of `rounds` runs, the reference and our scenes taking turns in
// alternating order, so a busy machine slows both alike.
const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
// BENCH_SCENES=street,inside,street30 (the default) chooses our scenes measured.
const ours = (process.env.BENCH_SCENES ?? 'street,inside,street30').split(',');
const scenes = ['reference', 'clear', ...ours, ...(before ? ours.map((w) => `${w}@before`) : [])];
const medians = (runs) => Object.fromEntries(Object.entries(runs).map(([k, v]) => [k, median(v)]));
for (const [w, h] of browsers.includes('chromium') && process.env.BENCH_FPS !== '0' ? sizes : []) {
  const pages = {};
  for (const [key, dir] of before ? [['lab', 'lab'], ['before', 'before']] : [['lab', 'lab']]) {
    pages[key] = await browser.newPage({ viewport: { width: w, height: h } });
    await pages[key].goto(`${origin}/${dir}/bench.html`);
    await pages[key].waitForFunction(() => document.title === 'ready', null, { timeout: 300_000 });
  }
  const runs = {};
  for (let round = 0; round < rounds; round++)
    for (const which of round % 2 ? [...scenes].reverse() : scenes) {
      const [scene, from] = which.split('@');
      (runs[which] ??= []).push(await pages[from ?? 'lab'].evaluate(`(${pageFps})(${JSON.stringify(scene)}, ${frames})`));
    }
  const fps = medians(runs);
  const ratio = (k) => `${fps[k].toFixed(1)} (${(fps[k] / fps.reference).toFixed(2)}x)`;
  const names = { street: 'street', inside: 'inside', street30: "web entry's 30-flat street" };
  const list = (suffix) => ours.map((k) => `${names[k] ?? k} ${ratio(k + suffix)}`).join(', ');
  say(`chromium ${w}x${h}: reference ${fps.reference.toFixed(1)} fps, ${list('')}, ${goal('at least 1x', ours.every((k) => fps[k] >= fps.reference))}; clear-only floor ${fps.clear.toFixed(1)} fps`);
  budget('chromium', [w, h], fps, ours, names);
  if (before) say(`chromium ${w}x${h} at ${before}: ${list('@before')}`);
  for (const page of Object.values(pages)) await page.close();
}

if (process.env.BENCH_PROFILE === '1' && browsers.includes('chromium')) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
  await page.goto(`${origin}/lab/bench.html${process.env.BENCH_EACH === '1' ? '?each' : ''}`);
  await page.waitForFunction(() => document.title === 'ready', null, { timeout: 300_000 });
  for (const which of (process.env.BENCH_PROFILE_SCENES ?? 'street,inside,street30').split(',')) {
    const p = await page.evaluate(([w, n, v]) => window.benchProfile(w, n, v), [which, Number(process.env.BENCH_PROFILE_FRAMES ?? Math.min(frames, 8)), process.env.BENCH_VARIANTS?.split(',')]);
    const { fps, ...counts } = p;
    console.log(`profile ${which} 1280x820: ${JSON.stringify(counts)}`);
    for (const [k, v] of Object.entries(fps)) console.log(`  ${k}: ${v.toFixed(2)} fps (${(v / fps.reference).toFixed(2)}x the reference)`);
  }
  await page.close();
}

// A bench page of its own for a heap measurement, with the used heap after a full collection.
const heapPage = async () => {
  const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
  const cdp = await page.context().newCDPSession(page);
  await page.goto(`${origin}/lab/bench.html`);
  await page.waitForFunction(() => document.title === 'ready', null, { timeout: 300_000 });
  const heap = async () => {
    for (let k = 0; k < 3; k++) await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };
  return { page, cdp, heap };
};
const mb = (n) => (n / 1e6).toFixed(1);

// The used heap also counts the code the engine compiles as the same functions keep running,
// which grows with every round whatever the scene keeps; a heap snapshot tells the two apart. Its
// bytes by kind of node (objects by their constructor's name), and all but the compiled code.
const snapshotBytes = async (cdp) => {
  const chunks = [];
  const take = (c) => chunks.push(c.chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', take);
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  cdp.off('HeapProfiler.addHeapSnapshotChunk', take);
  const snap = JSON.parse(chunks.join(''));
  const fields = snap.snapshot.meta.node_fields;
  const kinds = snap.snapshot.meta.node_types[0];
  const [type, name, size] = ['type', 'name', 'self_size'].map((f) => fields.indexOf(f));
  const byKind = new Map();
  let data = 0;
  for (let i = 0; i < snap.nodes.length; i += fields.length) {
    const kind = kinds[snap.nodes[i + type]];
    const key = ['object', 'closure', 'native'].includes(kind) ? `${kind} ${snap.strings[snap.nodes[i + name]]}`.slice(0, 80) : kind;
    byKind.set(key, (byKind.get(key) ?? 0) + snap.nodes[i + size]);
    if (kind !== 'code') data += snap.nodes[i + size];
  }
  return { data, byKind };
};

// Heap after opening and closing the scene 20 times, against the heap after the first time; the
// reference scene through the same rounds on a page of its own is the floor (what the engine
// keeps whatever a scene does). BENCH_HEAP_KINDS=1 also lists what grew most, by kind.
const heapRounds = async (which) => {
  const { page, cdp, heap } = await heapPage();
  await page.evaluate((w) => window.benchOpenClose(1, w), which);
  const first = await heap();
  const firstSnapshot = await snapshotBytes(cdp);
  await page.evaluate((w) => window.benchOpenClose(19, w), which);
  const last = await heap();
  const lastSnapshot = await snapshotBytes(cdp);
  const [firstData, lastData] = [firstSnapshot.data, lastSnapshot.data];
  let line = heapLine({ first, last, firstData, lastData });
  if (process.env.BENCH_HEAP_KINDS === '1') {
    const grown = [...lastSnapshot.byKind].map(([k, v]) => [k, v - (firstSnapshot.byKind.get(k) ?? 0)]);
    grown.sort((a, b) => b[1] - a[1]);
    line += `; grown most: ${grown.slice(0, 12).map(([k, v]) => `${k} ${(v / 1e3).toFixed(1)} kB`).join(', ')}`;
  }
  // BENCH_HEAP_MORE=1: 20 more rounds, to tell growth that levels off from growth that goes on.
  if (process.env.BENCH_HEAP_MORE === '1') {
    await page.evaluate((w) => window.benchOpenClose(20, w), which);
    const more = await heap();
    line += `; after 40 ${mb(more)} MB (${(more / first).toFixed(3)}x), without compiled code ${mb((await snapshotBytes(cdp)).data)} MB`;
  }
  return { page, cdp, line, first, last, firstData, lastData };
};
const heapLine = ({ first, last, firstData, lastData }) =>
  `after 1 open/close ${mb(first)} MB, after 20 ${mb(last)} MB (${(last / first).toFixed(3)}x); without compiled code ${mb(firstData)} MB and ${mb(lastData)} MB (${(lastData / firstData).toFixed(3)}x)`;
// The floor of the same path without the reopening: the street opened once and drawn for as many
// frames as the 20 rounds draw, then closed, on a page of its own; against the first round above.
const onceRounds = async (against) => {
  const { page, heap } = await heapPage();
  await page.evaluate(() => window.benchOpenClose(1, 'street', 100));
  const used = await heap();
  await page.close();
  return `after 1 open/close drawing 100 frames ${mb(used)} MB (${(used / against.first).toFixed(3)}x the street's first round)`;
};
// The heap's goal, judged against the way in and out measured in the same run: after 20 openings
// and closings, what the street's page keeps (its heap without the engine's compiled code: the
// objects, arrays and strings a closed scene could leave behind) may have grown at most as much as
// an empty canvas's opened and closed the same way (the same page, React root, canvas and
// renderer, nothing in it), plus `heapMargin` of the street's first heap. A closed scene left
// behind holds its meshes, geometries and textures' objects, far more than the margin. The whole
// heap grows more for the street than for the empty canvas because the engine compiles more of
// the street's larger code as it keeps running; that is printed, with the 1.10x once aimed for,
// as figures, not judged: no scene can go below what its own code's compiling costs.
// BENCH_HEAP_ROUNDS (default 3) pairs of the two, each on a page of its own, in alternating
// order; the medians.
const heapMargin = 0.02;
const heapPairs = Number(process.env.BENCH_HEAP_ROUNDS ?? 3);
// BENCH_HEAP=0 leaves the heap out; BENCH_HEAP_MORE=1 also measures after 40 rounds,
// BENCH_HEAP_KINDS=1 lists what grew.
if (process.env.BENCH_HEAP !== '0' && browsers.includes('chromium')) {
  const floor = await heapRounds('reference');
  await floor.page.close();
  const runs = { street: [], empty: [] };
  let page;
  let cdp;
  for (let round = 0; round < heapPairs; round++)
    for (const which of round % 2 ? ['empty', 'street'] : ['street', 'empty']) {
      const run = await heapRounds(which);
      runs[which].push(run);
      console.error(`heap pair ${round + 1}, ${which}: ${run.line}; grew ${((run.last - run.first) / 1e6).toFixed(3)} MB, without compiled code ${((run.lastData - run.firstData) / 1e6).toFixed(3)} MB`);
      // The last street's page stays open for the release building's check below.
      if (which === 'street' && round === heapPairs - 1) ({ page, cdp } = run);
      else await run.page.close();
    }
  const mid = (which) => Object.fromEntries(['first', 'last', 'firstData', 'lastData'].map((k) => [k, median(runs[which].map((r) => r[k]))]));
  const street = mid('street');
  const empty = mid('empty');
  const grew = (r) => r.last - r.first;
  const grewData = (r) => r.lastData - r.firstData;
  const growth = (n) => (n / 1e6).toFixed(2);
  // Each pair's street and empty canvas ran one after the other, so their difference is taken
  // pair by pair and its median judged.
  const more = median(runs.street.map((r, k) => grew(r) - grew(runs.empty[k])));
  const moreData = median(runs.street.map((r, k) => grewData(r) - grewData(runs.empty[k])));
  const lines = heapPairs === 1 ? '' : `, medians of ${heapPairs} alternated pairs`;
  const share = (n) => `${((100 * n) / street.first).toFixed(1)} % of its first heap`;
  say(`chromium heap, street: ${heapLine(street)}${lines}; beside it the 1.10x first aimed for, a figure, not judged`);
  say(`chromium heap, an empty canvas opened the same way (the floor of the way in and out): ${heapLine(empty)}`);
  say(`chromium heap, street against the empty canvas after 20 openings and closings: the whole heap grew ${growth(grew(street))} MB against ${growth(grew(empty))} MB, ${growth(more)} MB more (${share(more)}, compiled code: a figure); without compiled code ${growth(grewData(street))} MB against ${growth(grewData(empty))} MB, ${growth(moreData)} MB more (${share(moreData)}); ${goal(`what the street keeps grown at most the empty canvas's plus ${100 * heapMargin} % of its first heap`, moreData <= heapMargin * street.first)}`);
  say(`chromium heap, reference scene (the floor): ${floor.line}`);
  say(`chromium heap, the street opened once (the floor without reopening): ${await onceRounds(street)}`);
  // What a closed scene may still hold: the objects left of each kind, counted in the heap.
  const alive = async (kind) => {
    const probe = await cdp.send('Runtime.evaluate', { expression: `benchProbe.${kind}` });
    const found = await cdp.send('Runtime.queryObjects', { prototypeObjectId: probe.result.objectId });
    const n = await cdp.send('Runtime.callFunctionOn', {
      objectId: found.objects.objectId,
      functionDeclaration: 'function () { return this.length; }',
      returnByValue: true,
    });
    return n.result.value;
  };
  // The release building draws on demand, through a loop of its own; once closed it must
  // leave no renderer behind either.
  await page.evaluate(() => window.benchReleaseOpenClose(3));
  for (let k = 0; k < 3; k++) await cdp.send('HeapProfiler.collectGarbage');
  say(`chromium release building: renderers left after opening and closing it 3 times ${await alive('WebGLRenderer')}, animation mixers ${await alive('AnimationMixer')}`);
  await page.close();
}
await browser.close();

if (quick) {
  server.close();
  process.exit(missed ? 1 : 0);
}

// A bare WebKitGTK window under Xvfb, same page, same method.
// Started without waiting on it: this process serves the window its pages meanwhile.
const webkit = (url, w, h, script, png) =>
  new Promise((ok, fail) => {
    const args = ['-a', '-s', '-screen 0 2000x1400x24', '/usr/bin/python3', join(here, 'webkit.py'), url, String(w), String(h), script];
    if (png) args.push(png);
    const run = spawn('xvfb-run', args, { timeout: 900_000 });
    let out = '';
    let err = '';
    run.stdout.on('data', (d) => (out += d));
    run.stderr.on('data', (d) => (err += d));
    run.on('close', (code) => {
      if (code !== 0) fail(new Error(`webkit: ${err || out}`));
      else ok(JSON.parse(out.trim().split('\n').pop()));
    });
  });
for (const [w, h] of browsers.includes('webkitgtk') ? sizes : []) {
  const runs = {};
  // A window that gives no answer in time is reported and its round left out.
  const measure = async (dir, order, suffix) => {
    try {
      const got = await webkit(`${origin}/${dir}/bench.html`, w, h, `(async () => { const fps = ${pageFps}; const out = {}; for (const w of ${JSON.stringify(order)}) out[w] = await fps(w, ${frames}); return out; })()`);
      for (const [k, v] of Object.entries(got)) (runs[`${k}${suffix}`] ??= []).push(v);
    } catch (error) {
      say(`webkitgtk ${w}x${h}: the ${dir} page's window failed (${String(error.message).trim().slice(0, 200) || 'no answer'})`);
    }
  };
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 ? ['inside', 'street', 'clear', 'reference'] : ['reference', 'clear', 'street', 'inside'];
    // A former commit's page in a window of its own, before or after ours in turns.
    if (before && round % 2) await measure('before', ['inside', 'street'], '@before');
    await measure('lab', order, '');
    if (before && !(round % 2)) await measure('before', ['street', 'inside'], '@before');
  }
  const fps = medians(runs);
  const ratio = (k) => (fps[k] && fps.reference ? `${fps[k].toFixed(1)} (${(fps[k] / fps.reference).toFixed(2)}x)` : 'not measured');
  say(`webkitgtk ${w}x${h}: reference ${fps.reference.toFixed(1)} fps, street ${ratio('street')}, inside ${ratio('inside')}, ${goal('at least 1x', ['street', 'inside'].every((k) => fps[k] >= fps.reference))}; clear-only floor ${fps.clear ? fps.clear.toFixed(1) : 'not measured'} fps`);
  if (fps.clear) budget('webkitgtk', [w, h], fps, ['street', 'inside'], {});
  if (before) say(`webkitgtk ${w}x${h} at ${before}: street ${ratio('street@before')}, inside ${ratio('inside@before')}`);
}
const shot = join(web, 'e2e/output/building-webkitgtk.png');
if (browsers.includes('webkitgtk')) {
  await webkit(`${origin}/lab/index.html?view=outside&weather=sun&t=2`, 1280, 820, 'true', shot);
  say(`webkitgtk screenshot: ${shot}`);
}

server.close();
// The new figures go first, the rounds already in the file after them.
const results = join(here, 'results.txt');
const earlier = existsSync(results) ? `\n---- The round before ----\n${readFileSync(results, 'utf8')}` : '';
writeFileSync(results, `${new Date().toISOString().slice(0, 10)} (${frames} frames per measurement, medians of ${rounds} alternated rounds; load average ${loadAtStart.toFixed(0)} at the start and ${loadavg()[0].toFixed(0)} at the end, on ${availableParallelism()} cores)\n${lines.join('\n')}\n${earlier}`);
process.exit(missed ? 1 : 0);
