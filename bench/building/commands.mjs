// Whether the page answers while the building draws: the time of a command the page sends by
// itself (the assistant runner's once-a-second look at the request folder, `mcp_requests`), from
// the page's call until it holds the answer's body, on the start screen (no 3-D view: the
// reference) and in the project view with its building playing, in the same session; plus the
// frames a second the building draws there. The real page against the test host (the real
// dispatcher, the folder dialog answering a small folder), in two engines: headless Chromium
// (software WebGL) and WebKitGTK, the desktop window's engine, in a bare WebKitGTK window under
// Xvfb (bench/building/webkit.py, llvmpipe). Both run the same steps, from a script in the page:
// the integration turned on in its dialog, then the two screens, the start screen first in even
// rounds and the project view first in odd ones (leaving it by its back button), so neither
// screen always comes to a page that has run longer. Prints the medians, the ratio and the goal
// (at most 1.5x) for each engine, and exits non-zero when one misses it.
//
//   cmake --preset ci && cmake --build --preset ci --target brindlecote-test-host
//   node bench/building/commands.mjs [rounds]
// BENCH_SAMPLES (default 12) answers a screen and round. BENCH_ENGINES=chromium,webkitgtk (the
// default) picks the engines. BENCH_HOST_BEFORE=<a test host built from another commit> measures
// it too, in alternate turns with this one.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { appPage, smallFolder } from "../ai/session.mjs";

const here = dirname(new URL(import.meta.url).pathname);
const root = resolve(here, "../..");
const { chromium } = createRequire(join(root, "web/package.json"))(
  "playwright-core",
);

const rounds = Number(process.argv[2] ?? 4);
const samples = Number(process.env.BENCH_SAMPLES ?? 12);
const engines = (process.env.BENCH_ENGINES ?? "chromium,webkitgtk").split(",");
const hosts = {
  now: join(root, "build-ci/tests/browser_host/brindlecote-test-host"),
};
if (process.env.BENCH_HOST_BEFORE)
  hosts.before = resolve(process.env.BENCH_HOST_BEFORE);
const goal = 1.5;
const loadAtStart = loadavg();

const scratch = mkdtempSync(join(tmpdir(), "brindlecote-bench-commands-"));
const folder = smallFolder(scratch);

// In the page, before its own scripts: each command's time from the call to its body in the
// page's hands (through the page's main thread, as the page's own code gets it), and the frames
// the view's canvas draws (a clear of the default framebuffer's colour starts each).
function instrument() {
  localStorage.setItem("tour-visto", "1");
  const times = [];
  window.benchCommands = times;
  window.benchFrames = 0;
  const fetch = window.fetch;
  window.fetch = function (input, init) {
    const url = String(input instanceof Request ? input.url : input);
    const answer = fetch.call(this, input, init);
    const at = url.indexOf("/ipc/");
    if (at < 0) return answer;
    const name = decodeURIComponent(url.slice(at + 5));
    const t0 = performance.now();
    return answer.then((response) => {
      const text = response.text.bind(response);
      response.text = () =>
        text().then((body) => {
          times.push({ name, ms: performance.now() - t0 });
          return body;
        });
      return response;
    });
  };
  for (const proto of [
    WebGLRenderingContext.prototype,
    WebGL2RenderingContext.prototype,
  ]) {
    const clear = proto.clear;
    proto.clear = function (mask) {
      if (
        mask & this.COLOR_BUFFER_BIT &&
        this.getParameter(this.FRAMEBUFFER_BINDING) === null
      )
        window.benchFrames++;
      clear.call(this, mask);
    };
  }
}

