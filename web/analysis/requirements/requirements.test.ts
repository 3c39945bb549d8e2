import { describe, expect, it } from 'vitest';
import type { ModelComponent, ProjectModel } from '../model';
import { requirementDefaults } from '../text/text';
import {
  attachRequirements,
  gradeRequirement,
  linkRequirements,
  partNames,
  readRequirements,
  type ParsedRequirement,
  type RequirementsConfig,
  requirementsTemplate,
} from './requirements';

const read = (text: string, config: RequirementsConfig = requirementDefaults) =>
  readRequirements({ 'docs/req.md': text }, config).requirements;

function model(over: Partial<ProjectModel> = {}): ProjectModel {
  return {
    version: 1,
    repo: { owner: 'o', name: 'r', branch: '', sha: '', private: true, description: null },
    generatedAt: '2026-01-01T00:00:00.000Z',
    stats: { files: 0, analyzed: 0, lines: 0, truncated: false, languages: [] },
    summary: { pt: 'x', en: 'x' },
    components: [],
    dependencies: [],
    externals: [],
    endpoints: [],
    agents: [],
    flows: [],
    ...over,
  };
}

const part = (label: string): ModelComponent => ({
  id: 'src/x',
  name: 'X',
  path: 'src/x',
  direct: false,
  layer: 'logic',
  files: 1,
  lines: 1,
  tech: [],
  entry: false,
  summary: { pt: '', en: '' },
  label: { pt: label, en: label },
});

