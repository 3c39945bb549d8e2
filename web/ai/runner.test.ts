// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ProjectModel } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import {
  registerShellController,
  registerStudioController,
  type StudioController,
} from '../studio/controllers';
import { emptyEdits, type StudioEdits } from '../analysis/edits';
import { loadCallToAction } from '../studio/share-kit';

// The back end, faked: each test sets what the commands answer.
const backEnd = vi.hoisted(() => ({
  answer: (command: string, args: Record<string, unknown>): unknown => {
    void args;
    if (command === 'mcp_status') return { ligado: true, comando: '', registro: [] };
    return null;
  },
  calls: [] as { command: string; args: Record<string, unknown> }[],
}));
vi.mock('../shell/bridge', () => ({
  isDesktop: () => true,
  invoke: async (command: string, args: Record<string, unknown> = {}) => {
    backEnd.calls.push({ command, args });
    const value = backEnd.answer(command, args);
    if (value instanceof Error) throw value.message;
    return value;
  },
}));

const { aiMessages, answerDeadline, runAiAction, runCycle, setAiAllowed, isGitHubRepo } =
  await import('./runner');

const flow = (id: string, steps = 1): Flow => ({
  id,
  kind: 'request',
  title: { pt: `Cena ${id}`, en: `Scene ${id}` },
  summary: { pt: '', en: '' },
  actors: [],
  steps: Array.from({ length: steps }, () => ({
    from: 'a',
    to: 'b',
    text: { pt: 'passo', en: 'step' },
  })),
});

const model = {
  components: [{ id: 'api', name: 'api' }],
  externals: [{ id: 'stripe', name: 'Stripe' }],
  guides: [
    { name: { pt: 'Comprar', en: 'Buy' }, scene: 'compra' },
    { name: { pt: 'Sair', en: 'Leave' }, scene: null },
  ],
} as unknown as ProjectModel;

function studio(over: Partial<StudioController> = {}): StudioController & { saved: StudioEdits[] } {
  const saved: StudioEdits[] = [];
  const s = {
    project: 'octo/loja',
    lang: 'pt' as const,
    model,
    flows: [flow('compra', 2), flow('login')],
    tab: 'present' as const,
    tabs: ['present', 'features', 'map'] as StudioController['tabs'],
    scene: null,
    analyzing: false,
    readable: true,
    edits: emptyEdits,
    navigate: vi.fn(),
    analyze: vi.fn(async () => null),
    setEdits: (e: StudioEdits) => saved.push(e),
    export: vi.fn(async () => {}),
    saved,
    ...over,
  };
  return s;
}

let unregister: (() => void)[] = [];
const shell = { lang: 'pt' as const, go: vi.fn(), setLang: vi.fn() };

function open(s: StudioController | null) {
  if (s) unregister.push(registerStudioController(() => s));
}

beforeEach(() => {
  backEnd.calls = [];
  backEnd.answer = (command) =>
    command === 'mcp_status' ? { ligado: true, comando: '', registro: [] } : null;
  unregister.push(registerShellController(shell));
  setAiAllowed(true);
  localStorage.clear();
});

afterEach(() => {
  for (const u of unregister) u();
  unregister = [];
  vi.useRealTimers();
});

const reason = (p: Promise<unknown>) =>
  p.then(
    () => 'resolved',
    (e: unknown) => (e instanceof Error ? e.message : String(e)),
  );

