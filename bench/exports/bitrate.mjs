// What the page's video encoder does with the bit rate it is asked for, in a bare WebKitGTK
// window under Xvfb (the desktop window's engine) against headless Chromium side by side: the
// same canvas frames and configurations in both, the bit rate got over the one asked, and the key
// frames made when one every 2 s is asked for. Long exports' file sizes follow from these.
//   node bench/exports/bitrate.mjs      (writes bench/exports/bitrate.txt)
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(resolve(here, "../../web"), "package.json"));
const { chromium } = require("playwright-core");

const page = readFileSync(join(here, "bitrate.html"));
const server = createServer((_, res) => {
  res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
  res.end(page);
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const hd = { codec: "avc1.42001f", width: 1920, height: 1080, framerate: 30, frames: 150 };
const configs = [
  { ...hd, bitrate: 3_000_000, busy: true },
  { ...hd, bitrate: 1_000_000, busy: true },
  { ...hd, bitrate: 500_000, busy: true },
  { ...hd, bitrate: 3_000_000, busy: true, bitrateMode: "constant" },
  { ...hd, bitrate: 3_000_000, busy: true, latencyMode: "realtime" },
  { ...hd, bitrate: 3_000_000, busy: false },
  { ...hd, bitrate: 1_000_000, busy: false },
  { ...hd, busy: true, bitrateMode: "quantizer", quantizer: 38 },
  { ...hd, codec: "vp8", bitrate: 3_000_000, busy: true },
];
const script = `window.measure(${JSON.stringify(configs)})`;

function webkit() {
  return new Promise((ok, fail) => {
    const child = spawn(
      "xvfb-run",
      ["-a", "-s", "-screen 0 1400x900x24", "/usr/bin/python3",
        join(here, "../building/webkit.py"), url, "800", "600", script],
      { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, WEBKIT_TIMEOUT: "1200" } },
    );
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code) =>
      code === 0 ? ok(JSON.parse(out.trim().split("\n").pop())) : fail(new Error(err || out)),
    );
  });
}

const browser = await chromium.launch({
  executablePath: process.env.BRINDLECOTE_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox"],
});
const tab = await browser.newPage();
await tab.goto(url);
await tab.waitForFunction(() => document.title === "ready");
const inChromium = await tab.evaluate(script);
await browser.close();
const inWebkit = await webkit();
server.close();

const describe = (r) => {
  if (!r.supported) return "not supported";
  if (r.failed) return `refused (${r.failed})`;
  return `${r.mbps.toFixed(2)} Mbit/s, ${r.keys} key frames in ${r.frames}${r.error ? `, error ${r.error}` : ""}`;
};
const lines = configs.map((c, i) => {
  const { frames, ...shown } = c;
  void frames;
  const asked = c.bitrate ? `${(c.bitrate / 1e6).toFixed(1)} Mbit/s asked` : "no bit rate asked";
  return `${JSON.stringify(shown)} (${asked}): webkitgtk ${describe(inWebkit[i])}; chromium ${describe(inChromium[i])}`;
});
const version = execFileSync("dpkg-query", ["-W", "-f", "${Version}", "libwebkit2gtk-4.1-0"], {
  encoding: "utf8",
});
const text = `${new Date().toISOString().slice(0, 10)}, WebKitGTK ${version}, ${execFileSync("/usr/bin/chromium", ["--version"], { encoding: "utf8" }).trim()}\n${lines.join("\n")}\n`;
console.log(text);
writeFileSync(join(here, "bitrate.txt"), text);
