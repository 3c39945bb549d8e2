// The exports' bench, in one run, in headless Chromium (software WebGL) and in a bare WebKitGTK
// window under Xvfb (the engine of the desktop window), on the exports lab page (a staged floor
// driven by exact frame steps, drawn by the video renderers, encoded by our recorder):
//   - a 20-second scene at 1080p30 (600 frames): time against real time (goal below 1.0x), and the
//     same frames rendered and drawn without encoding, so rendering and encoding are told apart;
//   - the short video: encoding against the same frames without it (a figure, no goal: its
//     encoding is small beside drawing the frames, so the ratio stays near 1 whatever it costs);
//   - the carousel: the whole archive (PNG encoding and zip) against drawing the slides alone
//     (goal at most 1.5x);
//   - WebKitGTK: peak memory of the web and GPU processes during a 3-minute export (goal under
//     1 GB), the file read back by ffprobe (the window really encodes, not only answers the query)
//     with an MP4's top-level boxes in order (the index before the media);
//   - WebKitGTK: the desktop's re-encoding of a saved 10 s clip to the export's bit rate, as a
//     share of the whole export (goal at most 15 %).
//   node bench/exports/run.mjs        (needs web/dist: cd web && npm run build)
// Each goal is printed with its figure and the run exits with status 1 when one is missed; the
// memory goal is judged only on an export of at least 3 minutes.
// BENCH_QUICK=1: 150 frames instead of 600 (the memory run stays at 3 minutes unless
// BENCH_MEMORY_SECONDS says otherwise); BENCH_ONLY_MEMORY=1 runs the memory part alone, BENCH_ONLY_CAROUSEL=1
// the carousel alone (both browsers, five rounds in alternating order; nothing written),
// BENCH_ONLY_REENCODE=1 the desktop's re-encoding of a saved video alone (BENCH_REENCODE_SECONDS),
// BENCH_ONLY_SPLIT=1 where a presentation frame's time goes (BENCH_SPLIT_FRAMES, default 60) and
// what the frame's cards add to its 2-D drawing (against the same frames without cards).
// Prints one line per measurement; writes bench/exports/results.txt.
import { execFileSync, spawn } from "node:child_process";
import {
  createReadStream,
  existsSync,
  readFileSync,
  readdirSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const web = resolve(here, "../../web");
const require = createRequire(join(web, "package.json"));
const { chromium } = require("playwright-core");
const { build } = await import(require.resolve("vite"));
const quick = process.env.BENCH_QUICK === "1";
const sceneFrames = quick ? 150 : 600;
const shortFrames = quick ? 60 : 150;
const memoryGoalSeconds = 180;
const memorySeconds = Number(process.env.BENCH_MEMORY_SECONDS ?? memoryGoalSeconds);

if (!existsSync(join(web, "dist/models"))) {
  console.error("bench: build the page first (cd web && npm run build)");
  process.exit(2);
}
await build({
  configFile: join(web, "lab/exports/vite.config.ts"),
  logLevel: "warn",
});
const labOut = join(web, "e2e/output/exports-lab");

// /exports-lab/ from the lab build, everything else (the models, the fonts) from web/dist.
const types = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".glb": "model/gltf-binary",
  ".woff2": "font/woff2",
};
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const file = path.startsWith("/exports-lab/")
    ? join(labOut, path.slice(13))
    : join(web, "dist", path);
  if (!file.startsWith(web) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, {
    "content-type": types[extname(file)] ?? "application/octet-stream",
  });
  createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const lab = `http://127.0.0.1:${server.address().port}/exports-lab/index.html`;

