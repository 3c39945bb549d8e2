import { describe, expect, it } from 'vitest';
import { analyzeGitHubRepo, analyzeProject, type GitHubReader } from './pipeline';
import { projectModelKeys, type ProjectModel } from '../model';
import { isValidFlow } from '../scene';

type Repo = Record<string, string>;

// A web API with a database and an outside service.
const shopApi: Repo = {
  'package.json': JSON.stringify({
    name: 'shop',
    main: 'src/server.ts',
    dependencies: { express: '4', pg: '8', stripe: '14' },
  }),
  'src/server.ts': [
    "import express from 'express';",
    "import orders from './routes/orders';",
    'const app = express();',
    "app.use('/api/orders', orders);",
    'app.listen(3000);',
  ].join('\n'),
  'src/routes/orders.ts': [
    "import { Router } from 'express';",
    "import { listOrders, createOrder } from '../services/orders';",
    'const router = Router();',
    "router.get('/', listOrders);",
    "router.post('/', createOrder);",
    'export default router;',
  ].join('\n'),
  'src/services/orders.ts': [
    "import { Pool } from 'pg';",
    "import Stripe from 'stripe';",
    'const pool = new Pool();',
    "export async function listOrders() { return pool.query('select * from orders'); }",
    'export async function createOrder() { return new Stripe("k").charges.create({}); }',
  ].join('\n'),
};

// A front end with pages and a router, calling an API of its own.
const shopWeb: Repo = {
  'package.json': JSON.stringify({
    name: 'web',
    dependencies: { react: '19', 'react-router-dom': '7' },
  }),
  'README.md':
    '# Loja\n\nUma loja para comprar produtos.\n\n## Funcionalidades\n\n- **Comprar produtos**: escolha e pague.\n- **Ver pedidos**: acompanhe a entrega.\n',
  'src/main.tsx':
    "import { createRoot } from 'react-dom/client';\nimport App from './App';\ncreateRoot(document.body).render(<App />);",
  'src/App.tsx': [
    "import { Routes, Route } from 'react-router-dom';",
    "import OrdersPage from './pages/OrdersPage';",
    'export default function App() {',
    '  return <Routes><Route path="/pedidos" element={<OrdersPage />} /></Routes>;',
    '}',
  ].join('\n'),
  'src/pages/OrdersPage.tsx': [
    "import React from 'react';",
    'export default function OrdersPage() {',
    "  const save = () => fetch('/api/orders', { method: 'POST', body: JSON.stringify({ total: 1 }) });",
    '  return <main><h1>Meus pedidos</h1><button onClick={save}>Novo pedido</button></main>;',
    '}',
  ].join('\n'),
  'api/orders.py': [
    'from fastapi import APIRouter',
    'router = APIRouter()',
    '@router.post("/api/orders")',
    'def create_order():',
    '    return {}',
  ].join('\n'),
};

// An AI agent with tools and a loop.
const agentRepo: Repo = {
  'requirements.txt': 'openai\n',
  'bot/support_bot.py': [
    'from openai import OpenAI',
    'client = OpenAI()',
    'SYSTEM_PROMPT = "Você ajuda clientes com pedidos. Responda em português."',
    'tools = [{"name": "search_orders", "description": "Busca pedidos do cliente."}]',
    'def run(messages):',
    '    while True:',
    '        r = client.chat.completions.create(model="gpt-4o", messages=messages, tools=tools)',
    '        if not r.choices[0].message.tool_calls:',
    '            return r',
  ].join('\n'),
};

// A monorepo that needs the cut to sixteen components.
const monorepo: Repo = Object.fromEntries(
  Array.from({ length: 20 }, (_, p) =>
    Array.from({ length: p + 1 }, (_, f) => [
      `packages/p${p}/src/f${f}.ts`,
      `export const v${f} = ${f};\n`,
    ]),
  ).flat(),
);

// A repository with an author's script and requirement documents.
const scripted: Repo = {
  'src/api/orders.ts':
    "import express from 'express';\nconst r = express.Router();\nr.get('/orders', () => 1);\nexport default r;",
  'src/web/page.tsx':
    "import React from 'react';\nexport const Page = () => <button>Comprar</button>;",
  'brindlecote.json': JSON.stringify({
    version: 1,
    about: 'Uma loja que vende de tudo.',
    parts: [{ id: 'api', name: 'Balcão', paths: ['src/api'] }],
    features: [{ name: 'Comprar', does: 'Compra um produto.', how: 'button' }],
    requirements: { paths: ['specs/*.md'] },
  }),
  'specs/compra.md':
    '## RF01 · Comprar\n**Ator:** cliente\n**Fluxo principal:**\n1. Cliente → Balcão: pede\n**Critério de aceite:** compra feita\n',
  'docs/old.md': 'RF09 - Ignorado pelos padrões do roteiro\n',
};

const repo = {
  owner: 'o',
  name: 'loja',
  branch: 'main',
  sha: 'abcdef1234',
  private: false,
  description: null,
};

function analyse(
  files: Repo,
  extra: Partial<Parameters<typeof analyzeProject>[0]> = {},
): ProjectModel {
  const tree = Object.entries(files).map(([path, text]) => ({
    path,
    type: 'blob',
    size: text.length,
  }));
  return analyzeProject({
    repo,
    tree,
    files,
    truncated: false,
    generatedAt: '2026-01-01T00:00:00.000Z',
    ...extra,
  });
}

/** What every model must hold, whatever the repository. */
function expectSound(m: ProjectModel) {
  for (const k of Object.keys(m)) expect(projectModelKeys).toContain(k);
  const keys = Object.keys(m);
  expect(keys).toEqual(projectModelKeys.filter((k) => keys.includes(k)));
  for (const k of ['pages', 'guides', 'authored', 'automatic', 'requirements'] as const) {
    if (k in m) expect(m[k]).not.toBeNull();
  }
  expect(m.components.length).toBeLessThanOrEqual(16);
  const ids = new Set(m.components.map((c) => c.id));
  expect(ids.size).toBe(m.components.length);
  for (const d of m.dependencies) {
    expect(ids.has(d.from) && ids.has(d.to) && d.from !== d.to).toBe(true);
  }
  for (const e of m.endpoints) expect(ids.has(e.component)).toBe(true);
  for (const a of m.agents) expect(ids.has(a.component)).toBe(true);
  for (const e of m.externals) for (const u of e.usedBy) expect(ids.has(u)).toBe(true);
  expect(m.flows.length).toBeLessThanOrEqual(6);
  expect(new Set(m.flows.map((f) => f.id)).size).toBe(m.flows.length);
  for (const f of [...m.flows, ...(m.automatic ?? [])]) {
    expect(isValidFlow(f)).toBe(true);
    for (const a of f.actors) if (a.component !== null) expect(ids.has(a.component)).toBe(true);
  }
  expect(m.summary.pt.length).toBeLessThanOrEqual(400);
  expect(m.summary.en.length).toBeLessThanOrEqual(400);
}

function shuffled<T>(items: T[], seed: number): T[] {
  const out = [...items];
  let s = seed;
  for (let i = out.length - 1; i > 0; i--) {
    s = (s * 1103515245 + 12345) % 2147483648;
    const j = s % (i + 1);
    [out[i], out[j]] = [out[j]!, out[i]!];
  }
  return out;
}

const fixtures: [string, Repo][] = [
  ['web API', shopApi],
  ['front end', shopWeb],
  ['AI agent', agentRepo],
  ['monorepo', monorepo],
  ['scripted', scripted],
];

