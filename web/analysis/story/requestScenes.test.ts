import { describe, expect, it } from 'vitest';
import type { CodeDetails } from '../readers/codeDetails';
import type { Flow } from '../scene';
import {
  endpointMeaning,
  expandAnyMethod,
  isTechnicalEndpoint,
  journeyCandidates,
  journeyScene,
  requestPlan,
  requestScene,
} from './requestScenes';
import { makeContext } from './storyContext';
import { comp, dep, ep, ext, invariants } from './__fixtures__/parts';

const details = (over: Partial<CodeDetails>): CodeDetails => ({
  models: [],
  calls: new Map(),
  screens: new Map(),
  subjects: new Map(),
  tasks: [],
  actions: [],
  pages: new Map(),
  ...over,
});

// A screen, an API behind a guard, a service and its database: every resident of a request.
const components = [
  comp('web', 'interface'),
  comp('api', 'api'),
  comp('auth', 'security'),
  comp('svc', 'logic'),
];
const dependencies = [dep('web', 'api'), dep('api', 'auth'), dep('api', 'svc')];
const externals = [ext('pg', 'database', ['svc'])];
const screen = 'web/Orders.tsx';
const call = (sent: string[] = []) => ({ file: screen, sent });
const ordersScreen = details({
  calls: new Map([
    ['POST /orders', call(['quantity', 'address'])],
    ['GET /orders', call()],
    ['GET /orders/:id', call()],
    ['PATCH /orders/:id', call(['address'])],
    ['DELETE /orders/:id', call()],
  ]),
  screens: new Map([
    [
      screen,
      { title: 'Pedidos', buttons: ['Voltar', 'Fazer pedido'], fields: ['quantity', 'address'] },
    ],
  ]),
});
const scene = (ctx: ReturnType<typeof makeContext>, method: string, path: string): Flow =>
  requestScene(requestPlan(ctx, ep(method, path, 'api'))!);
const texts = (flow: Flow, lang: 'pt' | 'en') => flow.steps.map((s) => s.text[lang]);

describe('reading endpoint paths', () => {
  it.each([
    ['GET', '/api/v2/orders', 'list', 'listar', 'list'],
    ['GET', '/api/v2/orders/:id', 'one', 'ver', 'view'],
    ['POST', '/auth/register', 'create', 'criar', 'create'],
    ['POST', '/users/register', 'create', 'criar', 'create'],
    ['POST', '/students/signup', 'create', 'cadastrar', 'sign up'],
    ['DELETE', '/posts/:id/like', 'update', 'descurtir', 'unlike'],
    ['PATCH', '/orders/:id', 'update', 'atualizar', 'update'],
  ])('%s %s reads as %s', (method, path, mode, pt, en) => {
    const m = endpointMeaning(method, path);
    expect([m.mode, m.verb.pt, m.verb.en]).toEqual([mode, pt, en]);
  });

  // A last word that only says "show it" names no resource: the word before it does; a word
  // written in camel case is read as the words it joins.
  it.each([
    ['GET', '/nutrition/ingredient/<int:pk>/view/', 'one', 'View ingredient'],
    ['GET', '/orders/:id/detail', 'one', 'View orders'],
    ['GET', '/orders/view', 'list', 'List orders'],
    ['GET', '/api/v2/clientConfig', 'one', 'View client config'],
    ['POST', '/teams/{teamID}/signupTokens', 'create', 'Create signup tokens'],
  ])('%s %s reads as %s: %s', (method, path, mode, title) => {
    const m = endpointMeaning(method, path);
    expect([m.mode, m.title.en]).toEqual([mode, title]);
  });

  it('names the account of a sign-up under an account word', () => {
    expect(endpointMeaning('POST', '/auth/register').resource).toEqual({
      pt: 'conta',
      en: 'account',
    });
  });

  it.each([
    ['/health', true],
    ['/docs', true],
    ['/admin/users', true],
    ['/auth/login', true],
    ['/files/*', true],
    ['/api/v1', true],
    ['/auth/register', false],
    ['/orders', false],
  ])('%s is technical: %s', (path, technical) => {
    expect(isTechnicalEndpoint(path)).toBe(technical);
  });

  it('expands a route for every method by the calls seen, else by its last word', () => {
    const details = {
      calls: new Map([
        ['GET /x/orders', { file: 'w.tsx', sent: [] }],
        ['POST /x/orders', { file: 'w.tsx', sent: [] }],
      ]),
    } as unknown as CodeDetails;
    expect(expandAnyMethod(ep('ANY', '/x/orders', 'api'), details).map((e) => e.method)).toEqual([
      'POST',
      'GET',
    ]);
    expect(expandAnyMethod(ep('ANY', '/orders', 'api'), null).map((e) => e.method)).toEqual([
      'GET',
    ]);
  });
});

