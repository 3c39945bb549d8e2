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
  ])('readMounts(%s)', (path, text, expected) => expect(readMounts(path, text)).toEqual(expected));
});
