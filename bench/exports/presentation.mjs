// The whole video export of the studio's example presentation against its played duration, in
// the two engines, as a user makes it: on the start screen the language and "See an example",
// then in the present tab "Present" and the setup dialog's "Video"; timed from that click to the
// saved file.
//   - chromium: the real page in headless Chromium (software WebGL) against the test host
//     (build-ci/tests/browser_host/brindlecote-test-host), whose save dialog answers the path
//     this script gives it; the page's own encoding is saved as it is.
//   - webkitgtk: the real desktop window under Xvfb (build-ci/bench/exports/presentation_window:
//     the program's window, page, dispatcher and file_save, whose GStreamer re-encoding of the
//     saved video is part of the export's time and is also given apart); its save dialog answers
//     at once.
// Per engine: the presentation's played duration (the player's timeline: each scene's narrator
// story once, at the player's rate), the export's wall time from the click to the saved file and
// their ratio (goal below 1.00x, exit status 1 on a miss), the time inside the page's encoder
// calls (creating each video frame from the canvas and handing it to the encoder) beside the
// rest (stepping, rendering and drawing the frames), the file as ffprobe reads it (frames and
// duration against the played duration) and whether it decodes to the end. A few frames of each
// file are written as PNG beside it, to look at.
//
//   cmake --build --preset ci --target brindlecote-test-host presentation_window
//   node bench/exports/presentation.mjs
// BENCH_ENGINES: "chromium", "webkitgtk" or both (the default, one after the other).
// BENCH_LANG_CHROMIUM, BENCH_LANG_WEBKITGTK: the presentation's language, pt or en (defaults pt
// and en, so one run gives a file of each). BENCH_OUT: where the files and frames go (default a
// folder in the system's temporary folder, printed). A line of progress every minute (frames
// made, frames a second, the projected whole), so a run stopped early says how far it got.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, statSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const testHost = join(root, "build-ci/tests/browser_host/brindlecote-test-host");
const windowProgram = join(root, "build-ci/bench/exports/presentation_window");
const engines = (process.env.BENCH_ENGINES ?? "chromium,webkitgtk").split(",");
const langs = {
  chromium: process.env.BENCH_LANG_CHROMIUM ?? "pt",
  webkitgtk: process.env.BENCH_LANG_WEBKITGTK ?? "en",
};
// BENCH_SCENES=2,3 keeps those scenes only (counted from 1, the others unticked in the setup
// dialog): a shorter file, no figure against the goal.
const keep = process.env.BENCH_SCENES ? process.env.BENCH_SCENES.split(",").map(Number) : null;
const out = process.env.BENCH_OUT ?? mkdtempSync(join(tmpdir(), "presentation-bench-"));
mkdirSync(out, { recursive: true });
for (const [engine, program] of [
  ["chromium", testHost],
  ["webkitgtk", windowProgram],
]) {
  if (engines.includes(engine) && !existsSync(program)) {
    console.error(`bench: build ${program} first (cmake --build --preset ci --target ...)`);
    process.exit(2);
  }
}

