// The official MCP client against `brindlecote --mcp`, with a fake app (built on the same C++
// library as the desktop program) answering requests and proposals in a second process.
// Both meet only in the exchange directory under a throw-away XDG_DATA_HOME, which reaches the
// server through the client's `env`, exactly as the configuration snippet hands it over.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { once } from 'node:events';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import Ajv from 'ajv';

const root = resolve(import.meta.dirname, '../../..');
const executable = process.env.BRINDLECOTE_BIN ?? join(root, 'build-ci/brindlecote');
const fakeApp = process.env.BRINDLECOTE_FAKE_APP ?? join(root, 'build-ci/tests/mcp/mcp_fake_app');
const fixture = join(root, 'tests/fixtures/mcp/snapshot-store.json');
const snapshot = JSON.parse(readFileSync(fixture, 'utf8'));
// The long (55 s) wait shrunk for the suite; the short one scales with it (15/55).
const longWait = 2200;

const dataDir = mkdtempSync(join(tmpdir(), 'brindlecote-interop-'));
const exchange = join(dataDir, 'dev.tarvokine.brindlecote', 'mcp');
let app;
let client;

function text(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
}

async function value(name, args) {
  const r = await client.callTool({ name, arguments: args });
  assert.equal(r.isError, false, text(r));
  return JSON.parse(text(r));
}

async function failure(name, args) {
  const r = await client.callTool({ name, arguments: args });
  assert.equal(r.isError, true, text(r));
  return text(r);
}