describe('analyzeProject', () => {
  it.each(fixtures)('%s: a sound model, the same whatever the input order', (_name, files) => {
    const m = analyse(files);
    expectSound(m);
    for (const seed of [1, 2, 3]) {
      const entries = shuffled(Object.entries(files), seed);
      const tree = shuffled(
        entries.map(([path, text]) => ({ path, type: 'blob', size: text.length })),
        seed + 7,
      );
      const again = analyzeProject({
        repo,
        tree,
        files: Object.fromEntries(entries),
        truncated: false,
        generatedAt: '2026-01-01T00:00:00.000Z',
      });
      expect(JSON.stringify(again)).toBe(JSON.stringify(m));
    }
  });

  it.each(fixtures)('%s: whole model', (name, files) => {
    expect(analyse(files)).toMatchSnapshot(name);
  });

  it('reads routes under their mount prefix, the database and the payment service of an API', () => {
    const m = analyse(shopApi);
    expect(m.endpoints.map((e) => `${e.method} ${e.path} ${e.component}`)).toEqual([
      'GET /api/orders src/routes',
      'POST /api/orders src/routes',
    ]);
    expect(m.externals.map((e) => [e.name, e.kind, e.usedBy])).toEqual([
      ['PostgreSQL', 'database', ['src/services']],
      ['Stripe', 'payment', ['src/services']],
    ]);
    expect(m.dependencies).toEqual(
      expect.arrayContaining([{ from: 'src/routes', to: 'src/services', weight: 1 }]),
    );
    expect(m.flows.map((f) => f.id)).toContain('request:POST /api/orders');
  });

  it('tells the pages of a front end and its features from the README', () => {
    const m = analyse(shopWeb);
    expect(m.pages?.map((p) => [p.path, p.file])).toEqual([
      ['/pedidos', 'src/pages/OrdersPage.tsx'],
    ]);
    expect(m.guides?.map((g) => g.name.pt)).toEqual([
      'Comprar produtos',
      'Ver pedidos',
      'Novo pedido',
    ]);
    expect(m.flows[0]?.id).toBe('features');
    expect(m.summary.pt.startsWith('Uma loja para comprar produtos.')).toBe(true);
  });

  it('finds the agent, its tool and loop', () => {
    const m = analyse(agentRepo);
    expect(
      m.agents.map((a) => [a.name, a.provider, a.model, a.loop, a.tools.map((t) => t.name)]),
    ).toEqual([['Support Bot', 'OpenAI', 'gpt-4o', true, ['search_orders']]]);
    expect(m.flows.map((f) => f.kind)).toContain('agent');
  });

  it('reads tests and fixtures as test material, not as the product', () => {
    // Made-up inputs of the kind tests carry: another framework's routes, an agent with tools,
    // bot commands, payment and queue services.
    const made = [
      "import Stripe from 'stripe';",
      "import { Queue } from 'bullmq';",
      "import { Telegraf } from 'telegraf';",
      "import OpenAI from 'openai';",
      "const bot = new Telegraf('t');",
      "bot.command('help', (ctx) => ctx.reply('Help'));",
      "const q = new Queue('mail');",
      "app.post('/webhook', () => new Stripe('k'));",
      "const tools = [{ name: 'refund', description: 'Refunds an order.' }];",
      "new OpenAI().chat.completions.create({ model: 'gpt-4o', tools, messages: [] });",
    ].join('\n');
    const withTests: Repo = {
      ...shopApi,
      'src/services/orders.test.ts': made,
      'src/routes/__fixtures__/bot.ts': made,
      'src/services/mockData.ts': made,
      'tests/checkout.test.ts': made,
      'tests/fixtures/README.md': '# Sales helper\n\n## Features\n\n- **Refunds**: on request.\n',
    };
    const product = analyse(shopApi);
    const m = analyse(withTests);
    expectSound(m);
    const { components, stats, ...rest } = m;
    const { components: productComponents, stats: productStats, ...productRest } = product;
    expect(rest).toEqual(productRest);
    expect(components.filter((c) => c.layer !== 'tests')).toEqual(productComponents);
    // The map's "Show tests" still has the folder that holds only tests.
    expect(components.filter((c) => c.layer === 'tests').map((c) => [c.id, c.files])).toEqual([
      ['tests', 1],
    ]);
    expect([stats.analyzed, stats.lines]).toEqual([
      productStats.analyzed + 4,
      productStats.lines + 4 * made.split('\n').length,
    ]);
  });

  it('cuts a monorepo to its sixteen largest packages', () => {
    const m = analyse(monorepo);
    expect(m.components.map((c) => c.files)).toEqual(Array.from({ length: 16 }, (_, i) => 20 - i));
  });

  it('applies the script and reads only the requirement documents it points at', () => {
    const m = analyse(scripted);
    expect(m.summary.pt).toBe('Uma loja que vende de tudo.');
    expect(m.components.find((c) => c.id === 'src/api')?.label.pt).toBe('Balcão');
    expect(m.authored).toMatchObject({ source: 'repo', stale: false, verified: 1, unverified: 0 });
    expect(m.flows.map((f) => f.id)).toEqual(['features']);
    expect(m.automatic?.length).toBeGreaterThan(0);
    expect(m.requirements?.items.map((r) => [r.id, r.file])).toEqual([['RF01', 'specs/compra.md']]);
    const imported = analyse(scripted, { authored: '{"version":1,"about":"Outra"}' });
    expect(imported.authored?.source).toBe('import');
    // Without the script's own patterns the default ones apply again.
    expect(imported.requirements?.items.map((r) => r.id)).toEqual(['RF09']);
  });

  it.each([
    ['nothing at all', {}],
    ['odd inputs', { tree: 'x', files: [1, 2] }],
  ] as [string, object][])('an empty repository (%s) gives the empty model', (_name, over) => {
    const m = analyzeProject({
      repo: { ...repo, sha: '' },
      tree: [],
      files: {},
      truncated: false,
      generatedAt: '2026-01-01T00:00:00.000Z',
      ...over,
    });
    expectSound(m);
    expect(m.summary).toEqual({
      pt: 'O projeto loja é um sistema.',
      en: 'The loja project is a system.',
    });
    expect([m.components, m.flows, m.endpoints, m.stats.files]).toEqual([[], [], [], 0]);
    expect(Object.keys(m)).not.toContain('pages');
  });

  it('tells which requirement documents were left out even when none could be read', () => {
    const m = analyse({ 'a.ts': 'x' }, { requirementsSkipped: ['docs/huge.md'] });
    expect(m.requirements).toEqual({
      items: [],
      links: [],
      unwritten: [],
      skipped: ['docs/huge.md'],
      truncated: false,
    });
  });
});

describe('analyzeGitHubRepo', () => {
  function fakeClient(answers: Record<string, unknown>): GitHubReader & { asked: string[] } {
    const asked: string[] = [];
    return {
      asked,
      async get(path) {
        asked.push(path);
        const a = answers[path];
        if (a instanceof Error) throw Object.assign(a, { code: a.message });
        if (a === undefined) throw Object.assign(new Error('not-found'), { code: 'not-found' });
        return { data: a };
      },
      async fetchFileTexts(_o, _r, _sha, paths, onProgress) {
        asked.push(`texts:${paths.length}`);
        onProgress(paths.length, paths.length);
        return Object.fromEntries(paths.map((p) => [p, 'export const x = 1;']));
      },
    };
  }

  it('gives the empty model for a repository without commits, without asking for a tree', async () => {
    const client = fakeClient({
      '/repos/o/empty': { default_branch: 'main', private: true, description: 'Vazio' },
    });
    const m = await analyzeGitHubRepo(client, 'o', 'empty', '', () => {});
    expect(client.asked).toEqual(['/repos/o/empty', '/repos/o/empty/commits/main']);
    expect(m.repo).toEqual({
      owner: 'o',
      name: 'empty',
      branch: 'main',
      sha: '',
      private: true,
      description: 'Vazio',
    });
    expect(m.components).toEqual([]);
  });

  it('passes errors through for a branch that was asked for by name', async () => {
    const client = fakeClient({ '/repos/o/r': { default_branch: 'main' } });
    await expect(analyzeGitHubRepo(client, 'o', 'r', 'feature/x', () => {})).rejects.toMatchObject({
      code: 'not-found',
    });
  });

  it('reads the tree of the head commit and its files', async () => {
    const client = fakeClient({
      '/repos/o/r': { default_branch: 'dev', private: false, description: null },
      '/repos/o/r/commits/dev': { sha: 'abc' },
      '/repos/o/r/git/trees/abc': {
        tree: [{ path: 'src/a.ts', type: 'blob', size: 10 }],
        truncated: true,
      },
    });
    const m = await analyzeGitHubRepo(client, 'o', 'r', '', () => {});
    expect(client.asked).toEqual([
      '/repos/o/r',
      '/repos/o/r/commits/dev',
      '/repos/o/r/git/trees/abc',
      'texts:1',
    ]);
    expect([m.repo.branch, m.repo.sha, m.stats.truncated, m.stats.analyzed]).toEqual([
      'dev',
      'abc',
      true,
      1,
    ]);
  });
});

