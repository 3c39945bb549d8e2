import { describe, expect, it } from 'vitest';
import type { Layer } from '../model';
import {
  actionLabel,
  agentLabel,
  baseComponentLabel,
  componentLabel,
  componentLabels,
  qualifierOfPath,
  screenLabel,
  subjectComponentLabel,
  subjectWord,
  wordLabel,
} from './labels';

const c = (path: string, layer: Layer) => ({ path, layer });

describe('subjects of paths', () => {
  it.each([
    ['shop/orders/models', 'orders'],
    ['backend/api', null],
    ['app/(checkout)/ui', 'checkout'],
    ['app/(checkout)/pay', 'pay'],
    ['app/(auth)/login', 'login'],
    ['app/(auth)', 'auth'],
    ['api/v2/_internal/.x/ab', null],
    ['src/[id]/my.dir', null],
    ['', null],
  ])('subjectWord(%j)', (p, w) => expect(subjectWord(p)).toBe(w));

  it.each([
    ['admin/orders/models', { pt: 'admin', en: 'admin' }],
    ['src/orders', null],
    ['app/(shop)/x', null],
  ])('qualifierOfPath(%j)', (p, q) => expect(qualifierOfPath(p)).toEqual(q));

  it.each([
    ['orders', { pt: 'pedidos', en: 'orders' }],
    ['userProfile', { pt: 'usuário perfil', en: 'user profile' }],
    ['zip', { pt: 'CEP', en: 'zip' }],
    ['usuarios', { pt: 'usuários', en: 'users' }],
    ['constructor', { pt: 'constructor', en: 'constructor' }],
    ['--', null],
  ])('wordLabel(%j)', (t, out) => expect(wordLabel(t)).toEqual(out));
});

describe('component labels', () => {
  it.each([
    [c('', 'infra'), { pt: 'Configuração', en: 'Setup' }],
    [c('', 'logic'), { pt: 'Aplicativo', en: 'App' }],
    [c('frontend/src', 'interface'), { pt: 'Site', en: 'Website' }],
    [c('server', 'api'), { pt: 'Servidor', en: 'Server' }],
    [c('backend/src/middleware/x', 'security'), { pt: 'Porteiro', en: 'Doorman' }],
    [c('packages/billing', 'logic'), { pt: 'Regras do negócio', en: 'Business rules' }],
  ])('baseComponentLabel(%j)', (comp, out) => expect(baseComponentLabel(comp)).toEqual(out));

  it.each([
    [c('shop/orders/models', 'data'), { pt: 'Arquivo de pedidos', en: 'Orders records' }],
    [c('shop/management/commands', 'logic'), { pt: 'Comandos de shop', en: 'Shop commands' }],
    [c('src/extraordinarilylongsubjectname', 'jobs'), { pt: 'Bastidores', en: 'Back office' }],
  ])('subjectComponentLabel(%j)', (comp, out) => expect(subjectComponentLabel(comp)).toEqual(out));

  it('tells components with the same label apart', () => {
    const api = [c('backend/api', 'api'), c('frontend/api', 'api')];
    expect(api.map((x) => componentLabel(x, api))).toEqual([
      { pt: 'Recepção', en: 'Front desk' },
      { pt: 'Recepção 2', en: 'Front desk 2' },
    ]);
    const data = [c('shop/orders/models', 'data'), c('admin/orders/models', 'data')];
    expect(data.map((x) => componentLabel(x, data))).toEqual([
      { pt: 'Arquivo de pedidos', en: 'Orders records' },
      { pt: 'Fichas de dados do admin', en: 'Admin data cards' },
    ]);
    // All labels at once are the same as one by one.
    for (const set of [api, data])
      expect(componentLabels(set)).toEqual(set.map((x) => componentLabel(x, set)));
  });

  it('names the second part of a place after its layer', () => {
    const all = [c('server', 'infra'), c('server/src', 'api'), c('src', 'logic')];
    // The api part holds the place name; the setup part is named after its layer.
    expect(all.map((x) => componentLabel(x, all))).toEqual([
      { pt: 'Configuração do servidor', en: 'Server setup' },
      { pt: 'Servidor', en: 'Server' },
      { pt: 'Aplicativo', en: 'App' },
    ]);
    expect(componentLabels(all)).toEqual(all.map((x) => componentLabel(x, all)));
  });
});

describe('agent, screen and action labels', () => {
  it.each([
    [null, 'SupportBot', { pt: 'Assistente de atendimento', en: 'Support assistant' }],
    [null, 'my_ai_agent', { pt: 'Assistente de IA', en: 'AI assistant' }],
    [null, null, { pt: 'Assistente de IA', en: 'AI assistant' }],
    [
      { path: 'agents/orders', layer: 'ai' as const, label: { pt: 'X', en: 'Y' } },
      'Whatever',
      { pt: 'X', en: 'Y' },
    ],
    [null, 'extraordinarilylongnameofbot', { pt: 'Assistente de IA', en: 'AI assistant' }],
  ])('agentLabel(%j, %j)', (comp, name, out) => expect(agentLabel(comp, name)).toEqual(out));

  it.each([
    ['Meus pedidos', { pt: 'Tela de meus pedidos', en: 'Meus pedidos screen' }],
    ['  Login  ', { pt: 'Tela de login', en: 'Login screen' }],
    ['a'.repeat(19), null],
    ['', null],
  ])('screenLabel(%j)', (t, out) => expect(screenLabel(t)).toEqual(out));

  it.each([
    ['search_orders', { pt: 'Buscar pedidos', en: 'Search orders' }],
    ['list_orders', { pt: 'Listar pedidos', en: 'List orders' }],
    ['getWeather', { pt: 'Buscar clima', en: 'Get weather' }],
    ['orders_search', { pt: 'Pedidos search', en: 'Orders search' }],
    ['__', { pt: '__', en: '__' }],
  ])('actionLabel(%j)', (n, out) => expect(actionLabel(n)).toEqual(out));
});
