import { describe, expect, it } from 'vitest';
import { readMounts, readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('Express routes', () => {
  it.each([
    [
      'Express',
      'server/app.js',
      [
        'const app = express();',
        'const usersRouter = express.Router();',
        "app.get('/health', h);",
        'usersRouter.post(`/users/${id}`, h);',
        "api.delete('/x', h);",
        "cache.get('/not-a-route');",
        "app.all('/any', h);",
        "// app.get('/commented', h);",
      ].join('\n'),
      ['GET /health @3', 'POST /users/:id @4', 'DELETE /x @5', 'ANY /any @7'],
    ],
    [
      'one-argument calls read settings, not routes',
      'server/app.js',
      [
        'const app = express();',
        "app.set('title', 'Shop');",
        "const title = app.get('title');",
        "if (server.get('view cache')) {}",
        "app.get('/', home);",
        "router.post(\n  '/orders',\n  add,\n);",
      ].join('\n'),
      ['GET / @5', 'POST /orders @6'],
    ],
    [
      'a chain of route calls laid out over lines',
      'routes/users.js',
      "const router = express.Router();\nrouter\n  .get('/a', h)\n  .post('/b', h);",
      ['GET /a @3', 'POST /b @4'],
    ],
    [
      'routers known by what made them, whatever their names',
      'src/server.js',
      [
        'this.handlers = express.Router();',
        "this.handlers.post('/p', h);",
        "const v1 = Router().get('/ping', h);",
        "module.exports = Router().use('/v1', v1).get('/health', h);",
      ].join('\n'),
      ['POST /p @2', 'GET /v1/ping @3', 'GET /health @4'],
    ],
    [
      'an application mounted on another in the same file',
      'server.js',
      "const app = express();\nconst admin = express();\nadmin.get('/', h);\napp.use('/admin', admin);",
      ['GET /admin @3'],
    ],
    [
      'an array of paths, and router.param never a route',
      'routes/items.js',
      "router.param('id', load);\nrouter.get(['/items', '/things'], list);\nrouter.delete(['/items/:id'], remove);",
      ['GET /items @2', 'GET /things @2', 'DELETE /items/:id @3'],
    ],
    [
      'route() chains, over lines, with all()',
      'app.js',
      "const app = express();\napp.route('/book')\n  .all(auth)\n  .get(list)\n  .post(add);",
      ['ANY /book @3', 'GET /book @4', 'POST /book @5'],
    ],
    [
      'a router made inline where it is mounted serves under that mount, one made for no mount says nothing',
      'app.js',
      [
        'const app = express();',
        "app.use('/x', express.Router().get('/y', h));",
        "app.use('/v2', Router()\n  .get('/a', h)\n  .post('/b', h));",
        "const api = express.Router();\napp.use('/api', api);\napi.use('/in', Router().delete('/:id', h));",
        "register(express.Router().get('/lost', h));",
      ].join('\n'),
      ['GET /x/y @2', 'GET /v2/a @4', 'POST /v2/b @5', 'DELETE /api/in/:id @8'],
    ],
    [
      'HEAD routes, a CORS preflight handler no route, and route calls given type arguments',
      'server/routes.ts',
      [
        'const router = Router();',
        "app.head('/status', ok);",
        "app.options('/items', cors());",
        "router.get<{ id: string }>('/users/:id', one);",
        "router.post<unknown, Reply, Body>(\n  '/users',\n  add,\n);",
        "router.get<Map<string, number>>('/stats', stats);",
        "router.put<\n  { id: string; status: string },\n  Reply\n>('/items/:id/:status', change);",
        "const value = config.get<string>('key');",
      ].join('\n'),
      [
        'HEAD /status @2',
        'GET /users/:id @4',
        'POST /users @5',
        'GET /stats @9',
        'PUT /items/:id/:status @10',
      ],
    ],
    [
      'routers with merged parameters and all()',
      'routes/posts.js',
      "const router = express.Router({ mergeParams: true });\nrouter.all('/:postId', load);\nrouter.get('/', list);",
      ['ANY /:postId @2', 'GET / @3'],
    ],
    [
      'Koa routers under their own prefixes, given where they are made or set later',
      'src/api.js',
      [
        "const Router = require('@koa/router');",
        "const router = new Router({ prefix: '/api', sensitive: true });",
        "router.get('/users', h);",
        'const admin = new Router();',
        "admin.prefix('/admin');",
        "admin.post('/reset', h);",
        "const nested = new Router({ prefix: '/v2' });",
        "router.use('/shop', nested.routes(), nested.allowedMethods());",
        "nested.get('/items', h);",
      ].join('\n'),
      ['GET /api/users @3', 'POST /admin/reset @6', 'GET /api/shop/v2/items @9'],
    ],
    [
      "Fastify's full route declarations and Hono applications under their base path and mounts",
      'src/server.ts',
      [
        'const fastify = Fastify();',
        "fastify.route({ method: 'GET', url: '/items', handler: list });",
        'fastify.route({',
        "  method: ['POST', 'PUT'],",
        "  schema: { body: { url: { type: 'string' } } },",
        "  url: '/items/:id',",
        '  handler: save,',
        '});',
        "const app = new Hono().basePath('/api');",
        "app.get('/health', h);",
        'const book = new Hono();',
        "book.post('/', add);",
        "app.route('/book', book);",
      ].join('\n'),
      [
        'GET /items @2',
        'POST /items/:id @3',
        'PUT /items/:id @3',
        'GET /api/health @10',
        'POST /api/book @12',
      ],
    ],
    [
      'a route path written as a template of a constant of the file',
      'server.js',
      [
        "const API = process.env.API_PREFIX || '/api/v1';",
        "const paths = { users: '/users' };",
        'app.get(`${API}/health`, h);',
        'app.get(`${API}${paths.users}/${id}`, h);',
      ].join('\n'),
      ['GET /api/v1/health @3', 'GET /api/v1/users/:id @4'],
    ],
    [
      'Api receivers need a server file',
      'client/calls.js',
      "api.get('/x', h)\nrouter.get('/y', h)",
      ['GET /y @2'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});

describe('Express mounts', () => {
  it.each([
    [
      'server.js',
      "app.use('/api/users', require('./routes/users'));\napp.use('/orders', ordersRouter);\napp.use(express.json());",
      [
        { prefix: '/api/users', line: 1, name: null, spec: './routes/users', func: '' },
        { prefix: '/orders', line: 2, name: 'ordersRouter', spec: null, func: '' },
      ],
    ],
    [
      'routes/index.js',
      "module.exports = express.Router().use('/v1', v1).use('/v2', require('./v2'));",
      [
        { prefix: '/v1', line: 1, name: 'v1', spec: null, func: '' },
        { prefix: '/v2', line: 1, name: null, spec: './v2', func: '' },
      ],
    ],
    [
      'routes/api.js',
      "const api = Router().use(users);\nmodule.exports = Router().use('/api', api);",
      [{ prefix: '/api', line: 1, name: 'users', spec: null, func: '' }],
    ],
    [
      'server.js',
      "app\n  .use('/a', a)\n  .use(['/b', '/c'], b);",
      [
        { prefix: '/a', line: 2, name: 'a', spec: null, func: '' },
        { prefix: '/b', line: 3, name: 'b', spec: null, func: '' },
        { prefix: '/c', line: 3, name: 'b', spec: null, func: '' },
      ],
    ],
    [
      'app.js',
      "const API = process.env.API_PREFIX || '/api/v1';\napp.use(API, api);",
      [{ prefix: '/api/v1', line: 2, name: 'api', spec: null, func: '' }],
    ],
    [
      'routes/factories.js',
      [
        "app.use('/users', require('./users')());",
        "app.use('/posts', require('./posts')(db, { cache }));",
        "app.use('/tags', makeTags(db), express.json(), cors());",
        "app.use('/api', [users, require('./posts')]);",
        'app.use(helmet(), express.urlencoded({ extended: true }));',
        'app.use([admin, shop]);',
      ].join('\n'),
      [
        { prefix: '/users', line: 1, name: null, spec: './users', func: '' },
        { prefix: '/posts', line: 2, name: null, spec: './posts', func: '' },
        { prefix: '/tags', line: 3, name: 'makeTags', spec: null, func: '' },
        { prefix: '/tags', line: 3, name: 'cors', spec: null, func: '' },
        { prefix: '/api', line: 4, name: 'users', spec: null, func: '' },
        { prefix: '/api', line: 4, name: null, spec: './posts', func: '' },
        { prefix: '', line: 5, name: 'helmet', spec: null, func: '' },
        { prefix: '', line: 6, name: 'admin', spec: null, func: '' },
        { prefix: '', line: 6, name: 'shop', spec: null, func: '' },
      ],
    ],
    [
      'api/index.js',
      [
        'module.exports = () => {',
        '  const router = express.Router();',
        "  app.use('/api/v1', router);",
        '  auth(router);',
        "  require('./users')(router, db);",
        '  health(app);',
        '  function local(app) {}',
        '  new Thing(app);',
        '  return router;',
        '};',
      ].join('\n'),
      [
        { prefix: '/api/v1', line: 4, name: 'auth', spec: null, func: '' },
        { prefix: '/api/v1', line: 5, name: null, spec: './users', func: '' },
        { prefix: '', line: 6, name: 'health', spec: null, func: '' },
      ],
    ],
    [
      'server/mounts.js',
      [
        "const paths = { users: '/users', admin: { root: '/admin' } };",
        "const API = process.env.API ?? '/api';",
        'app.use(paths.users, users);',
        'app.use(paths.admin.root, admin);',
        'app.use(`${API}/auth`, auth);',
        "app.use(API + '/shop', shop);",
        'app.use(API_PREFIX, api);',
        'app.use(`${config.base}/x`, x);',
        'app.use(auth, guarded);',
      ].join('\n'),
      [
        { prefix: '/users', line: 3, name: 'users', spec: null, func: '' },
        { prefix: '/admin', line: 4, name: 'admin', spec: null, func: '' },
        { prefix: '/api/auth', line: 5, name: 'auth', spec: null, func: '' },
        { prefix: '/api/shop', line: 6, name: 'shop', spec: null, func: '' },
        { prefix: '', line: 7, name: 'api', spec: null, func: '', prefixExpr: 'API_PREFIX' },
        { prefix: '', line: 7, name: 'API_PREFIX', spec: null, func: '' },
        { prefix: '', line: 8, name: 'x', spec: null, func: '', prefixExpr: '`${config.base}/x`' },
        { prefix: '', line: 9, name: 'guarded', spec: null, func: '', prefixExpr: 'auth' },
        { prefix: '', line: 9, name: 'auth', spec: null, func: '' },
      ],
    ],
    [
      'routes/loops.js',
      [
        "const pairs = [\n  ['/users', users],\n  ['/posts', posts],\n];",
        'for (const [path, router] of pairs) {',
        '  app.use(path, router);',
        '}',
        'pairs.forEach(([p, r]) => api.use(p, r));',
        "const table = [{ path: '/shop', route: shop }];",
        'for (const { path, route: r } of table) app.use(path, r);',
      ].join('\n'),
      [
        { prefix: '/users', line: 2, name: 'users', spec: null, func: '' },
        { prefix: '/users', line: 2, name: 'users', spec: null, func: '' },
        { prefix: '/posts', line: 3, name: 'posts', spec: null, func: '' },
        { prefix: '/posts', line: 3, name: 'posts', spec: null, func: '' },
        { prefix: '/shop', line: 9, name: 'shop', spec: null, func: '' },
      ],
    ],
    [
      'src/plugins.ts',
      [
        "fastify.register(require('./routes/users'), { prefix: '/users' });",
        "fastify.register(import('./routes/posts'), { prefix: '/posts' });",
        "app.register(shopRoutes, { logLevel: 'warn', prefix: '/v1/shop' });",
        'fastify.register(cors);',
        "app.route('/book', book);",
        "app.route('/orders').get(list);",
      ].join('\n'),
      [
        { prefix: '/users', line: 1, name: null, spec: './routes/users', func: '' },
        { prefix: '/posts', line: 2, name: null, spec: './routes/posts', func: '' },
        { prefix: '/v1/shop', line: 3, name: 'shopRoutes', spec: null, func: '' },
        { prefix: '/book', line: 5, name: 'book', spec: null, func: '' },
      ],
    ],
  ])('readMounts(%s)', (path, text, expected) => expect(readMounts(path, text)).toEqual(expected));
});