// Small repositories laid out the way each framework's own guides lay them out, with every
// endpoint the analysis finds in them: method, full path, file and line.
const layouts: [string, Repo, string[]][] = [
  [
    'a global prefix set on the application in its entry file',
    {
      'src/main.ts': [
        "import { NestFactory } from '@nestjs/core';",
        "import { AppModule } from './app.module';",
        'const app = await NestFactory.create(AppModule);',
        "app.setGlobalPrefix('api');",
      ].join('\n'),
      'src/cats/cats.controller.ts': [
        "import { Controller, Get, Post } from '@nestjs/common';",
        "@Controller('cats')",
        'export class CatsController {',
        '  @Get()',
        '  findAll() {}',
        "  @Post(':id/toys')",
        '  addToy() {}',
        '}',
      ].join('\n'),
      'tools/admin.controller.ts': "@Controller('admin')\nexport class A {\n  @Get()\n  x() {}\n}",
    },
    [
      'GET /api/cats src/cats/cats.controller.ts:4',
      'POST /api/cats/:id/toys src/cats/cats.controller.ts:6',
      'GET /admin tools/admin.controller.ts:3',
    ],
  ],
  [
    'NestJS modules under the paths a routes tree gives them, after the global prefix and version',
    {
      'src/main.ts': [
        'const app = await NestFactory.create(AppModule);',
        "app.setGlobalPrefix('api');",
        "app.enableVersioning({ type: VersioningType.URI, defaultVersion: '1' });",
      ].join('\n'),
      'src/app.module.ts': [
        "import { AdminModule } from './admin/admin.module';",
        '@Module({',
        '  imports: [',
        '    AdminModule,',
        "    RouterModule.register([{ path: 'admin', module: AdminModule, children: [{ path: 'stats', module: StatsModule }] }]),",
        '  ],',
        '})',
        'export class AppModule {}',
      ].join('\n'),
      'src/admin/admin.module.ts': [
        "import { UsersController } from './users.controller';",
        '@Module({ controllers: [UsersController] })',
        'export class AdminModule {}',
      ].join('\n'),
      'src/admin/users.controller.ts': [
        "@Controller('users')",
        'export class UsersController {',
        "  @Get(':id')",
        '  one() {}',
        '}',
      ].join('\n'),
      'src/stats/stats.module.ts':
        "import { StatsController } from './stats.controller';\n@Module({ controllers: [StatsController] })\nexport class StatsModule {}",
      'src/stats/stats.controller.ts':
        '@Controller()\nexport class StatsController {\n  @Get()\n  all() {}\n}',
    },
    [
      'GET /api/v1/admin/users/:id src/admin/users.controller.ts:3',
      'GET /api/v1/admin/stats src/stats/stats.controller.ts:3',
    ],
  ],
  [
    'NestJS modules of one class name in two folders, each tree prefixing the one its file imports',
    {
      'src/main.ts':
        "import AppModule from './app.module';\nconst app = await NestFactory.create(AppModule);\napp.setGlobalPrefix('api', { exclude: [{ path: 'user/auth/:token', method: RequestMethod.GET }] });",
      'src/app.module.ts':
        "import UserModule from './user/user.module';\n@Module({ imports: [UserModule] })\nexport default class AppModule {}",
      ...Object.fromEntries(
        ['user', 'admin'].flatMap((area) => [
          [
            `src/${area}/${area}.module.ts`,
            `import AuthModule from './auth/auth.module';\nconst routes: Routes = [{ path: '/${area}', children: [{ path: '/auth', module: AuthModule }] }];\n@Module({ imports: [RouterModule.register(routes), AuthModule] })\nexport default class ${area === 'user' ? 'UserModule' : 'AdminModule'} {}`,
          ],
          [
            `src/${area}/auth/auth.module.ts`,
            "import AuthController from './auth.controller';\n@Module({ controllers: [AuthController] })\nexport default class AuthModule {}",
          ],
          [
            `src/${area}/auth/auth.controller.ts`,
            "@Controller()\nexport default class AuthController {\n  @Post('sign-in')\n  s() {}\n  @Get(':token')\n  t() {}\n}",
          ],
        ]),
      ),
    },
    [
      'POST /api/user/auth/sign-in src/user/auth/auth.controller.ts:3',
      'GET /user/auth/:token src/user/auth/auth.controller.ts:5',
    ],
  ],
  [
    'Laravel route files under the prefix their provider gives, nested groups inside',
    {
      'app/Providers/RouteServiceProvider.php': [
        '<?php',
        'public function boot() {',
        '  $this->routes(function () {',
        "    Route::middleware('api')",
        "      ->prefix('api/v2')",
        "      ->group(base_path('routes/api.php'));",
        "    Route::middleware('web')->group(base_path('routes/web.php'));",
        '  });',
        '}',
      ].join('\n'),
      'routes/api.php': [
        '<?php',
        "Route::prefix('shop')->group(function () {",
        "    Route::group(['prefix' => 'orders'], function () {",
        "        Route::get('/{id}', [OrderController::class, 'show']);",
        '    });',
        '});',
      ].join('\n'),
      'routes/web.php': "<?php\nRoute::get('/', fn () => view('welcome'));",
    },
    ['GET /api/v2/shop/orders/{id} routes/api.php:4', 'GET / routes/web.php:2'],
  ],
  [
    'Laravel api routes under "/api" by default and under the prefix bootstrap gives',
    {
      'routes/api.php': "<?php\nRoute::get('/user', fn () => 1);",
      'admin/bootstrap/app.php': [
        '<?php',
        'return Application::configure(basePath: dirname(__DIR__))',
        "  ->withRouting(api: __DIR__.'/../routes/api.php', apiPrefix: 'v1')",
        '  ->create();',
      ].join('\n'),
      'admin/routes/api.php': "<?php\nRoute::post('/login', fn () => 1);",
    },
    ['POST /v1/login admin/routes/api.php:2', 'GET /api/user routes/api.php:2'],
  ],
  [
    'a mount prefix given by a settings field',
    {
      'app/core/config.py': [
        'class Settings(BaseSettings):',
        '    API_V1_STR: str = "/api/v1"',
        '    PROJECT_NAME: str = "shop"',
        'settings = Settings()',
      ].join('\n'),
      'app/main.py': [
        'from fastapi import FastAPI',
        'from app.core.config import settings',
        'from app.api import items',
        'app = FastAPI()',
        'app.include_router(items.router, prefix=settings.API_V1_STR)',
        'app.include_router(items.other, prefix=UNKNOWN)',
      ].join('\n'),
      'app/api/items.py': [
        'from fastapi import APIRouter',
        'router = APIRouter()',
        '@router.get("/items")',
        'def read_items(): ...',
      ].join('\n'),
    },
    ['GET /api/v1/items app/api/items.py:3'],
  ],
  [
    'routers mounted without a path, inside the same file, and known by their binding',
    {
      'src/app.js': [
        "const express = require('express');",
        "const routes = require('./routes');",
        'const app = express();',
        'app.use(express.json());',
        'app.use(routes);',
      ].join('\n'),
      'src/routes/index.js': [
        "const { Router } = require('express');",
        "const users = require('./users');",
        'const api = Router();',
        'api.use(users);',
        "api.get('/status', status);",
        "module.exports = Router().use('/api', api);",
      ].join('\n'),
      'src/routes/users.js': [
        "const express = require('express');",
        'const apiv1 = express.Router();',
        "apiv1.get('/users', list);",
        "apiv1.post('/users/:id', save);",
        'module.exports = apiv1;',
      ].join('\n'),
    },
    [
      'GET /api/status src/routes/index.js:5',
      'GET /api/users src/routes/users.js:3',
      'POST /api/users/:id src/routes/users.js:4',
    ],
  ],
  [
    'Go routers that put their prefix in front of what they mount or contain',
    {
      'go.mod': 'module example.com/shop\n\ngo 1.22\n',
      'main.go': [
        'package main',
        'import (',
        '  "github.com/go-chi/chi/v5"',
        '  "example.com/shop/users"',
        ')',
        'func main() {',
        '  r := chi.NewRouter()',
        '  r.Route("/accounts/{id}", func(r chi.Router) {',
        '    r.Get("/", getAccount)',
        '    r.Put("/", putAccount)',
        '  })',
        '  r.Mount("/admin", adminRouter())',
        '  r.Mount("/users", users.Routes())',
        '  h := &Orders{}',
        '  r.Mount("/orders", h.Router())',
        '  r.Get("/health", health)',
        '}',
        'func adminRouter() chi.Router {',
        '  r := chi.NewRouter()',
        '  r.Get("/stats", stats)',
        '  return r',
        '}',
      ].join('\n'),
      'users/routes.go': [
        'package users',
        'func Routes() chi.Router {',
        '  r := chi.NewRouter()',
        '  r.Get("/{name}", show)',
        '  return r',
        '}',
      ].join('\n'),
      'orders/orders.go': [
        'package orders',
        'func (h *Orders) Router() chi.Router {',
        '  r := chi.NewRouter()',
        '  r.Post("/", h.add)',
        '  return r',
        '}',
      ].join('\n'),
    },
    [
      'GET /accounts/{id} main.go:9',
      'PUT /accounts/{id} main.go:10',
      'GET /health main.go:16',
      'GET /admin/stats main.go:20',
      'POST /orders orders/orders.go:4',
      'GET /users/{name} users/routes.go:4',
    ],
  ],
  [
    'Django lists included from the same file, and code in a docstring',
    {
      'shop/urls.py': [
        '"""shop URL Configuration',
        '',
        "    2. Add a URL to urlpatterns:  path('', views.home, name='home')",
        '"""',
        'from django.urls import include, path',
        'from rest_framework.routers import DefaultRouter',
        'from . import views',
        'router = DefaultRouter()',
        "router.register(r'products', views.ProductViewSet)",
        'auth_patterns = [',
        "    path('login/', views.login),",
        ']',
        'urlpatterns = [',
        "    path('api/', include(router.urls)),",
        "    path('auth/', include(auth_patterns)),",
        "    path('session/', include(([path('end/', views.end)], 'session'))),",
        ']',
      ].join('\n'),
      'shop/views.py': 'def login(request): ...\ndef end(request): ...\n',
      'manage.py': 'import django\n',
    },
    [
      'GET /api/ shop/urls.py:8',
      'ANY /api/products/ shop/urls.py:9',
      'ANY /auth/login/ shop/urls.py:11',
      'ANY /session/end/ shop/urls.py:16',
    ],
  ],
  [
    'Django views: their methods from the class, its generic bases, decorators or as_view',
    {
      'site/urls.py':
        "from django.urls import include, path\nurlpatterns = [path('catalog/', include('catalog.urls'))]",
      'catalog/urls.py': [
        'from django.urls import path',
        'from . import views',
        'from .views import BookCreate',
        'urlpatterns = [',
        "    path('', views.index, name='index'),",
        "    path('books/', views.BookListView.as_view()),",
        "    path('book/create/', BookCreate.as_view()),",
        "    path('book/<int:pk>/delete/', views.BookDelete.as_view()),",
        "    path('api/books/', views.BookList.as_view()),",
        "    path('api/books/<int:pk>/', views.BookSet.as_view({'get': 'retrieve', 'put': 'update'})),",
        "    path('ping/', views.ping),",
        ']',
      ].join('\n'),
      'catalog/views.py': [
        'from django.views import generic',
        'from rest_framework.decorators import api_view',
        'def index(request): ...',
        'class BookListView(generic.ListView):',
        '    model = Book',
        'class BookCreate(CreateView):',
        '    model = Book',
        'class OwnedDelete(generic.DeleteView):',
        '    pass',
        'class BookDelete(OwnedDelete):',
        '    def get(self, request): ...',
        'class BookList(APIView):',
        '    def get(self, request): ...',
        '    def post(self, request): ...',
        '    def helper(self):',
        '        def put(x): ...',
        "@api_view(['GET', 'POST'])",
        'def ping(request): ...',
      ].join('\n'),
    },
    [
      'ANY /catalog/ catalog/urls.py:5',
      'GET /catalog/books/ catalog/urls.py:6',
      'GET /catalog/book/create/ catalog/urls.py:7',
      'POST /catalog/book/create/ catalog/urls.py:7',
      'GET /catalog/book/<int:pk>/delete/ catalog/urls.py:8',
      'POST /catalog/book/<int:pk>/delete/ catalog/urls.py:8',
      'DELETE /catalog/book/<int:pk>/delete/ catalog/urls.py:8',
      'GET /catalog/api/books/ catalog/urls.py:9',
      'POST /catalog/api/books/ catalog/urls.py:9',
      'GET /catalog/api/books/<int:pk>/ catalog/urls.py:10',
      'PUT /catalog/api/books/<int:pk>/ catalog/urls.py:10',
      'GET /catalog/ping/ catalog/urls.py:11',
      'POST /catalog/ping/ catalog/urls.py:11',
    ],
  ],
  [
    'a trailing slash the framework serves is kept as declared',
    {
      'app/main.py':
        'from app.api import summaries\napp = FastAPI()\napp.include_router(summaries.router, prefix="/summaries")',
      'app/api/summaries.py': [
        'router = APIRouter()',
        '@router.get("/")',
        'def all(): ...',
        '@router.post("")',
        'def add(): ...',
        '@router.get("/{id}/")',
        'def one(): ...',
      ].join('\n'),
      'main.go': [
        'func main() {',
        '  r := gin.Default()',
        '  api := r.Group("/api")',
        '  api.GET("/users/", list)',
        '  users := api.Group("/users/")',
        '  users.GET("", count)',
        '  users.POST("/", add)',
        '}',
      ].join('\n'),
    },
    [
      'GET /summaries/ app/api/summaries.py:2',
      'POST /summaries app/api/summaries.py:4',
      'GET /summaries/{id}/ app/api/summaries.py:6',
      'GET /api/users/ main.go:4',
      'GET /api/users/ main.go:6',
      'POST /api/users/ main.go:7',
    ],
  ],
  [
    'a Flask blueprint made in its package and used by a module of it',
    {
      'app/__init__.py': [
        'from flask import Flask',
        'from app.api import bp as api_bp',
        'app = Flask(__name__)',
        "app.register_blueprint(api_bp, url_prefix='/api')",
      ].join('\n'),
      'app/api/__init__.py': [
        'from flask import Blueprint',
        "bp = Blueprint('api', __name__)",
        'from app.api import users',
      ].join('\n'),
      'app/api/users.py': [
        'from app.api import bp',
        "@bp.route('/users', methods=['GET'])",
        'def users(): ...',
      ].join('\n'),
    },
    ['GET /api/users app/api/users.py:2'],
  ],
  [
    'FastAPI routers with prefixes of their own including one another',
    {
      'svc/api/__init__.py': [
        'from fastapi import APIRouter',
        'from .v1 import router as v1_router',
        'router = APIRouter(prefix="/api")',
        'router.include_router(v1_router)',
      ].join('\n'),
      'svc/api/v1/__init__.py': [
        'from fastapi import APIRouter',
        'from .login import router as login_router',
        'router = APIRouter(prefix="/v1")',
        'router.include_router(login_router)',
      ].join('\n'),
      'svc/api/v1/login.py': [
        'router = APIRouter(tags=["login"])',
        '@router.post("/login")',
        'def login(): ...',
      ].join('\n'),
    },
    ['POST /api/v1/login svc/api/v1/login.py:2'],
  ],
  [
    'gin routes at the end of a chain, and paths without their leading slash',
    {
      'router/router.go': [
        'package router',
        'func Create(g *gin.Engine) {',
        '  g.Group("/user").Use(auth.Optional).POST("", createUser)',
        '  g.GET("version", version)',
        '  client := g.Group("")',
        '  client.GET("current/user", me)',
        '}',
      ].join('\n'),
    },
    [
      'POST /user router/router.go:3',
      'GET /version router/router.go:4',
      'GET /current/user router/router.go:6',
    ],
  ],
  [
    'chi routers of values made on the spot, and routes after middleware',
    {
      'cmd/main.go': [
        'package main',
        'func main() {',
        '  r := chi.NewRouter()',
        '  r.Route("/articles", func(r chi.Router) {',
        '    r.With(paginate).Get("/", list)',
        '  })',
        '  r.Mount("/users", usersResource{}.Routes())',
        '  r.Mount("/todos", todosResource{}.Routes())',
        '}',
      ].join('\n'),
      'cmd/users.go': [
        'package main',
        'func (rs usersResource) Routes() chi.Router {',
        '  r := chi.NewRouter()',
        '  r.Get("/", rs.List)',
        '  return r',
        '}',
      ].join('\n'),
      'cmd/todos.go': [
        'package main',
        'func (rs todosResource) Routes() chi.Router {',
        '  r := chi.NewRouter()',
        '  r.Get("/{id}", rs.Get)',
        '  return r',
        '}',
      ].join('\n'),
    },
    ['GET /articles cmd/main.go:5', 'GET /todos/{id} cmd/todos.go:4', 'GET /users cmd/users.go:4'],
  ],
  [
    'a global prefix read from a settings key, paths it leaves out, and versions in the URI',
    {
      'src/main.ts': [
        'const app = await NestFactory.create(AppModule);',
        'const configService = app.get(ConfigService);',
        "app.setGlobalPrefix(configService.getOrThrow('app.apiPrefix', { infer: true }), {",
        "  exclude: ['/', { path: 'users/health', method: RequestMethod.GET }],",
        '});',
        "app.enableVersioning({ type: VersioningType.URI, defaultVersion: '1' });",
      ].join('\n'),
      'src/config/app.config.ts': [
        "export default registerAs<AppConfig>('app', () => ({",
        "  name: process.env.APP_NAME || 'app',",
        "  apiPrefix: process.env.API_PREFIX || 'api',",
        '}));',
      ].join('\n'),
      'src/users/users.controller.ts': [
        '@Controller()',
        'export class HomeController {',
        '  @Get()',
        '  info() {}',
        '}',
        '@Controller({',
        "  version: '2',",
        "  path: 'users',",
        '})',
        'export class UsersController {',
        '  @Get()',
        '  findAll() {}',
        "  @Version(['3', VERSION_NEUTRAL])",
        "  @Get(':id')",
        '  @HttpCode(HttpStatus.OK)',
        '  findOne() {}',
        "  @Get('health')",
        '  health() {}',
        "  @Version('4')",
        '  @Post()',
        '  @ApiOkResponse({',
        '    type: UserDto,',
        '  })',
        '  create() {}',
        '}',
      ].join('\n'),
    },
    [
      'GET /v1 src/users/users.controller.ts:3',
      'GET /api/v2/users src/users/users.controller.ts:11',
      'GET /api/v3/users/:id src/users/users.controller.ts:14',
      'GET /api/users/:id src/users/users.controller.ts:14',
      'GET /v2/users/health src/users/users.controller.ts:17',
      'POST /api/v4/users src/users/users.controller.ts:20',
    ],
  ],
  [
    'Express routers mounted from a table in a loop, and routes as chains of methods',
    {
      'src/app.js': [
        "const express = require('express');",
        "const routes = require('./routes');",
        'const app = express();',
        "app.use('/v1', routes);",
      ].join('\n'),
      'src/routes/index.js': [
        "const express = require('express');",
        "const authRoute = require('./auth.route');",
        "const userRoute = require('./user.route');",
        'const router = express.Router();',
        'const defaultRoutes = [',
        "  { path: '/auth', route: authRoute },",
        '  {',
        "    path: '/users',",
        '    route: userRoute,',
        '  },',
        '];',
        'defaultRoutes.forEach((route) => {',
        '  router.use(route.path, route.route);',
        '});',
        'module.exports = router;',
      ].join('\n'),
      'src/routes/user.route.js': [
        "const express = require('express');",
        'const router = express.Router();',
        'router',
        "  .route('/')",
        "  .post(auth('manageUsers'), validate(schema.create), users.create)",
        '  .get(users.list);',
        "router.route('/:userId').get(users.get).delete(users.remove);",
        "router.post('/:userId/avatar', users.avatar);",
        'module.exports = router;',
      ].join('\n'),
    },
    [
      'POST /v1/users src/routes/user.route.js:5',
      'GET /v1/users src/routes/user.route.js:6',
      'GET /v1/users/:userId src/routes/user.route.js:7',
      'DELETE /v1/users/:userId src/routes/user.route.js:7',
      'POST /v1/users/:userId/avatar src/routes/user.route.js:8',
    ],
  ],
  [
    'Express routers made and mounted in one chained expression, across files',
    {
      'server.js': "import routes from './routes';\nconst app = express();\napp.use(routes);",
      'routes/index.js': [
        "import users from './users';",
        'const api = Router().use(users);',
        "module.exports = Router().use('/api', api);",
      ].join('\n'),
      'routes/users.js': [
        'const router = Router();',
        "router.get('/users', list);",
        'export default router;',
      ].join('\n'),
    },
    ['GET /api/users routes/users.js:2'],
  ],
  [
    'Express routers reached through a namespace import and through re-exports',
    {
      'src/main.js': [
        "import * as sync from './app-sync.js';",
        "import { users, posts } from './routes';",
        "const v2 = require('./legacy');",
        'const app = express();',
        "app.use('/sync', sync.handlers);",
        "app.use('/users', users);",
        "app.use('/posts', posts);",
        "app.use('/v2/orders', v2.orders);",
      ].join('\n'),
      'src/app-sync.js': [
        'const app = express();',
        "app.post('/upload', h);",
        'export { app as handlers };',
      ].join('\n'),
      'src/routes/index.js': [
        "export { router as users } from './users';",
        "export { default as posts } from './posts';",
      ].join('\n'),
      'src/routes/users.js': "export const router = Router();\nrouter.get('/:id', one);",
      'src/routes/posts.js': "const r = express.Router();\nr.get('/', list);\nexport default r;",
      'src/legacy/index.js': "const orders = require('./orders');\nmodule.exports = { orders };",
      'src/legacy/orders.js': [
        'const router = require("express").Router();',
        "router.delete('/:id', remove);",
        'module.exports = router;',
      ].join('\n'),
    },
    [
      'POST /sync/upload src/app-sync.js:2',
      'DELETE /v2/orders/:id src/legacy/orders.js:2',
      'GET /posts src/routes/posts.js:2',
      'GET /users/:id src/routes/users.js:2',
    ],
  ],
  [
    'an Express router held by an instance of an imported class, behind an object of requires',
    {
      'server.js': [
        "const routes = require('./routes');",
        'const app = express();',
        "app.use('/api', routes.shop);",
      ].join('\n'),
      'routes/index.js': "module.exports = {\n  shop: require('./shop'),\n};",
      'routes/shop.js': [
        "import { ShopRouter } from './shop-router.js';",
        'const shop = new ShopRouter({ db });',
        'const router = express.Router();',
        "router.use('/shop', shop.Router);",
        'module.exports = router;',
      ].join('\n'),
      'routes/shop-router.js': [
        'export class ShopRouter {',
        '  get Router() {',
        '    return this.router;',
        '  }',
        '  constructor({ db }) {',
        '    this.router = express.Router();',
        "    this.router.post('/order', (req, res) => db.save(req.body));",
        '  }',
        '}',
      ].join('\n'),
    },
    ['POST /api/shop/order routes/shop-router.js:7'],
  ],
  [
    'Rails routes files drawn in from inside a block serve under its prefix, and so do the files they draw in',
    {
      'config/routes.rb': [
        'Rails.application.routes.draw do',
        '  namespace :admin do',
        '    draw(:admin)',
        '  end',
        '  draw :api',
        'end',
      ].join('\n'),
      'config/routes/admin.rb':
        'resources :reports, only: :index\nscope "audit" do\n  draw "audit"\nend',
      'config/routes/audit.rb': 'get "log", to: "audit#log"',
      'config/routes/api.rb': 'get "ping", to: "health#ping"',
    },
    [
      'GET /admin/reports config/routes/admin.rb:1',
      'GET /ping config/routes/api.rb:1',
      'GET /admin/audit/log config/routes/audit.rb:1',
    ],
  ],
  [
    "Rails engines of the repository serve their own routes under their mount, also beside the application's routes in one file, a gem's engine nothing",
    {
      'config/routes.rb': [
        'Rails.application.routes.draw do',
        '  mount Blog::Engine => "/blog"',
        '  scope "/admin" do',
        '    mount Reports::Engine, at: "stats", as: "reports"',
        '  end',
        '  mount Sidekiq::Web => "/sidekiq"',
        '  mount Doorkeeper::Engine => "/oauth"',
        '  resources :pages, only: :index',
        'end',
      ].join('\n'),
      'engines/blog/config/routes.rb': [
        'Blog::Engine.routes.draw do',
        '  resources :articles, only: [:index, :show]',
        '  root to: "articles#index"',
        'end',
      ].join('\n'),
      'engines/reports/config/routes.rb':
        'Reports::Engine.routes.draw do\n  get "daily", to: "reports#daily"\nend',
      'engines/fleet/config/routes.rb': [
        'Rails.application.routes.draw do',
        '  mount Fleet::Engine, at: "fleet"',
        '  get "status", to: "status#show"',
        'end',
        'Fleet::Engine.routes.draw do',
        '  resources :trucks, only: [:index]',
        'end',
      ].join('\n'),
    },
    [
      'GET /pages config/routes.rb:8',
      'GET /blog/articles engines/blog/config/routes.rb:2',
      'GET /blog/articles/:id engines/blog/config/routes.rb:2',
      'GET /blog engines/blog/config/routes.rb:3',
      'GET /status engines/fleet/config/routes.rb:3',
      'GET /fleet/trucks engines/fleet/config/routes.rb:6',
      'GET /admin/stats/daily engines/reports/config/routes.rb:2',
    ],
  ],
  [
    'Spring Boot applications under their context path and servlet path, from the settings and the profiles they activate',
    {
      'shop/src/main/resources/application.properties': [
        '# server.servlet.context-path=/old',
        'server.servlet.context-path=/shop/',
        'spring.profiles.active=prod',
      ].join('\n'),
      'shop/src/main/resources/application-prod.properties': 'spring.mvc.servlet.path=/api',
      'shop/src/main/resources/application-dev.properties': 'server.servlet.context-path=/dev',
      'shop/src/main/java/com/shop/ItemController.java': [
        '@RestController',
        '@RequestMapping("/items")',
        'public class ItemController {',
        '  @GetMapping("/{id}")',
        '  List<Item> all() {}',
        '}',
      ].join('\n'),
      'admin/src/main/resources/application.yml': [
        'server:',
        '  port: 8081',
        '  servlet:',
        '    context-path: ${ADMIN_PATH:/admin}',
        '---',
        'spring:',
        '  config:',
        '    activate:',
        '      on-profile: local',
        'server.servlet.context-path: /local',
      ].join('\n'),
      'admin/src/main/java/com/admin/UserController.java': [
        '@RestController',
        '@RequestMapping("/users")',
        'public class UserController {',
        '  @GetMapping("/")',
        '  List<Item> all() {}',
        '}',
      ].join('\n'),
      'billing/src/main/resources/application.yml':
        'server:\n  servlet:\n    context-path: ${BILLING_PATH}',
      'billing/src/main/java/com/billing/RootController.java': [
        '@RestController',
        '@RequestMapping("/billing")',
        'public class RootController {',
        '  @GetMapping("/all")',
        '  List<Item> all() {}',
        '}',
      ].join('\n'),
    },
    [
      'GET /admin/users/ admin/src/main/java/com/admin/UserController.java:4',
      'GET /billing/all billing/src/main/java/com/billing/RootController.java:4',
      'GET /shop/api/items/{id} shop/src/main/java/com/shop/ItemController.java:4',
    ],
  ],
  [
    'Express routers built by functions of other modules, called where they are mounted',
    {
      'app.js': [
        "const express = require('express');",
        "const makeTags = require('./routes/tags');",
        'const app = express();',
        "app.use('/users', require('./routes/users')());",
        "app.use('/posts', require('./routes/posts')(db, cfg));",
        "app.use('/tags', makeTags(db));",
      ].join('\n'),
      'routes/users.js': [
        "const express = require('express');",
        'module.exports = () => {',
        '  const router = express.Router();',
        "  router.get('/', list);",
        '  return router;',
        '};',
      ].join('\n'),
      'routes/posts.js': [
        "const { Router } = require('express');",
        'module.exports = function (db, cfg) {',
        '  const r = Router();',
        "  r.post('/:id', add);",
        '  return r;',
        '};',
      ].join('\n'),
      'routes/tags.js': [
        'export default function tags(db) {',
        '  const router = express.Router();',
        "  router.delete('/:id', remove);",
        '  return router;',
        '}',
      ].join('\n'),
    },
    [
      'POST /posts/:id routes/posts.js:4',
      'DELETE /tags/:id routes/tags.js:3',
      'GET /users routes/users.js:4',
    ],
  ],
  [
    'Express routes registered by functions handed the router, under a prefix a settings object of another module gives',
    {
      'tsconfig.json': '{"compilerOptions":{"baseUrl":".","paths":{"@/*":["src/*"]}}}',
      'src/config/index.ts': [
        'export default {',
        '  port: parseInt(process.env.PORT, 10),',
        "  jobs: { user: 'admin' },",
        '  api: {',
        "    prefix: '/api',",
        '  },',
        '};',
      ].join('\n'),
      'src/loaders/express.ts': [
        "import routes from '@/api';",
        "import config from '@/config';",
        'export default ({ app }: { app: express.Application }) => {',
        "  app.get('/status', ok);",
        '  app.use(config.api.prefix, routes());',
        '};',
      ].join('\n'),
      'src/api/index.ts': [
        "import { Router } from 'express';",
        "import auth from './routes/auth';",
        "import user from './routes/user';",
        'export default () => {',
        '  const app = Router();',
        '  auth(app);',
        '  user(app);',
        '  return app;',
        '};',
      ].join('\n'),
      'src/api/routes/auth.ts': [
        "import { Router } from 'express';",
        'const route = Router();',
        'export default (app: Router) => {',
        "  app.use('/auth', route);",
        "  route.post('/signup', signUp);",
        '};',
      ].join('\n'),
      'src/api/routes/user.ts': [
        "import { Router } from 'express';",
        'export default (router: Router) => {',
        "  router.get('/users/me', me);",
        '};',
      ].join('\n'),
    },
    [
      'POST /api/auth/signup src/api/routes/auth.ts:5',
      'GET /api/users/me src/api/routes/user.ts:3',
      'GET /status src/loaders/express.ts:4',
    ],
  ],
  [
    'Express mount and route paths given by names other modules export, alone, in templates and in sums',
    {
      'config.js': "exports.API_PREFIX = '/api/v1';\nmodule.exports.ADMIN = '/admin';",
      'paths.js': "export const paths = {\n  posts: '/posts',\n};\nexport const SHOP = '/shop';",
      'app.js': [
        "const { API_PREFIX, ADMIN } = require('./config');",
        "import { paths } from './paths';",
        "import * as all from './paths';",
        'const app = express();',
        "app.use(`${API_PREFIX}/auth`, require('./auth'));",
        "app.use(ADMIN + '/tools', require('./tools'));",
        "app.use(paths.posts, require('./posts'));",
        "app.use(all.SHOP, require('./shop'));",
        "app.use(`${UNKNOWN}/x`, require('./x'));",
        'app.get(`${API_PREFIX}/health`, ok);',
        'app.get(`${paths.posts}/:id/${slug}`, one);',
      ].join('\n'),
      'auth.js':
        "const router = express.Router();\nrouter.get('/login', h);\nmodule.exports = router;",
      'tools.js': "const router = express.Router();\nrouter.get('/', h);\nmodule.exports = router;",
      'posts.js':
        "const router = express.Router();\nrouter.get('/:id', h);\nmodule.exports = router;",
      'shop.js':
        "const router = express.Router();\nrouter.post('/cart', h);\nmodule.exports = router;",
      'x.js': "const router = express.Router();\nrouter.get('/a', h);\nmodule.exports = router;",
    },
    [
      'GET /api/v1/health app.js:10',
      'GET /posts/:id/:slug app.js:11',
      'GET /api/v1/auth/login auth.js:2',
      'GET /posts/:id posts.js:2',
      'POST /shop/cart shop.js:2',
      'GET /admin/tools tools.js:2',
      'GET /x/a x.js:2',
    ],
  ],
  [
    'Express routers mounted from a literal table of pairs in a loop',
    {
      'app.js': [
        'const app = express();',
        "const users = require('./users');",
        "import posts from './posts';",
        "const routes = [\n  ['/users', users],\n  ['/posts', posts],\n];",
        'for (const [path, router] of routes) {',
        '  app.use(path, router);',
        '}',
      ].join('\n'),
      'users.js':
        "const router = express.Router();\nrouter.get('/', list);\nmodule.exports = router;",
      'posts.js':
        "const router = express.Router();\nrouter.get('/:id', one);\nexport default router;",
    },
    ['GET /posts/:id posts.js:2', 'GET /users users.js:2'],
  ],
  [
    'a Koa router of another module nested under a prefixed router',
    {
      'app.js': [
        "const Koa = require('koa');",
        "const Router = require('@koa/router');",
        "const users = require('./users');",
        'const app = new Koa();',
        "const router = new Router({ prefix: '/api' });",
        "router.use('/users', users.routes(), users.allowedMethods());",
        'app.use(router.routes());',
      ].join('\n'),
      'users.js': [
        "const Router = require('@koa/router');",
        'const router = new Router();',
        "router.get('/:id', h);",
        'module.exports = router;',
      ].join('\n'),
    },
    ['GET /api/users/:id users.js:3'],
  ],
  [
    'Spring mapping paths from text constants of other classes, by type and by static import',
    {
      'src/main/java/com/x/web/ApiPaths.java': [
        'public final class ApiPaths {',
        '  public static final String API = "/api/v1";',
        '  public static final String USERS = API + "/users";',
        '  public static final String BY_ID = "/{id}";',
        '}',
      ].join('\n'),
      'src/main/java/com/x/web/Routes.java': [
        'public interface Routes {',
        '  String SEARCH = "/search";',
        '}',
      ].join('\n'),
      'src/main/java/com/x/web/UserController.java': [
        'import static com.x.web.ApiPaths.BY_ID;',
        '@RestController',
        '@RequestMapping(ApiPaths.USERS)',
        'public class UserController {',
        '  @GetMapping(BY_ID)',
        '  User one() {}',
        '  @GetMapping(Routes.SEARCH)',
        '  List<User> search() {}',
        '}',
      ].join('\n'),
    },
    [
      'GET /api/v1/users/{id} src/main/java/com/x/web/UserController.java:5',
      'GET /api/v1/users/search src/main/java/com/x/web/UserController.java:7',
    ],
  ],
  [
    'Spring mapping paths with settings placeholders: the setting, else the default, else no prefix',
    {
      'src/main/resources/application.yml': 'openapi:\n  store:\n    base-path: /v3',
      'src/main/java/com/x/StoreController.java': [
        '@RestController',
        '@RequestMapping("${openapi.store.base-path:/v2}")',
        'public class StoreController {',
        '  @GetMapping("/orders")',
        '  List<Order> orders() {}',
        '}',
      ].join('\n'),
      'src/main/java/com/x/PingController.java': [
        '@RestController',
        '@RequestMapping("${ping.path:/ping}")',
        'public class PingController {',
        '  @GetMapping("/now")',
        '  Pong now() {}',
        '  @GetMapping("${ping.extra}/later")',
        '  Pong later() {}',
        '}',
      ].join('\n'),
      'src/main/kotlin/com/x/TagController.kt': [
        'const val TAGS = "/tags"',
        '@RestController',
        '@RequestMapping("\\${openapi.store.base-path:/v2}")',
        'class TagController {',
        '    @GetMapping("${TAGS}/{id}")',
        '    fun one(): Tag = TODO()',
        '}',
      ].join('\n'),
    },
    [
      'GET /ping/now src/main/java/com/x/PingController.java:4',
      'GET /v3/orders src/main/java/com/x/StoreController.java:4',
      'GET /v3/tags/{id} src/main/kotlin/com/x/TagController.kt:5',
    ],
  ],
  [
    "Spring interfaces of mappings served under the class path of the controller implementing them, in Java and Kotlin, the controller's in place of the interface's own",
    {
      'src/main/java/com/x/api/PetApi.java': [
        'public interface PetApi {',
        '  @GetMapping("/pets/{id}")',
        '  Pet one(@PathVariable long id);',
        '  @RequestMapping(value = "/pets", method = RequestMethod.POST)',
        '  Pet add(Pet pet);',
        '}',
      ].join('\n'),
      'src/main/java/com/x/web/PetController.java': [
        '@RestController',
        '@RequestMapping("/api")',
        '// class Legacy implements StoreApi {',
        'public class PetController extends Base<Pet> implements PetApi, Serializable {',
        '  public Pet one(long id) { return null; }',
        '}',
      ].join('\n'),
      'src/main/kotlin/com/x/api/StoreApi.kt': [
        'interface StoreApi {',
        '    @GetMapping("/orders")',
        '    fun orders(): List<Order>',
        '}',
      ].join('\n'),
      'src/main/kotlin/com/x/web/StoreController.kt': [
        '@RestController',
        '@RequestMapping("/store")',
        'class StoreController(private val service: StoreService) : StoreApi {',
        '    override fun orders() = service.all()',
        '}',
      ].join('\n'),
      'src/main/java/com/x/api/TagApi.java': [
        '@RequestMapping("/tags")',
        'public interface TagApi {',
        '  @GetMapping',
        '  List<Tag> all();',
        '}',
      ].join('\n'),
      'src/main/java/com/x/api/NoteApi.java': [
        '@RequestMapping("/notes")',
        'public interface NoteApi {',
        '  @GetMapping',
        '  List<Note> all();',
        '  @GetMapping("/{id}")',
        '  Note one(long id);',
        '}',
      ].join('\n'),
      'src/main/java/com/x/web/NoteController.java': [
        '@RestController',
        '@RequestMapping("/v2/notes")',
        'public class NoteController implements NoteApi {}',
      ].join('\n'),
    },
    [
      'GET /v2/notes src/main/java/com/x/api/NoteApi.java:3',
      'GET /v2/notes/{id} src/main/java/com/x/api/NoteApi.java:5',
      'GET /api/pets/{id} src/main/java/com/x/api/PetApi.java:2',
      'POST /api/pets src/main/java/com/x/api/PetApi.java:4',
      'GET /tags src/main/java/com/x/api/TagApi.java:3',
      'GET /store/orders src/main/kotlin/com/x/api/StoreApi.kt:2',
    ],
  ],
  [
    'Fastify plugins registered under prefixes, and a Hono application mounted on another',
    {
      'src/server.js': [
        "import Fastify from 'fastify';",
        "import users from './routes/users.js';",
        'const fastify = Fastify();',
        "fastify.register(users, { prefix: '/api/users' });",
        "fastify.register(import('./routes/admin.js'), { prefix: '/admin' });",
      ].join('\n'),
      'src/routes/users.js': [
        'export default async function users(fastify) {',
        "  fastify.get('/:id', one);",
        "  fastify.route({ method: 'DELETE', url: '/:id', handler: remove });",
        '}',
      ].join('\n'),
      'src/routes/admin.js': [
        'export default async function (fastify, opts) {',
        "  fastify.post('/reset', reset);",
        '}',
      ].join('\n'),
      'edge/app.ts': [
        "import { Hono } from 'hono';",
        "import books from './books';",
        "const app = new Hono().basePath('/api');",
        "app.route('/books', books);",
        'export default app;',
      ].join('\n'),
      'edge/books.ts': [
        "import { Hono } from 'hono';",
        'const books = new Hono();',
        "books.get('/:id', (c) => c.json({}));",
        'export default books;',
      ].join('\n'),
    },
    [
      'GET /api/books/:id edge/books.ts:3',
      'POST /admin/reset src/routes/admin.js:2',
      'GET /api/users/:id src/routes/users.js:2',
      'DELETE /api/users/:id src/routes/users.js:3',
    ],
  ],
  [
    "routers of one Express file under a prefix another module's constant gives, and what they mount",
    {
      'config.js': "module.exports = { API_PREFIX: '/api/v2' };",
      'server.js': [
        "const { API_PREFIX } = require('./config');",
        "const users = require('./users');",
        'const app = express();',
        'const api = express.Router();',
        "api.get('/health', ok);",
        "api.route('/items').get(list);",
        "api.use('/users', users);",
        'app.use(API_PREFIX, api);',
        'const legacy = express.Router();',
        "legacy.get('/old', old);",
        'app.use(LEGACY_BASE, legacy);',
      ].join('\n'),
      'users.js':
        "const router = express.Router();\nrouter.get('/:id', one);\nmodule.exports = router;",
    },
    [
      'GET /api/v2/health server.js:5',
      'GET /api/v2/items server.js:6',
      'GET /old server.js:10',
      'GET /api/v2/users/:id users.js:2',
    ],
  ],
];

