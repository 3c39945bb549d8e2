// The MCP server against the SDK's reference server, with the same official client in one run:
// time from spawn to the initialize answer, and the median round trip of tools/list and of a
// simple tools/call. Prints each figure of ours as a ratio of the reference's (goal: ≤ 0.2).
//
//   node bench/mcp/protocolo.mjs [path/to/brindlecote] [path/to/another/brindlecote ...]
//
// Further executables (an earlier build, say) are measured in the same loop, full log, one row
// each, so that a before/after pair shares the run and its noise.
//
// Both round trips include the client's own work (serialising, parsing, schema validation), so
// two floors are measured in the same run and printed as ratios too, to show what is reachable:
//   - pipe floor: bench_mcp_piso (built beside the executable, bench/mcp/piso.cpp), a server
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

const aqui = import.meta.dirname;
const raiz = resolve(aqui, "../..");
if (
  !existsSync(
    join(aqui, "node_modules/@modelcontextprotocol/server-everything"),
  )
) {
  execFileSync("npm", ["ci", "--no-audit", "--no-fund", "--ignore-scripts"], {
    cwd: aqui,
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

const executavel = resolve(process.argv[2] ?? join(raiz, "build/brindlecote"));
const piso = join(dirname(executavel), "bench/mcp/bench_mcp_piso");
const REPETICOES_INICIO = 15;
const IDAS = 300;
const carga = loadavg()[0];

// Our server reads from throw-away exchange directories with the integration on and one
// published project, so tools/call does its full work (switch check, audit line, snapshot
// read). One audit log is already at its cap of 500 lines, so every call rewrites it (the
// state of any install after 500 calls); the other starts empty and only grows in this run.
const dados = mkdtempSync(join(tmpdir(), "brindlecote-bench-"));
function troca(nome, linhas) {
  const pasta = join(dados, nome);
  const t = join(pasta, "dev.tarvokine.brindlecote", "mcp");
  mkdirSync(join(t, "projetos"), { recursive: true, mode: 0o700 });
  writeFileSync(
    join(t, "ligado.json"),
    JSON.stringify({ ate: "2999-01-01T00:00:00.000Z" }),
  );
  copyFileSync(
    join(raiz, "tests/fixtures/mcp/snapshot-loja.json"),
    join(t, "projetos", "loja.json"),
  );
  const linha = JSON.stringify({
    em: 1797000000,
    ferramenta: "listar_projetos",
    projeto: null,
  });
  if (linhas > 0)
    writeFileSync(join(t, "registro.jsonl"), `${linha}\n`.repeat(linhas), {
      mode: 0o600,
    });
  return pasta;
}
const cheio = troca("cheio", 500);
const vazio = troca("vazio", 0);
const nossa_chamada = { name: "listar_projetos", arguments: {} };

// Our answers, recorded once from the real server, for the two floors.
const pedidos = [
  {
    method: "initialize",
    params: {
      protocolVersion: LATEST_PROTOCOL_VERSION,
      capabilities: {},
      clientInfo: { name: "bench", version: "1.0.0" },
    },
  },
  { method: "tools/list" },
  { method: "tools/call", params: nossa_chamada },
];
const gravacao = troca("gravacao", 500);
const gravadas = execFileSync(executavel, ["--mcp"], {
  env: { XDG_DATA_HOME: gravacao },
  input: pedidos
    .map((p) => JSON.stringify({ jsonrpc: "2.0", id: 0, ...p }) + "\n")
    .join(""),
})
  .toString()
  .trimEnd()
  .split("\n");
const resto = {}; // method → answer after {"id":0
const args_piso = [];
pedidos.forEach((p, i) => {
  resto[p.method] = gravadas[i].slice('{"id":0'.length) + "\n";
  const arquivo = join(dados, `resposta-${i}.json`);
  writeFileSync(arquivo, resto[p.method]);
  args_piso.push(p.method, arquivo);
});

// The client floor: a transport that answers from the recorded lines on the next turn of the
// event loop, through the SDK's own line decoder, as the stdio transport does.
class TransporteInterno {
  async start() {}
  async close() {
    this.onclose?.();
  }
  async send(m) {
    if (!("id" in m)) return;
    const linha = `{"id":${JSON.stringify(m.id)}${resto[m.method]}`.trimEnd();
    setImmediate(() => this.onmessage?.(deserializeMessage(linha)));
  }
}

const echo = { name: "echo", arguments: { message: "oi" } };
const servidores = {
  brindlecote: {
    params: {
      command: executavel,
      args: ["--mcp"],
      env: { XDG_DATA_HOME: cheio },
    },
    chamada: nossa_chamada,
  },
  "brindlecote, log filling": {
    params: {
      command: executavel,
      args: ["--mcp"],
      env: { XDG_DATA_HOME: vazio },
    },
    chamada: nossa_chamada,
    so_idas: true,
  },
  referencia: {
    params: {
      command: process.execPath,
      args: [
        join(
          aqui,
          "node_modules/@modelcontextprotocol/server-everything/dist/index.js",
        ),
        "stdio",
      ],
      stderr: "ignore",
    },
    chamada: echo,
  },
  "pipe floor": {
    params: { command: piso, args: args_piso },
    chamada: nossa_chamada,
    so_idas: true,
  },
  "client floor": {
    transporte: () => new TransporteInterno(),
    chamada: nossa_chamada,
    so_idas: true,
  },
};
process.argv.slice(3).forEach((outro, i) => {
  servidores[`other: ${outro}`] = {
    params: {
      command: resolve(outro),
      args: ["--mcp"],
      env: { XDG_DATA_HOME: troca(`outro-${i}`, 500) },
    },
    chamada: nossa_chamada,
    so_idas: true,
  };
});
if (!existsSync(piso)) {
  console.log(`(no ${piso}: build the bench targets for the pipe floor)`);
  delete servidores["pipe floor"];
}

const mediana = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

async function conectar(s) {
  const client = new Client({ name: "bench", version: "1.0.0" });
  const t0 = performance.now();
  await client.connect(
    s.transporte ? s.transporte() : new StdioClientTransport(s.params),
  );
  return { client, ms: performance.now() - t0 };
}

// Start-up: alternate the two servers so that machine noise hits both alike.
const inicio = { brindlecote: [], referencia: [] };
for (let i = 0; i < REPETICOES_INICIO; ++i) {
  for (const nome of Object.keys(inicio)) {
    const { client, ms } = await conectar(servidores[nome]);
    inicio[nome].push(ms);
    await client.close();
  }
}

// Round trips: one client per server, taking turns call by call.
const idas = {};
const clientes = {};
for (const [nome, s] of Object.entries(servidores)) {
  clientes[nome] = (await conectar(s)).client;
  idas[nome] = { list: [], call: [] };
}
for (let i = 0; i < IDAS; ++i) {
  for (const [nome, s] of Object.entries(servidores)) {
    const c = clientes[nome];
    let t0 = performance.now();
    await c.listTools();
    idas[nome].list.push(performance.now() - t0);
    t0 = performance.now();
    const r = await c.callTool(s.chamada);
    idas[nome].call.push(performance.now() - t0);
    if (r.isError) throw new Error(`${nome}: ${JSON.stringify(r.content)}`);
  }
}
for (const c of Object.values(clientes)) await c.close();
rmSync(dados, { recursive: true, force: true });

const ms = (x) => `${x.toFixed(3).padStart(8)} ms`;
const ref = {
  list: mediana(idas.referencia.list),
  call: mediana(idas.referencia.call),
};
console.log(
  `median of ${REPETICOES_INICIO} starts and ${IDAS} round trips, same client, same run (load ${carga.toFixed(1)})`,
);
console.log(
  `${"spawn → initialize answer".padEnd(26)} brindlecote ${ms(mediana(inicio.brindlecote))}   reference ${ms(
    mediana(inicio.referencia),
  )}   ratio ${(mediana(inicio.brindlecote) / mediana(inicio.referencia)).toFixed(3)}`,
);
for (const [o_que, chave] of [
  ["tools/list round trip", "list"],
  ["tools/call round trip", "call"],
]) {
  console.log(`${o_que}: reference ${ms(ref[chave])}`);
  for (const nome of Object.keys(servidores)) {
    if (nome === "referencia") continue;
    const m = mediana(idas[nome][chave]);
    console.log(
      `  ${nome.padEnd(26)} ${ms(m)}   ratio ${(m / ref[chave]).toFixed(3)}`,
    );
  }
}