const lines = [];
const say = (line) => {
  console.log(line);
  lines.push(line);
};
const x = (a, b) => `${(a / b).toFixed(2)}x`;
let missed = false;
// "(goal …: met)" or "(goal …: MISSED)", remembering a miss for the exit status.
const goal = (text, met) => {
  missed ||= !met;
  return `(goal ${text}: ${met ? "met" : "MISSED"})`;
};
const kit = {
  lang: "en",
  project: "acme/shop",
  name: "Checkout",
  does: "Closes the order and charges the customer.",
  why: "Nobody likes to wait at the till.",
  use: ["Open the cart", "Check the address", 'Press "buy"'],
  steps: [
    { who: "Shopper", text: "asks to pay", color: "#e07a5f" },
    { who: "Shop", text: "checks the stock", color: "#3d85c6" },
  ],
  cta: "",
  link: "https://acme.example/contact",
};
// Every measurement as one script, run in either browser.
const measure = `(async () => {
  const L = window.exportsLab;
  const video = await L.record({ kind: 'presentation', frames: ${sceneFrames}, encode: true, keep: false });
  const plain = await L.record({ kind: 'presentation', frames: ${sceneFrames}, encode: false });
  const short = await L.record({ kind: 'short', frames: ${shortFrames}, encode: true, keep: false });
  const shortPlain = await L.record({ kind: 'short', frames: ${shortFrames}, encode: false });
  const carousel = await L.carouselTiming(${JSON.stringify(kit)}, 3);
  return { video: video.ms, ext: video.ext, plain: plain.ms, short: short.ms, shortPlain: shortPlain.ms, carousel };
})()`;
const report = (name, m) => {
  const seconds = sceneFrames / 30;
  say(
    `${name}: ${seconds} s scene at 1080p30 (${sceneFrames} frames, ${m.ext}) in ${(m.video / 1000).toFixed(1)} s = ${x(m.video / 1000, seconds)} real time ${goal("below 1.00x", m.video / 1000 < seconds)}; without encoding ${(m.plain / 1000).toFixed(1)} s (${(sceneFrames / (m.plain / 1000)).toFixed(1)} fps rendered and drawn)`,
  );
  say(
    `${name}: short video ${shortFrames} frames ${x(m.short, m.shortPlain)} of the same frames without encoding`,
  );
  say(
    `${name}: carousel archive ${x(m.carousel.full, m.carousel.draw)} of drawing its slides alone ${goal("at most 1.50x", m.carousel.full <= 1.5 * m.carousel.draw)}`,
  );
};

/** Headless Chromium on the lab page, its models loaded. */
async function chromiumLab() {
  const browser = await chromium.launch({
    executablePath: process.env.BRINDLECOTE_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox"],
  });
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.goto(lab);
  await page.waitForFunction(() => document.title === "ready", null, { timeout: 300_000 });
  return { browser, page };
}

// The carousel alone: drawing and the whole archive alternate, five rounds of each, and the
// median of each is compared, so a busy machine's slow moments fall on both sides.
const carouselRounds = `(async () => {
  const L = window.exportsLab;
  const kit = ${JSON.stringify(kit)};
  const draw = [], full = [];
  for (let r = 0; r < 5; r++) {
    const a = await L.carouselTiming(kit, 1);
    const b = await L.carouselTiming(kit, 1);
    draw.push(a.draw, b.draw);
    full.push(a.full, b.full);
  }
  const median = (v) => [...v].sort((x, y) => x - y)[Math.floor(v.length / 2)];
  return { draw: median(draw), full: median(full) };
})()`;
if (process.env.BENCH_ONLY_CAROUSEL === "1") {
  const { browser, page } = await chromiumLab();
  const c = await page.evaluate(carouselRounds);
  say(`chromium: carousel archive ${x(c.full, c.draw)} of drawing its slides alone (medians ${c.full.toFixed(0)} / ${c.draw.toFixed(0)} ms)`);
  await browser.close();
  const w = (await webkit(carouselRounds, 1920, 1080)).value;
  say(`webkitgtk: carousel archive ${x(w.full, w.draw)} of drawing its slides alone (medians ${w.full.toFixed(0)} / ${w.draw.toFixed(0)} ms)`);
  server.close();
  process.exit(0);
}

