// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import type { ProjectModel } from '../analysis/model';
import { githubWebUrl } from '../studio/presentation';

const backEnd = vi.hoisted(() => ({
  answer: (command: string): unknown => {
    void command;
    return null;
  },
  calls: [] as { command: string; args: Record<string, unknown> }[],
}));
vi.mock('../shell/bridge', () => ({
  isDesktop: () => true,
  invoke: async (command: string, args: Record<string, unknown> = {}) => {
    backEnd.calls.push({ command, args });
    const value = backEnd.answer(command);
    if (value instanceof Error) throw value.message;
    return value;
  },
}));

const { MCP_CHANGED_EVENT, MCP_OFF_EVENT, mcpConfig, setMcp } = await import('./mcp');
const { mcpSnapshot, publishToMcp } = await import('./snapshot');

const both = (pt: string, en = pt) => ({ pt, en });
const component = (id: string, label: { pt: string; en: string } | undefined) => ({
  id,
  name: `${id}-code`,
  path: `src/${id}`,
  direct: false,
  layer: 'logic',
  files: 2,
  lines: 10,
  tech: ['Express'],
  entry: false,
  summary: both(`faz ${id}`, `does ${id}`),
  label,
});

function model(owner = 'octo'): ProjectModel {
  return {
    version: 1,
    repo: {
      owner,
      name: 'loja',
      branch: 'main',
      sha: 'abcdef1234',
      private: false,
      description: null,
    },
    generatedAt: '2025-03-02T10:00:00.000Z',
    stats: {
      files: 3,
      analyzed: 3,
      lines: 30,
      truncated: false,
      languages: [{ name: 'TypeScript', files: 3 }],
    },
    summary: both('Uma loja.', 'A shop.'),
    components: [
      component('a', both('Vitrine', 'Shop')),
      component('b', { pt: '', en: 'Backend' }),
    ],
    dependencies: [
      { from: 'a', to: 'b', weight: 1 },
      { from: 'a', to: 'b', weight: 2 },
      { from: 'b', to: 'a', weight: 1 },
      { from: 'b', to: 'ghost', weight: 1 },
    ],
    externals: [{ id: 'stripe', name: 'Stripe', kind: 'payment', usedBy: ['b', 'gone'] }],
    endpoints: [{ method: 'POST', path: '/pedidos', file: 'x', line: 1, component: 'b' }],
    agents: [],
    flows: [
      {
        id: 'compra',
        kind: 'request',
        title: both('Compra', 'Purchase'),
        summary: both('Do carrinho.', 'From the cart.'),
        actors: [
          {
            id: 'p',
            name: both('Cliente', 'Customer'),
            kind: 'person',
            component: null,
            external: null,
            note: both(''),
          },
          {
            id: 's',
            name: both('Loja'),
            kind: 'screen',
            component: 'a',
            external: null,
            note: both(''),
          },
          {
            id: 'x',
            name: both('Stripe'),
            kind: 'external',
            component: null,
            external: 'stripe',
            note: both(''),
          },
          {
            id: 'g',
            name: both('Fantasma'),
            kind: 'service',
            component: 'ghost',
            external: null,
            note: both(''),
          },
        ],
        steps: [
          { from: 'p', to: 's', text: both('escolhe', 'picks') },
          { from: 's', to: 'nobody', text: both('envia', 'sends') },
        ],
      },
    ],
    guides: [
      {
        name: both('Comprar', 'Buy'),
        does: null,
        why: both('Vender.', 'Sell.'),
        use: [both('Pague', 'Pay')],
        via: 'button',
        ref: null,
        scene: 'compra',
      },
      {
        name: both('Perdida'),
        does: null,
        why: null,
        use: [],
        via: 'button',
        ref: null,
        scene: 'nenhuma',
      },
      {
        name: both('Solta'),
        does: null,
        why: null,
        use: [],
        via: 'readme',
        ref: null,
        scene: null,
      },
    ],
  } as unknown as ProjectModel;
}

