import { describe, expect, it } from 'vitest';
import type { ExternalService, ModelComponent } from './model';
import {
  componentActor,
  externalActor,
  fillTemplate,
  isValidFlow,
  personActor,
  sentThing,
  shortSay,
  systemActor,
} from './scene';

const component = (over: Partial<ModelComponent> = {}): ModelComponent => ({
  id: 'shop/orders/models',
  name: 'models',
  path: 'shop/orders/models',
  direct: false,
  layer: 'data',
  files: 1,
  lines: 10,
  tech: [],
  entry: false,
  summary: { pt: 'Guarda os pedidos.', en: 'Keeps the orders.' },
  label: { pt: '', en: '' },
  ...over,
});

describe('standard residents', () => {
  it('names a component by its label, else by the label makers', () => {
    expect(componentActor(component())).toEqual({
      id: 'c:shop/orders/models',
      name: { pt: 'Arquivo de pedidos', en: 'Orders records' },
      technical: { pt: 'models', en: 'models' },
      kind: 'database',
      component: 'shop/orders/models',
      external: null,
      note: { pt: 'Guarda os pedidos.', en: 'Keeps the orders.' },
    });
    expect(componentActor(component({ label: { pt: 'Cofre', en: 'Vault' } })).name).toEqual({
      pt: 'Cofre',
      en: 'Vault',
    });
  });

  it.each([
    [
      { id: 'ext:stripe', name: 'Stripe', kind: 'payment', usedBy: [] },
      'external',
      { pt: 'Stripe processa os pagamentos.', en: 'Stripe handles the payments.' },
    ],
    [
      { id: 'ext:', name: '', kind: 'cache', usedBy: [] },
      'cache',
      {
        pt: 'Guarda respostas prontas para ir mais rápido.',
        en: 'Keeps ready answers so things run faster.',
      },
    ],
    // A database the code does not name is called by its kind, in each language.
    [
      { id: 'ext:banco-de-dados', name: 'Banco de dados', kind: 'database', usedBy: [] },
      'database',
      {
        pt: 'Banco de dados guarda os dados do sistema.',
        en: "Database keeps the system's data.",
      },
      { pt: 'Banco de dados', en: 'Database' },
    ],
  ] as [ExternalService, string, object, object?][])(
    'externalActor %#',
    (service, kind, note, technical = { pt: service.name, en: service.name }) => {
      const a = externalActor(service);
      expect(a.id).toBe(`e:${service.id}`);
      expect(a.kind).toBe(kind);
      expect(a.note).toEqual(note);
      expect(a.technical).toEqual(technical);
      expect(a.external).toBe(service.id);
    },
  );

  it('keeps the person and system residents without a technical name', () => {
    expect(personActor()).not.toHaveProperty('technical');
    expect(systemActor().kind).toBe('screen');
    expect(sentThing('storage')).toEqual({ pt: 'o arquivo', en: 'the file' });
    expect(sentThing('database')).toEqual({ pt: 'os dados', en: 'the data' });
  });
});

describe('shortSay', () => {
  it.each([
    ['Salvar', 'Salvar'],
    ['Salvar pedido', 'Salvar pedido'],
    ['Salvar o pedido', 'Salvar o pedido'],
    ['Salvar o pedido agora', 'Salvar o…'],
  ])('%j', (label, out) => expect(shortSay(label)).toBe(out));
});

describe('fillTemplate', () => {
  const names = {
    X: { pt: 'Telas', en: 'Screens' },
    Y: { pt: 'Recepção', en: 'Front desk' },
    page: 'Login',
  };
  it.each([
    [
      'pt',
      '[X]^ {mostra|mostram} {page} [para Y].',
      'X',
      'As telas mostram Login para a recepção.',
    ],
    ['en', '[X]^ {shows|show} {page} [para Y].', 'X', 'The screens show Login to the front desk.'],
    [
      'pt',
      '[Y]^ {responde|respondem} [de X] [em Y] [por X] [a Y].',
      'Y',
      'A recepção responde das telas na recepção pelas telas à recepção.',
    ],
    ['pt', '[Z] {page} {missing}', undefined, '[Z] Login {missing}'],
  ] as const)('%s %s', (lang, tpl, subject, out) =>
    expect(fillTemplate(tpl, lang, names, subject)).toBe(out),
  );
});

describe('isValidFlow', () => {
  const flow = {
    id: 'job',
    kind: 'job',
    title: { pt: 't', en: 't' },
    summary: { pt: 's', en: 's' },
    actors: [personActor(), systemActor()],
    steps: [{ from: 'person', to: 'system', action: 'ask', text: { pt: 'a', en: 'a' } }],
  };
  it.each([
    ['a sound scene', flow, true],
    ['an unknown kind', { ...flow, kind: 'other' }, false],
    ['a step from a stranger', { ...flow, steps: [{ ...flow.steps[0], from: 'x' }] }, false],
    ['an unknown action', { ...flow, steps: [{ ...flow.steps[0], action: 'jump' }] }, false],
    ['a repeated actor', { ...flow, actors: [personActor(), personActor()] }, false],
    ['a bad ref', { ...flow, steps: [{ ...flow.steps[0], ref: { file: 'a', line: '1' } }] }, false],
    ['null', null, false],
  ])('%s', (_name, value, ok) => expect(isValidFlow(value)).toBe(ok));
});
