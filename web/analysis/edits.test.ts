import { describe, expect, it } from 'vitest';
import type { Actor, Flow } from './scene';
import {
  actorKey,
  agreeVerb,
  applyEdits,
  emptyEdits,
  namingExamples,
  renameInText,
  replaceNames,
  type StudioEdits,
} from './edits';

const rename = (from: string, to: string, plain = true) => ({ from, to, plain });

describe('replaceNames', () => {
  it.each([
    [
      'article, verb and lower-case name follow the new name',
      'Os Pedidos guardam tudo.',
      'A loja guarda tudo.',
    ],
    [
      'a contraction changes with the article',
      'O estoque dos Pedidos cresce.',
      'O estoque da loja cresce.',
    ],
    [
      'a sentence start without an article keeps a capital',
      'Pedidos. Depois vem o resto.',
      'Loja. Depois vem o resto.',
    ],
    ['a capital article stays capital', 'Pelos Pedidos passa tudo.', 'Pela loja passa tudo.'],
    ['no match inside a longer word', 'Pedidosweb e Pedidos', 'Pedidosweb e loja'],
    ['the lower-case form is found too', 'veja os pedidos agora', 'veja a loja agora'],
    ['an irregular verb pair', 'Os Pedidos têm pressa.', 'A loja tem pressa.'],
  ])('pt: %s', (_, text, expected) => {
    expect(replaceNames(text, [rename('Pedidos', 'Loja')], 'pt')).toBe(expected);
  });

  it('keeps a name that looks like code as it is typed, everywhere', () => {
    expect(
      replaceNames(
        'Os Pedidos guardam. Veja os Pedidos.',
        [rename('Pedidos', 'OrderService', false)],
        'pt',
      ),
    ).toBe('O OrderService guarda. Veja o OrderService.');
  });

  it('matches whole words across scripts and accents', () => {
    const renames = [rename('Área', 'Zona')];
    expect(replaceNames('Área e Áreas e ÁreaX e área', renames, 'pt')).toBe(
      'Zona e Áreas e ÁreaX e zona',
    );
    expect(replaceNames('the Café is open; Cafés are not', [rename('Café', 'Shop')], 'en')).toBe(
      'the shop is open; Cafés are not',
    );
  });

  it('never matches again inside a name it wrote', () => {
    // The new name holds the old one: neither the same rename nor a later one reaches into it.
    expect(
      replaceNames(
        'The Server answers.',
        [rename('Server', 'Server room'), rename('room', 'hall')],
        'en',
      ),
    ).toBe('The server room answers.');
    expect(
      replaceNames('Os Pedidos e os pedidos', [rename('Pedidos', 'Pedidos antigos')], 'pt'),
    ).toBe('Os pedidos antigos e os pedidos antigos');
  });

  it('skips empty and unchanged renames', () => {
    expect(replaceNames('a b', [rename('', 'x'), rename('a', 'a')], 'en')).toBe('a b');
  });
});

describe('agreeVerb', () => {
  it.each([
    ['guardam', false, 'guarda'],
    ['guarda', true, 'guardam'],
    ['vende', true, 'vendem'],
    ['são', false, 'é'],
    ['estão', false, 'está'],
    ['vai', true, 'vão'],
    ['não', true, 'não'],
    ['e', true, 'e'],
    ['fiz', true, 'fiz'],
  ])('%s in the %s plural is %s', (word, plural, expected) => {
    expect(agreeVerb(word, plural)).toBe(expected);
  });
});

const person: Actor = {
  id: 'user',
  name: { pt: 'Usuário', en: 'User' },
  kind: 'person',
  component: null,
  external: null,
  note: { pt: '', en: '' },
};
const orders: Actor = {
  id: 'c:orders',
  name: { pt: 'Pedidos', en: 'Orders' },
  technical: { pt: 'orders', en: 'orders' },
  kind: 'service',
  component: 'src/orders',
  external: null,
  note: { pt: 'Os orders guardam tudo.', en: 'The orders keep everything.' },
};
const flow: Flow = {
  id: 'intro',
  kind: 'overview',
  title: { pt: 'Os Pedidos', en: 'The Orders' },
  summary: { pt: 'Os Pedidos guardam tudo.', en: 'The Orders keep everything.' },
  actors: [person, orders],
  steps: [
    {
      from: 'user',
      to: 'c:orders',
      action: 'ask',
      text: { pt: 'Pede aos Pedidos', en: 'Asks the Orders' },
    },
    {
      from: 'c:orders',
      to: 'user',
      action: 'reply',
      text: { pt: 'Os Pedidos respondem', en: 'The Orders answer' },
      say: { pt: 'Pedidos!', en: 'Orders!' },
    },
  ],
};
const edits = (over: Partial<StudioEdits>): StudioEdits => ({ ...emptyEdits, ...over });