// In the page, as a person would: turns the assistant integration on and lets the AI use the
// app (the runner then looks once a second), then takes `samples` answers of `mcp_requests` on
// each screen after a warm-up, in the order asked. The texts are matched in both languages.
// Resolves with both screens' times and the frames a second drawn on each.
async function screens(samples, projectFirst) {
  const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
  const until = async (what, find, seconds = 120) => {
    for (let t0 = performance.now(); performance.now() - t0 < seconds * 1000;) {
      const found = find();
      if (found) return found;
      await sleep(50);
    }
    throw new Error(`no ${what} after ${seconds} s`);
  };
  // A button by its name: its title, label or text (what is hidden from assistive technology
  // left out, as the folder button's icon).
  const name = (b) =>
    [...b.childNodes]
      .filter((n) => !n.getAttribute?.("aria-hidden"))
      .map((n) => n.textContent)
      .join("")
      .trim();
  const button = (...texts) =>
    [...document.querySelectorAll("button")].find((b) =>
      texts.some(
        (t) =>
          name(b) === t || b.title === t || b.getAttribute("aria-label") === t,
      ),
    );
  const startScreen = () =>
    document.querySelector("[data-start-screen] [data-folder-picker]") &&
    document.documentElement.dataset.bridge === "ok";
  const nextAnswers = async (n) => {
    const from = window.benchCommands.length;
    const [frames0, t0] = [window.benchFrames, performance.now()];
    const polls = () =>
      window.benchCommands.slice(from).filter((c) => c.name === "mcp_requests");
    await until(`${n} answers`, () => polls().length >= n, n * 10);
    return {
      ms: polls()
        .slice(0, n)
        .map((c) => c.ms),
      fps: ((window.benchFrames - frames0) * 1000) / (performance.now() - t0),
    };
  };
  const openProject = async () => {
    (
      await until("folder button", () =>
        button(
          "Abrir uma pasta deste computador",
          "Open a folder on this computer",
        ),
      )
    ).click();
    (
      await until("read button", () => button("Ler a pasta", "Read the folder"))
    ).click();
    await until("project view", () =>
      document.querySelector('[data-project-view="local"] [role="tab"]'),
    );
    await until("building", () => document.querySelector(".bc-player canvas"));
    await nextAnswers(2);
  };
  const backToStart = async () => {
    (
      await until("back button", () => document.querySelector(".bc-crumb-back"))
    ).click();
    await until("start screen", startScreen);
    if (document.querySelector("canvas"))
      throw new Error("a canvas is left on the start screen");
    await nextAnswers(2);
  };

  await until("start screen", startScreen);
  (
    await until("AI button", () =>
      button("Integrar com IA", "Integrate with AI"),
    )
  ).click();
  const panel = await until("AI dialog", () =>
    document.querySelector('[role="dialog"] .bc-ai-panel, dialog .bc-ai-panel'),
  );
  const on = () => panel.querySelector("[data-ai-chip].bc-ai-chip-on");
  if (!on())
    (
      await until("switch", () =>
        panel.querySelector("[data-ai-switch]:not(:disabled)"),
      )
    ).click();
  await until("integration on", on);
  const allow = await until("allow box", () =>
    panel.querySelector("[data-ai-allow]"),
  );
  if (!allow.checked) allow.click();
  await until("AI allowed", () => allow.checked);
  panel
    .closest("dialog, [role=dialog]")
    .querySelector(".bc-modal-close")
    .click();
  await nextAnswers(1);

  let start, project;
  if (projectFirst) {
    await openProject();
    project = await nextAnswers(samples);
    await backToStart();
    start = await nextAnswers(samples);
  } else {
    start = await nextAnswers(samples);
    await openProject();
    project = await nextAnswers(samples);
  }
  return { start, project };
}

const call = (samples, projectFirst) =>
  `(${screens})(${samples}, ${projectFirst})`;

/** The test host `program` on fresh folders: its first address, its home and how to stop it. */
async function startHost(program) {
  const home = mkdtempSync(join(scratch, "home-"));
  const host = spawn(program, [], {
    stdio: ["pipe", "pipe", "inherit"],
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
    },
  });
  const url = await new Promise((ok, fail) => {
    host.once("exit", (code) =>
      fail(new Error(`the host exited with ${code}`)),
    );
    createInterface({ input: host.stdout }).once("line", ok);
  });
  writeFileSync(join(home, "test-dialogs.json"), JSON.stringify({ folder }));
  return { url, home, stop: () => host.kill("SIGTERM") };
}

const browser = engines.includes("chromium")
  ? await chromium.launch({
      executablePath: process.env.BRINDLECOTE_CHROMIUM ?? "/usr/bin/chromium",
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run"],
    })
  : null;

