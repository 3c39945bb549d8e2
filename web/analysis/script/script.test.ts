import { describe, expect, it } from 'vitest';
import type { ModelComponent, ProjectModel } from '../model';
import type { Flow } from '../scene';
import { schemaAddress, scriptMaxLength } from './scriptFormat';
import {
  extractScriptJson,
  firstFencedBlock,
  mergeScript,
  readScript,
  writeScript,
} from './script';

function component(
  path: string,
  layer: ModelComponent['layer'] = 'logic',
  direct = false,
): ModelComponent {
  return {
    id: direct ? `${path}#direct` : path,
    name: path || 'Root',
    path,
    direct,
    layer,
    files: 1,
    lines: 10,
    tech: [],
    entry: false,
    summary: { pt: `Faz ${path}.`, en: `Does ${path}.` },
    label: { pt: `Parte ${path}`, en: `Part ${path}` },
  };
}

function model(
  components: ModelComponent[],
  flows: Flow[] = [],
  sha = 'abcdef1234567890',
): ProjectModel {
  return {
    version: 1,
    repo: { owner: 'o', name: 'loja', branch: 'main', sha, private: false, description: null },
    generatedAt: '2026-01-01T00:00:00.000Z',
    stats: { files: 0, analyzed: 0, lines: 0, truncated: false, languages: [] },
    summary: { pt: 'Resumo.', en: 'Summary.' },
    components,
    dependencies: [],
    externals: [],
    endpoints: [],
    agents: [],
    flows,
  };
}

const generated: Flow = {
  id: 'overview',
  kind: 'overview',
  title: { pt: 'Visão geral', en: 'Overview' },
  summary: { pt: 'S', en: 'S' },
  actors: [
    {
      id: 'c:src/api',
      name: { pt: 'Recepção', en: 'Front desk' },
      kind: 'api',
      component: 'src/api',
      external: null,
      note: { pt: 'n', en: 'n' },
    },
  ],
  steps: [{ from: 'c:src/api', to: 'c:src/api', action: 'call', text: { pt: 't', en: 't' } }],
};

describe('finding the script in a text', () => {
  it.each([
    ['a whole object', '{"a":1}', '{"a":1}'],
    ['prose around a fenced block', 'Aqui:\n```json\n{"a":1}\n```\nPronto {x}', '{"a":1}'],
    ['the first of two blocks', '```\n{"a":1}\n```\n```json\n{"a":2}\n```', '{"a":1}'],
    ['no fence: first { to last }', 'Veja {"a":{"b":2}} e fim', '{"a":{"b":2}}'],
    ['byte order mark', '\ufeff {"a":1}', '{"a":1}'],
    [
      'unclosed fences fall back to the braces',
      '```json\n```json\n{"a":1',
      '```json\n```json\n{"a":1',
    ],
    ['nothing like JSON', 'nada aqui', 'nada aqui'],
  ])('%s', (_name, text, expected) => {
    expect(extractScriptJson(text)).toBe(expected);
  });

  it('matches the fence shape the expression describes, also on odd white space', () => {
    const cases = [
      '```JSON \n x \n ```',
      '```\n\n```',
      '```json\r\n{}\r\n```',
      'a```b\n```c\nz\n```',
    ];
    const reference = /```(?:json)?\s*\n([\s\S]*?)\n\s*```/i;
    for (const text of cases) {
      expect(firstFencedBlock(text)).toBe(reference.exec(text)?.[1]?.trim() ?? null);
    }
  });
});

const goodScript = {
  version: 1,
  commit: 'ABCDEF1',
  writtenAt: '2026-02-03T10:00:00Z',
  about: 'Uma loja.',
  parts: [
    { id: 'api', name: 'Recepção', paths: ['src/api'], role: 'api' },
    { id: 'lib', name: { en: 'Helpers' }, paths: ['src/lib/util.ts'] },
  ],
  features: [
    { name: 'Comprar', does: 'Compra.', how: 'button', scene: 2 },
    { name: 'Ver', scene: 'segunda' },
    { name: 'Errado', scene: 1 },
  ],
  scenes: [
    { title: 'Sem passos', cast: [{ id: 'a', name: 'A' }], steps: [{ from: 'x', text: 't' }] },
    {
      id: 'segunda',
      title: 'Compra',
      cast: [
        { id: 'u', name: 'Cliente', role: 'person' },
        { id: 'r', part: 'api' },
      ],
      steps: [
        { from: 'u', to: 'r', action: 'ask', text: 'Pede', file: 'src/api/x.ts', line: 3 },
        { from: 'r', text: 'Pensa' },
      ],
    },
  ],
};