// Where an encoded presentation frame's time goes, in both browsers.
if (process.env.BENCH_ONLY_SPLIT === "1") {
  const n = Number(process.env.BENCH_SPLIT_FRAMES ?? 60);
  const script = `(async () => { const r = await window.exportsLab.record({ kind: 'presentation', frames: ${n}, encode: true, keep: false }); return { ms: r.ms, split: r.split }; })()`;
  const line = (name, r) => {
    const share = (v) => `${((100 * v) / r.ms).toFixed(0)} %`;
    say(`${name}: ${n} encoded 1080p frames in ${(r.ms / 1000).toFixed(1)} s (${((1000 * n) / r.ms).toFixed(2)} fps): 3-D step and yield ${share(r.split.scene)}, frame drawing with the 3-D picture's copy ${share(r.split.draw)}, encoder hand-over ${share(r.split.encode)}, finishing the file ${share(r.ms - r.split.scene - r.split.draw - r.split.encode)}`);
  };
  const { browser, page } = await chromiumLab();
  const cards = (name, t) =>
    say(`${name}: the title and caption cards add ${x(t.cards - t.plain, t.plain)} of a video frame's 2-D drawing without them (medians of 30 frames: ${t.cards.toFixed(0)} / ${t.plain.toFixed(0)} ms)`);
  const timing = "window.exportsLab.drawTiming(9)";
  line("chromium", await page.evaluate(script));
  cards("chromium", await page.evaluate(timing));
  await browser.close();
  line("webkitgtk", (await webkit(script, 1920, 1080)).value);
  cards("webkitgtk", (await webkit(timing, 1920, 1080)).value);
  server.close();
  process.exit(0);
}

if (process.env.BENCH_ONLY_REENCODE === "1") {
  await reencodeShare();
  server.close();
  process.exit(missed ? 1 : 0);
}

// Headless Chromium.
const onlyMemory = process.env.BENCH_ONLY_MEMORY === '1';
if (!onlyMemory) {
  const browser = await chromium.launch({
    executablePath: process.env.BRINDLECOTE_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox"],
  });
  const page = await browser.newPage({
    viewport: { width: 1920, height: 1080 },
  });
  await page.goto(lab);
  await page.waitForFunction(() => document.title === "ready", null, {
    timeout: 300_000,
  });
  report("chromium", await page.evaluate(measure));
  await browser.close();
}

// WebKitGTK under Xvfb, with the memory of its processes sampled every 250 ms.
function descendants(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {}
  }
  const out = [];
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    out.push(pid);
    todo.push(...(children.get(pid) ?? []));
  }
  return out;
}
function webkitRss(root) {
  let total = 0;
  for (const pid of descendants(root)) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (!/WebKit(Web|GPU|Network)Process|webkit\.py/.test(cmd)) continue;
      const rss = /VmRSS:\s+(\d+)/.exec(
        readFileSync(`/proc/${pid}/status`, "utf8"),
      );
      total += rss ? Number(rss[1]) * 1024 : 0;
    } catch {}
  }
  return total;
}
// With `progress`, every minute a line with the time so far, the peak so far and the page's last
// title (the memory run's script counts its frames there), so a run stopped early says how far
// it got.
function webkit(script, width, height, progress) {
  return new Promise((ok, fail) => {
    const child = spawn(
      "xvfb-run",
      [
        "-a",
        "-s",
        "-screen 0 2000x1400x24",
        "/usr/bin/python3",
        join(here, "../building/webkit.py"),
        lab,
        String(width),
        String(height),
        script,
      ],
      {
        stdio: ["ignore", "pipe", "pipe"],
        env: { ...process.env, WEBKIT_TIMEOUT: "3600" },
      },
    );
    let out = "";
    let err = "";
    let peak = 0;
    const timer = setInterval(
      () => (peak = Math.max(peak, webkitRss(child.pid))),
      250,
    );
    const started = Date.now();
    let title = "";
    const report = progress
      ? setInterval(
          () =>
            console.log(
              `${progress}: ${((Date.now() - started) / 1000).toFixed(0)} s, peak memory so far ${(peak / 1e6).toFixed(0)} MB, ${title || "no frame yet"}`,
            ),
          60_000,
        )
      : undefined;
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => {
      err += d;
      const titles = String(d).match(/^\d+ frames$/gm);
      if (titles) title = titles.pop();
    });
    child.on("exit", (code) => {
      clearInterval(timer);
      clearInterval(report);
      if (code !== 0) return fail(new Error(`webkit: ${err || out}`));
      ok({ value: JSON.parse(out.trim().split("\n").pop()), peak });
    });
  });
}
if (!onlyMemory) {
  // One window per measurement, so a slow one cannot take the others with it.
  const one = async (body) =>
    (
      await webkit(
        `(async () => { const L = window.exportsLab; ${body} })()`,
        1920,
        1080,
      )
    ).value;
  const video = await one(
    `const r = await L.record({ kind: 'presentation', frames: ${sceneFrames}, encode: true, keep: false }); return { ms: r.ms, ext: r.ext };`,
  );
  const plain = await one(
    `return (await L.record({ kind: 'presentation', frames: ${sceneFrames}, encode: false })).ms;`,
  );
  const short = await one(
    `return (await L.record({ kind: 'short', frames: ${shortFrames}, encode: true, keep: false })).ms;`,
  );
  const shortPlain = await one(
    `return (await L.record({ kind: 'short', frames: ${shortFrames}, encode: false })).ms;`,
  );
  const carousel = await one(
    `return await L.carouselTiming(${JSON.stringify(kit)}, 3);`,
  );
  report("webkitgtk", {
    video: video.ms,
    ext: video.ext,
    plain,
    short,
    shortPlain,
    carousel,
  });
}