describe('fitting the floor', () => {
  it('drops the queue when a request with every resident would not fit', () => {
    const components = [
      comp('web', 'interface'),
      comp('api', 'api'),
      comp('auth', 'security'),
      comp('svc', 'logic'),
    ];
    const ctx = makeContext({
      components,
      dependencies: [dep('web', 'api'), dep('api', 'auth'), dep('api', 'svc')],
      externals: [
        ext('pg', 'database', ['svc']),
        ext('mail', 'email', ['svc']),
        ext('bull', 'queue', ['svc']),
      ],
    });
    const plan = requestPlan(ctx, ep('POST', '/orders', 'api'))!;
    expect([
      plan.screen?.id,
      plan.security?.id,
      plan.service?.id,
      plan.database?.id,
      plan.sender?.id,
      plan.queue?.id,
    ]).toEqual(['web', 'auth', 'svc', 'ext:pg', 'ext:mail', 'ext:bull']);
    const scene = requestScene(plan);
    expect(scene.actors.map((a) => a.id)).toEqual([
      'person',
      'c:web',
      'c:api',
      'c:auth',
      'c:svc',
      'e:ext:pg',
      'e:ext:mail',
    ]);
    expect(scene.id).toBe('request:POST /orders');
    expect(scene.steps[1]?.ref).toEqual({ file: 'api/r.ts', line: 3 });
    invariants([scene]);
  });
});