describe('readScript', () => {
  const paths = new Set(['src/api/x.ts', 'src/lib/util.ts']);

  it('reads a script whole and reports its problems in order', () => {
    const r = readScript(JSON.stringify(goodScript), paths);
    expect(r.script?.commit).toBe('abcdef1');
    expect(r.script?.writtenAt).toBe('2026-02-03');
    expect(r.script?.parts.map((p) => [p.id, p.name.pt, p.paths])).toEqual([
      ['api', 'Recepção', ['src/api']],
      ['lib', 'Helpers', ['src/lib/util.ts']],
    ]);
    expect(r.script?.scenes.map((s) => s.id)).toEqual(['author-2']);
    const scene = r.script!.scenes[0]!;
    expect(scene.actors[1]).toMatchObject({
      id: 'r',
      kind: 'api',
      technical: { pt: 'api', en: 'api' },
    });
    expect(scene.steps).toEqual([
      {
        from: 'u',
        to: 'r',
        action: 'ask',
        text: { pt: 'Pede', en: 'Pede' },
        ref: { file: 'src/api/x.ts', line: 3 },
      },
      { from: 'r', to: 'r', action: 'call', text: { pt: 'Pensa', en: 'Pensa' } },
    ]);
    expect(r.script?.castParts).toEqual({ 'author-2:r': 'api' });
    expect(r.script?.features.map((f) => f.scene)).toEqual(['author-2', 'author-2', null]);
    expect(r.problems.map((p) => p.where)).toEqual([
      'scenes[0].steps[0]',
      'scenes[0]',
      'scenes[1].steps[1].action',
      'features[2].scene',
    ]);
    expect(r.problems[2]?.message.en).toBe('Unknown action "undefined": it becomes "call".');
    expect([r.verified, r.unverified]).toEqual([3, 0]);
  });

  it.each([
    [
      'too long',
      'x'.repeat(scriptMaxLength + 1),
      'The file is over 200 KB: it does not look like a script.',
    ],
    ['not JSON', '{"a":', "This isn't a script"],
    ['a list', '[1]', 'The script must be a block'],
    ['version 2', '{"version":2}', 'Format version 2 is not supported'],
    ['version 0', '{"version":0}', 'Format version 0 is not supported'],
    ['version 1.5', '{"version":1.5}', 'Format version 1.5 is not supported'],
  ])('refuses the whole file: %s', (_name, text, message) => {
    const r = readScript(text);
    expect(r.script).toBeNull();
    expect(r.problems).toHaveLength(1);
    expect(r.problems[0]?.level).toBe('error');
    expect(r.problems[0]?.message.en).toContain(message);
  });

  it('reads a text of exactly the limit, and a text version as 1 with a warning', () => {
    const body = '{"version":"1"}';
    const r = readScript(body + ' '.repeat(scriptMaxLength - body.length));
    expect(r.script).not.toBeNull();
    expect(r.problems).toEqual([
      {
        where: 'version',
        level: 'warning',
        message: {
          pt: 'Sem "version": lido como versão 1.',
          en: 'No "version": read as version 1.',
        },
      },
    ]);
    expect(readScript('{"a":', null).problems[0]?.detail).toBeTruthy();
  });

  it('checks cited paths only when the repository paths are known', () => {
    const doc = JSON.stringify({
      version: 1,
      parts: [{ id: 'p', name: 'P', paths: ['src', 'nope', '../x', ''] }],
      features: [{ name: 'F', file: 'src/lib/util.ts' }],
    });
    const known = readScript(doc, paths);
    expect(known.script?.parts[0]?.paths).toEqual(['src']);
    expect([known.verified, known.unverified]).toEqual([2, 1]);
    expect(known.problems.map((p) => [p.where, p.message.en])).toEqual([
      ['parts[0].paths[1]', 'The file "nope" is not in the repo.'],
      ['parts[0].paths[2]', 'Path outside the repo ignored: "../x".'],
    ]);
    const unknown = readScript(doc);
    expect(unknown.script?.parts[0]?.paths).toEqual(['src', 'nope']);
    expect([unknown.verified, unknown.unverified]).toEqual([0, 3]);
  });

  it('keeps the first items of long lists and the defaults of bad requirement settings', () => {
    const doc = {
      parts: Array.from({ length: 18 }, (_, i) => ({ id: `p${i}`, name: `P${i}` })),
      features: 'x',
      requirements: { paths: ['specs/*.md'], prefixes: [], required: [] },
    };
    const r = readScript(JSON.stringify(doc));
    expect(r.script?.parts).toHaveLength(16);
    expect(r.script?.requirements).toEqual({
      paths: ['specs/*.md'],
      prefixes: ['RF', 'REQ', 'US'],
      required: [],
    });
    expect(r.problems.map((p) => p.where)).toEqual([
      'version',
      'parts',
      'features',
      'requirements.prefixes',
    ]);
  });

  it('drops bad cast members and repeated ids with their warnings', () => {
    const doc = {
      version: 1,
      parts: [{ id: 'a', name: 'A', role: 'robot' }],
      scenes: [
        {
          title: 'T',
          cast: [
            'x',
            { id: 'a', part: 'zz' },
            { id: 'b', part: 'a', role: 'wizard' },
            { id: 'b', name: 'B' },
          ],
          steps: [{ from: 'b', text: 'oi', action: 'reply' }],
        },
      ],
    };
    const r = readScript(JSON.stringify(doc));
    expect(r.problems.map((p) => p.where)).toEqual([
      'parts[0].role',
      'scenes[0].cast[0]',
      'scenes[0].cast[1].part',
      'scenes[0].cast[1]',
      'scenes[0].cast[2].role',
      'scenes[0].cast[3]',
    ]);
    expect(r.script?.scenes[0]?.actors).toEqual([
      {
        id: 'b',
        name: { pt: 'A', en: 'A' },
        kind: 'service',
        component: null,
        external: null,
        note: { pt: '', en: '' },
        technical: { pt: 'a', en: 'a' },
      },
    ]);
  });
  it('names a value too deep to write out without failing', () => {
    const deep = '['.repeat(10_000) + ']'.repeat(10_000);
    const r = readScript(`{"version":1,"parts":[{"id":"a","name":"A","role":${deep}}]}`);
    expect(r.script?.parts).toHaveLength(1);
    expect(r.problems.map((p) => p.message.en)).toEqual(['Unknown role "[…]".']);
  });
});