// The user's steps, run in the page over and over (every half second or so) until it answers
// "done {...}" or "failed ...": each call does what the page shows is next and says what it did
// or waits for. Its marks live in window.__presentationBench.
const stepScript = (lang, keep) => `(() => {
  const S = (window.__presentationBench ??= { phase: 'start', frames: 0, frameMs: 0, encodeMs: 0 });
  const q = (selector) => document.querySelector(selector);
  const button = (test, within = document) => [...within.querySelectorAll('button')].find(test);
  const texts = () => document.body.innerText;
  try {
    if (S.phase === 'start') {
      if (document.documentElement.dataset.bridge !== 'ok' || !q('[data-start-screen]')) return 'waiting for the start screen';
      // A first start shows the tour over everything; a user who has seen it does not.
      if (localStorage.getItem('tour-visto') !== '1') {
        localStorage.setItem('tour-visto', '1');
        location.reload();
        return 'tour marked as seen';
      }
      const choice = button((b) => b.closest('.bc-lang-wide') && b.textContent.trim() === '${lang.toUpperCase()}');
      if (!choice) return 'waiting for the language buttons';
      choice.click();
      S.phase = 'example';
      return 'language ${lang}';
    }
    if (S.phase === 'example') {
      const example = button((b) => b.textContent.includes('${lang === "pt" ? "Ver um exemplo" : "See an example"}'));
      if (!example) return 'waiting for the example button';
      example.click();
      S.phase = 'player';
      return 'example asked for';
    }
    if (S.phase === 'player') {
      const present = q('.bc-player-present');
      if (!present || !q('.bc-player canvas')) return 'waiting for the player';
      present.click();
      S.phase = 'setup';
      return 'present clicked';
    }
    if (S.phase === 'setup') {
      const video = button((b) => b.title === '${lang === "pt" ? "Passa cada cena uma vez e salva um vídeo com as legendas" : "Plays every scene once and saves a video with the captions"}');
      if (!video) return 'waiting for the setup dialog';
      // With a choice of scenes, the others are unticked in the dialog, as a user would.
      const keep = ${JSON.stringify(keep)};
      const ticks = [...document.querySelectorAll('.bc-setup-scene input[type="checkbox"]')];
      const extra = keep ? ticks.filter((t, i) => t.checked && !keep.includes(i + 1)) : [];
      if (extra.length > 0) {
        extra[0].click();
        return 'unticked a scene';
      }
      // The player's own scenes and rate, from its props (React keeps its fiber on the element).
      const player = q('.bc-player');
      const key = Object.keys(player).find((k) => k.startsWith('__reactFiber$'));
      let fiber = key ? player[key] : null;
      while (fiber && !(fiber.memoizedProps && Array.isArray(fiber.memoizedProps.flats) && 'exportInfo' in fiber.memoizedProps)) fiber = fiber.return;
      if (!fiber) return 'failed: no scene player props';
      const flats = fiber.memoizedProps.flats;
      if (keep && flats.length !== keep.length) return 'waiting for the scenes to follow the ticks';
      const rate = Number(player.dataset.rate) > 0 ? Number(player.dataset.rate) : 1;
      // As the timeline counts: a scene lasts its narrator story's duration (0 when it has none),
      // and records max(1, round(duration / rate * 30)) frames.
      S.scenes = flats.map((flat) => {
        const story = Object.hasOwn(flat.stories, flat.narrator) ? flat.stories[flat.narrator] : null;
        const d = story && Number.isFinite(story.duration) && story.duration > 0 ? story.duration : 0;
        return { id: flat.id, seconds: d / rate, frames: Math.max(1, Math.round((d / rate) * 30)) };
      });
      S.rate = rate;
      // Frames made from the canvas (the engine may make more from those) and the encoder calls.
      const Frame = window.VideoFrame;
      window.VideoFrame = class extends Frame {
        constructor(...a) {
          const t = performance.now();
          super(...a);
          if (typeof HTMLCanvasElement !== 'undefined' && a[0] instanceof HTMLCanvasElement) {
            S.frames++;
            S.frameMs += performance.now() - t;
          }
        }
      };
      const encode = VideoEncoder.prototype.encode;
      VideoEncoder.prototype.encode = function (...a) {
        const t = performance.now();
        try { return encode.apply(this, a); } finally { S.encodeMs += performance.now() - t; }
      };
      const fetch = window.fetch;
      window.fetch = function (input, init) {
        const url = String(input instanceof Request ? input.url : input);
        const answer = fetch.call(this, input, init);
        // The save itself, not the progress and cancel commands whose names begin the same.
        if (url.split('?')[0].endsWith('/ipc/file_save')) {
          S.saveSent = performance.now();
          S.bytes = init && init.body ? init.body.size ?? init.body.byteLength ?? null : null;
          answer.then((r) => r.clone().text().then((body) => { S.saveAnswer = r.status + ' ' + body; S.saved = performance.now(); }),
            (e) => { S.saveAnswer = 'error ' + e; S.saved = performance.now(); });
        }
        return answer;
      };
      S.t0 = performance.now();
      video.click();
      S.phase = 'recording';
      return 'video clicked ' + S.scenes.reduce((a, s) => a + s.frames, 0);
    }
    if (S.phase === 'recording') {
      const seconds = (performance.now() - S.t0) / 1000;
      if (S.saved !== undefined) {
        S.phase = 'over';
        const total = S.scenes.reduce((a, s) => a + s.frames, 0);
        return 'done ' + JSON.stringify({
          scenes: S.scenes, rate: S.rate, planned: total, frames: S.frames,
          frameMs: S.frameMs, encodeMs: S.encodeMs, bytes: S.bytes,
          toSave: S.saveSent - S.t0, save: S.saved - S.saveSent, wall: S.saved - S.t0, answer: S.saveAnswer,
        });
      }
      if (texts().includes('${lang === "pt" ? "Não deu para fazer o vídeo" : "The video couldn’t be made"}') || q('[data-save-failed]'))
        return 'failed: the page says the video failed';
      if (seconds > 120 && S.frames === 0) return 'failed: no frame after 2 minutes';
      return 'recording ' + S.frames + ' ' + seconds.toFixed(0) + (S.saveSent ? ' saving' : '');
    }
    return 'over';
  } catch (e) {
    return 'failed: ' + e;
  }
})()`;

