import { describe, expect, it } from 'vitest';
import { makeResolver } from '../imports';
import { readRoutes } from './index';
import {
  importFollower,
  nestApplications,
  nestFilePathConstants,
  nestModulePrefixes,
  nestPathBindings,
  nestPathConstants,
  type NestResolve,
  nestUnservedControllers,
  type NestServing,
  servedByNest,
} from './nest';

/** The repository's own import rules over these files, as the pipeline resolves with them. */
function resolverOf(files: readonly { path: string; text: string }[]): NestResolve {
  const resolve = makeResolver(
    files.map((f) => f.path),
    Object.fromEntries(files.map((f) => [f.path, f.text])),
  );
  return (importer, spec) => {
    const r = resolve(importer, spec);
    return r !== null && 'file' in r ? r.file : null;
  };
}

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('NestJS routes', () => {
  it.each([
    [
      'NestJS',
      'src/users.controller.ts',
      "@Controller('users')\nexport class UsersController {\n  @Get(':id')\n  one() {}\n  @Post()\n  add() {}\n}",
      ['GET /users/:id @3', 'POST /users @5'],
    ],
    [
      'a controller and methods with no path, and @All serving every method',
      'src/app.controller.ts',
      "@Controller()\nexport class AppController {\n  @Get()\n  home() {}\n  @All('proxy/*path')\n  proxy() {}\n}",
      ['GET / @3', 'ANY /proxy/*path @5'],
    ],
    [
      'a "/" at the end of a path is not served',
      'src/items.controller.ts',
      "@Controller('/items/')\nclass I {\n  @Get('/')\n  all() {}\n  @Post('batch/')\n  b() {}\n}",
      ['GET /items @3', 'POST /items/batch @5'],
    ],
    [
      'a controller given as an object with path, version and host',
      'src/admin.controller.ts',
      "@Controller({\n  path: 'admin',\n  version: '2',\n  host: ':account.example.com',\n})\nclass A {\n  @Get('stats')\n  s() {}\n}",
      ['GET /admin/stats @7'],
    ],
    [
      'arrays of paths on the controller and on a method',
      'src/cats.controller.ts',
      "@Controller(['cats', 'kittens'])\nclass C {\n  @Get(['', 'all'])\n  list() {}\n  @Head(':id')\n  h() {}\n  @Options()\n  o() {}\n}",
      [
        'GET /cats @3',
        'GET /cats/all @3',
        'GET /kittens @3',
        'GET /kittens/all @3',
        'HEAD /cats/:id @5',
        'HEAD /kittens/:id @5',
        'OPTIONS /cats @7',
        'OPTIONS /kittens @7',
      ],
    ],
    [
      'an array of paths in the controller object',
      'src/dogs.controller.ts',
      "@Controller({ path: ['dogs', 'puppies'] })\nclass D {\n  @Delete(':id')\n  d() {}\n}",
      ['DELETE /dogs/:id @3', 'DELETE /puppies/:id @3'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});

describe('NestJS paths given by names', () => {
  // The enums and constants a repository keeps its paths in, each in a file of its own.
  const files = [
    {
      path: 'src/common/routes.enum.ts',
      text: "export enum ERoutes {\n  Auth = 'auth',\n  Users = \"users\",\n}\nexport const enum EAuth { Login = 'login', Me = 'me' }",
    },
    {
      path: 'src/common/routes.ts',
      text: "export const ROUTES = {\n  users: { base: 'people', one: ':id' },\n  'health': 'health',\n} as const;\nexport const ADMIN: string = 'admin';\nexport const TWICE = 'a';",
    },
    { path: 'src/other/twice.ts', text: "export const TWICE = 'b';" },
  ];
  const controller = (text: string) => ({ path: 'src/x.controller.ts', text });
  const read = (text: string) => {
    const constants = nestPathConstants([...files, controller(text)]);
    return readRoutes('src/x.controller.ts', text, undefined, undefined, constants).map(
      (r) => `${r.method} ${r.path} @${r.line}`,
    );
  };
  it.each([
    [
      'members of string enums, on the controller and its methods',
      '@Controller(ERoutes.Auth)\nclass A {\n  @Post(EAuth.Login)\n  l() {}\n  @Get(EAuth.Me)\n  m() {}\n}',
      ['POST /auth/login @3', 'GET /auth/me @5'],
    ],
    [
      'members of a constant object, nested ones included',
      '@Controller(ROUTES.users.base)\nclass U {\n  @Get(ROUTES.users.one)\n  o() {}\n}',
      ['GET /people/:id @3'],
    ],
    [
      'a constant in the controller object and in arrays of paths',
      "@Controller({ path: ADMIN, version: ['1', '2'] })\nclass B {\n  @Get([ROUTES.health, 'ping'])\n  h() {}\n}",
      ['GET /admin/health @3', 'GET /admin/ping @3'],
    ],
    [
      'a name two files bind to different texts gives no prefix',
      "@Controller(TWICE)\nclass T {\n  @Get('x')\n  x() {}\n}",
      ['GET /x @3'],
    ],
  ])('%s', (_name, text, expected) => expect(read(text)).toEqual(expected));
});

describe('NestJS path names files bind to different texts', () => {
  // Each feature keeps its paths in a constant of the same name; an index file re-exports one.
  const files = [
    { path: 'src/users/routes.ts', text: "export const ROUTES = { base: 'users', one: ':id' };" },
    {
      path: 'src/orders/routes.ts',
      text: "export const ROUTES = { base: 'orders', one: ':ref' };",
    },
    { path: 'src/orders/index.ts', text: "export * from './routes';" },
    {
      path: 'src/users/users.controller.ts',
      text: "import { ROUTES } from './routes';\n@Controller(ROUTES.base)\nclass U {\n  @Get(ROUTES.one)\n  o() {}\n}",
    },
    {
      path: 'src/orders/orders.controller.ts',
      text: "import { ROUTES } from '.';\n@Controller(ROUTES.base)\nclass O {\n  @Get(ROUTES.one)\n  o() {}\n}",
    },
    {
      path: 'src/loose.controller.ts',
      text: "@Controller(ROUTES.base)\nclass L {\n  @Get('x')\n  x() {}\n}",
    },
  ];
  it.each([
    [
      'each file reads the constant it imports',
      'src/users/users.controller.ts',
      ['GET /users/:id @4'],
    ],
    [
      'through an index file that re-exports it',
      'src/orders/orders.controller.ts',
      ['GET /orders/:ref @4'],
    ],
    ['a file that imports none gives no prefix', 'src/loose.controller.ts', ['GET /x @3']],
  ])('%s', (_name, path, expected) => {
    const bindings = nestPathBindings(files);
    const follow = importFollower(files, resolverOf(files));
    const text = files.find((f) => f.path === path)!.text;
    const constants = nestFilePathConstants(path, bindings, follow);
    expect(
      readRoutes(path, text, undefined, undefined, constants).map(
        (r) => `${r.method} ${r.path} @${r.line}`,
      ),
    ).toEqual(expected);
  });
});

describe('NestJS applications', () => {
  const settings = {
    path: 'src/config/app.config.ts',
    text: "export default registerAs('http', () => ({\n  prefix: process.env.PREFIX ?? 'api/v2',\n}));",
  };
  const constants = { path: 'src/constants.ts', text: "export const API_PREFIX = 'rest';" };
  const factory = {
    path: 'src/config/configuration.ts',
    text: "export default () => ({\n  port: parseInt(process.env.PORT, 10) || 3000,\n  apiPrefix: 'top',\n  http: { base: process.env.BASE ?? 'rest/v1' },\n});",
  };
  it.each([
    ['a quoted text', "app.setGlobalPrefix('api');", '/api'],
    ['a fallback after the environment', "app.setGlobalPrefix(process.env.P || 'api');", '/api'],
    ['the default of a settings read', "app.setGlobalPrefix(config.get('PREFIX', 'x'));", '/x'],
    ['a settings key', "app.setGlobalPrefix(config.get<string>('http.prefix'));", '/api/v2'],
    ['a settings key of no namespace', "app.setGlobalPrefix(config.get('PREFIX'));", ''],
    ['a key of another namespace', "app.setGlobalPrefix(config.get('app.prefix'));", ''],
    ['a constant', 'app.setGlobalPrefix(API_PREFIX);', '/rest'],
    ['an unknown name', 'app.setGlobalPrefix(prefix);', ''],
    [
      'a name its own file binds to no text',
      'const API_PREFIX = process.env.P;\napp.setGlobalPrefix(API_PREFIX);',
      '',
    ],
    [
      'a key of a loaded settings factory',
      "app.setGlobalPrefix(config.get('http.base'));",
      '/rest/v1',
    ],
    [
      'a top-level key of a settings factory',
      "app.setGlobalPrefix(config.get('apiPrefix'));",
      '/top',
    ],
  ])('reads the global prefix given by %s', (_name, entry, prefix) => {
    const files = [
      { path: 'src/main.ts', text: entry },
      settings,
      constants,
      factory,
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
    [
      'a default version given by a constant with a fallback',
      "const v = config.get('API_VERSION') || '2';\napp.enableVersioning({ type: VersioningType.URI, defaultVersion: v });",
      { prefix: 'v', defaults: ['2'] },
    ],
    [
      'a default version given by an unknown name',
      'app.enableVersioning({ type: VersioningType.URI, defaultVersion: current });',
      { prefix: 'v', defaults: [] },
    ],
  ])('reads versioning: %s', (_name, entry, versioning) => {
    const files = [
      { path: 'src/main.ts', text: entry },
      { path: 'src/a/a.controller.ts', text: "@Controller('a')\nclass A {}" },
    ];
    expect(nestApplications(files).get('src/a/a.controller.ts')?.versioning).toEqual(versioning);
  });
  it('reads the prefix a setup function of its own gives the application that calls it', () => {
    const files = [
      {
        path: 'src/setup/prefix.ts',
        text: "export function configureApp(app: INestApplication) {\n  app.setGlobalPrefix('api', { exclude: ['health'] });\n  app.enableVersioning({ type: VersioningType.URI, defaultVersion: '1' });\n}",
      },
      {
        path: 'src/main.ts',
        text: "import { configureApp } from './setup/prefix';\nconst app = await NestFactory.create(AppModule);\nconfigureApp(app);",
      },
      { path: 'src/a/a.controller.ts', text: "@Controller('a')\nclass A {}" },
    ];
    expect(nestApplications(files).get('src/a/a.controller.ts')).toEqual({
      prefix: '/api',
      exclude: [{ path: 'health', method: null }],
      versioning: { prefix: 'v', defaults: ['1'] },
    });
  });
});

describe('NestJS routes trees', () => {
  const modules = (names: Record<string, string>) =>
    Object.entries(names).flatMap(([module, controller]) => [
      {
        path: `src/${controller}/${controller}.module.ts`,
        text: `import { ${controller}C } from './${controller}.controller';\n@Module({\n  imports: [TypeOrmModule.forFeature([X])],\n  controllers: [${controller}C],\n})\nexport class ${module} {}`,
      },
      {
        path: `src/${controller}/${controller}.controller.ts`,
        text: `@Controller('${controller}')\nexport class ${controller}C {}`,
      },
    ]);
  const tree = modules({
    AdminModule: 'admin',
    DashboardModule: 'dashboard',
    MetricsModule: 'metrics',
    HealthModule: 'health',
    ApiModule: 'api',
  });
  it.each([
    [
      'nested children, a parent without a module and a child given as a bare module',
      [
        '@Module({',
        '  imports: [',
        '    RouterModule.register([',
        "      { path: 'admin', module: AdminModule, children: [",
        "        { path: 'dashboard', module: DashboardModule },",
        '        MetricsModule,',
        '      ] },',
        "      { path: '/rest-api', children: [{ path: '/health', module: HealthModule }] },",
        '    ]),',
        '  ],',
        '})',
        'export class AppModule {}',
      ].join('\n'),
      {
        'src/admin/admin.controller.ts': '/admin',
        'src/dashboard/dashboard.controller.ts': '/admin/dashboard',
        'src/metrics/metrics.controller.ts': '/admin',
        'src/health/health.controller.ts': '/rest-api/health',
      },
    ],
    [
      'a tree given by a constant',
      "const routes: Routes = [{ path: 'v1', module: ApiModule }];\n@Module({ imports: [RouterModule.register(routes)] })\nexport class AppModule {}",
      { 'src/api/api.controller.ts': '/v1' },
    ],
    [
      'a path given by a constant of the repository',
      "import { ADMIN_PATH } from './paths';\n@Module({ imports: [RouterModule.register([{ path: ADMIN_PATH, module: AdminModule, children: [HealthModule] }])] })\nexport class AppModule {}",
      {
        'src/admin/admin.controller.ts': '/back-office',
        'src/health/health.controller.ts': '/back-office',
      },
      [{ path: 'src/paths.ts', text: "export const ADMIN_PATH = 'back-office';" }],
    ],
    [
      'a path given by an expression says nothing for its subtree',
      '@Module({ imports: [RouterModule.register([{ path: prefix, module: ApiModule, children: [HealthModule] }])] })\nexport class AppModule {}',
      {},
    ],
    [
      'the router module imported under another name',
      "import { RouterModule as NestRouter } from '@nestjs/core';\n@Module({\n  imports: [NestRouter.register([{ path: 'api', module: ApiModule }])],\n})\nexport class AppRouterModule {}",
      { 'src/api/api.controller.ts': '/api' },
    ],
    [
      'a tree built in a routes file of its own',
      "import { appRoutes } from './app.routes';\n@Module({ imports: [RouterModule.register(appRoutes)] })\nexport class AppModule {}",
      {
        'src/admin/admin.controller.ts': '/admin',
        'src/health/health.controller.ts': '/admin/health',
      },
      [
        {
          path: 'src/app.routes.ts',
          text: "export const appRoutes: Routes = [\n  { path: 'admin', module: AdminModule, children: [{ path: 'health', module: HealthModule }] },\n];",
        },
      ],
    ],
    [
      'children given by a constant of another file, and a list spread into the tree',
      "import { adminRoutes, apiRoutes } from './routes';\n@Module({ imports: [RouterModule.register([...apiRoutes, { path: 'admin', module: AdminModule, children: adminRoutes }])] })\nexport class AppModule {}",
      {
        'src/admin/admin.controller.ts': '/admin',
        'src/dashboard/dashboard.controller.ts': '/admin/dashboard',
        'src/metrics/metrics.controller.ts': '/admin',
        'src/api/api.controller.ts': '/v2',
      },
      [
        {
          path: 'src/routes.ts',
          text: "export const adminRoutes: Routes = [{ path: 'dashboard', module: DashboardModule }, MetricsModule];\nexport const apiRoutes: Routes = [{ path: 'v2', module: ApiModule }];",
        },
      ],
    ],
  ])('%s', (_name, app, expected, more: { path: string; text: string }[] = []) => {
    const files = [{ path: 'src/app.module.ts', text: app }, ...more, ...tree];
    expect(Object.fromEntries(nestModulePrefixes(files))).toEqual(expected);
  });

  it('leaves a module whose class name two files declare', () => {
    const files = [
      {
        path: 'src/app.module.ts',
        text: "@Module({ imports: [RouterModule.register([{ path: 'v1', module: ApiModule }])] })\nclass AppModule {}",
      },
      ...tree,
      {
        path: 'legacy/api.module.ts',
        text: '@Module({ controllers: [] })\nexport class ApiModule {}',
      },
    ];
    expect(nestModulePrefixes(files).size).toBe(0);
  });
});

describe('NestJS controllers never served', () => {
  const file = (path: string, text: string) => ({ path, text });
  it('are those listed only by modules no other file names', () => {
    const files = [
      file('src/main.ts', 'NestFactory.create(AppModule);'),
      file('src/app.module.ts', '@Module({ imports: [UsersModule] })\nexport class AppModule {}'),
      file(
        'src/users/users.module.ts',
        '@Module({ controllers: [UsersController] })\nexport class UsersModule {}',
      ),
      file(
        'src/users/users.controller.ts',
        "@Controller('users')\nexport class UsersController {}",
      ),
      file(
        'src/hello/hello.module.ts',
        '@Module({\n  controllers: [HelloController],\n})\nexport class HelloModule {}',
      ),
      file('src/hello/hello.controller.ts', '@Controller()\nexport class HelloController {}'),
      file('src/loose.controller.ts', '@Controller()\nexport class LooseController {}'),
    ];
    expect([...nestUnservedControllers(files)]).toEqual(['src/hello/hello.controller.ts']);
  });

  it('leave the module an application starts in the file that declares it', () => {
    const files = [
      file(
        'src/main.ts',
        '@Module({ controllers: [AppController] })\nclass AppModule {}\nNestFactory.create(AppModule);',
      ),
      file('src/app.controller.ts', '@Controller()\nexport class AppController {}'),
    ];
    expect(nestUnservedControllers(files).size).toBe(0);
  });
});

describe('NestJS prefixes read from settings', () => {
  const namespace = {
    path: 'src/config/http.config.ts',
    text: "export default registerAs('http', () => ({\n  prefix: process.env.PREFIX ?? 'api/v2',\n}));",
  };
  const settingsClass = {
    path: 'src/config/app-config.service.ts',
    text: "@Injectable()\nexport class AppConfigService {\n  constructor(private config: ConfigService) {}\n  get apiPrefix(): string {\n    return this.config.get<string>('API_PREFIX', 'v1');\n  }\n}",
  };
  const named = {
    path: 'src/config/configuration.ts',
    text: "export const configuration = () => ({\n  base: { prefix: 'named' },\n});",
  };
  const fallback = "app.setGlobalPrefix(process.env.PREFIX ?? 'api');";
  const module = (options: string) => ({
    path: 'src/app.module.ts',
    text: `@Module({ imports: [ConfigModule.forRoot(${options})] })\nexport class AppModule {}`,
  });
  it.each([
    [
      'a constant bound to a settings read with a default',
      "const prefix = config.get('PREFIX', 'api');\napp.setGlobalPrefix(prefix);",
      [],
      [],
      '/api',
    ],
    [
      'a constant bound to a namespace key',
      "const prefix = configService.get<string>('http.prefix');\napp.setGlobalPrefix(prefix);",
      [],
      [],
      '/api/v2',
    ],
    [
      'a read of the service the application gives',
      "app.setGlobalPrefix(app.get(ConfigService).get('PREFIX', 'x'));",
      [],
      [],
      '/x',
    ],
    [
      'a destructured namespace',
      "const { prefix } = config.get('http');\napp.setGlobalPrefix(prefix);",
      [],
      [],
      '/api/v2',
    ],
    [
      'a destructured key with a default',
      "const { base: root = 'rest' } = config.get('app');\napp.setGlobalPrefix(root);",
      [],
      [],
      '/rest',
    ],
    [
      'a destructured environment with a default',
      "const { API_PREFIX = 'api' } = process.env;\napp.setGlobalPrefix(API_PREFIX);",
      [],
      [],
      '/api',
    ],
    [
      'a destructured environment with no default',
      'const { API_PREFIX } = process.env;\napp.setGlobalPrefix(API_PREFIX);',
      [],
      [],
      '',
    ],
    [
      'a getter of a settings class',
      'app.setGlobalPrefix(app.get(AppConfigService).apiPrefix);',
      [],
      [],
      '/v1',
    ],
    [
      'a named factory the module loads',
      "app.setGlobalPrefix(config.get('base.prefix'));",
      [named, module('{ load: [configuration] }')],
      [],
      '/named',
    ],
    [
      'a named factory nothing loads',
      "app.setGlobalPrefix(config.get('base.prefix'));",
      [named],
      [],
      '',
    ],
    [
      'a default with no environment file committed',
      fallback,
      [module('')],
      ['src/main.ts'],
      '/api',
    ],
    ['a default the committed .env may override', fallback, [module('')], ['.env'], ''],
    [
      'a namespace default the committed .env may override',
      "app.setGlobalPrefix(config.get('http.prefix'));",
      [module('')],
      ['.env'],
      '',
    ],
    [
      'a settings read default the committed .env may override',
      "app.setGlobalPrefix(config.get('PREFIX', 'x'));",
      [module('')],
      ['.env'],
      '',
    ],
    [
      'a quoted text, whatever the .env holds',
      "app.setGlobalPrefix('api');",
      [module('')],
      ['.env'],
      '/api',
    ],
    [
      'a .env the module does not load',
      fallback,
      [module("{ envFilePath: ['.env.local'] }")],
      ['.env', '.env.example'],
      '/api',
    ],
    [
      'a file envFilePath names',
      fallback,
      [module("{ envFilePath: '.env.local' }")],
      ['.env.local'],
      '',
    ],
    [
      'a stage file envFilePath builds from the environment',
      fallback,
      [module('{ envFilePath: `.env.${process.env.NODE_ENV}` }')],
      ['.env.production'],
      '',
    ],
    ['a .env the module ignores', fallback, [module('{ ignoreEnvFile: true }')], ['.env'], '/api'],
    [
      "a .env outside the module's project",
      fallback,
      [{ path: 'server/src/app.module.ts', text: module('').text }],
      ['.env', 'server/package.json'],
      '/api',
    ],
    [
      "the .env of the module's project",
      fallback,
      [{ path: 'server/src/app.module.ts', text: module('').text }],
      ['server/.env', 'server/package.json'],
      '',
    ],
    [
      'an environment file path built at run time',
      fallback,
      [module('{ envFilePath: resolve(root, envName) }')],
      ['config/.env.staging'],
      '',
    ],
  ])('reads %s', (_name, entry, extra, tree, prefix) => {
    const files = [
      { path: 'src/main.ts', text: entry },
      namespace,
      settingsClass,
      ...extra,
      { path: 'src/a/a.controller.ts', text: "@Controller('a')\nclass A {}" },
    ];
    expect(nestApplications(files, tree).get('src/a/a.controller.ts')?.prefix).toBe(prefix);
  });

  it('reads a default version given by a settings read', () => {
    const files = [
      {
        path: 'src/main.ts',
        text: "app.enableVersioning({\n  type: VersioningType.URI,\n  defaultVersion: config.get('API_VERSION', '3'),\n});",
      },
      { path: 'src/a/a.controller.ts', text: "@Controller('a')\nclass A {}" },
    ];
    expect(nestApplications(files, []).get('src/a/a.controller.ts')?.versioning).toEqual({
      prefix: 'v',
      defaults: ['3'],
    });
  });
});

describe('NestJS paths the global prefix leaves out', () => {
  const serving = (exclude: NestServing['exclude']): NestServing => ({
    prefix: '/api',
    exclude,
    versioning: null,
  });
  const served = (s: NestServing, method: string, path: string, versions?: string[]) =>
    servedByNest(s, { method, path, line: 1, ...(versions ? { versions } : {}) }).map(
      (r) => `${r.method} ${r.path}`,
    );
  // Each case: the excluded path (after a method where it names one), the route, and its path.
  it.each([
    ['a path, for every method', 'health', 'POST /health', '/health'],
    ['a path for one method, another method', 'GET health', 'POST /health', '/api/health'],
    ['a parameter stands for one segment', 'users/:id', 'GET /users/:userId', '/users/:userId'],
    ['a parameter is no deeper path', 'users/:id', 'GET /users/:id/a', '/api/users/:id/a'],
    ['a named wildcard covers what follows', 'health/*rest', 'GET /health/db', '/health/db'],
    ['a named wildcard is not the path itself', 'health/*rest', 'GET /health', '/api/health'],
    ['a wildcard in braces is optional', 'health/{*rest}', 'GET /health', '/health'],
    ['the older (.*) wildcard', '/files/(.*)', 'PUT /files/a/b', '/files/a/b'],
    ['letters in any case and a "/" at the end', 'Health/', 'GET /health', '/health'],
    ['only the whole path', 'health', 'GET /healthz', '/api/healthz'],
    ['the root', '/', 'GET /', '/'],
  ])('%s', (_name, exclude, route, expected) => {
    const [method, path] = route.split(' ') as [string, string];
    const [x, y] = exclude.split(' ');
    const list = [y === undefined ? { path: x!, method: null } : { path: y, method: x! }];
    expect(served(serving(list), method, path)).toEqual([`${method} ${expected}`]);
  });

  it('keeps the version in front of a path it leaves out', () => {
    const s = {
      ...serving([{ path: 'health', method: null }]),
      versioning: { prefix: 'v', defaults: ['1'] },
    };
    expect(served(s, 'GET', '/health')).toEqual(['GET /v1/health']);
    expect(served(s, 'GET', '/users', ['2', ''])).toEqual(['GET /api/v2/users', 'GET /api/users']);
  });
});

describe('NestJS modules told apart by their imports', () => {
  // Two feature areas whose modules and controllers share class names, each a default export.
  const area = (name: string) => [
    {
      path: `src/${name}/${name}.module.ts`,
      text: `import AuthModule from './auth/auth.module';\nconst routes: Routes = [{ path: '/${name}', children: [{ path: '/auth', module: AuthModule }] }];\n@Module({ imports: [RouterModule.register(routes), AuthModule] })\nexport default class ${name[0]!.toUpperCase()}${name.slice(1)}Module {}`,
    },
    {
      path: `src/${name}/auth/auth.module.ts`,
      text: "import AuthController from './auth.controller';\n@Module({ controllers: [AuthController] })\nexport default class AuthModule {}",
    },
    {
      path: `src/${name}/auth/auth.controller.ts`,
      text: "@Controller()\nexport default class AuthController {\n  @Post('sign-in')\n  s() {}\n}",
    },
  ];
  const app = {
    path: 'src/app.module.ts',
    text: "import UserModule from './user/user.module';\n@Module({ imports: [UserModule] })\nexport class AppModule {}",
  };
  const main = {
    path: 'src/main.ts',
    text: "import { AppModule } from './app.module';\nNestFactory.create(AppModule);",
  };
  const files = [main, app, ...area('user'), ...area('admin')];

  it('each tree prefixes the module its own file imports', () => {
    expect(Object.fromEntries(nestModulePrefixes(files, resolverOf(files)))).toEqual({
      'src/user/auth/auth.controller.ts': '/user/auth',
      'src/admin/auth/auth.controller.ts': '/admin/auth',
    });
  });

  it('without the imports read, the names say nothing', () => {
    expect(nestModulePrefixes(files).size).toBe(0);
  });

  it.each([
    [
      'a module only an unreached module imports is never served',
      [],
      ['src/admin/auth/auth.controller.ts'],
    ],
    [
      'a module named only by tests is never served',
      [
        {
          path: 'test/admin.e2e-spec.ts',
          text: "import AdminModule from '../src/admin/admin.module';\nTest.createTestingModule({ imports: [AdminModule] });",
        },
      ],
      ['src/admin/auth/auth.controller.ts'],
    ],
    [
      'a module reached through a re-exporting index file is served',
      [
        {
          path: 'src/admin/index.ts',
          text: "export { default as AdminModule } from './admin.module';",
        },
        {
          path: 'src/app.module.ts',
          text: "import UserModule from './user/user.module';\nimport { AdminModule } from './admin';\n@Module({ imports: [UserModule, AdminModule] })\nexport class AppModule {}",
        },
      ],
      [],
    ],
  ])('%s', (_name, more: { path: string; text: string }[], expected) => {
    const all = [...files.filter((f) => !more.some((m) => m.path === f.path)), ...more];
    expect([...nestUnservedControllers(all, resolverOf(all))]).toEqual(expected);
  });
});
