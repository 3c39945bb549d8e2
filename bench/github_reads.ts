// Reading a repository of 300 files through the page's GitHub path (client → vault channel →
// token vault with its allow-list and GraphQL parse → fetch) against the same requests made by
// bare fetch calls, 4 in flight, in the same run against the fake service. Prints the median
// wall time of each side and the ratio (client / bare); the goal is at most 1.3.
// Run with bench/github_reads.sh.
import {
  fetchFileTexts,
  fileBatchQuery,
  githubClient,
} from "../web/github/client";
import { TokenVault } from "../web/github/vault";
import { VaultChannel, type VaultPort } from "../web/github/vault-channel";

const token = "gho_fakeDeviceToken000000000000000001";
const runs = 15;

/** Median times of `a` and `b`, run alternately so that load on the machine hits both alike. */
const medians = async (
  a: () => Promise<unknown>,
  b: () => Promise<unknown>,
) => {
  const ta: number[] = [];
  const tb: number[] = [];
  for (let i = 0; i < runs; i++) {
    for (const [f, times] of [
      [a, ta],
      [b, tb],
    ] as const) {
      const t0 = performance.now();
      await f();
      times.push(performance.now() - t0);
    }
  }
  const mid = (t: number[]) => t.sort((x, y) => x - y)[Math.floor(runs / 2)]!;
  return [mid(ta), mid(tb)] as const;
};

// The fake is loaded from where it lies (it reads its fixtures beside itself), not bundled.
const { startFakeGitHub } = (await import(process.env.FAKE_GITHUB ?? "")) as {
  startFakeGitHub: () => Promise<{ origin: string; close(): Promise<void> }>;
};
const fake = await startFakeGitHub();
const api: string = fake.origin;

// The page's path, with the vault in this process over a channel that delivers in a microtask.
const vault = new TokenVault({
  fetch: (url, init) => fetch(url, init),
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

const head = (
  (await client.get("/repos/o/big")).data as { default_branch: string }
).default_branch;
const sha = (
  (await client.get(`/repos/o/big/commits/${head}`)).data as { sha: string }
).sha;
const treePath = `/repos/o/big/git/trees/${sha}`;

const viaClient = async () => {
  const tree = (await client.get(treePath, { recursive: "1" })).data as {
    tree: { path: string }[];
  };
  const texts = await fetchFileTexts(
    client,
    "o",
    "big",
    sha,
    tree.tree.map((e) => e.path),
  );
  if (Object.keys(texts).length !== 300)
    throw new Error("client read the wrong files");
};

const headers = {
  Accept: "application/vnd.github+json",
  Authorization: `Bearer ${token}`,
};
const bare = async () => {
  const tree = (await (
    await fetch(`${api}${treePath}?recursive=1`, { headers })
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
        await fetch(`${api}/graphql`, {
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
await bare();
const [bareMs, clientMs] = await medians(bare, viaClient);
if (process.env.GITHUB_BENCH_DIRECT) {
  const direct = githubClient(token, fetch, api);
  const viaDirect = async () => {
    const tree = (await direct.get(treePath, { recursive: "1" })).data as {
      tree: { path: string }[];
    };
    await fetchFileTexts(
      direct,
      "o",
      "big",
      sha,
      tree.tree.map((e) => e.path),
    );
  };
  const [b2, d2] = await medians(bare, viaDirect);
  console.log(
    `without the vault: bare ${b2.toFixed(1)} ms, client ${d2.toFixed(1)} ms`,
  );
}
console.log(
  `300 files: bare fetch ${bareMs.toFixed(1)} ms, client ${clientMs.toFixed(1)} ms, ratio ${(clientMs / bareMs).toFixed(2)} (goal ≤ 1.3)`,
);
await fake.close();
process.exit(0);