describe('mergeScript', () => {
  const components = [
    component('src/api', 'api'),
    component('src/lib', 'shared'),
    component('web', 'interface'),
  ];

  it('renames matched components, replaces the scenes and keeps the generated ones aside', () => {
    const m = model(components, [generated]);
    const merged = mergeScript(
      m,
      readScript(JSON.stringify(goodScript), new Set(['src/api/x.ts', 'src/lib/util.ts'])),
      'repo',
    );
    expect(merged.components.map((c) => c.label.pt)).toEqual(['Recepção', 'Helpers', 'Parte web']);
    expect(merged.summary).toEqual({ pt: 'Uma loja.', en: 'Uma loja.' });
    expect(merged.flows.map((f) => f.id)).toEqual(['features', 'author-2']);
    expect(merged.automatic).toEqual([generated]);
    expect(merged.flows[1]?.actors[1]).toMatchObject({
      component: 'src/api',
      technical: { pt: 'src/api', en: 'src/api' },
    });
    expect(merged.guides?.map((g) => [g.name.pt, g.scene])).toEqual([
      ['Comprar', 'author-2'],
      ['Ver', 'author-2'],
      ['Errado', null],
    ]);
    expect(merged.authored).toMatchObject({
      source: 'repo',
      commit: 'abcdef1',
      stale: false,
      verified: 3,
    });
    expect(Object.keys(merged)).toEqual([
      'version',
      'repo',
      'generatedAt',
      'stats',
      'summary',
      'components',
      'dependencies',
      'externals',
      'endpoints',
      'agents',
      'flows',
      'guides',
      'authored',
      'automatic',
    ]);
  });

  it.each([
    [
      'only parts: generated scenes stay and nothing is kept aside',
      { parts: [{ id: 'a', name: 'A', paths: ['src/api'] }] },
      ['overview'],
      false,
    ],
    [
      'features only: the features scene alone',
      { features: [{ name: 'Comprar' }] },
      ['features'],
      true,
    ],
    ['an unusable script keeps the generated scenes', { version: 3 }, ['overview'], false],
  ])('%s', (_name, doc, flows, aside) => {
    const merged = mergeScript(
      model(components, [generated]),
      readScript(JSON.stringify(doc)),
      'import',
    );
    expect(merged.flows.map((f) => f.id)).toEqual(flows);
    expect('automatic' in merged).toBe(aside);
    expect(merged.authored).toMatchObject({ source: 'import' });
  });

  it('takes the first of two parts naming the same component, and a file path finds its folder', () => {
    const doc = {
      parts: [
        { id: 'a', name: 'Primeira', paths: ['src/api/x.ts'] },
        { id: 'b', name: 'Segunda', paths: ['src/api'] },
      ],
    };
    const merged = mergeScript(model(components), readScript(JSON.stringify(doc)), 'import');
    expect(merged.components[0]?.label.pt).toBe('Primeira');
  });

  it.each([
    ['abcdef1', 'abcdef1234', false],
    ['abcdef1234567', 'abcdef1', false],
    ['1234abc', 'abcdef1234', true],
    ['1234abc', '', false],
  ])('commit %s against sha %s is stale: %s', (commit, sha, stale) => {
    const merged = mergeScript(
      model(components, [], sha),
      readScript(JSON.stringify({ commit })),
      'repo',
    );
    expect((merged.authored as { stale: boolean }).stale).toBe(stale);
  });
});