before(async () => {
  app = spawn(fakeApp, [fixture], {
    env: { XDG_DATA_HOME: dataDir, PATH: process.env.PATH },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const [line] = await once(app.stdout, 'data');
  assert.equal(String(line).trim(), 'ready');

  client = new Client({ name: 'interop', version: '1.0.0' });
  const transport = new StdioClientTransport({
    command: executable,
    args: ['--mcp'],
    env: { XDG_DATA_HOME: dataDir, BRINDLECOTE_MCP_WAIT_MS: String(longWait) },
    stderr: 'inherit',
  });
  await client.connect(transport);
});

after(async () => {
  await client?.close();
  app?.stdin.end();
  if (app && app.exitCode === null) await once(app, 'exit');
  rmSync(dataDir, { recursive: true, force: true });
});

describe('initialisation', () => {
  it('names the server and gives the instructions', () => {
    assert.deepEqual(client.getServerVersion(), { name: 'brindlecote', version: '0.4.2' });
    assert.deepEqual(client.getServerCapabilities(), { tools: {} });
    assert.match(client.getInstructions(), /^Brindlecote explica sistemas de software/);
    assert.match(client.getInstructions(), /"Deixar a IA usar o app"/);
  });

  it('answers ping', async () => {
    assert.deepEqual(await client.ping(), {});
  });
});

describe('tools/list', () => {
  it('lists the sixteen tools in order, each with a valid input schema', async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(
      tools.map((t) => t.name),
      [
        'listar_projetos', 'resumo_projeto', 'mapa', 'listar_cenas', 'descrever_cena',
        'instrucoes_roteiro', 'propor_roteiro', 'situacao_roteiro', 'estado_app',
        'listar_pastas_recentes', 'abrir_projeto', 'ler_projeto', 'ir_para',
        'editar_apresentacao', 'exportar', 'mudar_idioma',
      ],
    );
    const ajv = new Ajv({ strict: true, allErrors: true });
    for (const t of tools) {
      assert.ok(t.description.length > 20, t.name);
      assert.doesNotThrow(() => ajv.compile(t.inputSchema), t.name);
    }
    const edit = ajv.compile(tools.find((t) => t.name === 'editar_apresentacao').inputSchema);
    assert.ok(edit({ titulos: { compra: 'Comprar', Login: { pt: 'Entrar', en: 'Sign in' } } }));
    assert.ok(!edit({ titulos: { compra: {} } }));
    assert.ok(!edit({ chamada: 'x'.repeat(81) }));
    const readOnly = tools.filter((t) => t.annotations?.readOnlyHint).map((t) => t.name);
    assert.deepEqual(readOnly, [
      'listar_projetos', 'resumo_projeto', 'mapa', 'listar_cenas', 'descrever_cena',
      'instrucoes_roteiro', 'situacao_roteiro',
    ]);
  });
});

describe('project reading tools', () => {
  it('lists the snapshot the app published', async () => {
    assert.deepEqual(await value('listar_projetos', {}), [
      { cenas: 2, lidoEm: snapshot.lidoEm, partes: 2, projeto: 'octo/Loja' },
    ]);
  });

  it('reads summary, map, scenes and instructions', async () => {
    const summary = await value('resumo_projeto', { projeto: 'Octo/Loja' });
    assert.equal(summary.resumo, snapshot.resumo);
    assert.deepEqual(summary.funcionalidades, snapshot.funcionalidades);
    const mapAnswer = await value('mapa', { projeto: 'octo/loja' });
    assert.deepEqual(mapAnswer.partes, snapshot.partes.map(({ id, nome, camada }) => ({ camada, id, nome })));
    assert.deepEqual(mapAnswer.ligacoes, snapshot.ligacoes);
    const scenes = await value('listar_cenas', { projeto: 'octo/Loja' });
    assert.deepEqual(scenes.map((c) => c.id), ['compra', 'Login']);
    assert.deepEqual(await value('descrever_cena', { projeto: 'octo/Loja', cena: 'compra' }), snapshot.cenas[0]);
    assert.equal(await value('instrucoes_roteiro', { projeto: 'octo/Loja' }), snapshot.instrucoesRoteiro);
  });

  it('reports what is missing in Portuguese', async () => {
    assert.equal(await failure('mapa', {}), 'Falta o nome do projeto (veja listar_projetos).');
    assert.match(await failure('mapa', { projeto: 'octo/Nada' }), /^Projeto "octo\/Nada" não encontrado\./);
    assert.equal(await failure('descrever_cena', { projeto: 'octo/Loja', cena: 'login' }), 'Cena "login" não encontrada.');
    assert.equal(await failure('mapx', { projeto: 'octo/Loja' }), 'Ferramenta desconhecida: mapx');
  });
});

describe('script proposals, checked by the app', () => {
  it('answers the verdict the app wrote', async () => {
    const applied = await value('propor_roteiro', {
      projeto: 'octo/loja',
      roteiro: JSON.stringify({ version: 1, aplicar: true }),
    });
    assert.equal(applied.situacao, 'aplicado');
    assert.deepEqual(applied.avisos, ['cenas: uma cena sem passos']);

    const problems = await value('propor_roteiro', { projeto: 'octo/Loja', roteiro: '42' });
    assert.equal(problems.situacao, 'problemas');
    assert.deepEqual(problems.problemas, ['roteiro: não é um objeto da versão 1']);
    assert.match(problems.proximoPasso, /propor_roteiro\.$/);

    const valid = await value('propor_roteiro', { projeto: 'octo/Loja', roteiro: '{"version":1}' });
    assert.equal(valid.situacao, 'valido');
    assert.deepEqual(await value('situacao_roteiro', { projeto: 'OCTO/LOJA' }), {
      mensagem: null,
      problemas: ['cenas: uma cena sem passos'],
      situacao: 'valido',
    });
  });

  it('refuses text that is not JSON without writing anything', async () => {
    assert.match(await failure('propor_roteiro', { projeto: 'octo/Loja', roteiro: '```json\n{}\n```' }), /não é um JSON válido/);
    assert.equal(await failure('propor_roteiro', { projeto: 'octo/Loja' }), 'Falta o roteiro (o conteúdo do brindlecote.json).');
  });
});

describe('app-control tools, performed by the app', () => {
  it('returns what the app answered', async () => {
    assert.deepEqual(await value('estado_app', {}), { aba: 'present', idioma: 'pt', projeto: 'octo/Loja' });
    assert.deepEqual(await value('listar_pastas_recentes', {}), ['loja']);
    assert.deepEqual(await value('abrir_projeto', { projeto: 'octo/Loja', ler: true }), { aberto: 'octo/Loja', lido: true });
    assert.deepEqual(await value('ir_para', { aba: 'map' }), { aba: 'map' });
    assert.deepEqual(await value('editar_apresentacao', { titulos: { compra: 'Comprar' } }), { editado: true });
    assert.deepEqual(await value('mudar_idioma', { idioma: 'en' }), { idioma: 'en' });
  });

  it('passes the app failures on', async () => {
    assert.equal(await failure('exportar', { formato: 'slides' }), 'A ação falhou no app.');
    assert.equal(await failure('mudar_idioma', { idioma: 'xx' }), 'Idioma desconhecido.');
    assert.equal(await failure('estado_app', { x: 'y'.repeat(204_800) }), 'Argumentos inválidos ou maiores que 200 KB.');
  });

  it('says the action is still running when the long wait ends first', async () => {
    const r = await value('ler_projeto', {});
    assert.equal(r.situacao, 'fazendo');
    assert.match(r.id, /^[0-9a-f]{32}$/);
    const request = JSON.parse(readFileSync(join(exchange, 'pedidos', `${r.id}.json`), 'utf8'));
    assert.equal(request.situacao, 'fazendo');
    assert.equal(request.expiraEm - request.criadoEm, longWait);
    assert.deepEqual(request.args, {});
  });

  it('keeps an audit line for every call and every finished request', () => {
    const lines = readFileSync(join(exchange, 'registro.jsonl'), 'utf8').trimEnd().split('\n').map((l) => JSON.parse(l));
    const calls = lines.filter((l) => !('situacao' in l));
    const finished = lines.filter((l) => 'situacao' in l);
    assert.ok(calls.some((l) => l.ferramenta === 'resumo_projeto' && l.projeto === 'Octo/Loja'));
    assert.ok(finished.some((l) => l.ferramenta === 'abrir_projeto' && l.situacao === 'feito' && l.projeto === 'octo/Loja'));
    assert.ok(finished.some((l) => l.ferramenta === 'exportar' && l.situacao === 'erro' && l.mensagem === null));
  });
});