// A run stopped (by a signal) ends the host, the browser and the window it started.
const children = new Set();
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"])
  process.on(signal, () => {
    for (const child of children) {
      try {
        // The window runs in a process group of its own, with xvfb-run and Xvfb.
        process.kill(child.group ? -child.pid : child.pid, "SIGTERM");
      } catch {}
    }
    process.exit(130);
  });

let missed = false;
const loads = [];
const noteLoad = () => loads.push(loadavg()[0]);

/**
 * What an engine's run reports while it goes: each new step of the page's, then while it records
 * a line a minute with the frames made so far, the frames a second and the projected whole.
 */
function progress(engine) {
  let planned = null;
  let last = 0;
  let previous = "";
  return (answer) => {
    if (answer.startsWith("video clicked")) planned = Number(answer.split(" ")[2]);
    if (!answer.startsWith("recording")) {
      if (answer !== previous) console.log(`${engine}: ${answer.slice(0, 200)}`);
      previous = answer;
      return;
    }
    if (Date.now() - last < 60_000) return;
    last = Date.now();
    noteLoad();
    const [, frames, seconds] = answer.split(" ");
    const fps = Number(frames) / Number(seconds);
    console.log(
      `${engine}: ${seconds} s since the click, ${frames} of ${planned} frames, ${fps.toFixed(2)} frames a second, all frames projected at ${(planned / fps / 60).toFixed(0)} min, load ${loadavg()[0].toFixed(1)}${answer.endsWith("saving") ? ", saving" : ""}`,
    );
  };
}

/** A test host whose save dialog answers `file`; resolves with it and its first address. */
async function startHost(file) {
  const home = mkdtempSync(join(tmpdir(), "presentation-bench-home-"));
  writeFileSync(join(home, "test-dialogs.json"), JSON.stringify({ save: file }));
  const host = spawn(testHost, [], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config") },
  });
  children.add(host);
  const url = await new Promise((ok, fail) => {
    host.once("exit", (code) => fail(new Error(`the test host exited with ${code}`)));
    createInterface({ input: host.stdout }).once("line", ok);
  });
  return { host, url };
}

/**
 * Headless Chromium driven over its DevTools pipe with the page's runtime alone. Not through a
 * driver that follows the page's network: that one is handed each request's body, and the save's
 * body is the whole video (a message over the driver's 512 MB limit for a long export).
 */
function startChromium(url) {
  const profile = mkdtempSync(join(tmpdir(), "presentation-bench-chromium-"));
  const browser = spawn(
    process.env.BRINDLECOTE_CHROMIUM ?? "/usr/bin/chromium",
    [
      "--headless",
      "--no-sandbox",
      "--remote-debugging-pipe",
      `--user-data-dir=${profile}`,
      "--no-first-run",
      "--mute-audio",
      // A page in the background would be slowed, as a driver's browser never is.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      // Nothing outside the test host is reached (the names resolve nowhere).
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
      "about:blank",
    ],
    { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] },
  );
  children.add(browser);
  const waiting = new Map();
  let next = 0;
  let pending = Buffer.alloc(0);
  browser.stdio[4].on("data", (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    for (let end = pending.indexOf(0); end >= 0; end = pending.indexOf(0)) {
      const message = JSON.parse(pending.subarray(0, end).toString("utf8"));
      pending = pending.subarray(end + 1);
      const call = waiting.get(message.id);
      if (!call) continue;
      waiting.delete(message.id);
      if (message.error) call.fail(new Error(`${message.error.message}`));
      else call.ok(message.result);
    }
  });
  const gone = new Promise((ok) => browser.once("exit", ok));
  gone.then(() => {
    for (const call of waiting.values()) call.fail(new Error("chromium exited"));
  });
  const send = (method, params = {}, sessionId) =>
    new Promise((ok, fail) => {
      const id = ++next;
      waiting.set(id, { ok, fail });
      browser.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
    });
  return {
    async open() {
      const { targetId } = await send("Target.createTarget", { url: "about:blank" });
      const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
      // The desktop window's opening size (1280 x 820).
      await send("Emulation.setDeviceMetricsOverride", { width: 1280, height: 820, deviceScaleFactor: 1, mobile: false }, sessionId);
      await send("Page.navigate", { url }, sessionId);
      const evaluate = async (expression) => {
        const r = await send("Runtime.evaluate", { expression, returnByValue: true }, sessionId);
        if (r.exceptionDetails) throw new Error(r.exceptionDetails.text);
        return r.result.value;
      };
      // The steps start on the page, not on the blank one it replaces.
      const origin = new URL(url).origin;
      while ((await evaluate("document.readyState !== 'loading' && location.origin").catch(() => "")) !== origin)
        await new Promise((ok) => setTimeout(ok, 200));
      return evaluate;
    },
    async close() {
      await send("Browser.close").catch(() => {});
      await Promise.race([gone, new Promise((ok) => setTimeout(ok, 5000))]);
      browser.kill("SIGKILL");
    },
  };
}