describe('writeScript', () => {
  const deep = 'packages/very-long-workspace-name/src/modules/payments/adapters';
  const components = [
    component(deep, 'api'),
    component('src/lib', 'shared'),
    component('tests', 'tests'),
    component('', 'infra', true),
  ];
  const longActor = {
    ...generated,
    id: 'request:POST /x',
    kind: 'request' as const,
    actors: [
      { ...generated.actors[0]!, id: `c:${deep}`, component: deep },
      { ...generated.actors[0]!, id: `c:${deep}#direct`, component: null },
      { ...generated.actors[0]!, id: 'c:tests', component: 'tests' },
      { ...generated.actors[0]!, id: 'person', component: null },
    ],
    steps: [
      {
        from: `c:${deep}`,
        to: `c:${deep}#direct`,
        action: 'call' as const,
        text: { pt: 'a', en: 'a' },
      },
      {
        from: `c:${deep}#direct`,
        to: 'c:tests',
        action: 'reply' as const,
        text: { pt: 'b', en: 'b' },
        say: { pt: 'oi', en: 'hi' },
      },
      {
        from: 'c:tests',
        to: 'person',
        action: 'show' as const,
        text: { pt: 'c', en: 'c' },
        ref: { file: 'src/lib/u.ts', line: 4 },
      },
    ],
  };

  it('writes a script that reads back with every scene, step and link', () => {
    const m = model(components, [generated, longActor]);
    const text = writeScript(m, m.flows, '2026-03-04');
    const doc = JSON.parse(text);
    expect(doc).toMatchObject({
      $schema: schemaAddress,
      version: 1,
      commit: 'abcdef1',
      writtenAt: '2026-03-04',
    });
    expect(doc.parts.map((p: { id: string }) => p.id)).toEqual([
      'packages-very-long-workspace-name-sr',
      'src-lib',
      'root',
    ]);
    const back = readScript(
      text,
      new Set(['src/lib/u.ts', `${deep}/a.ts`, 'src/lib/x.ts', 'x.ts']),
    );
    expect(back.problems).toEqual([]);
    const flows = back.script!.scenes;
    expect(flows.map((f) => f.steps.length)).toEqual([1, 3]);
    for (const [i, f] of flows.entries()) {
      const original = m.flows[i]!;
      expect(f.actors.map((a) => a.name)).toEqual(original.actors.map((a) => a.name));
      expect(f.steps.map((s) => [s.action, s.text, s.say, s.ref])).toEqual(
        original.steps.map((s) => [s.action, s.text, s.say, s.ref]),
      );
      for (const a of f.actors) expect(a.id.length).toBeLessThanOrEqual(40);
    }
    expect(new Set(flows[1]!.actors.map((a) => a.id)).size).toBe(4);
    expect(text.endsWith('}\n')).toBe(true);
  });

  it('leaves out the commit without a sha and writes guides as features in place of the features scene', () => {
    const features: Flow = { ...generated, id: 'features', kind: 'features' };
    const m = {
      ...model(components, [features, generated], ''),
      guides: [
        {
          name: { pt: 'G', en: 'G' },
          does: null,
          why: null,
          use: [],
          via: 'button' as const,
          ref: { file: 'x.ts', line: 2 },
          scene: 'overview',
        },
      ],
    };
    const doc = JSON.parse(writeScript(m, m.flows, '2026-03-04'));
    expect('commit' in doc).toBe(false);
    expect(doc.scenes.map((s: { id: string }) => s.id)).toEqual(['cena-1']);
    expect(doc.features).toEqual([
      { name: { pt: 'G', en: 'G' }, how: 'button', scene: 'cena-1', file: 'x.ts', line: 2 },
    ]);
  });
});