describe('runAiAction refusals', () => {
  const recent = (names: [string, boolean][]) =>
    names.map(([name, exists]) => ({ name, path: `/x/${name}`, exists }));
  it.each<[string, () => void, unknown, unknown, string]>([
    ['permission off', () => setAiAllowed(false), 'estado_app', {}, aiMessages.notAllowed],
    [
      'integration off',
      () => (backEnd.answer = () => ({ ligado: false, comando: '', registro: [] })),
      'estado_app',
      {},
      aiMessages.integrationOff,
    ],
    ['arguments as an array', () => {}, 'estado_app', [], aiMessages.notObject],
    ['arguments null', () => {}, 'estado_app', null, aiMessages.notObject],
    ['a key for estado_app', () => {}, 'estado_app', { x: 1 }, aiMessages.unknownKey],
    [
      'an unknown action',
      () => {},
      'apagar_tudo',
      {},
      'Ação: use estado_app, listar_pastas_recentes, abrir_projeto, ler_projeto, ir_para, editar_apresentacao, exportar, mudar_idioma.',
    ],
    ['no studio', () => {}, 'ler_projeto', {}, aiMessages.noStudio],
    [
      'a studio still reading',
      () => open(studio({ analyzing: true })),
      'ler_projeto',
      {},
      aiMessages.stillReading,
    ],
    [
      'a saved presentation',
      () => open(studio({ readable: false })),
      'ler_projeto',
      {},
      aiMessages.savedFile,
    ],
    [
      'two recent folders alike',
      () => {
        backEnd.answer = (c) =>
          c === 'folder_recent'
            ? recent([
                ['loja', true],
                ['loja', true],
              ])
            : { ligado: true, comando: '', registro: [] };
      },
      'abrir_projeto',
      { projeto: 'loja' },
      aiMessages.ambiguous,
    ],
    [
      'a recent folder that is gone',
      () => {
        backEnd.answer = (c) =>
          c === 'folder_recent'
            ? recent([['loja', false]])
            : { ligado: true, comando: '', registro: [] };
      },
      'abrir_projeto',
      { projeto: 'loja' },
      aiMessages.ambiguous,
    ],
    ['owner and "."', () => {}, 'abrir_projeto', { projeto: 'octo/.' }, aiMessages.notRepo],
    [
      'an owner of 40 characters',
      () => {},
      'abrir_projeto',
      { projeto: `${'a'.repeat(40)}/x` },
      aiMessages.notRepo,
    ],
    [
      'ler as a text',
      () => {},
      'abrir_projeto',
      { projeto: 'octo/x', ler: 'true' },
      aiMessages.readNotBoolean,
    ],
    [
      'a scene on the features tab',
      () => open(studio()),
      'ir_para',
      { aba: 'features', cena: 'compra' },
      aiMessages.badScene,
    ],
    [
      'a hidden scene',
      () => open(studio({ edits: { ...emptyEdits, hidden: ['login'] } })),
      'ir_para',
      { aba: 'present', cena: 'login' },
      aiMessages.badScene,
    ],
    [
      'a tab the studio lacks',
      () => open(studio()),
      'ir_para',
      { aba: 'commits' },
      'aba: use present, features, map.',
    ],
    [
      'slides with a feature',
      () => open(studio()),
      'exportar',
      { formato: 'slides', funcionalidade: 0 },
      aiMessages.featureOnlySocial,
    ],
    [
      'a fractional feature',
      () => open(studio()),
      'exportar',
      { formato: 'carrossel', funcionalidade: 1.5 },
      aiMessages.badFeature,
    ],
    [
      'a negative feature',
      () => open(studio()),
      'exportar',
      { formato: 'carrossel', funcionalidade: -1 },
      aiMessages.badFeature,
    ],
    [
      'a feature beyond the guides',
      () => open(studio()),
      'exportar',
      { formato: 'legenda', funcionalidade: 2 },
      aiMessages.badFeature,
    ],
    [
      'an unread project',
      () => open(studio({ model: null })),
      'exportar',
      { formato: 'slides' },
      aiMessages.readFirst,
    ],
    [
      'an unknown title id',
      () => open(studio()),
      'editar_apresentacao',
      { titulos: { nope: 'X' } },
      'titulos: id desconhecido: nope',
    ],
    [
      'an empty rename',
      () => open(studio()),
      'editar_apresentacao',
      { nomes: { api: {} } },
      'nomes: informe pt ou en.',
    ],
    [
      'a blank rename',
      () => open(studio()),
      'editar_apresentacao',
      { nomes: { api: '  ' } },
      'nomes: texto inválido (máximo 2000 caracteres).',
    ],
    [
      'hiding what is no scene',
      () => open(studio()),
      'editar_apresentacao',
      { esconder: ['nope'] },
      'esconder: use uma lista de ids de cenas.',
    ],
    [
      'a long call to action',
      () => open(studio()),
      'editar_apresentacao',
      { chamada: 'x'.repeat(81) },
      'chamada: texto de até 80 caracteres.',
    ],
    ['an unknown language', () => {}, 'mudar_idioma', { idioma: 'es' }, 'idioma: use pt, en.'],
  ])('%s', async (_, setup, acao, args, expected) => {
    setup();
    expect(await reason(runAiAction(acao, args))).toBe(expected);
  });

  it('tells owner/repo apart from anything else', () => {
    expect(['octo/site', 'a-b/c.d_e', `${'a'.repeat(39)}/x`].map(isGitHubRepo)).toEqual([
      true,
      true,
      true,
    ]);
    expect(
      ['octo', '-octo/x', 'octo-/x', 'octo/..', 'octo/', `o/${'x'.repeat(101)}`].map(isGitHubRepo),
    ).toEqual([false, false, false, false, false, false]);
  });
});