describe('mcpSnapshot', () => {
  it("turns the model into the assistant's record in one language", () => {
    const s = mcpSnapshot(model(), 'pt');
    expect(s.projeto).toBe('octo/loja');
    expect(s.partes.map((p) => p.nome)).toEqual(['Vitrine', 'b-code']);
    expect(s.ligacoes).toEqual([
      { de: 'Vitrine', para: 'b-code', sentido: 'ambos' },
      { de: 'b-code', para: 'ghost' },
    ]);
    expect(s.servicos[0]?.usadoPor).toEqual(['b-code', 'gone']);
    expect(s.rotas).toEqual([{ metodo: 'POST', caminho: '/pedidos', parte: 'b-code' }]);
    expect(s.funcionalidades.map((f) => f.cena)).toEqual(['Compra', '', null]);
    expect(s.funcionalidades[0]).toMatchObject({
      oQueFaz: '',
      paraQueServe: 'Vender.',
      comoUsar: ['Pague'],
    });
    expect(s.cenas[0]?.participantes).toEqual([
      { nome: 'Cliente', papel: 'person', parte: null },
      { nome: 'Loja', papel: 'screen', parte: 'Vitrine' },
      { nome: 'Stripe', papel: 'external', parte: 'Stripe' },
      { nome: 'Fantasma', papel: 'service' },
    ]);
    expect(s.cenas[0]?.passos).toEqual(['Cliente → Loja: escolhe', 'Loja → nobody: envia']);
    expect(mcpSnapshot(model(), 'en').partes.map((p) => p.nome)).toEqual(['Shop', 'Backend']);
  });

  it('asks for the script through propor_roteiro, and gives a local folder no address', () => {
    const remote = mcpSnapshot(model(), 'pt').instrucoesRoteiro;
    expect(remote).toContain(`, em ${githubWebUrl}/octo/loja`);
    expect(
      remote.endsWith(
        'propor_roteiro (projeto: "octo/loja"). Ela devolve o que o estúdio apontou: corrija e envie de novo até passar. Quando passar, o roteiro entra na apresentação sozinho (se a pessoa ligou "Aplicar sozinho") ou espera ela aplicar no app.',
      ),
    ).toBe(true);
    const local = mcpSnapshot(model('~local'), 'pt');
    expect(local.projeto).toBe('loja');
    expect(local.instrucoesRoteiro).not.toContain(githubWebUrl);
    expect(local.instrucoesRoteiro).toContain(', uma pasta deste computador');
  });

  it('publishes under the project name, and answers false whatever goes wrong', async () => {
    backEnd.calls = [];
    backEnd.answer = () => true;
    expect(await publishToMcp(model(), 'en')).toBe(true);
    expect(backEnd.calls[0]?.command).toBe('mcp_publish');
    expect(backEnd.calls[0]?.args.name).toBe('octo/loja');
    backEnd.answer = () => new Error('too-big');
    expect(await publishToMcp(model(), 'en')).toBe(false);
  });
});

describe('the switch and the snippet', () => {
  it('tells the page the AI lost the app before turning off, even when that fails', async () => {
    const seen: string[] = [];
    const note = (e: Event) => seen.push(e.type);
    window.addEventListener(MCP_OFF_EVENT, note);
    window.addEventListener(MCP_CHANGED_EVENT, note);
    backEnd.answer = () => new Error('no data dir');
    await expect(setMcp(false, null)).rejects.toBe('no data dir');
    expect(seen).toEqual([MCP_OFF_EVENT]);
    backEnd.answer = () => null;
    await setMcp(true, '2030-01-01T00:00:00.000Z');
    expect(seen).toEqual([MCP_OFF_EVENT, MCP_CHANGED_EVENT]);
    window.removeEventListener(MCP_OFF_EVENT, note);
    window.removeEventListener(MCP_CHANGED_EVENT, note);
  });

  it('writes the server entry with the environment that finds this app', () => {
    expect(mcpConfig('/opt/b/brindlecote', { XDG_DATA_HOME: '/home/ana/.local/share' })).toBe(
      [
        '{',
        '  "mcpServers": {',
        '    "brindlecote": {',
        '      "command": "/opt/b/brindlecote",',
        '      "args": [',
        '        "--mcp"',
        '      ],',
        '      "env": {',
        '        "XDG_DATA_HOME": "/home/ana/.local/share"',
        '      }',
        '    }',
        '  }',
        '}',
      ].join('\n'),
    );
    expect(JSON.parse(mcpConfig('b'))).toEqual({
      mcpServers: { brindlecote: { command: 'b', args: ['--mcp'] } },
    });
  });
});