async function runChromium(lang, file) {
  const { host, url } = await startHost(file);
  const browser = startChromium(url);
  const script = stepScript(lang, keep);
  const report = progress("chromium");
  let answer = "";
  try {
    const evaluate = await browser.open();
    for (;;) {
      answer = String(await evaluate(script).catch((e) => `waiting (${String(e).split("\n")[0]})`));
      report(answer);
      if (answer.startsWith("done") || answer.startsWith("failed")) break;
      await new Promise((ok) => setTimeout(ok, 500));
    }
  } finally {
    await browser.close();
    host.kill("SIGTERM");
  }
  if (!answer.startsWith("done")) throw new Error(`chromium: ${answer}`);
  return { ...JSON.parse(answer.slice(5)), reencode: null };
}

async function runWebkit(lang, file) {
  const home = mkdtempSync(join(tmpdir(), "presentation-bench-home-"));
  const scriptFile = join(home, "step.js");
  writeFileSync(scriptFile, stepScript(lang, keep));
  mkdirSync(join(home, "run"), { mode: 0o700 });
  const child = spawn(
    "xvfb-run",
    ["-a", "-s", "-screen 0 1400x900x24", windowProgram, scriptFile, file],
    {
      stdio: ["ignore", "pipe", "pipe"],
      detached: true,
      env: {
        ...process.env,
        HOME: home,
        XDG_RUNTIME_DIR: join(home, "run"),
        XDG_CONFIG_HOME: join(home, "config"),
        XDG_DATA_HOME: join(home, "data"),
        BRINDLECOTE_TEST_LOG: join(home, "log"),
      },
    },
  );
  child.group = true;
  children.add(child);
  let err = "";
  child.stderr.on("data", (d) => (err = (err + d).slice(-4000)));
  const report = progress("webkitgtk");
  let done = null;
  let reencode = null;
  let lastAnswer = "";
  for await (const line of createInterface({ input: child.stdout })) {
    if (line.startsWith("reencode ")) {
      reencode = Number(line.slice(9));
      continue;
    }
    lastAnswer = line;
    if (line.startsWith("done ")) {
      done = JSON.parse(line.slice(5));
      continue;
    }
    report(line);
  }
  const code = await new Promise((ok) => (child.exitCode !== null ? ok(child.exitCode) : child.once("exit", ok)));
  if (!done) throw new Error(`webkitgtk: ${lastAnswer} (exit ${code}) ${err}`);
  return { ...done, reencode };
}