describe('the request scene', () => {
  const ctx = makeContext({ components, dependencies, externals, details: ordersScreen });

  it('follows a new order from the filled-in screen to the database and back', () => {
    const flow = scene(ctx, 'POST', '/orders');
    expect(flow.title).toEqual({ pt: 'Criar pedidos', en: 'Create orders' });
    expect(flow.actors.map((a) => a.id)).toEqual([
      'person',
      'c:web',
      'c:api',
      'c:auth',
      'c:svc',
      'e:ext:pg',
    ]);
    expect(flow.steps.map((s) => [s.from, s.to, s.action, s.text.en])).toEqual([
      [
        'person',
        'c:web',
        'ask',
        'The user opens “Pedidos” in the part web, fills in quantity and address and clicks “Fazer pedido”',
      ],
      [
        'c:web',
        'c:api',
        'ask',
        'The part web sends the new order (quantity and address) to the part api',
      ],
      ['c:api', 'c:auth', 'check', 'The part auth checks if the user can get in by the part api'],
      ['c:auth', 'c:api', 'reply', 'The part auth lets the request through to the part api'],
      ['c:api', 'c:svc', 'call', 'The part api hands the work to the part svc'],
      [
        'c:svc',
        'e:ext:pg',
        'save',
        'The part svc saves the new order in the database: quantity and address',
      ],
      ['e:ext:pg', 'c:svc', 'reply', 'The database confirms to the part svc: the order was saved'],
      ['c:svc', 'c:api', 'reply', 'The part svc returns the result to the part api'],
      ['c:api', 'c:web', 'reply', 'The part api sends back the answer to the part web'],
      ['c:web', 'c:web', 'show', 'The part web shows that the order was saved'],
    ]);
    expect(texts(flow, 'pt')).toEqual([
      'O usuário abre “Pedidos” no parte web, preenche quantidade e endereço e clica em “Fazer pedido”',
      'O parte web envia o novo pedido (quantidade e endereço) para o parte api',
      'O parte auth confere se o usuário pode passar pelo parte api',
      'O parte auth libera o pedido para o parte api',
      'O parte api passa o trabalho para o parte svc',
      'O parte svc guarda o novo pedido no banco de dados: quantidade e endereço',
      'O banco de dados confirma para o parte svc: o pedido foi guardado',
      'O parte svc devolve o resultado para o parte api',
      'O parte api devolve a resposta para o parte web',
      'O parte web mostra que o pedido foi salvo',
    ]);
    // The screen's first button that does not leave the page is the one clicked (not “Voltar”);
    // the request points at the code that answers it.
    expect(flow.steps[1]!.ref).toEqual({ file: 'api/r.ts', line: 3 });
    expect(flow.summary.en).toBe(
      'How a request to create orders travels: from the part web to the part api, the part svc and the database, and back.',
    );
    invariants([flow]);
  });

  it.each([
    [
      'GET',
      '/orders',
      'O usuário abre “Pedidos” no parte web para ver os pedidos',
      'O parte web pede a lista de pedidos para o parte api',
      'O banco de dados devolve a lista de pedidos para o parte svc',
      'The part web shows the list of orders',
    ],
    [
      'GET',
      '/orders/:id',
      'O usuário abre “Pedidos” no parte web para ver um pedido',
      'O parte web pede um pedido para o parte api',
      'O banco de dados devolve o pedido pedido para o parte svc',
      'The part web shows the order',
    ],
    [
      'PATCH',
      '/orders/:id',
      'O usuário abre “Pedidos” no parte web, muda quantidade e endereço e clica em “Fazer pedido”',
      'O parte web envia as mudanças (endereço) para o parte api',
      'O banco de dados confirma para o parte svc: o pedido foi atualizado',
      'The part web shows that the order was updated',
    ],
    [
      'DELETE',
      '/orders/:id',
      'O usuário abre “Pedidos” no parte web e pede para apagar um pedido',
      'O parte web pede para apagar um pedido no parte api',
      'O banco de dados confirma para o parte svc: o pedido foi apagado',
      'The part web shows that the order was deleted',
    ],
  ])('tells %s %s by what it does to the record', (method, path, opens, asks, answers, shows) => {
    const flow = scene(ctx, method, path);
    const pt = texts(flow, 'pt');
    expect([pt[0], pt[1], pt[6]]).toEqual([opens, asks, answers]);
    expect(flow.steps.at(-1)!.text.en).toBe(shows);
    expect(flow.steps[5]!.action).toBe(method === 'GET' ? 'fetch' : 'save');
  });

  it('falls back to plain steps when the code shows nothing of the screen', () => {
    const bare = makeContext({ components, dependencies, externals });
    const writing = scene(bare, 'POST', '/orders');
    expect([0, 1, 5, 6, 9].map((i) => writing.steps[i]!.text.pt)).toEqual([
      'O usuário usa o parte web',
      'O parte web faz um pedido para o parte api: criar pedidos',
      'O parte svc guarda as mudanças no banco de dados',
      'O banco de dados confirma para o parte svc que guardou',
      'O parte web mostra o resultado na tela',
    ]);
    const reading = scene(bare, 'GET', '/orders');
    expect([5, 6].map((i) => reading.steps[i]!.text.en)).toEqual([
      'The part svc fetches the data in the database',
      'The database hands over the data to the part svc',
    ]);
  });

  it('lets the user ask the API and get the answer back when no screen calls it', () => {
    const headless = makeContext({
      components: components.slice(1),
      dependencies: dependencies.slice(1),
      externals,
    });
    const flow = scene(headless, 'GET', '/orders');
    expect(flow.actors.map((a) => a.id)).toEqual([
      'person',
      'c:api',
      'c:auth',
      'c:svc',
      'e:ext:pg',
    ]);
    expect(flow.steps[0]).toMatchObject({
      from: 'person',
      to: 'c:api',
      text: { en: 'The user sends a request to the part api: list orders' },
      ref: { file: 'api/r.ts', line: 3 },
    });
    expect(flow.steps.at(-1)).toMatchObject({
      from: 'c:api',
      to: 'person',
      action: 'reply',
      text: { pt: 'O parte api devolve a resposta', en: 'The part api sends back the answer' },
    });
    expect(flow.summary.pt).toBe(
      'O caminho de um pedido para listar pedidos: até o parte api, o parte svc e o banco de dados, e de volta.',
    );
  });

  it('takes the screen from the calls the code makes once any are known', () => {
    const elsewhere = details({
      calls: new Map([['GET /orders', { file: 'api/x.ts', sent: [] }]]),
    });
    const called = makeContext({ components, dependencies, externals, details: elsewhere });
    // The linked screen does not count: the only call comes from a part that is no screen.
    expect(requestPlan(called, ep('GET', '/orders', 'api'))!.screen).toBeNull();
    expect(requestPlan(called, ep('POST', '/orders', 'api'))!.screen).toBeNull();
    const linked = makeContext({ components, dependencies, externals });
    expect(requestPlan(linked, ep('GET', '/orders', 'api'))!.screen?.id).toBe('web');
    expect(requestPlan(linked, ep('GET', '/orders', 'nowhere'))).toBeNull();
  });
});

