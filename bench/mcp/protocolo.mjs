// The MCP server against the SDK's reference server, with the same official client in one run:
// time from spawn to the initialize answer, and the median round trip of tools/list and of a
// simple tools/call. Prints each figure of ours as a ratio of the reference's (goal: ≤ 0.2).
//
//   node bench/mcp/protocolo.mjs [path/to/brindlecote]
//
// The reference server is installed into bench/mcp/node_modules on first use (npm ci from the
// committed lock file); it is a development dependency of this script only.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const aqui = import.meta.dirname;
const raiz = resolve(aqui, '../..');
if (!existsSync(join(aqui, 'node_modules/@modelcontextprotocol/server-everything'))) {
  execFileSync('npm', ['ci', '--no-audit', '--no-fund', '--ignore-scripts'], { cwd: aqui, stdio: 'inherit' });
}
const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');

const executavel = resolve(process.argv[2] ?? join(raiz, 'build/brindlecote'));
const REPETICOES_INICIO = 15;
const IDAS = 300;

// Our server reads from a throw-away exchange directory with the integration on and one
// published project, so tools/call does its full work (switch check, audit line, snapshot read).
const dados = mkdtempSync(join(tmpdir(), 'brindlecote-bench-'));
const troca = join(dados, 'dev.tarvokine.brindlecote', 'mcp');
mkdirSync(join(troca, 'projetos'), { recursive: true, mode: 0o700 });
writeFileSync(join(troca, 'ligado.json'), JSON.stringify({ ate: '2999-01-01T00:00:00.000Z' }));
copyFileSync(join(raiz, 'tests/fixtures/mcp/snapshot-loja.json'), join(troca, 'projetos', 'loja.json'));

const servidores = {
  brindlecote: {
    params: { command: executavel, args: ['--mcp'], env: { XDG_DATA_HOME: dados } },
    chamada: { name: 'listar_projetos', arguments: {} },
  },
  referencia: {
    params: {
      command: process.execPath,
      args: [join(aqui, 'node_modules/@modelcontextprotocol/server-everything/dist/index.js'), 'stdio'],
      stderr: 'ignore',
    },
    chamada: { name: 'echo', arguments: { message: 'oi' } },
  },
};

const mediana = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

async function conectar(params) {
  const client = new Client({ name: 'bench', version: '1.0.0' });
  const t0 = performance.now();
  await client.connect(new StdioClientTransport(params));
  return { client, ms: performance.now() - t0 };
}

// Start-up: alternate the two servers so that machine noise hits both alike.
const inicio = { brindlecote: [], referencia: [] };
for (let i = 0; i < REPETICOES_INICIO; ++i) {
  for (const [nome, s] of Object.entries(servidores)) {
    const { client, ms } = await conectar(s.params);
    inicio[nome].push(ms);
    await client.close();
  }
}

const idas = { brindlecote: { list: [], call: [] }, referencia: { list: [], call: [] } };
const clientes = {};
for (const [nome, s] of Object.entries(servidores)) clientes[nome] = (await conectar(s.params)).client;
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

const linhas = [
  ['spawn → initialize answer', mediana(inicio.brindlecote), mediana(inicio.referencia)],
  ['tools/list round trip', mediana(idas.brindlecote.list), mediana(idas.referencia.list)],
  ['tools/call round trip', mediana(idas.brindlecote.call), mediana(idas.referencia.call)],
];
console.log(`median of ${REPETICOES_INICIO} starts and ${IDAS} round trips, same client, same run`);
for (const [o_que, nosso, ref] of linhas) {
  console.log(
    `${o_que.padEnd(28)} brindlecote ${nosso.toFixed(3).padStart(8)} ms   reference ${ref
      .toFixed(3)
      .padStart(8)} ms   ratio ${(nosso / ref).toFixed(3)}`,
  );
}
