// An assistant asks the open app to open a project: from the official MCP client's tools/call
// of abrir_projeto until it holds the answer, with the real page doing the work (the browser
// against the test host, the runner claiming and answering through the exchange folder).
// The reference, measured in the same run and alternately: the same call answered by a
// do-nothing responder over its own exchange folder (tests/mcp's fake app, which claims and
// answers every request the moment it sees it), so only the exchange's own round trip remains.
// Prints the median of each side, their ratio, and whether the page stays within its goal:
// twice the floor plus the page's polling interval (1 s); exits non-zero when it does not.
//
//   cmake --preset ci && cmake --build --preset ci --target brindlecote-test-host mcp_fake_app
//   node bench/ai/open_project.mjs [runs]
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import {
  appPage,
  openFolder,
  smallFolder,
  turnOnAssistant,
} from "./session.mjs";

const root = resolve(dirname(new URL(import.meta.url).pathname), "../..");
const fromWeb = createRequire(join(root, "web/package.json"));
const { chromium } = fromWeb("playwright-core");
const { Client } = fromWeb("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = fromWeb(
  "@modelcontextprotocol/sdk/client/stdio.js",
);

const runs = Number(process.argv[2] ?? 15);
// BENCH_HOST=<a test host> measures another build of the page (one built from another commit).
const hostProgram =
  process.env.BENCH_HOST ??
  join(root, "build-ci/tests/browser_host/brindlecote-test-host");
const fakeApp = join(root, "build-ci/tests/mcp/mcp_fake_app");
const snapshot = join(root, "tests/fixtures/mcp/snapshot-store.json");
const pollingMs = 1000;

const scratch = mkdtempSync(join(tmpdir(), "brindlecote-bench-ai-"));
const children = [];
const firstLine = (child) =>
  new Promise((ok, fail) => {
    child.once("exit", (code) => fail(new Error(`exited with ${code}`)));
    createInterface({ input: child.stdout }).once("line", ok);
  });

const folder = smallFolder(scratch);

// The app: the test host, its page in Chromium, the integration on and the AI allowed.
const home = join(scratch, "home");
mkdirSync(home);
const host = spawn(hostProgram, [], {
  stdio: ["pipe", "pipe", "inherit"],
  env: {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
  },
});
children.push(host);
const url = await firstLine(host);
writeFileSync(join(home, "test-dialogs.json"), JSON.stringify({ folder }));
const browser = await chromium.launch({
  executablePath: process.env.BRINDLECOTE_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run"],
});
const page = await appPage(browser, url);
const server = await turnOnAssistant(page);
await openFolder(page);

// The floor: the do-nothing responder on a folder of its own, served by the same program.
const floorData = join(scratch, "floor");
mkdirSync(floorData);
const responder = spawn(fakeApp, [snapshot], {
  stdio: ["pipe", "pipe", "inherit"],
  env: { XDG_DATA_HOME: floorData, PATH: process.env.PATH },
});
children.push(responder);
if ((await firstLine(responder)).trim() !== "ready")
  throw new Error("the responder did not start");

async function connect(env) {
  const client = new Client({ name: "bench", version: "1.0.0" });
  await client.connect(
    new StdioClientTransport({
      command: server.command,
      args: server.args,
      env,
    }),
  );
  return client;
}
const app = await connect(server.env ?? {});
const floor = await connect({ XDG_DATA_HOME: floorData });

async function call(client, projeto) {
  const t0 = performance.now();
  const r = await client.callTool({
    name: "abrir_projeto",
    arguments: { projeto },
  });
  const ms = performance.now() - t0;
  if (r.isError) throw new Error(r.content[0]?.text);
  return ms;
}

const appTimes = [];
const floorTimes = [];
await call(app, "loja");
await call(floor, "octo/Loja");
// Back-to-back calls would always arrive just after the runner's last look; an assistant's
// calls arrive at any moment of its second, so each pair starts after a pause spread over it.
const pause = (i) =>
  new Promise((ok) => setTimeout(ok, ((i * 7919) % runs) * (pollingMs / runs)));
for (let i = 0; i < runs; i++) {
  await pause(i);
  appTimes.push(await call(app, "loja"));
  floorTimes.push(await call(floor, "octo/Loja"));
}
const median = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
const a = median(appTimes);
const f = median(floorTimes);
const goal = 2 * f + pollingMs;
console.log(`abrir_projeto, ${runs} calls each, medians`);
console.log(`  the page           ${a.toFixed(1)} ms`);
console.log(`  do-nothing floor   ${f.toFixed(1)} ms`);
console.log(`  ratio              ${(a / f).toFixed(2)}`);
console.log(
  `  goal (2 × floor + ${pollingMs} ms polling) ${goal.toFixed(1)} ms: ${a <= goal ? "met" : "MISSED"}`,
);

await app.close();
await floor.close();
await browser.close();
for (const c of children) c.kill("SIGTERM");
rmSync(scratch, { recursive: true, force: true });
process.exit(a <= goal ? 0 : 1);
