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
      'a router made inline where it is mounted says nothing it cannot place',
      'app.js',
      "app.use('/x', express.Router().get('/y', h));",
      [],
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
  ])('readMounts(%s)', (path, text, expected) => expect(readMounts(path, text)).toEqual(expected));
});
