import { describe, expect, it } from 'vitest';
import {
  articleOf,
  fieldLabel,
  findModel,
  fixCedilla,
  isPluralPhrase,
  listSome,
  lowerFirst,
  matchCase,
  nounIndex,
  nounPairs,
  purposeLabel,
  restoreAccents,
  singular,
  splitIdentifier,
  translatePhrase,
  withArticle,
  withIndefiniteArticle,
  wordNames,
} from './words';

describe('word tables', () => {
  it('never overwrite an earlier key of the noun index', () => {
    // "data" is both the singular and plural English of "dado": the singular entry stays.
    expect(nounIndex.get('data')?.pt).toBe('dado');
    expect(nounIndex.get('usuarios')).toEqual({
      pt: 'usuários',
      en: 'users',
      ptSingular: 'usuário',
    });
    expect(nounIndex.get('reports')?.pt).toBe('relatórios');
  });

  it('hold no row twice', () => {
    expect(new Set(nounPairs.map((r) => r[0])).size).toBe(nounPairs.length);
  });

  it('treat prototype names as plain words', () => {
    for (const w of ['constructor', '__proto__', 'toString', 'hasOwnProperty']) {
      expect(wordNames.get(w)).toBeUndefined();
      expect(translatePhrase(w)).toEqual({ pt: w, en: w });
      expect(fieldLabel(w, 'pt')).toBe(splitIdentifier(w).join(' '));
      expect(singular(w)).toBe(singular(w));
      expect(purposeLabel(w)).toBeNull();
      expect(articleOf(w)).toMatch(/^(o|a|os|as)$/);
    }
  });
});

describe('Portuguese grammar', () => {
  it.each([
    ['de', 'Regras do negócio', 'pt', false, 'das regras do negócio'],
    ['de', 'Business rules', 'en', false, 'of the business rules'],
    ['de', 'Recepção', 'pt', false, 'da recepção'],
    ['em', 'Telas', 'pt', false, 'nas telas'],
    ['para', 'Arquivo', 'pt', false, 'para o arquivo'],
    ['a', 'Fila de tarefas', 'pt', false, 'à fila de tarefas'],
    ['por', 'Porteiro', 'pt', true, 'Pelo porteiro'],
    ['none', 'API', 'pt', false, 'o API'],
    ['none', 'Bastidores', 'en', true, 'The bastidores'],
    ['a', 'Server', 'en', false, 'the server'],
    ['para', 'Server', 'en', false, 'to the server'],
  ] as const)('withArticle(%s, %s, %s)', (prep, noun, lang, cap, out) =>
    expect(withArticle(prep, noun, lang, cap)).toBe(out),
  );

  it.each([
    ['Bastidores', 'os'],
    ['Xyz', 'o'],
    ['Coisas', 'as'],
    ['Casa', 'a'],
    ['Telas de pedidos', 'as'],
    ['sistema', 'o'],
  ])('articleOf(%s)', (p, a) => expect(articleOf(p)).toBe(a));

  it.each([
    ['Telas', 'pt', true],
    ['Recepção', 'pt', false],
    ['Orders', 'en', true],
    ['Business', 'en', false],
    ['Front desk', 'en', false],
  ] as const)('isPluralPhrase(%s, %s)', (p, lang, out) =>
    expect(isPluralPhrase(p, lang)).toBe(out),
  );

  it.each([
    ['ações', 'ação'],
    ['status', 'status'],
    ['classes', 'class'],
    ['dados', 'dado'],
    ['People', 'person'],
    ['mensagens', 'mensagem'],
    ['categories', 'category'],
    ['boxes', 'box'],
    ['orders', 'order'],
    ['sessoes', 'sessão'],
    ['acoes', 'acao'],
    ['bus', 'bus'],
    ['glass', 'glass'],
  ])('singular(%s)', (w, out) => expect(singular(w)).toBe(out));

  it.each([
    ['Banco de dados', 'pt', 'um banco de dados'],
    ['Database', 'en', 'a database'],
    ['Order', 'en', 'an order'],
    ['Telas', 'pt', 'umas telas'],
    ['Fila', 'pt', 'uma fila'],
  ] as const)('withIndefiniteArticle(%s, %s)', (n, lang, out) =>
    expect(withIndefiniteArticle(n, lang)).toBe(out),
  );

  it.each([
    ['API', 'API'],
    ['Pedidos', 'pedidos'],
    ['', ''],
  ])('lowerFirst(%j)', (t, out) => expect(lowerFirst(t)).toBe(out));

  it.each([
    ['acao', 'ação'],
    ['notificacoes', 'notificações'],
    ['INTEGRACAO', 'INTEGRAÇÃO'],
    ['pedido', 'pedido'],
  ])('fixCedilla(%s)', (w, out) => expect(fixCedilla(w)).toBe(out));

  it('matchCase follows the first letter of the model word', () => {
    expect(matchCase('Orders', 'pedidos')).toBe('Pedidos');
    expect(matchCase('orders', 'pedidos')).toBe('pedidos');
  });
});

describe('phrases and fields', () => {
  it.each([
    ['Pedidos', { pt: 'Pedidos', en: 'Orders' }],
    ['pedidos xyz', { pt: 'pedidos xyz', en: 'pedidos xyz' }],
    ['usuarios', { pt: 'usuários', en: 'users' }],
    ['integracao', { pt: 'integração', en: 'integration' }],
  ])('translatePhrase(%j)', (t, out) => expect(translatePhrase(t)).toEqual(out));

  it.each([
    ['usuario e Pedidos', 'usuário e Pedidos'],
    ['orders', 'orders'],
    ['Usuario', 'Usuário'],
  ])('restoreAccents(%j)', (t, out) => expect(restoreAccents(t)).toBe(out));

  it.each([
    ['HTTPServer', ['http', 'server']],
    ['customerName', ['customer', 'name']],
    ['zip_code2', ['zip', 'code2']],
    ['--', []],
  ])('splitIdentifier(%s)', (id, out) => expect(splitIdentifier(id)).toEqual(out));

  it.each([
    ['customerName', 'pt', 'customer name'],
    ['zipCode', 'pt', 'CEP'],
    ['price', 'pt', 'preço'],
    ['zipCode', 'en', 'zip code'],
    ['--', 'pt', '--'],
  ] as const)('fieldLabel(%s, %s)', (id, lang, out) => expect(fieldLabel(id, lang)).toBe(out));

  it('purposeLabel reads the singular', () => {
    expect(purposeLabel('Reports')).toEqual({ pt: 'de relatório', en: 'for reports' });
    expect(purposeLabel('orders')).toBeNull();
  });

  it('findModel compares compacted names and singulars', () => {
    const models = [{ name: 'Order_Item' }, { name: 'User' }];
    expect(findModel('order-items', models)).toBe(models[0]);
    expect(findModel('users', models)).toBe(models[1]);
    expect(findModel('shop', models)).toBeNull();
  });

  it.each([
    [['a', 'b', 'a', ''], 'pt', 4, 'a e b'],
    [['a', 'b', 'c', 'd', 'e', 'f'], 'pt', 4, 'a, b, c, d e mais 2'],
    [['a', 'b', 'c'], 'en', 2, 'a, b and 1 more'],
  ] as const)('listSome(%j)', (items, lang, limit, out) =>
    expect(listSome(items, lang, limit)).toBe(out),
  );
});