describe('the journey scene', () => {
  it('tells a confirmed cancel on a customer page from the click to the screen', () => {
    const pageDetails = details({
      calls: new Map([['DELETE /orders/:id', call()]]),
      actions: [
        {
          file: screen,
          button: 'Cancelar pedido',
          method: 'DELETE',
          path: '/orders/:id',
          confirm: true,
        },
      ],
      pages: new Map([[screen, { path: '/cliente/pedidos', name: 'Meus pedidos', file: screen }]]),
    });
    const ctx = makeContext({ components, dependencies, externals, details: pageDetails });
    const [candidate] = journeyCandidates(ctx, [ep('DELETE', '/orders/:id', 'api')]);
    const flow = journeyScene(candidate!);
    expect(flow.id).toBe('journey:DELETE /orders/:id');
    expect(flow.title).toEqual({ pt: 'Cancelar pedido', en: 'Cancelar pedido' });
    expect(texts(flow, 'en')).toEqual([
      'The customer opens “Meus pedidos” in the part web',
      'The customer clicks “Cancelar pedido” on an order',
      'The part web asks if the customer is sure',
      'The customer confirms',
      'The part web asks the part api to delete the order',
      'The part auth checks if the customer may do it',
      'The part auth lets the request through',
      'The part api hands the work to the part svc',
      'The part svc deletes the order in the database',
      'The database confirms to the part svc: the order was deleted',
      'The part svc returns the result to the part api',
      'The part api sends back the answer to the part web',
      'The part web shows that the order was deleted',
    ]);
    expect(texts(flow, 'pt').slice(0, 4)).toEqual([
      'O cliente abre “Meus pedidos” no parte web',
      'O cliente clica em “Cancelar pedido” num pedido',
      'O parte web pergunta se o cliente tem certeza',
      'O cliente confirma',
    ]);
    expect(flow.summary.pt).toBe(
      'O caminho de quem usa o sistema para apagar um pedido: da página “Meus pedidos”, pelo botão “Cancelar pedido”, até o banco de dados, e de volta.',
    );
    invariants([flow]);
  });
});