// The desktop saves a recorded video only after writing it again at the export's bit rate and
// key-frame spacing (the window's encoder keeps neither): that re-encoding's time as a share of
// the whole export, the window's recording of the clip followed by the re-encoding (goal at most
// 15 %), and the file before and after as ffprobe reads it. BENCH_ONLY_REENCODE=1 runs it alone.
async function reencodeShare() {
  const root = resolve(here, "../..");
  execFileSync("cmake", ["--preset", "default", "-DBRINDLECOTE_BENCH=ON"], { cwd: root, stdio: "ignore" });
  execFileSync("cmake", ["--build", "--preset", "default", "-j", "3", "--target", "reencode_bench"], {
    cwd: root,
    stdio: "ignore",
  });
  const seconds = Number(process.env.BENCH_REENCODE_SECONDS ?? 10);
  const recorded = (
    await webkit(
      `(async () => { const r = await window.exportsLab.record({ kind: 'presentation', frames: ${seconds * 30}, encode: true }); return { ms: r.ms, ext: r.ext, data: r.data }; })()`,
      1920,
      1080,
    )
  ).value;
  const input = join(tmpdir(), `reencode-bench-in.${recorded.ext}`);
  const output = join(tmpdir(), `reencode-bench-out.${recorded.ext}`);
  writeFileSync(input, Buffer.from(recorded.data, "base64"));
  const bench = join(root, "build/bench/exports/reencode_bench");
  const again = JSON.parse(execFileSync(bench, [input, output, "3"], { encoding: "utf8" }).trim());
  const read = (file) => {
    const lines = execFileSync("ffprobe", ["-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size,flags", "-of", "csv=p=0", file], { encoding: "utf8" })
      .trim()
      .split("\n");
    const bytes = lines.reduce((sum, line) => sum + Number(line.split(",")[0]), 0);
    const keys = lines.filter((line) => line.split(",")[1]?.startsWith("K")).length;
    return `${((bytes * 8) / (lines.length / 30) / 1e6).toFixed(1)} Mbit/s, ${lines.length} frames, ${keys} key frames`;
  };
  const share = again.ms / (recorded.ms + again.ms);
  say(
    `webkitgtk: ${seconds} s export re-encoded for saving in ${(again.ms / 1000).toFixed(1)} s (median of 3) after ${(recorded.ms / 1000).toFixed(1)} s recording it: ${(100 * share).toFixed(1)} % of the whole export ${goal("at most 15 %", share <= 0.15)}; as recorded ${read(input)}, as saved ${read(output)}`,
  );
}

