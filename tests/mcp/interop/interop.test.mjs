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

const raiz = resolve(import.meta.dirname, '../../..');
const executavel = process.env.BRINDLECOTE_BIN ?? join(raiz, 'build-ci/brindlecote');
const appFalso = process.env.BRINDLECOTE_APP_FALSO ?? join(raiz, 'build-ci/tests/mcp/mcp_app_falso');
const fixtura = join(raiz, 'tests/fixtures/mcp/snapshot-loja.json');
const snapshot = JSON.parse(readFileSync(fixtura, 'utf8'));
// The long (55 s) wait shrunk for the suite; the short one scales with it (15/55).
const esperaLonga = 2200;

const dados = mkdtempSync(join(tmpdir(), 'brindlecote-interop-'));
const troca = join(dados, 'dev.tarvokine.brindlecote', 'mcp');
let app;
let client;

function texto(resultado) {
  assert.equal(resultado.content.length, 1);
  assert.equal(resultado.content[0].type, 'text');
  return resultado.content[0].text;
}

async function valor(name, args) {
  const r = await client.callTool({ name, arguments: args });
  assert.equal(r.isError, false, texto(r));
  return JSON.parse(texto(r));
}

async function falha(name, args) {
  const r = await client.callTool({ name, arguments: args });
  assert.equal(r.isError, true, texto(r));
  return texto(r);
}

before(async () => {
  app = spawn(appFalso, [fixtura], {
    env: { XDG_DATA_HOME: dados, PATH: process.env.PATH },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const [linha] = await once(app.stdout, 'data');
  assert.equal(String(linha).trim(), 'pronto');

  client = new Client({ name: 'interop', version: '1.0.0' });
  const transport = new StdioClientTransport({
    command: executavel,
    args: ['--mcp'],
    env: { XDG_DATA_HOME: dados, BRINDLECOTE_MCP_ESPERA_MS: String(esperaLonga) },
    stderr: 'inherit',
  });
  await client.connect(transport);
});

after(async () => {
  await client?.close();
  app?.stdin.end();
  if (app && app.exitCode === null) await once(app, 'exit');
  rmSync(dados, { recursive: true, force: true });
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
    const editar = ajv.compile(tools.find((t) => t.name === 'editar_apresentacao').inputSchema);
    assert.ok(editar({ titulos: { compra: 'Comprar', Login: { pt: 'Entrar', en: 'Sign in' } } }));
    assert.ok(!editar({ titulos: { compra: {} } }));
    assert.ok(!editar({ chamada: 'x'.repeat(81) }));
    const readOnly = tools.filter((t) => t.annotations?.readOnlyHint).map((t) => t.name);
    assert.deepEqual(readOnly, [
      'listar_projetos', 'resumo_projeto', 'mapa', 'listar_cenas', 'descrever_cena',
      'instrucoes_roteiro', 'situacao_roteiro',
    ]);
  });
});

describe('project reading tools', () => {
  it('lists the snapshot the app published', async () => {
    assert.deepEqual(await valor('listar_projetos', {}), [
      { cenas: 2, lidoEm: snapshot.lidoEm, partes: 2, projeto: 'octo/Loja' },
    ]);
  });

  it('reads summary, map, scenes and instructions', async () => {
    const resumo = await valor('resumo_projeto', { projeto: 'Octo/Loja' });
    assert.equal(resumo.resumo, snapshot.resumo);
    assert.deepEqual(resumo.funcionalidades, snapshot.funcionalidades);
    const mapa = await valor('mapa', { projeto: 'octo/loja' });
    assert.deepEqual(mapa.partes, snapshot.partes.map(({ id, nome, camada }) => ({ camada, id, nome })));
    assert.deepEqual(mapa.ligacoes, snapshot.ligacoes);
    const cenas = await valor('listar_cenas', { projeto: 'octo/Loja' });
    assert.deepEqual(cenas.map((c) => c.id), ['compra', 'Login']);
    assert.deepEqual(await valor('descrever_cena', { projeto: 'octo/Loja', cena: 'compra' }), snapshot.cenas[0]);
    assert.equal(await valor('instrucoes_roteiro', { projeto: 'octo/Loja' }), snapshot.instrucoesRoteiro);
  });

  it('reports what is missing in Portuguese', async () => {
    assert.equal(await falha('mapa', {}), 'Falta o nome do projeto (veja listar_projetos).');
    assert.match(await falha('mapa', { projeto: 'octo/Nada' }), /^Projeto "octo\/Nada" não encontrado\./);
    assert.equal(await falha('descrever_cena', { projeto: 'octo/Loja', cena: 'login' }), 'Cena "login" não encontrada.');
    assert.equal(await falha('mapx', { projeto: 'octo/Loja' }), 'Ferramenta desconhecida: mapx');
  });
});