describe('readRequirements', () => {
  it.each(['pt', 'en'] as const)('reads the %s template back as a complete requirement', (lang) => {
    const [r, ...rest] = read(requirementsTemplate[lang]);
    expect(rest).toEqual([]);
    expect(r).toMatchObject({ id: 'RF01', form: 'template', warnings: [], line: 1 });
    expect(r!.main.map((s) => [s.n, s.from, s.to])).toEqual([
      ['1', lang === 'pt' ? 'Ator' : 'Actor', lang === 'pt' ? 'Parte' : 'Part'],
      ['2', lang === 'pt' ? 'Parte' : 'Part', lang === 'pt' ? 'Outra parte' : 'Other part'],
    ]);
    expect(r!.alternatives).toHaveLength(1);
    expect(r!.alternatives[0]).toMatchObject({ n: '2a', ends: 'end' });
    expect(r!.alternatives[0]!.steps).toEqual([
      {
        n: '2a',
        from: lang === 'pt' ? 'Parte' : 'Part',
        to: lang === 'pt' ? 'Ator' : 'Actor',
        text: lang === 'pt' ? 'o que acontece' : 'what happens',
      },
    ]);
  });

  it('grades the template good, and flags unknown part names only when the model has parts', () => {
    const r = read(requirementsTemplate.pt)[0]!;
    expect(gradeRequirement(r, requirementDefaults, new Set())).toEqual({
      level: 'good',
      reasons: [],
      suggestion: null,
    });
    const q = gradeRequirement(
      r,
      requirementDefaults,
      partNames(model({ components: [part('Loja')] })),
    );
    expect(q.level).toBe('good');
    expect(q.reasons.map((x) => x.text.en.split('”')[0])).toEqual([
      '“Ator',
      '“Parte',
      '“Outra parte',
    ]);
    expect(q.suggestion?.split('\n')[0]).toBe('## RF01 · Nome da funcionalidade');
    expect(q.suggestion).toContain(
      '- 2a. Quando algo dá errado: Parte → Ator: o que acontece (fim)',
    );
  });

  it.each([
    ['a vague word', 'rápido', 'improve', ['vague']],
    ['a longer word that begins like one', 'rapidamente', 'good', []],
    ['a compound action', 'deve salvar e deve avisar', 'improve', ['compound']],
  ])('acceptance with %s', (_name, acceptance, level, codes) => {
    const text = requirementsTemplate.pt.replace('como saber que funcionou', acceptance);
    const q = gradeRequirement(read(text)[0]!, requirementDefaults, new Set());
    expect(q.level).toBe(level);
    expect(q.reasons.map((x) => x.code)).toEqual(codes);
  });

  it.each([
    [
      'an identifier without separator',
      'RF01',
      [{ id: '', name: 'RF01', warnings: ['invalid-id'] }],
    ],
    ['another prefix in a heading starts nothing', '## ADR-001: Escolha\nAtor: alguém', []],
    [
      'a paragraph beginning with US',
      'US, uma ideia',
      [{ id: '', name: 'US, uma ideia', warnings: ['invalid-id'] }],
    ],
    ['a plain heading with prose', '## Visão\nTexto solto.', []],
    [
      'a plain heading with an actor',
      '## Visão\n**Ator:** cliente',
      [{ id: '', name: 'Visão', warnings: [] }],
    ],
    [
      'inside a code fence',
      '```md\n## RF02 · Oculto\n```\nRF03 - Visível',
      [{ id: 'RF03', name: 'Visível', warnings: [] }],
    ],
    [
      'inside an HTML comment',
      '<!-- RF04 - Oculto\n RF05 - também -->\nREQ-6: Lido',
      [{ id: 'REQ-6', name: 'Lido', warnings: [] }],
    ],
    [
      'a user story',
      'Como cliente, quero pagar para receber',
      [{ id: '', name: 'Como cliente, quero pagar para receber', warnings: [] }],
    ],
    [
      'an identifier without a name',
      'RF07 -',
      [{ id: 'RF07', name: '', warnings: ['missing-name'] }],
    ],
  ])('%s', (_name, text, expected) => {
    expect(
      read(text).map((r) => ({ id: r.id, name: r.name, warnings: r.warnings.map((w) => w.code) })),
    ).toEqual(expected);
  });

  it('reads words that name properties of every object as text, never as fields', () => {
    const head = '## RF01 · Entrar\n**Ator:** Cliente';
    const [r] = read(`${head}\nconstructor: x\ntoString: y\n__proto__: z\nhasOwnProperty`);
    const [plain] = read(head);
    expect(Object.keys(r!)).toEqual(Object.keys(plain!));
    expect(r!.actor).toBe('Cliente\nconstructor: x\ntoString: y\n__proto__: z\nhasOwnProperty');
    expect(r!.warnings).toEqual([]);
  });

  it('grades a bare identifier incomplete with no-id, without repeating invalid-id', () => {
    const q = gradeRequirement(read('RF01')[0]!, requirementDefaults, new Set());
    expect(q.level).toBe('incomplete');
    expect(q.reasons.map((r) => r.code)).toEqual([
      'no-id',
      'missing-actor',
      'missing-main',
      'missing-acceptance',
    ]);
  });

  it('reads the story actor, alternative endings and step numbers', () => {
    const [story] = read('Como cliente, quero pagar para receber');
    expect([story?.actor, story?.form]).toEqual(['cliente', 'story']);
    const text = [
      '## RF01 · Pagar',
      '**Fluxo principal:**',
      '1. Cliente → Loja: paga',
      'Loja confirma',
      '**Fluxos alternativos:**',
      '- 1a. Cartão recusado: Loja → Cliente: avisa; volta ao passo 1.',
      '- 1b. : sem condição',
      'continua (END)!',
    ].join('\n');
    const [r] = read(text);
    expect(r!.main).toEqual([
      { n: '1', from: 'Cliente', to: 'Loja', text: 'paga' },
      { n: '2', from: null, to: null, text: 'Loja confirma' },
    ]);
    expect(r!.alternatives.map((a) => [a.n, a.when, a.ends, a.steps.map((s) => s.text)])).toEqual([
      ['1a', 'Cartão recusado', { goto: '1' }, ['avisa']],
      ['1b', '', 'end', ['sem condição', 'continua']],
    ]);
    expect(r!.warnings.map((w) => [w.code, w.text.pt.split(':')[0]])).toEqual([
      ['plain-step', 'Linha 4'],
      ['invalid-alternative', 'Linha 7'],
      ['plain-step', 'Linha 7'],
      ['plain-step', 'Linha 8'],
    ]);
  });

  it('cuts long flows and lists, and marks duplicate identifiers across documents', () => {
    const steps = Array.from({ length: 41 }, (_, i) => `${i + 1}. A → B: passo`).join('\n');
    const long = readRequirements(
      { 'a.md': `RF01 - Longo\nFluxo principal:\n${steps}` },
      requirementDefaults,
    );
    expect(long.truncated).toBe(true);
    expect(long.requirements[0]!.main).toHaveLength(40);
    expect(long.requirements[0]!.warnings.map((w) => w.code)).toEqual(['steps-truncated']);

    const many = Array.from({ length: 301 }, (_, i) => `RF${i} - R`).join('\n');
    const big = readRequirements({ 'b.md': many }, requirementDefaults);
    expect([big.requirements.length, big.truncated]).toEqual([300, true]);

    const two = readRequirements(
      { 'a.md': 'RF01 - A', 'b.md': '\nrf01 - B', 'c.txt': 'RF09 - C' },
      requirementDefaults,
    );
    expect(two.requirements.map((r) => r.warnings.map((w) => w.text.en))).toEqual([
      [],
      ['Line 2: duplicate identifier; first appears at a.md:1.'],
    ]);
  });

  it('with nothing required, an identifier alone is good but still gets a suggestion', () => {
    const config: RequirementsConfig = { ...requirementDefaults, required: [] };
    const q = gradeRequirement(read('RF01 - Só nome', config)[0]!, config, new Set());
    expect(q.level).toBe('good');
    expect(q.suggestion).not.toBeNull();
  });
});