describe('applyEdits', () => {
  it('renames a resident in its cast and in every text of the scene', () => {
    const [out] = applyEdits(
      [flow],
      edits({ actors: { 'src/orders': { pt: 'Loja', en: 'Shop' } } }),
    );
    expect(out?.actors[1]?.name).toEqual({ pt: 'Loja', en: 'Shop' });
    expect(out?.summary).toEqual({ pt: 'A loja guarda tudo.', en: 'The shop keep everything.' });
    expect(out?.steps.map((s) => s.text.pt)).toEqual(['Pede à loja', 'A loja responde']);
    expect(out?.steps[1]?.say).toEqual({ pt: 'Loja!', en: 'Shop!' });
    // The note names the part by its code name, which the new name replaces.
    expect(out?.actors[1]?.note.pt).toBe('A loja guarda tudo.');
    expect(flow.actors[1]?.name.pt).toBe('Pedidos'); // the input is never changed
  });

  it("leaves a note alone where the part's plain name already holds its code name", () => {
    const plugins: Actor = {
      ...orders,
      name: { pt: 'Regras de plugins', en: 'Plugins rules' },
      technical: { pt: 'Plugins', en: 'Plugins' },
      note: { pt: 'Aplica as regras de plugins.', en: 'Applies the rules for plugins.' },
    };
    const [out] = applyEdits([{ ...flow, actors: [person, plugins] }], edits({}));
    expect(out?.actors[1]?.note).toEqual(plugins.note);
    // A name the author typed still takes the code name's place.
    const [typed] = applyEdits(
      [{ ...flow, actors: [person, plugins] }],
      edits({ actors: { 'src/orders': { pt: 'Extensões', en: 'Add-ons' } } }),
    );
    expect(typed?.actors[1]?.note).toEqual({
      pt: 'Aplica as regras de extensões.',
      en: 'Applies the rules for add-ons.',
    });
  });

  it('renames in one language only when the other side is blank', () => {
    const [out] = applyEdits(
      [flow],
      edits({ actors: { 'src/orders': { pt: '   ', en: 'Shop' } } }),
    );
    expect(out?.actors[1]?.name).toEqual({ pt: 'Pedidos', en: 'Shop' });
    expect(out?.title).toEqual({ pt: 'Os Pedidos', en: 'The shop' });
  });

  it('shows code names for a group set to code, ignoring the rename', () => {
    const [out] = applyEdits(
      [flow],
      edits({
        actors: { 'src/orders': { pt: 'Loja' } },
        naming: { parts: 'code', tools: 'plain', services: 'plain' },
      }),
    );
    expect(out?.actors[1]?.name).toEqual({ pt: 'orders', en: 'orders' });
    expect(out?.steps[0]?.text.pt).toBe('Pede aos orders');
    expect(out?.actors[0]?.name.pt).toBe('Usuário'); // a person has no naming group
  });

  it('takes step and title overrides by key, only for that step', () => {
    const [out] = applyEdits(
      [flow],
      edits({ steps: { 'intro#0': { en: 'Knocks' } }, titles: { intro: { pt: 'Início' } } }),
    );
    expect(out?.steps[0]?.text).toEqual({ pt: 'Pede aos Pedidos', en: 'Knocks' });
    expect(out?.steps[1]?.text.en).toBe('The Orders answer');
    expect(out?.title).toEqual({ pt: 'Início', en: 'The Orders' });
  });
});

describe('keys and examples', () => {
  it('keys a resident by component, external, or kind and English name', () => {
    expect(actorKey(orders)).toBe('src/orders');
    expect(actorKey({ ...person, external: 'ext:stripe' })).toBe('ext:stripe');
    expect(actorKey(person)).toBe('person:User');
  });

  it('gives a naming example only where a technical name differs', () => {
    expect(namingExamples([{ ...flow, actors: [person] }])).toEqual({});
    expect(namingExamples([flow])).toEqual({
      parts: { plain: orders.name, code: orders.technical },
    });
  });

  it('renames a component label inside a summary', () => {
    const text = { pt: 'O Assistente responde.', en: 'The Assistant answers.' };
    const components = [{ id: 'src/ai', label: { pt: 'Assistente', en: 'Assistant' } }];
    expect(
      renameInText(
        text,
        components,
        edits({ actors: { 'src/ai': { pt: 'Vendedora', en: 'SalesBot' } } }),
      ),
    ).toEqual({
      pt: 'A vendedora responde.',
      en: 'The SalesBot answers.',
    });
  });
});