describe('endpoints of framework layouts', () => {
  it.each(layouts)('%s', (_name, files, expected) => {
    const m = analyse(files);
    expect(m.endpoints.map((e) => `${e.method} ${e.path} ${e.file}:${e.line}`)).toEqual(expected);
  });
});

// Frameworks and databases that their code names without a package manifest the analyser reads:
// Rails and Laravel by what their files require and use, chi and GORM by their imports, the
// database by the settings or the driver that names it.
const stacks: [string, Repo, string[], string[]][] = [
  [
    'a Rails application with its database settings',
    {
      'config/application.rb': 'require_relative "boot"\nrequire "rails/all"\n',
      'config/database.yml': 'default: &default\n  adapter: postgresql\n',
      'app/models/user.rb': 'class User < ApplicationRecord\nend\n',
    },
    ['Rails'],
    ['PostgreSQL'],
  ],
  [
    'a Laravel application with its framework committed under vendor',
    {
      'routes/web.php':
        "<?php\nuse Illuminate\\Support\\Facades\\Route;\nRoute::get('/items', fn () => 'x');\n",
      'app/Models/Item.php':
        '<?php\nnamespace App\\Models;\nuse Illuminate\\Database\\Eloquent\\Model;\nclass Item extends Model {}\n',
      'vendor/laravel/framework/src/Illuminate/Support/Facades/Route.php': '<?php\n',
    },
    ['Eloquent', 'Laravel'],
    ['Banco de dados'],
  ],
  [
    'a chi service with GORM on SQLite',
    {
      'main.go':
        'package main\n\nimport "github.com/go-chi/chi/v5"\n\nfunc main() {\n\tr := chi.NewRouter()\n\tr.Get("/items", list)\n}\n',
      'store/db.go':
        'package store\n\nimport (\n\t"gorm.io/driver/sqlite"\n\t"gorm.io/gorm"\n)\n\nfunc Open() {\n\tgorm.Open(sqlite.Open("app.db"), &gorm.Config{})\n}\n',
      'go.mod': 'module example.com/shop\n\ngo 1.22\n',
    },
    ['GORM', 'chi'],
    ['SQLite'],
  ],
];