describe('script proposals, checked by the app', () => {
  it('answers the verdict the app wrote', async () => {
    const aplicado = await valor('propor_roteiro', {
      projeto: 'octo/loja',
      roteiro: JSON.stringify({ version: 1, aplicar: true }),
    });
    assert.equal(aplicado.situacao, 'aplicado');
    assert.deepEqual(aplicado.avisos, ['cenas: uma cena sem passos']);

    const problemas = await valor('propor_roteiro', { projeto: 'octo/Loja', roteiro: '42' });
    assert.equal(problemas.situacao, 'problemas');
    assert.deepEqual(problemas.problemas, ['roteiro: não é um objeto da versão 1']);
    assert.match(problemas.proximoPasso, /propor_roteiro\.$/);

    const valido = await valor('propor_roteiro', { projeto: 'octo/Loja', roteiro: '{"version":1}' });
    assert.equal(valido.situacao, 'valido');
    assert.deepEqual(await valor('situacao_roteiro', { projeto: 'OCTO/LOJA' }), {
      mensagem: null,
      problemas: ['cenas: uma cena sem passos'],
      situacao: 'valido',
    });
  });

  it('refuses text that is not JSON without writing anything', async () => {
    assert.match(await falha('propor_roteiro', { projeto: 'octo/Loja', roteiro: '```json\n{}\n```' }), /não é um JSON válido/);
    assert.equal(await falha('propor_roteiro', { projeto: 'octo/Loja' }), 'Falta o roteiro (o conteúdo do brindlecote.json).');
  });
});

describe('app-control tools, performed by the app', () => {
  it('returns what the app answered', async () => {
    assert.deepEqual(await valor('estado_app', {}), { aba: 'present', idioma: 'pt', projeto: 'octo/Loja' });
    assert.deepEqual(await valor('listar_pastas_recentes', {}), ['loja']);
    assert.deepEqual(await valor('abrir_projeto', { projeto: 'octo/Loja', ler: true }), { aberto: 'octo/Loja', lido: true });
    assert.deepEqual(await valor('ir_para', { aba: 'map' }), { aba: 'map' });
    assert.deepEqual(await valor('editar_apresentacao', { titulos: { compra: 'Comprar' } }), { editado: true });
    assert.deepEqual(await valor('mudar_idioma', { idioma: 'en' }), { idioma: 'en' });
  });

  it('passes the app failures on', async () => {
    assert.equal(await falha('exportar', { formato: 'slides' }), 'A ação falhou no app.');
    assert.equal(await falha('mudar_idioma', { idioma: 'xx' }), 'Idioma desconhecido.');
    assert.equal(await falha('estado_app', { x: 'y'.repeat(204_800) }), 'Argumentos inválidos ou maiores que 200 KB.');
  });

  it('says the action is still running when the long wait ends first', async () => {
    const r = await valor('ler_projeto', {});
    assert.equal(r.situacao, 'fazendo');
    assert.match(r.id, /^[0-9a-f]{32}$/);
    const pedido = JSON.parse(readFileSync(join(troca, 'pedidos', `${r.id}.json`), 'utf8'));
    assert.equal(pedido.situacao, 'fazendo');
    assert.equal(pedido.expiraEm - pedido.criadoEm, esperaLonga);
    assert.deepEqual(pedido.args, {});
  });

  it('keeps an audit line for every call and every finished request', () => {
    const linhas = readFileSync(join(troca, 'registro.jsonl'), 'utf8').trimEnd().split('\n').map((l) => JSON.parse(l));
    const chamadas = linhas.filter((l) => !('situacao' in l));
    const encerrados = linhas.filter((l) => 'situacao' in l);
    assert.ok(chamadas.some((l) => l.ferramenta === 'resumo_projeto' && l.projeto === 'Octo/Loja'));
    assert.ok(encerrados.some((l) => l.ferramenta === 'abrir_projeto' && l.situacao === 'feito' && l.projeto === 'octo/Loja'));
    assert.ok(encerrados.some((l) => l.ferramenta === 'exportar' && l.situacao === 'erro' && l.mensagem === null));
  });
});
