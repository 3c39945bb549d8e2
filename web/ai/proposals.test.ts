// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ScriptProblem } from '../analysis/model';
import { sessionCache } from '../studio/session-cache';
import { registerLocalFolder } from '../studio/sources/local';

const backEnd = vi.hoisted(() => ({
  proposals: [] as unknown[],
  failWrites: 0,
  writes: [] as Record<string, unknown>[],
}));
vi.mock('../shell/bridge', () => ({
  isDesktop: () => true,
  invoke: async (command: string, args: Record<string, unknown> = {}) => {
    if (command === 'mcp_proposals') return backEnd.proposals;
    if (command === 'mcp_proposal_set') {
      backEnd.writes.push(args);
      if (backEnd.failWrites > 0) {
        backEnd.failWrites -= 1;
        throw 'Permission denied';
      }
      return null;
    }
    throw `unexpected ${command}`;
  },
}));

const {
  APPLIED_EVENT,
  applyProposal,
  checkPass,
  checkProposedScript,
  newWatcherMemory,
  proposalTarget,
  setAutoApply,
  verdictOf,
} = await import('./proposals');

const warning = (where: string, pt: string): ScriptProblem => ({
  where,
  level: 'warning',
  message: { pt, en: `${pt} (en)` },
});
const error = (pt: string, detail?: string): ScriptProblem => ({
  where: '',
  level: 'error',
  message: { pt, en: `${pt} (en)` },
  ...(detail ? { detail } : {}),
});

const sound = JSON.stringify({
  version: 1,
  about: { pt: 'Uma loja.', en: 'A shop.' },
  parts: [{ id: 'web', name: { pt: 'Vitrine', en: 'Shop' }, role: 'dragon', paths: ['web'] }],
  scenes: [
    {
      id: 'compra',
      title: { pt: 'Compra', en: 'Purchase' },
      cast: [{ id: 'c', name: { pt: 'Cliente', en: 'Customer' }, role: 'person' }],
      steps: [{ from: 'c', to: 'c', action: 'ask', text: { pt: 'compra', en: 'buys' } }],
    },
  ],
});

describe('the verdict on a proposed script', () => {
  const fix = {
    pt: 'Corrija esses pontos sem mudar o resto e envie o arquivo completo de novo com propor_roteiro.',
    en: 'Fix these points without changing the rest and send the complete file again with propor_roteiro.',
  };
  it.each([
    [
      'warnings only',
      { script: {}, problems: [warning('parts[0].role', 'Papel desconhecido.')] },
      'pt' as const,
      { situacao: 'valido', problemas: ['parts[0].role: Papel desconhecido.'], mensagem: null },
    ],
    [
      'an error among warnings',
      {
        script: {},
        problems: [
          warning('a', 'Aviso um.'),
          error('Erro.', 'linha 3'),
          warning('b', 'Aviso dois.'),
        ],
      },
      'en' as const,
      { situacao: 'problemas', problemas: ['Erro. (en) (linha 3)'], mensagem: fix.en },
    ],
    [
      'no script and only warnings',
      { script: null, problems: [warning('x', 'Nada.')] },
      'pt' as const,
      { situacao: 'problemas', problemas: ['x: Nada.'], mensagem: fix.pt },
    ],
  ])('%s', (_, reading, lang, expected) => {
    expect(verdictOf(reading as never, lang)).toEqual(expected);
  });

  it('reads the script with the studio reader: a sound one with a warning, another version refused', () => {
    const ok = checkProposedScript(sound, 'pt');
    expect(ok.situacao).toBe('valido');
    expect(ok.problemas).toHaveLength(1);
    expect(ok.problemas[0]).toMatch(/^parts\[0\]\.role: /);
    const other = checkProposedScript(JSON.stringify({ version: 2 }), 'pt');
    expect(other.situacao).toBe('problemas');
    expect(other.problemas).toHaveLength(1);
    expect(other.problemas[0]).toMatch(/2/);
  });
});