describe('technologies and databases of framework layouts', () => {
  it.each(stacks)('%s', (_name, files, tech, externals) => {
    const m = analyse(files);
    expect([...new Set(m.components.flatMap((c) => c.tech))].sort()).toEqual(tech);
    expect(m.externals.map((e) => e.name)).toEqual(externals);
  });
});

describe('Python imports', () => {
  it('resolve to a folder of the repository only where a first name can stand', () => {
    // `config` is a package: its folder `config/django` is `config.django`, and `django` is
    // the outside package.
    const m = analyse({
      'config/__init__.py': '',
      'config/django/__init__.py': '',
      'config/django/base.py': "INSTALLED_APPS = ['shop']\n",
      'shop/models.py': 'from django.db import models\nclass Order(models.Model): ...\n',
      'shop/views.py':
        'import django\nfrom django.http import JsonResponse\nfrom .models import Order\n',
    });
    expect({
      components: m.components.map((c) => [c.id, c.tech]),
      dependencies: m.dependencies,
    }).toEqual({
      components: [
        ['shop', ['Django']],
        ['config/django', []],
        ['config#direct', []],
      ],
      dependencies: [],
    });
  });
});

describe('request scenes', () => {
  it('tell of the outside services the handler itself reaches, not all its part uses', () => {
    // Both routes name handlers of the services part, which answers: the post is saved with
    // PostgreSQL only, the checkout pays with Stripe only.
    const m = analyse({
      'package.json': JSON.stringify({
        name: 'blog',
        main: 'src/app.js',
        dependencies: { express: '4', pg: '8', stripe: '14' },
      }),
      'src/app.js': [
        "const express = require('express');",
        'const app = express();',
        "app.use('/api', require('./routes/posts'));",
        "app.use('/api', require('./routes/checkout'));",
      ].join('\n'),
      'src/routes/posts.js': [
        "const { savePost } = require('../services/posts');",
        'const router = require("express").Router();',
        "router.post('/posts', savePost);",
        'module.exports = router;',
      ].join('\n'),
      'src/routes/checkout.js': [
        "const { pay } = require('../services/payments');",
        'const router = require("express").Router();',
        "router.post('/checkout', pay);",
        'module.exports = router;',
      ].join('\n'),
      'src/services/posts.js':
        "const { Pool } = require('pg');\nconst pool = new Pool();\nexports.savePost = (req) => pool.query('insert into posts values ($1)', [req.body.title]);",
      'src/services/payments.js':
        "const Stripe = require('stripe');\nconst stripe = new Stripe('k');\nexports.pay = (req) => stripe.charges.create({ amount: req.body.amount });",
    });
    expect(m.flows.map((f) => [f.id, f.steps.map((s) => s.text.en)])).toEqual([
      [
        'request:POST /api/checkout',
        [
          'The user sends a request to the business rules: create checkout',
          'The business rules send the payment using the payments',
          'The business rules send back the answer',
        ],
      ],
      [
        'request:POST /api/posts',
        [
          'The user sends a request to the business rules: create posts',
          'The business rules save the new post in the database',
          'The database confirms to the business rules: the post was saved',
          'The business rules send back the answer',
        ],
      ],
    ]);
  });
});