describe('editar_apresentacao', () => {
  it('changes nothing when one check fails, even valid names of the same request', async () => {
    const s = studio();
    open(s);
    const outcome = await reason(
      runAiAction('editar_apresentacao', { nomes: { api: 'Cozinha' }, link: 'ftp://x.com' }),
    );
    expect(outcome).toBe(aiMessages.badLink);
    expect(s.saved).toEqual([]);
    expect(loadCallToAction('octo/loja')).toEqual({ cta: '', link: '' });
  });

  it('merges each language over the edit, keeps scenes shown when hidden and shown at once', async () => {
    const s = studio({
      edits: { ...emptyEdits, titles: { compra: { pt: 'Antigo', en: 'Old' } }, hidden: ['login'] },
    });
    open(s);
    const answer = await runAiAction('editar_apresentacao', {
      titulos: { compra: 'Comprar' },
      nomes: { stripe: { en: 'Payments' } },
      passos: { 'compra#1': { pt: 'Paga', en: 'Pays' } },
      esconder: ['compra'],
      mostrar: ['compra', 'login'],
      nomenclatura: { tools: 'code' },
      chamada: 'Visite',
      link: 'HTTPS://loja.example',
    });
    expect(answer).toEqual({ editado: true });
    expect(s.saved).toEqual([
      {
        actors: { stripe: { en: 'Payments' } },
        titles: { compra: { pt: 'Comprar', en: 'Old' } },
        steps: { 'compra#1': { pt: 'Paga', en: 'Pays' } },
        hidden: [],
        naming: { parts: 'plain', tools: 'code', services: 'plain' },
      },
    ]);
    expect(loadCallToAction('octo/loja')).toEqual({ cta: 'Visite', link: 'HTTPS://loja.example' });
  });

  it('refuses a step index beyond the scene', async () => {
    open(studio());
    expect(await reason(runAiAction('editar_apresentacao', { passos: { 'login#1': 'x' } }))).toBe(
      'passos: id desconhecido: login#1',
    );
  });
});