/** ffprobe's frames (by decoding) and duration, and whether ffmpeg decodes the file to its end. */
function read(file) {
  const probe = JSON.parse(
    execFileSync(
      "ffprobe",
      ["-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height,nb_read_frames,bit_rate:format=duration", "-of", "json", file],
      { encoding: "utf8" },
    ),
  );
  let errors = "";
  try {
    errors = execFileSync("ffmpeg", ["-v", "error", "-i", file, "-f", "null", "-"], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (e) {
    errors = String(e.stderr || e.message);
  }
  const s = probe.streams[0];
  return {
    codec: s.codec_name,
    size: `${s.width}x${s.height}`,
    frames: Number(s.nb_read_frames),
    seconds: Number(probe.format.duration),
    errors: errors.trim(),
  };
}

/**
 * The stretches of the file that stay washed out white, as [from, to] seconds: the mean brightness
 * of frames sampled twice a second at or above 240 of 255 for 2 s or more. A scene's cut flashes
 * white for 0.42 s and the building's own frames sit near 170-200, so such a stretch is a flash
 * that never faded.
 */
function washedOut(file) {
  const w = 32;
  const h = 18;
  const gray = execFileSync("ffmpeg", ["-v", "error", "-i", file, "-vf", `fps=2,scale=${w}:${h},format=gray`, "-f", "rawvideo", "-"], {
    maxBuffer: 1 << 30,
  });
  const stretches = [];
  let from = null;
  const frames = Math.floor(gray.length / (w * h));
  for (let k = 0; k <= frames; k++) {
    let bright = false;
    if (k < frames) {
      let sum = 0;
      for (let i = k * w * h; i < (k + 1) * w * h; i++) sum += gray[i];
      bright = sum / (w * h) >= 240;
    }
    if (bright && from === null) from = k;
    if (!bright && from !== null) {
      if (k - from >= 4) stretches.push([from / 2, k / 2]);
      from = null;
    }
  }
  return stretches;
}

/** A frame a second into each scene and one in its middle, as PNG beside the file. */
function frames(file, engine, lang, scenes) {
  let start = 0;
  const written = [];
  for (const [i, s] of scenes.entries()) {
    for (const t of [start + Math.min(1, s.seconds / 4), start + s.seconds / 2]) {
      const png = join(out, `${engine}-${lang}-scene${i + 1}-${t.toFixed(1)}s.png`);
      execFileSync("ffmpeg", ["-v", "error", "-y", "-ss", t.toFixed(3), "-i", file, "-frames:v", "1", png]);
      written.push(png);
    }
    start += s.seconds;
  }
  return written;
}

const lines = [];
const say = (line) => {
  console.log(line);
  lines.push(line);
};
console.log(`presentation bench: files and frames in ${out}`);
for (const engine of engines) {
  const lang = langs[engine];
  const file = join(out, `${engine}-${lang}.mp4`);
  noteLoad();
  const r = engine === "chromium" ? await runChromium(lang, file) : await runWebkit(lang, file);
  noteLoad();
  if (!existsSync(file))
    throw new Error(`${engine}: no saved file at ${file} (the save sent ${r.bytes} bytes and was answered ${r.answer} after ${(r.save / 1000).toFixed(1)} s)`);
  const played = r.scenes.reduce((a, s) => a + s.seconds, 0);
  const wall = r.wall / 1000;
  const ratio = wall / played;
  const judged = process.env.BENCH_SCENES === undefined;
  if (judged) missed ||= !(ratio < 1);
  const verdict = judged ? `(goal below 1.00x: ${ratio < 1 ? "met" : "MISSED"})` : `(scenes ${keep} only: not judged)`;
  const encoder = (r.frameMs + r.encodeMs) / 1000;
  const finish = r.toSave / 1000;
  say(
    `${engine} (${lang}): the example presentation, ${r.scenes.length} scenes at rate ${r.rate}, plays ${played.toFixed(1)} s; its video export from the click to the saved file ${wall.toFixed(1)} s = ${ratio.toFixed(2)}x the played duration ${verdict}`,
  );
  say(
    `${engine} (${lang}): ${r.frames} frames made from the canvas (planned ${r.planned}) in ${finish.toFixed(1)} s to the file handed to the save, ${(r.frames / finish).toFixed(2)} frames a second; of that, the encoder calls (frame from the canvas, hand-over) ${encoder.toFixed(1)} s (${((100 * encoder) / finish).toFixed(0)} %), the rest (stepping, rendering and drawing the frames, finishing the file) ${(finish - encoder).toFixed(1)} s`,
  );
  say(
    `${engine} (${lang}): the save ${(r.save / 1000).toFixed(1)} s (${r.bytes ? (r.bytes / 1e6).toFixed(0) + " MB from the page, " : ""}answer ${r.answer})${r.reencode !== null ? `, of which the desktop's re-encoding ${(r.reencode / 1000).toFixed(1)} s (${((100 * r.reencode) / r.wall).toFixed(1)} % of the export)` : ", saved as the page encoded it"}`,
  );
  const f = read(file);
  const frameGap = Math.abs(f.frames - played * 30);
  const secondsGap = Math.abs(f.seconds - played);
  const matches = frameGap <= 2 && secondsGap <= 2 / 30;
  missed ||= !matches || f.errors !== "";
  say(
    `${engine} (${lang}): the saved file ${(statSync(file).size / 1e6).toFixed(0)} MB, ${f.codec} ${f.size}, ${f.frames} frames, ${f.seconds.toFixed(2)} s by ffprobe against ${played.toFixed(2)} s played (${matches ? "within two frames" : "NOT within two frames"}); ${f.errors === "" ? "decodes to the end" : `decoding: ${f.errors.slice(0, 300)}`}`,
  );
  const white = washedOut(file);
  missed ||= white.length > 0;
  say(
    `${engine} (${lang}): ${white.length === 0 ? "no stretch of the file stays washed out white" : `WASHED OUT white for 2 s or more at ${white.map(([a, b]) => `${a}-${b} s`).join(", ")}`}`,
  );
  console.log(`${engine}: frames to look at: ${frames(file, engine, lang, r.scenes).join(" ")}`);
}
say(`load average (1 min) over the run: ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)}`);
process.exit(missed ? 1 : 0);