describe('request scenes of an application factory', () => {
  it('leave out the services the factory wires for the whole application', () => {
    const m = analyse({
      'app/__init__.py': [
        'import rq',
        'from flask import Flask',
        'from flask_sqlalchemy import SQLAlchemy',
        'db = SQLAlchemy()',
        'def create_app():',
        '    app = Flask(__name__)',
        "    app.task_queue = rq.Queue('tasks')",
        '    return app',
      ].join('\n'),
      'app/models.py':
        'from app import db\nclass Token(db.Model):\n    id = db.Column(db.Integer)\n',
      'app/tokens.py': [
        'from app import db',
        'from app.models import Token',
        "@bp.route('/tokens', methods=['POST'])",
        'def get_token():',
        '    db.session.add(Token())',
      ].join('\n'),
    });
    expect(m.flows.map((f) => [f.id, f.steps.map((s) => s.text.en)])).toEqual([
      [
        'request:POST /tokens',
        [
          'The user sends a request to the app: create tokens',
          'The app saves the new token in the database',
          'The database confirms to the app: the token was saved',
          'The app sends back the answer',
        ],
      ],
    ]);
  });
});

describe('request scenes follow the handler', () => {
  const requests = (m: ProjectModel) =>
    m.flows
      .filter((f) => f.kind === 'request')
      .map((f) => [f.title.en, f.steps.map((s) => s.text.en)]);

  it("answer from the controller a route table names, telling only what the action's code does", () => {
    // The routes file is the setup; the repos controller saves, the mailer of the same part
    // queues mail the action never sends.
    const m = analyse({
      Gemfile: "gem 'rails'\ngem 'pg'\ngem 'sidekiq'\n",
      'config/application.rb': 'require "rails/all"\n',
      'config/routes.rb':
        'Rails.application.routes.draw do\n  resources :repos, only: [:create]\n  get "archive", to: "gone#show"\nend\n',
      'app/controllers/repos_controller.rb':
        'class ReposController < ApplicationController\n  def create\n    @repo = Repo.new(repo_params)\n    @repo.save\n    render json: @repo\n  end\nend\n',
      'app/controllers/notices_controller.rb':
        'class NoticesController < ApplicationController\n  def create\n    NoticeJob.perform_later(params[:id])\n  end\nend\n',
      'app/models/repo.rb': 'class Repo < ApplicationRecord\nend\n',
    });
    expect(requests(m)).toEqual([
      [
        'Create repos',
        [
          'The user sends a request to the front desk: create repos',
          'The front desk saves the new repo in the database',
          'The database confirms to the front desk: the repo was saved',
          'The front desk sends back the answer',
        ],
      ],
      // gone#show is in no controller of the repository: the route's own file answers.
      [
        'Archive',
        [
          'The user sends a request to the setup: archive record',
          'The setup sends back the answer',
        ],
      ],
    ]);
  });

  it('say only what the route shows when its handler is not in the repository, and tell a redirect as no view', () => {
    const m = analyse({
      'package.json': JSON.stringify({
        name: 'x',
        main: 'app.js',
        dependencies: { express: '4', mongoose: '8' },
      }),
      'app.js': [
        "const express = require('express');",
        "const mongoose = require('mongoose');",
        "const Item = mongoose.model('Item', {});",
        'const app = express();',
        "app.get('/items', vendor.listItems);",
        "app.get('/orders', (req, res) => res.redirect('/items'));",
        "app.post('/notes', async (req, res) => res.json(await Item.create(req.body)));",
      ].join('\n'),
    });
    expect(requests(m)).toEqual([
      [
        'Create notes',
        [
          'The user sends a request to the app: create notes',
          'The app saves the new note in the database',
          'The database confirms to the app: the note was saved',
          'The app sends back the answer',
        ],
      ],
      [
        'List items',
        ['The user sends a request to the app: list items', 'The app sends back the answer'],
      ],
    ]);
  });

  // A Flask application whose handlers live in app/auth.py and whose app/cache part holds
  // helpers; what a scene says each part does is what that part's own code does.
  const flask = (auth: string[], cache: string[]): Repo => ({
    'requirements.txt': 'flask\nflask-sqlalchemy\npsycopg2\nsendgrid\n',
    'app/__init__.py': 'from flask_sqlalchemy import SQLAlchemy\ndb = SQLAlchemy()\n',
    'app/models.py': 'from app import db\nclass User(db.Model):\n    id = db.Column(db.Integer)\n',
    'app/auth.py': [
      'from flask import Blueprint, redirect',
      'from app import db',
      'from app.models import User',
      'from app.cache import clear_user_session',
      "auth = Blueprint('auth', __name__)",
      ...auth,
    ].join('\n'),
    'app/cache/__init__.py': ['from app import db', 'from app.models import User', ...cache].join(
      '\n',
    ),
  });
  it.each([
    [
      'the handler commits itself and calls a helper of another part for something else',
      flask(
        [
          "@auth.route('/profile/<int:id>', methods=['POST'])",
          'def update_profile(id):',
          '    user = User.query.filter_by(id=id).first()',
          '    user.name = "x"',
          '    db.session.commit()',
          '    clear_user_session(user_id=user.id)',
          "    return redirect('/')",
        ],
        ['def clear_user_session(user_id):', '    return user_id'],
      ),
      [
        [
          'Update profile',
          [
            'The user sends a request to the app: update profile',
            'The app updates the profile in the database',
            'The database confirms to the app: the profile was updated',
            'The app sends back the answer',
          ],
        ],
      ],
    ],
    [
      'the helper the handler calls is the one that writes',
      flask(
        [
          "@auth.route('/profile/<int:id>', methods=['POST'])",
          'def update_profile(id):',
          '    clear_user_session(user_id=id)',
          "    return redirect('/')",
        ],
        [
          'def clear_user_session(user_id):',
          '    User.query.filter_by(id=user_id).delete()',
          '    db.session.commit()',
        ],
      ),
      [
        [
          'Update profile',
          [
            'The user sends a request to the app: update profile',
            'The app hands the work to the cache rules',
            'The cache rules update the profile in the database',
            'The database confirms to the cache rules: the profile was updated',
            'The cache rules return the result to the app',
            'The app sends back the answer',
          ],
        ],
      ],
    ],
    [
      'the handler writes and a helper of another part sends the mail',
      flask(
        [
          "@auth.route('/profile/<int:id>', methods=['POST'])",
          'def update_profile(id):',
          '    db.session.commit()',
          '    clear_user_session(user_id=id)',
          "    return redirect('/')",
        ],
        ['import sendgrid', 'def clear_user_session(user_id):', '    send_email(user_id)'],
      ),
      [
        [
          'Update profile',
          [
            'The user sends a request to the app: update profile',
            'The app hands the work to the cache rules',
            'The app updates the profile in the database',
            'The database confirms to the app: the profile was updated',
            'The cache rules send the e-mail using the e-mail service',
            'The cache rules return the result to the app',
            'The app sends back the answer',
          ],
        ],
      ],
    ],
    [
      "a routed class answers each method with its own method, not the class's first",
      {
        'requirements.txt': 'flask\nflask-restx\nflask-sqlalchemy\npsycopg2\n',
        'app/__init__.py': 'from flask_sqlalchemy import SQLAlchemy\ndb = SQLAlchemy()\n',
        'app/models.py':
          'from app import db\nclass Note(db.Model):\n    id = db.Column(db.Integer)\n',
        'app/notes.py': [
          'from flask_restx import Namespace, Resource',
          'from app import db',
          'from app.models import Note',
          "ns = Namespace('notes')",
          "@ns.route('/notes')",
          'class NoteList(Resource):',
          '    def get(self):',
          '        return {"n": len(Note.query.all())}',
          '',
          '    def post(self):',
          '        db.session.add(Note())',
          '        db.session.commit()',
          '        return {}',
        ].join('\n'),
      },
      [
        [
          'Create notes',
          [
            'The user sends a request to the app: create notes',
            'The app saves the new note in the database',
            'The database confirms to the app: the note was saved',
            'The app sends back the answer',
          ],
        ],
        [
          'List notes',
          [
            'The user sends a request to the app: list notes',
            'The app looks up the notes in the database',
            'The database returns the list of notes to the app',
            'The app sends back the answer',
          ],
        ],
      ],
    ],
  ])('tell each step by the part whose code does it: %s', (_name, files, expected) => {
    expect(requests(analyse(files))).toEqual(expected);
  });
});