describe('actions side by side and withdrawn', () => {
  it('refuses a second changing action while one runs, and answers estado_app meanwhile', async () => {
    let finish: (v: string | null) => void = () => {};
    const s = studio({ analyze: () => new Promise((ok) => (finish = ok)) });
    open(s);
    const first = runAiAction('ler_projeto', {});
    await vi.waitFor(() => expect(finish).not.toBe(undefined));
    await new Promise((ok) => setTimeout(ok, 0));
    expect(await reason(runAiAction('ler_projeto', {}))).toBe(aiMessages.busy);
    const state = (await runAiAction('estado_app', {})) as Record<string, unknown>;
    expect(state).toMatchObject({
      projeto: 'octo/loja',
      idioma: 'pt',
      aba: 'present',
      lido: true,
      cenas: [
        { id: 'compra', titulo: 'Cena compra', escondida: false, passos: 2 },
        { id: 'login', titulo: 'Cena login', escondida: false, passos: 1 },
      ],
      funcionalidades: [
        { id: 0, nome: 'Comprar', cena: 'compra' },
        { id: 1, nome: 'Sair' },
      ],
    });
    finish(null);
    expect(await first).toEqual({ lido: true });
  });

  it('stops an opening project at its next step when the permission is withdrawn', async () => {
    vi.useFakeTimers();
    open(studio({ project: 'another/one' }));
    const run = reason(runAiAction('abrir_projeto', { projeto: 'octo/site' }));
    await vi.advanceTimersByTimeAsync(500);
    expect(shell.go).toHaveBeenCalledWith('/studio/octo/site');
    setAiAllowed(true); // off and on again still cancels
    await vi.advanceTimersByTimeAsync(50);
    expect(await run).toBe(aiMessages.cancelled);
  });

  it('gives up opening a project that does not show within 10 seconds', async () => {
    vi.useFakeTimers();
    const run = reason(runAiAction('abrir_projeto', { projeto: 'octo/site' }));
    await vi.advanceTimersByTimeAsync(9_900);
    await vi.advanceTimersByTimeAsync(200);
    expect(await run).toBe(aiMessages.notOpened);
  });

  it('opens a recent folder by its position and reads it when asked', async () => {
    backEnd.answer = (c, args) => {
      if (c === 'folder_recent')
        return [
          { name: 'outra', path: '/o', exists: true },
          { name: 'minha pasta', path: '/m', exists: true },
        ];
      if (c === 'folder_reopen')
        return { id: 7, name: 'minha pasta', branch: null, index: args.index };
      return { ligado: true, comando: '', registro: [] };
    };
    const s = studio({ project: 'minha pasta' });
    open(s);
    const answer = await runAiAction('abrir_projeto', { projeto: 'minha pasta', ler: true });
    expect(backEnd.calls.find((c) => c.command === 'folder_reopen')?.args).toEqual({ index: 1 });
    expect(shell.go).toHaveBeenCalledWith('/studio/~local/minha%20pasta');
    expect(s.analyze).toHaveBeenCalledTimes(1);
    expect(answer).toEqual({ projeto: 'minha pasta', lido: true });
  });
});

describe('exports inside the request window', () => {
  it.each([
    ['a usual window', 15_000, 13_500],
    ['a window beyond any request', 10 * 86_400_000, 58_500],
    ['an end already passed', -5_000, 0],
  ])('bounds the answer deadline: %s', (_, offset, expected) => {
    expect(answerDeadline(1_000_000 + offset, 1_000_000) - 1_000_000).toBe(expected);
  });

  it('answers no later than the deadline, stopping an export no player took', async () => {
    vi.useFakeTimers();
    let allowed: () => boolean = () => true;
    const s = studio({
      export: (_f, _n, ok) => {
        allowed = ok;
        return new Promise<void>(() => {});
      },
    });
    open(s);
    const deadline = Date.now() + 13_500;
    let settled = '';
    void reason(runAiAction('exportar', { formato: 'slides' }, () => true, deadline)).then(
      (r) => (settled = r),
    );
    await vi.advanceTimersByTimeAsync(13_499);
    expect(settled).toBe('');
    expect(allowed()).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(aiMessages.exportLate);
    expect(allowed()).toBe(false);
  });

  it('says a presentation file has started when the save dialog is still with the person', async () => {
    vi.useFakeTimers();
    open(studio({ export: () => new Promise<void>(() => {}) }));
    const run = runAiAction(
      'exportar',
      { formato: 'apresentacao' },
      () => true,
      Date.now() + 5_000,
    );
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await run).toEqual({
      situacao: 'iniciado',
      formato: 'apresentacao',
      mensagem: aiMessages.exportStarted,
    });
  });

  it("passes the export controller's own refusal back", async () => {
    open(
      studio({
        export: async () => Promise.reject(new Error('Nenhuma cena visível para exportar.')),
      }),
    );
    expect(
      await reason(runAiAction('exportar', { formato: 'video' }, () => true, Date.now() + 5_000)),
    ).toBe('Nenhuma cena visível para exportar.');
  });
});