describe('the project a proposal names', () => {
  it.each([
    ['octo/site', { owner: 'octo', name: 'site' }],
    ['minha pasta', { owner: '~local', name: 'minha pasta' }],
    ['/raiz', { owner: '~local', name: '/raiz' }],
    ['octo/site/extra', { owner: 'octo', name: 'site/extra' }],
  ])('%s', (projeto, expected) => {
    expect(proposalTarget(projeto)).toEqual(expected);
  });

  it('applies to the folder of that name the page opened last, under its own cache name', () => {
    sessionStorage.clear();
    registerLocalFolder({ id: 4, name: 'loja', branch: null });
    applyProposal({ projeto: 'loja', roteiro: sound });
    expect(sessionCache.authored('~local', 'loja#4')).toBe(sound);
    expect(sessionCache.authored('~local', 'loja')).toBeNull();
  });
});

describe('a watcher pass', () => {
  const proposal = (over: Record<string, unknown> = {}) => ({
    id: '18f',
    projeto: 'octo/site',
    roteiro: sound,
    criadoEm: 1,
    situacao: 'pendente',
    ...over,
  });
  let applied: unknown[] = [];
  window.addEventListener(APPLIED_EVENT, (e) => applied.push((e as CustomEvent).detail));
  beforeEach(() => {
    backEnd.proposals = [];
    backEnd.writes = [];
    backEnd.failWrites = 0;
    applied = [];
    setAutoApply(false);
    sessionStorage.clear();
  });

  it('answers pending proposals only, leaving valid ones to the banner', async () => {
    backEnd.proposals = [
      proposal(),
      proposal({ projeto: 'b', roteiro: '{"version":3}' }),
      proposal({ projeto: 'c', situacao: 'valido' }),
    ];
    await checkPass('pt', newWatcherMemory(), () => {});
    expect(backEnd.writes.map((w) => [w.projeto, w.situacao])).toEqual([
      ['octo/site', 'valido'],
      ['b', 'problemas'],
    ]);
    expect(applied).toEqual([]);
  });

  it('applies a sound script by itself when allowed, then says so to the assistant', async () => {
    setAutoApply(true);
    sessionCache.saveModel('octo', 'site', { repo: { owner: 'octo', name: 'site' } } as never);
    backEnd.proposals = [proposal()];
    await checkPass('pt', newWatcherMemory(), () => {});
    expect(sessionCache.authored('octo', 'site')).toBe(sound);
    expect(sessionStorage.getItem('studio:model:octo/site')).toBeNull();
    expect(applied).toEqual([{ projeto: 'octo/site', roteiro: sound }]);
    expect(backEnd.writes).toEqual([
      {
        projeto: 'octo/site',
        id: '18f',
        situacao: 'aplicado',
        problemas: [expect.stringMatching(/^parts\[0\]\.role/)],
        mensagem: null,
      },
    ]);
  });

  it('applies once and tells once when the verdict cannot be written, retrying only the verdict', async () => {
    setAutoApply(true);
    backEnd.proposals = [proposal()];
    backEnd.failWrites = 3;
    const memory = newWatcherMemory();
    const told: string[] = [];
    for (let i = 0; i < 4; i += 1) await checkPass('en', memory, (t) => told.push(t));
    expect(applied).toHaveLength(1);
    expect(told).toHaveLength(1);
    expect(backEnd.writes.map((w) => w.situacao)).toEqual([
      'aplicado',
      'aplicado',
      'aplicado',
      'aplicado',
    ]);
    expect(memory.applied.size).toBe(0);
  });

  it('forgets a proposal applied by itself once a newer one replaced it', async () => {
    setAutoApply(true);
    backEnd.proposals = [proposal()];
    backEnd.failWrites = 1;
    const memory = newWatcherMemory();
    await checkPass('pt', memory, () => {});
    backEnd.proposals = [proposal({ id: '190' })];
    await checkPass('pt', memory, () => {});
    expect(applied).toHaveLength(2);
    expect(memory.applied.size).toBe(0);
  });
});
