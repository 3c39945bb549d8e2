import { describe, expect, it } from 'vitest';
import type { ExternalService, Layer, ModelComponent, ServiceKind } from '../model';
import { exampleProjectModel } from '../../studio/example';
import { projectSummary } from './summary';

const part = (layer: Layer, n: number): ModelComponent => ({
  id: `${layer}-${n}`,
  name: `${layer}-${n}`,
  path: `src/${layer}/${n}`,
  direct: false,
  layer,
  files: 1,
  lines: 10,
  tech: [],
  entry: false,
  summary: { pt: '', en: '' },
  label: { pt: '', en: '' },
});

const service = (kind: ServiceKind): ExternalService => ({
  id: kind,
  name: kind,
  kind,
  usedBy: [],
});

const summaryOf = (components: ModelComponent[], kinds: ServiceKind[] = []) =>
  projectSummary({
    name: 'loja',
    about: null,
    components,
    pages: [],
    externals: kinds.map(service),
    agents: [],
  });

describe('projectSummary', () => {
  // The count is the number of parts; it lists the layers only as "each" when they name every
  // part, and the services' articles follow their number (no "a payments", no "O loja").
  it.each<[string, ModelComponent[], ServiceKind[], string, string]>([
    [
      'one part per layer',
      [part('interface', 1), part('api', 1), part('data', 1)],
      [],
      'O projeto loja tem 3 partes: as telas, a recepção e o arquivo.',
      'The loja project has 3 parts: the screens, the front desk and the records.',
    ],
    [
      'more parts than layers',
      [part('interface', 1), part('interface', 2), part('api', 1)],
      ['database', 'payment'],
      'O projeto loja tem 3 partes, entre elas as telas e a recepção. Usa um banco de dados e pagamentos.',
      'The loja project has 3 parts, among them the screens and the front desk. It uses a database and payments.',
    ],
    [
      'a single part',
      [part('logic', 1), part('tests', 1)],
      ['messaging', 'storage', 'llm', 'email'],
      'O projeto loja tem 1 parte: as regras do negócio. Usa mensagens, arquivos, um modelo de IA e um serviço de e-mail.',
      'The loja project has 1 part: the business rules. It uses messaging, file storage, an AI model and an e-mail service.',
    ],
    [
      'no parts',
      [part('tests', 1)],
      ['cache'],
      'O projeto loja é um sistema. Usa uma memória rápida.',
      'The loja project is a system. It uses a quick memory.',
    ],
  ])('%s', (_, components, kinds, pt, en) => {
    expect(summaryOf(components, kinds)).toEqual({ pt, en });
  });

  it.each(['pt', 'en'] as const)('counts the example the way it names it in %s', (lang) => {
    const summary = exampleProjectModel(new Date(0)).summary[lang];
    const count = Number(/(\d+) (?:partes|parts)/.exec(summary)?.[1]);
    const named = /(?:partes|parts): ([^.]*)\./.exec(summary)?.[1];
    // Either the list names each part, or the sentence says the list is among them.
    if (named !== undefined) expect(named.split(/, | e | and /)).toHaveLength(count);
    else expect(summary).toMatch(lang === 'pt' ? /partes, entre elas/ : /parts, among them/);
    expect(summary).not.toMatch(/\b(?:a|an) payments\b|\bO (?!projeto)\w+ tem\b/);
  });
});
