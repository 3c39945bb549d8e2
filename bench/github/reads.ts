// Reading a repository of 300 files through the page's GitHub path (client → vault channel →
// token vault with its allow-list and GraphQL parse → fetch) against the same requests made by
// bare fetch calls, 4 in flight, in the same run against the fake service, and against the
// same channel over a vault that checks nothing (the path's floor). Prints the median wall
// time of each side and what each adds to bare fetch. The fake answers at once, so the rounds
// run twice: as they are, for the milliseconds the path adds per read, and with a network's
// latency before every request (GITHUB_BENCH_LATENCY_MS, default 100: a GitHub API round trip
// from far away), for what a user waits. The goal is on the second: the client at most 1.1
// times bare fetch. Exits with status 1 when it misses. Run with bench/github/reads.sh.
import {
  fetchFileTexts,
  fileBatchQuery,
  githubClient,
} from "../../web/github/client";
import { TokenVault } from "../../web/github/vault";
import { VaultChannel, type VaultPort } from "../../web/github/vault-channel";

const token = "gho_fakeDeviceToken000000000000000001";
const runs = 31;
const latencyGoal = 1.1;
const realisticLatencyMs = Number(process.env.GITHUB_BENCH_LATENCY_MS ?? 100);

// Every side's requests go through this, so that the latency is the same for all of them.
let latencyMs = 0;
const network = async (url: string | URL | Request, init?: RequestInit) => {
  if (latencyMs > 0) await new Promise((done) => setTimeout(done, latencyMs));
  return fetch(url, init);
};

/**
 * Median wall time and median processor time of each side, the sides run one after the other
 * in every round and the round's first side moving on by one each round, so that load on the
 * machine and the order of runs hit every side alike. Everything (the fake service included)
 * runs on this process's one thread, so on a machine busy with other work the processor time
 * says what a side costs even when the wall time mostly says how long the process waited.
 */
const medians = async (sides: (() => Promise<unknown>)[]) => {
  const wall = sides.map(() => [] as number[]);
  const cpu = sides.map(() => [] as number[]);
  for (let i = 0; i < runs; i++) {
    for (let k = 0; k < sides.length; k++) {
      const j = (i + k) % sides.length;
      const c0 = process.cpuUsage();
      const t0 = performance.now();
      await sides[j]!();
      wall[j]!.push(performance.now() - t0);
      const c = process.cpuUsage(c0);
      cpu[j]!.push((c.user + c.system) / 1000);
    }
  }
  const mid = (t: number[]) => t.sort((x, y) => x - y)[Math.floor(runs / 2)]!;
  return { wall: wall.map(mid), cpu: cpu.map(mid) };
};

// The fake is loaded from where it lies (it reads its fixtures beside itself), not bundled.
const { startFakeGitHub } = (await import(process.env.FAKE_GITHUB ?? "")) as {
  startFakeGitHub: () => Promise<{ origin: string; close(): Promise<void> }>;
};
const fake = await startFakeGitHub();
const api: string = fake.origin;

// The page's path, with the vault in this process over a channel that delivers in a microtask.
const vault = new TokenVault({
  fetch: (url, init) => network(url, init),
  now: () => Date.now(),
  base: api,
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  apiUrl: api,
});
const port: VaultPort = {
  postMessage: (m) =>
    void vault.handle(m, (reply) =>
      queueMicrotask(() => port.onmessage?.({ data: reply })),
    ),
  onmessage: null,
};
const channel = new VaultChannel(port);
await vault.handle({ type: "token", token }, () => {});
const client = githubClient(null, (url, init) => channel.fetch(url, init), api);

// The floor of that path: the same channel and replies, but a vault that checks nothing and
// sends every request on at once (its token, the body as given), so what the client and the
// channel cost shows apart from what the vault's checks cost.
const floorPort: VaultPort = {
  postMessage: (m) => {
    if (m.type !== "fetch") return;
    void (async () => {
      const response = await network(m.url, {
        method: m.method,
        headers: {
          Authorization: `Bearer ${token}`,
          Accept: "application/vnd.github+json",
          ...(m.body !== null ? { "Content-Type": "application/json" } : {}),
        },
        ...(m.body !== null ? { body: m.body } : {}),
      });
      const body = await response.text();
      const headers: Record<string, string> = {};
      for (const name of ["link", "x-ratelimit-remaining", "content-type"]) {
        const value = response.headers.get(name);
        if (value !== null) headers[name] = value;
      }
      queueMicrotask(() =>
        floorPort.onmessage?.({
          data: {
            type: "response",
            id: m.id,
            status: response.status,
            headers,
            body,
          },
        }),
      );
    })();
  },
  onmessage: null,
};
const floorChannel = new VaultChannel(floorPort);
const floorClient = githubClient(
  null,
  (url, init) => floorChannel.fetch(url, init),
  api,
);