describe('the runner cycle', () => {
  const now = Date.now();
  const desde = now - 10_000;
  const request = (id: string, acao: string, over: Record<string, unknown> = {}) => ({
    id,
    acao,
    args: {},
    criadoEm: now - 1000,
    expiraEm: now + 14_000,
    situacao: 'pendente',
    ...over,
  });

  function backEndWith(list: unknown[], claim: (id: string) => unknown = () => true) {
    backEnd.answer = (c, args) => {
      if (c === 'mcp_status') return { ligado: true, comando: '', registro: [] };
      if (c === 'mcp_requests') return list;
      if (c === 'mcp_request_set')
        return args.situacao === 'fazendo' ? claim(String(args.id)) : true;
      return null;
    };
  }
  const sets = () =>
    backEnd.calls
      .filter((c) => c.command === 'mcp_request_set')
      .map((c) => [c.args.id, c.args.situacao, c.args.resultado, c.args.mensagem]);

  it('claims, runs and answers each request, skipping those it may not take', async () => {
    open(studio());
    backEndWith(
      [
        request('a', 'ir_para', { args: { aba: 'map' } }),
        request('b', 'mudar_idioma', { args: { idioma: 'xx' } }),
        request('c', 'estado_app', { situacao: 'fazendo' }),
        request('d', 'estado_app', { criadoEm: desde - 1 }),
        request('e', 'estado_app', { expiraEm: now - 1 }),
        request('f', 'estado_app'),
      ],
      (id) => id !== 'f',
    );
    const notices: string[] = [];
    await runCycle(
      desde,
      () => true,
      (t) => notices.push(t),
    );
    expect(sets()).toEqual([
      ['a', 'fazendo', null, null],
      ['a', 'feito', { aba: 'map', cena: null }, null],
      ['b', 'fazendo', null, null],
      ['b', 'erro', null, 'idioma: use pt, en.'],
      ['f', 'fazendo', null, null],
    ]);
    expect(notices).toEqual([
      '🤖 A IA mudou de aba ou cena.',
      '🤖 A IA tentou mudar_idioma: idioma: use pt, en.',
    ]);
  });

  it('tells the person when the answer could not be written', async () => {
    backEndWith([request('a', 'estado_app')]);
    const base = backEnd.answer;
    backEnd.answer = (c, args) =>
      c === 'mcp_request_set' && args.situacao === 'feito' ? new Error('disk full') : base(c, args);
    const notices: string[] = [];
    await runCycle(
      desde,
      () => true,
      (t) => notices.push(t),
    );
    expect(notices.at(-1)).toBe(
      '🤖 A ação foi feita, mas a resposta não chegou à IA (falha ao gravar a caixa de pedidos).',
    );
  });

  it('never runs one request twice when cycles overlap', async () => {
    let finish: (v: string | null) => void = () => {};
    const analyze = vi.fn(() => new Promise<string | null>((ok) => (finish = ok)));
    open(studio({ analyze }));
    // The listing keeps showing the request as pending, as a slow back end might.
    backEndWith([request('a', 'ler_projeto')]);
    const first = runCycle(
      desde,
      () => true,
      () => {},
    );
    await vi.waitFor(() => expect(analyze).toHaveBeenCalledTimes(1));
    await runCycle(
      desde,
      () => true,
      () => {},
    );
    finish(null);
    await first;
    expect(analyze).toHaveBeenCalledTimes(1);
    expect(sets().filter(([, s]) => s === 'fazendo')).toHaveLength(1);
  });

  it('stops when the runner is no longer alive', async () => {
    backEndWith([request('a', 'estado_app'), request('b', 'estado_app')]);
    let alive = true;
    await runCycle(
      desde,
      () => alive,
      () => (alive = false),
    );
    expect(sets().map(([id]) => id)).toEqual(['a', 'a']);
  });
});
