import { describe, expect, it } from 'vitest';
import { makeResolver } from './imports';
import type { MountEdge } from './routes';
import {
  goFunctionLines,
  joinRoute,
  mountPrefixes,
  nestApplications,
  normRoutePath,
  prefixRoutes,
  readMounts,
  readRoutes,
  resolveMountFile,
} from './routes';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('path shapes', () => {
  it.each([
    [' ^users/$ ', '/users/'],
    ['/users/${id}', '/users/:id'],
    ['//a///b', '/a/b'],
    ['', '/'],
  ])('normRoutePath(%j)', (t, out) => expect(normRoutePath(t)).toBe(out));

  it.each([
    ['/api/', '/users', '/api/users'],
    ['/api', '', '/api'],
    ['', '', '/'],
    ['', 'x', '/x'],
  ])('joinRoute(%j, %j)', (p, q, out) => expect(joinRoute(p, q)).toBe(out));
});

describe('readRoutes', () => {
  it.each([
    [
      'FastAPI and Flask decorators',
      'api/items.py',
      [
        '@app.route("/items", methods=["GET", "POST"])',
        'def items():',
        '    pass',
        '# @app.get("/hidden")',
        '# def hidden(): pass',
        '@router.get("/users/{id}")',
        '@requires_auth',
        'async def user(id): ...',
        '@app.post("/orphan")',
        'x = 1',
      ].join('\n'),
      ['GET /items @1', 'POST /items @1', 'GET /users/{id} @6'],
    ],
    [
      'Django urls',
      'shop/urls.py',
      [
        'urlpatterns = [',
        "    path('api/', include('shop.api.urls')),",
        "    re_path(r'^orders/(?P<pk>[0-9]+)/?$', views.order),",
        "    path('', views.home),",
        ']',
        "router.register(r'products', ProductViewSet)",
      ].join('\n'),
      ['ANY /orders/<pk>/ @3', 'ANY / @4', 'ANY /products/ @6'],
    ],
    [
      'Rails resources',
      'config/routes.rb',
      [
        'Rails.application.routes.draw do',
        '  resources :posts do',
        '    resources :comments, only: [:index]',
        '    collection do',
        '      get :search',
        '    end',
        '  end',
        '  resource :profile, only: %i[show]',
        '  namespace :admin do',
        "    get 'stats', to: 'stats#index'",
        '  end',
        '  get :orphan',
        'end',
      ].join('\n'),
      [
        'GET /posts @2',
        'POST /posts @2',
        'GET /posts/new @2',
        'GET /posts/:id @2',
        'GET /posts/:id/edit @2',
        'PATCH /posts/:id @2',
        'PUT /posts/:id @2',
        'DELETE /posts/:id @2',
        'GET /posts/:post_id/comments @3',
        'GET /posts/search @5',
        'GET /profile @8',
        'GET /admin/stats @10',
      ],
    ],
    [
      'Rails root pages, of the application and of a namespace',
      'config/routes.rb',
      [
        'Rails.application.routes.draw do',
        '  root to: "pages#index"',
        '  namespace :admin do',
        '    root "dashboard#show"',
        '  end',
        '  scope "/:locale" do',
        "    root :to => 'home#index'",
        '  end',
        'end',
      ].join('\n'),
      ['GET / @2', 'GET /admin @4', 'GET /:locale @7'],
    ],
    [
      'Laravel',
      'routes/api.php',
      [
        '<?php',
        "Route::apiResource('photos', 'PhotoController');",
        "Route::apiResource('things', ThingController::class);",
        "Route::prefix('v1')->group(function () {",
        "    Route::get('/users', [UserController::class, 'index']);",
        "    Route::match(['get', 'post'], '/form', 'F@x');",
        '});',
        "Route::group(['prefix' => 'admin'], function () {",
        "    Route::resource('tags', 'TagController', ['only' => ['index', 'show']]);",
        '});',
      ].join('\n'),
      [
        'GET /photos @2',
        'POST /photos @2',
        'GET /photos/{photo} @2',
        'PUT /photos/{photo} @2',
        'PATCH /photos/{photo} @2',
        'DELETE /photos/{photo} @2',
        'GET /things @3',
        'POST /things @3',
        'GET /things/{thing} @3',
        'PUT /things/{thing} @3',
        'PATCH /things/{thing} @3',
        'DELETE /things/{thing} @3',
        'GET /v1/users @5',
        'GET /v1/form @6',
        'POST /v1/form @6',
        'GET /admin/tags @9',
        'GET /admin/tags/{tag} @9',
      ],
    ],
    [
      'Spring',
      'src/main/java/com/x/UserController.java',
      [
        '@RestController',
        '@RequestMapping("/api")',
        'public class UserController {',
        '  @GetMapping("/users")',
        '  List<User> all() {}',
        '  @RequestMapping(value = "/users/{id}", method = RequestMethod.DELETE)',
        '  void drop() {}',
        '  @PostMapping',
        '  void add() {}',
        '}',
      ].join('\n'),
      ['GET /api/users @4', 'DELETE /api/users/{id} @6', 'POST /api @8'],
    ],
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
      'Python routers made with their own prefix',
      'api/shop.py',
      [
        'users = APIRouter(prefix="/users")',
        "items: APIRouter = fastapi.APIRouter(tags=['x'], prefix='/items')",
        "bp = Blueprint('cart', __name__, url_prefix='/cart')",
        'plain = APIRouter()',
        '@users.get("/")',
        'def all_users(): ...',
        '@items.get("/")',
        'def all_items(): ...',
        '@bp.route("/add", methods=["POST"])',
        'def add(): ...',
        '@plain.get("/")',
        'def root(): ...',
        '@app.get("/health")',
        'def health(): ...',
      ].join('\n'),
      ['GET /users/ @5', 'GET /items/ @7', 'POST /cart/add @9', 'GET / @11', 'GET /health @13'],
    ],
    [
      'Api receivers need a server file',
      'client/calls.js',
      "api.get('/x', h)\nrouter.get('/y', h)",
      ['GET /y @2'],
    ],
    [
      'NestJS',
      'src/users.controller.ts',
      "@Controller('users')\nexport class UsersController {\n  @Get(':id')\n  one() {}\n  @Post()\n  add() {}\n}",
      ['GET /users/:id @3', 'POST /users @5'],
    ],
    [
      'Next route handlers',
      'web/app/(shop)/cart/route.ts',
      'export async function GET() {}\nexport const POST = async () => {}',
      ['GET /cart @1', 'POST /cart @2'],
    ],
    [
      'Next pages api',
      'pages/api/users/index.ts',
      'export default function h() {}',
      ['ANY /api/users @1'],
    ],
    ['root api folder', 'api/hello.js', 'export function GET() {}', ['GET /api/hello @1']],
    [
      'route file right in the app folder',
      'app/route.ts',
      'export function GET() {}',
      ['GET / @1'],
    ],
    ['pages api in a nested folder', 'src/pages/api/a/b.js', '', ['ANY /api/a/b @1']],
    ['no route by place', 'src/apiroute/route-helpers.ts', 'export function GET() {}', []],
    ['interface files are never read', 'app/cart/route.tsx', 'export function GET() {}', []],
    ['interface files are never read', 'pages/api/x.tsx', 'export default 1', []],
    ['tests are never read', 'tests/test_api.py', '@app.get("/x")\ndef x(): pass', []],
    [
      'Go example programs serve nothing of the application',
      'plugin/example/echo/echo.go',
      'package main\nfunc (c *Echo) RegisterWebhook(g *gin.RouterGroup) {\n  g.GET("/echo", h)\n}',
      [],
    ],
    [
      'Go packages in a folder of examples still serve',
      '_examples/shared/routes.go',
      'package shared\nfunc Register(g *gin.RouterGroup) {\n  g.GET("/echo", h)\n}',
      ['GET /echo @3'],
    ],
    [
      'Gin groups',
      'main.go',
      [
        'func main() {',
        '  r := gin.Default()',
        '  api := r.Group("/api")',
        '  v1 := api.Group("/v1")',
        '  api.GET("/ping", ping)',
        '  v1.POST("/items", add)',
        '  mux.HandleFunc("/h", h).Methods("GET", http.MethodPost)',
        '}',
        'func other() {',
        '  api.GET("/lost", h)',
        '}',
      ].join('\n'),
      ['GET /api/ping @5', 'POST /api/v1/items @6', 'GET /h @7', 'POST /h @7', 'GET /lost @10'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});

describe('Rails blocks', () => {
  it('reads no routes under a prefix longer than 1,000 characters', () => {
    // Each block adds "/posts/:post_id" (15 characters): 66 of them still fit, 67 do not.
    const found = readRoutes('config/routes.rb', 'resources :posts do\n'.repeat(200));
    expect(found[0]).toEqual({ method: 'GET', path: '/posts', line: 1 });
    expect(Math.max(...found.map((r) => r.line))).toBe(67);
    expect(found.filter((r) => r.line === 67)[0]!.path).toBe(
      '/posts/:post_id'.repeat(66) + '/posts',
    );
  });
});

describe('mounts', () => {
  it.each([
    [
      'api/main.py',
      'from app.api import users\napp.include_router(users.router, prefix="/users")\napp.register_blueprint(bp, url_prefix="/bp/")',
      [
        { prefix: '/users', line: 2, name: 'users.router', spec: null, func: '' },
        { prefix: '/bp', line: 3, name: 'bp', spec: null, func: '' },
      ],
    ],
    [
      'api/app.py',
      'app.register_blueprint(a)\napp.include_router(b.router)\napp.register_blueprint(c)',
      [
        { prefix: '', line: 1, name: 'a', spec: null, func: '' },
        { prefix: '', line: 2, name: 'b.router', spec: null, func: '' },
        { prefix: '', line: 3, name: 'c', spec: null, func: '' },
      ],
    ],
    [
      'site/urls.py',
      "urlpatterns = [path('api/', include('shop.urls')), re_path(r'^v2/', include(('x.urls', 'x')))]",
      [
        { prefix: '/api', line: 1, name: null, spec: 'shop.urls', func: '' },
        { prefix: '/v2', line: 1, name: null, spec: 'x.urls', func: '' },
      ],
    ],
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
      'cmd/main.go',
      'import (\n  "example.com/m/handlers"\n)\nfunc main() {\n  api := r.Group("/api")\n  handlers.Register(api.Group("/users"))\n}',
      [
        {
          prefix: '/api/users',
          line: 6,
          name: null,
          spec: 'example.com/m/handlers',
          func: 'Register',
        },
      ],
    ],
  ])('readMounts(%s)', (path, text, expected) => expect(readMounts(path, text)).toEqual(expected));

  it('resolves mounted names through imports and drops a mount of the file itself', () => {
    const paths = ['app/api/users.py', 'api/main.py', 'server.js', 'routes/orders.js'];
    const resolver = makeResolver(paths, {});
    const py = 'from app.api import users\napp.include_router(users.router, prefix="/users")';
    const [mount] = readMounts('api/main.py', py);
    expect(resolveMountFile('api/main.py', py, mount!, resolver)).toBe('app/api/users.py');
    const js =
      "import ordersRouter from './routes/orders';\napp.use('/orders', ordersRouter);\napp.use('/me', require('./server'))";
    const [a, b] = readMounts('server.js', js);
    expect(resolveMountFile('server.js', js, a!, resolver)).toBe('routes/orders.js');
    expect(resolveMountFile('server.js', js, b!, resolver)).toBeNull();
  });

  it('gives each mounted file the prefixes of the first path that reaches it', () => {
    const mounted = new Map([
      [
        'main.py',
        [
          { file: 'api.py', prefix: '/api' },
          { file: 'users.py', prefix: '/direct' },
        ],
      ],
      ['api.py', [{ file: 'users.py', prefix: '/users' }]],
      [
        'users.py',
        [
          { file: 'api.py', prefix: '/back' },
          { file: 'deep.py', prefix: '/deep' },
        ],
      ],
    ]);
    // A file mounted somewhere is no root, and a cycle is never walked twice.
    expect(Object.fromEntries(mountPrefixes(mounted))).toEqual({
      'api.py': '/api',
      'users.py': '/api/users',
      'deep.py': '/api/users/deep',
    });
  });

  it('gives the prefixes that walking every path through the mounts gives', () => {
    // The plain walk over every path that never visits a file twice, on small random graphs
    // with cycles, shared targets and several roots.
    const everyPath = (mounted: Map<string, MountEdge[]>) => {
      const targets = new Set([...mounted.values()].flat().map((e) => e.file));
      const out = new Map<string, string>();
      const walk = (file: string, prefix: string, path: Set<string>) => {
        for (const e of mounted.get(file) ?? []) {
          if (path.has(e.file)) continue;
          if (!out.has(e.file)) out.set(e.file, prefix + e.prefix);
          path.add(e.file);
          walk(e.file, prefix + e.prefix, path);
          path.delete(e.file);
        }
      };
      for (const r of [...mounted.keys()].filter((f) => !targets.has(f)).sort())
        walk(r, '', new Set([r]));
      return out;
    };
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    for (let round = 0; round < 300; round++) {
      const files = 2 + random(7);
      const mounted = new Map<string, MountEdge[]>();
      for (let i = 0; i < files; i++) {
        const edges = Array.from({ length: random(4) }, () => {
          const to = random(files);
          return { file: `f${to}`, prefix: `/${i}-${to}` };
        });
        if (edges.length > 0) mounted.set(`f${i}`, edges);
      }
      expect([...mountPrefixes(mounted)]).toEqual([...everyPath(mounted)]);
    }
  });

  it('prefixes routes, a "/" path adding nothing', () => {
    expect(prefixRoutes('/api', [{ path: '/' }, { path: '/x' }])).toEqual([
      { path: '/api' },
      { path: '/api/x' },
    ]);
  });

  it('finds the lines of a Go function', () => {
    expect(
      goFunctionLines(
        'package h\n\nfunc Register(g *Group) {\n  g.GET("/", x)\n  if a { }\n}\n',
        'Register',
      ),
    ).toEqual([3, 6]);
  });
});

describe('NestJS applications', () => {
  const settings = {
    path: 'src/config/app.config.ts',
    text: "export default registerAs('http', () => ({\n  prefix: process.env.PREFIX ?? 'api/v2',\n}));",
  };
  const constants = { path: 'src/constants.ts', text: "export const API_PREFIX = 'rest';" };
  it.each([
    ['a quoted text', "app.setGlobalPrefix('api');", '/api'],
    ['a fallback after the environment', "app.setGlobalPrefix(process.env.P || 'api');", '/api'],
    ['the default of a settings read', "app.setGlobalPrefix(config.get('PREFIX', 'x'));", '/x'],
    ['a settings key', "app.setGlobalPrefix(config.get<string>('http.prefix'));", '/api/v2'],
    ['a settings key of no namespace', "app.setGlobalPrefix(config.get('PREFIX'));", ''],
    ['a key of another namespace', "app.setGlobalPrefix(config.get('app.prefix'));", ''],
    ['a constant', 'app.setGlobalPrefix(API_PREFIX);', '/rest'],
    ['an unknown name', 'app.setGlobalPrefix(prefix);', ''],
  ])('reads the global prefix given by %s', (_name, entry, prefix) => {
    const files = [
      { path: 'src/main.ts', text: entry },
      settings,
      constants,
      { path: 'src/a/a.controller.ts', text: "@Controller('a')\nclass A {}" },
    ];
    expect(nestApplications(files).get('src/a/a.controller.ts')?.prefix).toBe(prefix);
  });

  it.each([
    ['the default type', 'app.enableVersioning();', { prefix: 'v', defaults: [] }],
    [
      'URI versioning with its own prefix and defaults',
      "app.enableVersioning({ type: VersioningType.URI, prefix: 'ver', defaultVersion: ['1', VERSION_NEUTRAL] });",
      { prefix: 'ver', defaults: ['1', ''] },
    ],
    [
      'no prefix',
      'app.enableVersioning({ type: VersioningType.URI, prefix: false });',
      { prefix: '', defaults: [] },
    ],
    ['versions in a header', 'app.enableVersioning({ type: VersioningType.HEADER });', null],
  ])('reads versioning: %s', (_name, entry, versioning) => {
    const files = [
      { path: 'src/main.ts', text: entry },
      { path: 'src/a/a.controller.ts', text: "@Controller('a')\nclass A {}" },
    ];
    expect(nestApplications(files).get('src/a/a.controller.ts')?.versioning).toEqual(versioning);
  });
});