const head = (
  (await client.get("/repos/o/big")).data as { default_branch: string }
).default_branch;
const sha = (
  (await client.get(`/repos/o/big/commits/${head}`)).data as { sha: string }
).sha;
const treePath = `/repos/o/big/git/trees/${sha}`;

const readThrough = (c: typeof client) => async () => {
  const tree = (await c.get(treePath, { recursive: "1" })).data as {
    tree: { path: string }[];
  };
  const texts = await fetchFileTexts(
    c,
    "o",
    "big",
    sha,
    tree.tree.map((e) => e.path),
  );
  if (Object.keys(texts).length !== 300)
    throw new Error("client read the wrong files");
};
const viaClient = readThrough(client);
const viaFloor = readThrough(floorClient);

const headers = {
  Accept: "application/vnd.github+json",
  Authorization: `Bearer ${token}`,
};
const bare = async () => {
  const tree = (await (
    await network(`${api}${treePath}?recursive=1`, { headers })
  ).json()) as {
    tree: { path: string }[];
  };
  const paths = tree.tree.map((e) => e.path);
  const bodies: string[] = [];
  for (let i = 0; i < paths.length; i += 60)
    bodies.push(
      JSON.stringify({
        query: fileBatchQuery(sha, paths.slice(i, i + 60)),
        variables: { owner: "o", name: "big" },
      }),
    );
  let next = 0;
  let files = 0;
  const worker = async () => {
    while (next < bodies.length) {
      const body = bodies[next++]!;
      const answer = (await (
        await network(`${api}/graphql`, {
          method: "POST",
          headers: { ...headers, "Content-Type": "application/json" },
          body,
        })
      ).json()) as { data: { repository: Record<string, unknown> } };
      files += Object.keys(answer.data.repository).length;
    }
  };
  await Promise.all([worker(), worker(), worker(), worker()]);
  if (files !== 300) throw new Error("bare loop read the wrong files");
};

await viaClient();
await viaFloor();
await bare();
const m = await medians([bare, viaFloor, viaClient]);
if (process.env.GITHUB_BENCH_DIRECT) {
  const d = await medians([bare, readThrough(githubClient(token, fetch, api))]);
  console.log(
    `without the vault: bare ${d.wall[0]!.toFixed(1)} ms, client ${d.wall[1]!.toFixed(1)} ms`,
  );
}
const signed = (ms: number) =>
  `${ms < 0 ? "-" : "+"}${Math.abs(ms).toFixed(1)} ms`;
const line = (what: string, [bareMs, floorMs, clientMs]: number[]) =>
  `${what}: bare fetch ${bareMs!.toFixed(1)} ms, ` +
  `do-nothing vault ${floorMs!.toFixed(1)} ms (${signed(floorMs! - bareMs!)}), ` +
  `client ${clientMs!.toFixed(1)} ms (${signed(clientMs! - bareMs!)}, ratio ${(clientMs! / bareMs!).toFixed(2)})`;
console.log(`300 files, median of ${runs} rounds, the fake answering at once`);
console.log(line("  wall time     ", m.wall));
console.log(line("  processor time", m.cpu));
latencyMs = realisticLatencyMs;
const late = await medians([bare, viaFloor, viaClient]);
const ratio = late.wall[2]! / late.wall[0]!;
console.log(
  `the same with ${latencyMs} ms of latency before every request (goal: client ratio ≤ ${latencyGoal})`,
);
console.log(line("  wall time     ", late.wall));
console.log(`goal ${ratio <= latencyGoal ? "met" : "MISSED"}`);
await fake.close();
process.exit(ratio <= latencyGoal ? 0 : 1);