// A long export against the same frames rendered without encoding: the peak memory of the
// WebKit processes in both (the difference is what the export keeps), and a short export read
// back by ffprobe (the window's encoder really made it). The export with the goal goes first and
// its figure is printed as soon as it is known, so a run stopped during the second still has it.
const frames = memorySeconds * 30;
const started = Date.now();
// The page's title counts the frames handed to the encoder: the video frames made from the
// canvas (the encoder makes a second one of each, from the first).
const countFrames = `const Frame = window.VideoFrame; let handed = 0; window.VideoFrame = class extends Frame { constructor(...a) { super(...a); if (a[0] instanceof HTMLCanvasElement) document.title = ++handed + ' frames'; } };`;
const longRun = await webkit(`(async () => { ${countFrames} const r = await window.exportsLab.record({ kind: 'presentation', frames: ${frames}, encode: true, keep: false }); return { ms: r.ms, bytes: r.bytes }; })()`, 1920, 1080, `${memorySeconds} s export`);
const longLine = `webkitgtk: ${memorySeconds} s export (${frames} frames, ${(longRun.value.bytes / 1e6).toFixed(0)} MB file) in ${(longRun.value.ms / 1000).toFixed(1)} s; peak memory of the WebKit processes ${(longRun.peak / 1e6).toFixed(0)} MB ${memorySeconds >= memoryGoalSeconds ? goal("under 1000 MB", longRun.peak < 1e9) : `(goal under 1000 MB for ${memoryGoalSeconds} s: not judged)`}`;
console.log(`${longLine} (the window's whole run ${((Date.now() - started) / 1000).toFixed(0)} s; now the same frames without encoding)`);
const plainRun = await webkit(`(async () => (await window.exportsLab.record({ kind: 'presentation', frames: ${frames}, encode: false })).ms)()`, 1920, 1080, `${memorySeconds} s without encoding`);
say(`${longLine} against ${(plainRun.peak / 1e6).toFixed(0)} MB rendering the same frames without encoding (${x(longRun.peak, plainRun.peak)})`);
const sample = await webkit(`(async () => { const r = await window.exportsLab.record({ kind: 'presentation', frames: 60, encode: true }); return { ext: r.ext, data: r.data }; })()`, 1920, 1080);
const file = join(tmpdir(), `exports-bench.${sample.value.ext}`);
writeFileSync(file, Buffer.from(sample.value.data, 'base64'));
const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v:0', '-show_entries', 'stream=codec_name,width,height,nb_read_frames,bit_rate:format=duration', '-of', 'json', file], { encoding: 'utf8' }));
const s = probe.streams[0];
// An MP4's top-level boxes in file order (the index, moov, must come before the media, mdat).
const boxes = (bytes) => {
  const names = [];
  for (let at = 0; at + 8 <= bytes.length; ) {
    const size32 = bytes.readUInt32BE(at);
    const size = size32 === 1 ? Number(bytes.readBigUInt64BE(at + 8)) : size32 === 0 ? bytes.length - at : size32;
    names.push(bytes.toString('latin1', at + 4, at + 8));
    if (size < 8) break;
    at += size;
  }
  return names;
};
const order = sample.value.ext === 'mp4' ? `, boxes ${boxes(readFileSync(file)).join(' ')}` : '';
say(`webkitgtk: 60-frame export read by ffprobe: ${s.codec_name} ${s.width}x${s.height}, ${s.nb_read_frames} frames, ${Number(probe.format.duration).toFixed(2)} s, ${(Number(s.bit_rate) / 1e6).toFixed(1)} Mbit/s (asked for 3.0: WebKitGTK's encoder does not take the bitrate)${order}`);

// The memory part alone leaves the re-encoding out (it builds the desktop's encoder bench).
if (!onlyMemory) await reencodeShare();
server.close();
// The memory part alone does not replace the whole run's results.
if (!onlyMemory) {
  writeFileSync(join(here, 'results.txt'), `${new Date().toISOString().slice(0, 10)}\n${lines.join('\n')}\n`);
}
process.exit(missed ? 1 : 0);