describe('linking and attaching', () => {
  const guide = (name: string) => ({
    name: { pt: name, en: name },
    does: null,
    why: null,
    use: [],
    via: 'readme' as const,
    ref: null,
    scene: null,
  });
  const req = (name: string, line: number): ParsedRequirement => ({
    id: `RF${line}`,
    name,
    file: 'r.md',
    line,
    actor: null,
    pre: null,
    post: null,
    acceptance: null,
    main: [],
    alternatives: [],
    form: 'list',
    warnings: [],
  });

  it('links by equal name, then by word overlap, then to pages and endpoints', () => {
    const m = model({
      guides: [guide('Fazer pedidos'), guide('Ver relatórios mensais'), guide('Sair')],
      endpoints: [{ method: 'GET', path: '/estoque', file: 'a.ts', line: 1, component: 'x' }],
    });
    const { links, unwritten } = linkRequirements(
      [
        req('fazer  PEDIDOS', 1),
        req('Relatórios de vendas', 2),
        req('Consultar estoque', 3),
        req('Outra coisa', 4),
      ],
      m,
    );
    expect(links).toEqual([
      { requirement: 'r.md:1', status: 'linked', guide: 0 },
      { requirement: 'r.md:2', status: 'uncertain', guide: 1 },
      { requirement: 'r.md:3', status: 'uncertain', guide: null },
      { requirement: 'r.md:4', status: 'missing', guide: null },
    ]);
    expect(unwritten).toEqual([2]);
  });

  it('attaches nothing without documents, and reports skipped documents even when none was read', () => {
    const m = model();
    expect(attachRequirements(m, { 'src/a.ts': 'RF01 - x' })).toBe(m);
    expect(attachRequirements(m, { 'docs/x.md': 'Nada aqui.' })).toBe(m);
    expect(
      attachRequirements(m, {}, requirementDefaults, ['docs/huge.md']).requirements as unknown,
    ).toEqual({
      items: [],
      links: [],
      unwritten: [],
      skipped: ['docs/huge.md'],
      truncated: false,
    });
    const withOne = attachRequirements(m, {
      'README.md': 'RF01 - Entrar',
      'notes/README.md': 'RF02 - x',
    });
    expect(withOne.requirements!.items.map((r) => [r.id, r.quality.level])).toEqual([
      ['RF01', 'incomplete'],
    ]);
  });
});