async function chromiumRound(url, projectFirst) {
  const page = await appPage(browser, url, instrument);
  try {
    return await page.evaluate(call(samples, projectFirst));
  } finally {
    await page.context().close();
  }
}

// The same page in a bare WebKitGTK window, its data (local storage) in the round's own home.
const initScript = join(scratch, "instrument.js");
writeFileSync(initScript, `(${instrument})();`);
function webkitRound(url, home, projectFirst) {
  return new Promise((ok, fail) => {
    const args = [
      "-a",
      "-s",
      "-screen 0 1400x900x24",
      "/usr/bin/python3",
      join(here, "webkit.py"),
      url,
      "1280",
      "820",
      call(samples, projectFirst),
    ];
    const run = spawn("xvfb-run", args, {
      timeout: 900_000,
      env: {
        ...process.env,
        HOME: home,
        // Not XDG_CACHE_HOME: with it set (even to this home's own .cache) this WebKitGTK draws
        // the building at a frame every few seconds.
        XDG_DATA_HOME: join(home, "webkit-data"),
        WEBKIT_START: "load",
        WEBKIT_INIT: initScript,
        WEBKIT_LANGUAGES: "pt-BR",
        WEBKIT_TIMEOUT: "600",
      },
    });
    let out = "";
    let err = "";
    run.stdout.on("data", (d) => (out += d));
    run.stderr.on("data", (d) => (err += d));
    run.on("close", (code) => {
      const last = JSON.parse(out.trim().split("\n").pop() || "{}");
      if (code !== 0 || last.error)
        fail(new Error(`webkit: ${last.error ?? ""} ${err.slice(-500)}`));
      else ok(last);
    });
  });
}

async function round(engine, program, projectFirst) {
  const host = await startHost(program);
  try {
    return engine === "chromium"
      ? await chromiumRound(host.url, projectFirst)
      : await webkitRound(host.url, host.home, projectFirst);
  } finally {
    host.stop();
  }
}

const cases = engines.flatMap((engine) =>
  Object.keys(hosts).map((which) => ({ engine, which })),
);
const results = new Map(
  cases.map((c) => [c, { start: [], project: [], fps: [], startFps: [] }]),
);
for (let r = 0; r < rounds; r++)
  for (const c of r % 2 ? [...cases].reverse() : cases) {
    const { start, project } = await round(
      c.engine,
      hosts[c.which],
      r % 2 === 1,
    );
    const into = results.get(c);
    into.start.push(...start.ms);
    into.project.push(...project.ms);
    into.fps.push(project.fps);
    into.startFps.push(start.fps);
    console.error(
      `round ${r + 1} ${c.engine} ${c.which}${r % 2 ? " (project view first)" : ""}: start screen ${start.ms.map((m) => m.toFixed(0)).join(" ")} ms; project view ${project.ms.map((m) => m.toFixed(0)).join(" ")} ms at ${project.fps.toFixed(1)} fps`,
    );
  }
await browser?.close();
rmSync(scratch, { recursive: true, force: true });

const median = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
const load = (l) => l.map((x) => x.toFixed(1)).join(" ");
let missed = false;
console.log(
  `mcp_requests sent by the page, from its call until it holds the answer's body, ${rounds} alternated rounds of ${samples} answers a screen, medians; load average ${load(loadAtStart)} at the start, ${load(loadavg())} at the end`,
);
for (const engine of engines) {
  console.log(`${engine} 1280x820:`);
  for (const [c, r] of results) {
    if (c.engine !== engine) continue;
    const s = median(r.start);
    const p = median(r.project);
    const ratio = p / s;
    const met = ratio <= goal;
    if (c.which === "now") missed ||= !met;
    console.log(
      `  ${c.which === "now" ? "this build " : "before     "} start screen ${s.toFixed(1)} ms, project view ${p.toFixed(1)} ms (${ratio.toFixed(2)}x), ` +
        `building drawn at ${median(r.fps).toFixed(1)} fps (start screen ${median(r.startFps).toFixed(1)}); goal at most ${goal}x: ${met ? "met" : "MISSED"}`,
    );
  }
}
process.exit(missed ? 1 : 0);
