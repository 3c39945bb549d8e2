// Whether the page answers while the building draws: the time of a command the page sends by
// itself (the assistant runner's once-a-second look at the request folder, `mcp_requests`), from
// the page's call until it holds the answer's body, on the start screen (no 3-D view: the
// reference) and in the project view with its building playing, in the same session; plus the
// frames a second the building draws there. The real page in headless Chromium (software WebGL)
// against the test host. Prints the medians, the ratio and the goal (at most 1.5x), and exits
// non-zero when a host misses it.
//
//   cmake --preset ci && cmake --build --preset ci --target brindlecote-test-host
//   node bench/building/commands.mjs [rounds]
// BENCH_SAMPLES (default 12) answers a screen and round. BENCH_HOST_BEFORE=<a test host built
// from another commit> measures it too, in alternate rounds with this one.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import {
  appPage,
  openFolder,
  smallFolder,
  turnOnAssistant,
} from "../ai/session.mjs";

const root = resolve(dirname(new URL(import.meta.url).pathname), "../..");
const { chromium } = createRequire(join(root, "web/package.json"))(
  "playwright-core",
);

const rounds = Number(process.argv[2] ?? 3);
const samples = Number(process.env.BENCH_SAMPLES ?? 12);
const hosts = {
  now: join(root, "build-ci/tests/browser_host/brindlecote-test-host"),
};
if (process.env.BENCH_HOST_BEFORE)
  hosts.before = resolve(process.env.BENCH_HOST_BEFORE);
const goal = 1.5;

const scratch = mkdtempSync(join(tmpdir(), "brindlecote-bench-commands-"));
const folder = smallFolder(scratch);

const browser = await chromium.launch({
  executablePath: process.env.BRINDLECOTE_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run"],
});

// In the page: each command's time from the call to its body in the page's hands (through the
// page's main thread, as the page's own code gets it), and the frames the canvas draws.
function instrument() {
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

/** The next `n` answers of `mcp_requests`, in ms, and the frames a second drawn meanwhile. */
async function nextAnswers(page, n) {
  const [from, frames0, t0] = await page.evaluate(() => [
    window.benchCommands.length,
    window.benchFrames,
    performance.now(),
  ]);
  const polls = () =>
    page.evaluate(
      (from) =>
        window.benchCommands
          .slice(from)
          .filter((c) => c.name === "mcp_requests"),
      from,
    );
  while ((await polls()).length < n) await page.waitForTimeout(250);
  const [frames1, t1] = await page.evaluate(() => [
    window.benchFrames,
    performance.now(),
  ]);
  return {
    ms: (await polls()).slice(0, n).map((c) => c.ms),
    fps: ((frames1 - frames0) * 1000) / (t1 - t0),
  };
}

async function round(program) {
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
  const page = await appPage(browser, url, instrument);
  // The assistant integration on: the runner then looks at the request folder once a second.
  await turnOnAssistant(page);
  await nextAnswers(page, 1);
  const start = await nextAnswers(page, samples);
  await openFolder(page);
  await page.locator(".bc-player canvas").waitFor();
  await nextAnswers(page, 2);
  const project = await nextAnswers(page, samples);
  await page.context().close();
  host.kill("SIGTERM");
  return { start, project };
}

const results = Object.fromEntries(
  Object.keys(hosts).map((k) => [k, { start: [], project: [], fps: [] }]),
);
const order = Object.keys(hosts);
for (let r = 0; r < rounds; r++)
  for (const which of r % 2 ? [...order].reverse() : order) {
    const { start, project } = await round(hosts[which]);
    results[which].start.push(...start.ms);
    results[which].project.push(...project.ms);
    results[which].fps.push(project.fps);
  }
await browser.close();
rmSync(scratch, { recursive: true, force: true });

const median = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
let missed = false;
console.log(
  `mcp_requests sent by the page, ${rounds} rounds of ${samples} answers a screen, medians (chromium 1280x820)`,
);
for (const [which, r] of Object.entries(results)) {
  const s = median(r.start);
  const p = median(r.project);
  const ratio = p / s;
  missed ||= which === "now" && ratio > goal;
  console.log(
    `  ${which === "now" ? "this build " : "before     "} start screen ${s.toFixed(1)} ms, project view ${p.toFixed(1)} ms (${ratio.toFixed(2)}x), ` +
      `building drawn at ${median(r.fps).toFixed(1)} fps; goal at most ${goal}x: ${ratio <= goal ? "met" : "NOT met"}`,
  );
}
process.exit(missed ? 1 : 0);
