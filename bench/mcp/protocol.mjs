// The MCP server with the official client in one run: time from spawn to the initialize
// answer, and the median round trip of tools/list and of a simple tools/call, each against the
// same measure of a server that does nothing (the pipe floor below): how much a user's
// assistant waits beyond what any stdio server costs it. Goals: start-up at most 8 times the
// do-nothing server's start (a C++ program that loads our libraries against one that loads
// none), tools/list at most 1.5 times the floor (its answer is fixed), tools/call at most 3
// times (each call reads the switch, appends the audit line and reads the snapshot folder
// fresh). Prints each goal and exits with status 1 when one is missed. The SDK's reference
// server is measured in the same loop for comparison (a Node program: its start is Node's).
//
//   node bench/mcp/protocol.mjs [path/to/brindlecote] [path/to/another/brindlecote ...]
//
// Further executables (an earlier build, say) are measured in the same loop, full log, one row
// each, so that a before/after pair shares the run and its noise.
//
// Both round trips include the client's own work (serialising, parsing, schema validation), so
// two floors are measured in the same run and printed as ratios too, to show what is reachable:
//   - pipe floor: bench_mcp_floor (built beside the executable, bench/mcp/floor.cpp), a server
//     that does no work and answers with our server's recorded bytes over real pipes;
//   - client floor: the same recorded answers handed back inside this process, no pipe at all.
//
// The reference server is installed into bench/mcp/node_modules on first use (npm ci from the
// committed lock file); it is a development dependency of this script only.
import { execFileSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { performance } from "node:perf_hooks";

const here = import.meta.dirname;
const root = resolve(here, "../..");
if (
  !existsSync(
    join(here, "node_modules/@modelcontextprotocol/server-everything"),
  )
) {
  execFileSync("npm", ["ci", "--no-audit", "--no-fund", "--ignore-scripts"], {
    cwd: here,
    stdio: "inherit",
  });
}
const { Client } = await import("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } =
  await import("@modelcontextprotocol/sdk/client/stdio.js");
const { deserializeMessage } =
  await import("@modelcontextprotocol/sdk/shared/stdio.js");
const { LATEST_PROTOCOL_VERSION } =
  await import("@modelcontextprotocol/sdk/types.js");

const executable = resolve(process.argv[2] ?? join(root, "build/brindlecote"));
const floorServer = join(dirname(executable), "bench/mcp/bench_mcp_floor");
const STARTS = 15;
const ROUND_TRIPS = 300;
const load = loadavg()[0];

// Our server reads from throw-away exchange directories with the integration on and one
// published project, so tools/call does its full work (switch check, audit line, snapshot
// read). One audit log is already at its cap of 500 lines, so every call rewrites it (the
// state of any install after 500 calls); the other starts empty and only grows in this run.
const dataDir = mkdtempSync(join(tmpdir(), "brindlecote-bench-"));
function exchange(name, lines) {
  const folder = join(dataDir, name);
  const t = join(folder, "dev.tarvokine.brindlecote", "mcp");
  mkdirSync(join(t, "projetos"), { recursive: true, mode: 0o700 });
  writeFileSync(
    join(t, "ligado.json"),
    JSON.stringify({ ate: "2999-01-01T00:00:00.000Z" }),
  );
  copyFileSync(
    join(root, "tests/fixtures/mcp/snapshot-store.json"),
    join(t, "projetos", "store.json"),
  );
  const line = JSON.stringify({
    em: 1797000000,
    ferramenta: "listar_projetos",
    projeto: null,
  });
  if (lines > 0)
    writeFileSync(join(t, "registro.jsonl"), `${line}\n`.repeat(lines), {
      mode: 0o600,
    });
  return folder;
}
const full = exchange("full", 500);
const empty = exchange("empty", 0);
const ourCall = { name: "listar_projetos", arguments: {} };

// Our answers, recorded once from the real server, for the two floors.
const requests = [
  {
    method: "initialize",
    params: {
      protocolVersion: LATEST_PROTOCOL_VERSION,
      capabilities: {},
      clientInfo: { name: "bench", version: "1.0.0" },
    },
  },
  { method: "tools/list" },
  { method: "tools/call", params: ourCall },
];
const recording = exchange("recording", 500);
const recorded = execFileSync(executable, ["--mcp"], {
  env: { XDG_DATA_HOME: recording },
  input: requests
    .map((p) => JSON.stringify({ jsonrpc: "2.0", id: 0, ...p }) + "\n")
    .join(""),
})
  .toString()
  .trimEnd()
  .split("\n");
const answerRest = {}; // method → answer after {"id":0
const floorArgs = [];
requests.forEach((p, i) => {
  answerRest[p.method] = recorded[i].slice('{"id":0'.length) + "\n";
  const file = join(dataDir, `answer-${i}.json`);
  writeFileSync(file, answerRest[p.method]);
  floorArgs.push(p.method, file);
});

// The client floor: a transport that answers from the recorded lines on the next turn of the
// event loop, through the SDK's own line decoder, as the stdio transport does.
class InProcessTransport {
  async start() {}
  async close() {
    this.onclose?.();
  }
  async send(m) {
    if (!("id" in m)) return;
    const line =
      `{"id":${JSON.stringify(m.id)}${answerRest[m.method]}`.trimEnd();
    setImmediate(() => this.onmessage?.(deserializeMessage(line)));
  }
}

const echo = { name: "echo", arguments: { message: "oi" } };
const servers = {
  brindlecote: {
    params: {
      command: executable,
      args: ["--mcp"],
      env: { XDG_DATA_HOME: full },
    },
    call: ourCall,
  },
  "brindlecote, log filling": {
    params: {
      command: executable,
      args: ["--mcp"],
      env: { XDG_DATA_HOME: empty },
    },
    call: ourCall,
    roundTripsOnly: true,
  },
  reference: {
    params: {
      command: process.execPath,
      args: [
        join(
          here,
          "node_modules/@modelcontextprotocol/server-everything/dist/index.js",
        ),
        "stdio",
      ],
      stderr: "ignore",
    },
    call: echo,
  },
  "pipe floor": {
    params: { command: floorServer, args: floorArgs },
    call: ourCall,
    roundTripsOnly: true,
  },
  "client floor": {
    transport: () => new InProcessTransport(),
    call: ourCall,
    roundTripsOnly: true,
  },
};
process.argv.slice(3).forEach((other, i) => {
  servers[`other: ${other}`] = {
    params: {
      command: resolve(other),
      args: ["--mcp"],
      env: { XDG_DATA_HOME: exchange(`other-${i}`, 500) },
    },
    call: ourCall,
    roundTripsOnly: true,
  };
});
if (!existsSync(floorServer)) {
  console.log(
    `(no ${floorServer}: build it for the pipe floor, with -DBRINDLECOTE_BENCH=ON and --target bench_mcp_floor)`,
  );
  delete servers["pipe floor"];
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

async function connect(s) {
  const client = new Client({ name: "bench", version: "1.0.0" });
  const t0 = performance.now();
  await client.connect(
    s.transport ? s.transport() : new StdioClientTransport(s.params),
  );
  return { client, ms: performance.now() - t0 };
}

// Start-up: alternate the servers so that machine noise hits them alike.
const startTimes = { brindlecote: [], reference: [] };
if (servers["pipe floor"]) startTimes["pipe floor"] = [];
for (let i = 0; i < STARTS; ++i) {
  for (const name of Object.keys(startTimes)) {
    const { client, ms } = await connect(servers[name]);
    startTimes[name].push(ms);
    await client.close();
  }
}

// Round trips: one client per server, taking turns call by call.
const trips = {};
const clients = {};
for (const [name, s] of Object.entries(servers)) {
  clients[name] = (await connect(s)).client;
  trips[name] = { list: [], call: [] };
}
for (let i = 0; i < ROUND_TRIPS; ++i) {
  for (const [name, s] of Object.entries(servers)) {
    const c = clients[name];
    let t0 = performance.now();
    await c.listTools();
    trips[name].list.push(performance.now() - t0);
    t0 = performance.now();
    const r = await c.callTool(s.call);
    trips[name].call.push(performance.now() - t0);
    if (r.isError) throw new Error(`${name}: ${JSON.stringify(r.content)}`);
  }
}
for (const c of Object.values(clients)) await c.close();
rmSync(dataDir, { recursive: true, force: true });

const ms = (x) => `${x.toFixed(3).padStart(8)} ms`;
console.log(
  `median of ${STARTS} starts and ${ROUND_TRIPS} round trips, same client, same run (load ${load.toFixed(1)})`,
);
const goals = [];
const start = median(startTimes.brindlecote);
console.log(
  `${"spawn → initialize answer".padEnd(26)} brindlecote ${ms(start)}`,
);
for (const name of Object.keys(startTimes).filter((n) => n !== "brindlecote")) {
  const m = median(startTimes[name]);
  console.log(
    `  ${name.padEnd(26)} ${ms(m)}   ratio ${(start / m).toFixed(3)}`,
  );
}
if (startTimes["pipe floor"])
  goals.push(["start-up", start / median(startTimes["pipe floor"]), 8]);
const limits = { list: 1.5, call: 3 };
for (const [what, key] of [
  ["tools/list round trip", "list"],
  ["tools/call round trip", "call"],
]) {
  const ours = median(trips.brindlecote[key]);
  console.log(`${what}: brindlecote ${ms(ours)}`);
  for (const name of Object.keys(servers)) {
    if (name === "brindlecote") continue;
    const m = median(trips[name][key]);
    console.log(
      `  ${name.padEnd(26)} ${ms(m)}   ratio ${(ours / m).toFixed(3)}`,
    );
  }
  if (trips["pipe floor"])
    goals.push([what, ours / median(trips["pipe floor"][key]), limits[key]]);
}
if (goals.length === 0) {
  console.log("no pipe floor, so no goal could be checked");
  process.exit(1);
}
let missed = false;
for (const [what, ratio, limit] of goals) {
  const met = ratio <= limit;
  missed ||= !met;
  console.log(
    `goal ${what} ≤ ${limit}x the do-nothing server: ${ratio.toFixed(2)}x ${met ? "met" : "MISSED"}`,
  );
}
process.exit(missed ? 1 : 0);
