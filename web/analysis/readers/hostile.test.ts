// Repository text is hostile input. Every reader runs here on text built to make a backtracking
// pattern explode (long runs of spaces, quotes, brackets, stars, newlines, repeated keywords;
// unclosed or deeply nested blocks, lists and calls; 100 KB each, and one 200 KB file that mixes
// them all). A reader that backtracks, or reads a block again for every block around it, blocks
// for seconds to hours; the test yields between readers, so the runner's time-out fails the
// test as soon as one reader hangs.

import { describe, expect, it } from 'vitest';
import {
  buttonFeatures,
  commandFeatures,
  parseReadme,
  readFeatures,
  splitFeature,
  stripMarkdown,
} from './features';
import { globPattern } from './fileChoice';
import { makeResolver, readAliasConfig, readImports } from './imports';
import { importMap, readUiRoutes } from './pages';
import { readMounts, readRoutes } from './routes';
import { mountPrefixes, type MountEdge } from './routes/mounts';
import { nestApplications, nestModulePrefixes, nestUnservedControllers } from './routes/nest';
import { pythonOriginalName, resolveMountFile } from './routes/mounts';
import { pythonViewMethods, pythonViewsetRoutes } from './routes/python';
import {
  springInterfacePrefixes,
  springPathConstants,
  springPlaceholders,
  springServedPaths,
} from './routes/jvm';
import { railsDrawnPrefixes, railsMountedEngines } from './routes/ruby';
import { readActions } from './actions';
import { readCalls, sentFields } from './calls';
import { mailSubjects, workerNames } from './codeDetails';
import { readModels } from './dataModels';
import { readScreen } from './screens';
import { looksLikeCredential, readAgents, readTools } from './agents';
import { composeImages, databaseLabel } from './services';
import { firstSentence, shorten, slugify, stripComments } from '../text/text';
import { restoreAccents, splitIdentifier, translatePhrase } from '../text/words';
import { subjectWord, wordLabel } from '../text/labels';
import { pythonCode } from '../text/scan';
import { bodyAt } from './handlers';

const size = 100_000;
const fill = (unit: string): string => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);

/** Texts that make typical backtracking patterns take quadratic or exponential time. */
const hostile: [string, string][] = [
  ['spaces after a keyword', 'import' + ' '.repeat(size)],
  ['repeated keyword and spaces', fill('import    ')],
  ['quotes', fill('"\'`')],
  ['open quotes after calls', fill("fetch('")],
  ['brackets', fill('([{<')],
  ['closing brackets', fill(')]}>')],
  ['stars', fill('*')],
  ['stars and spaces', fill('* ')],
  ['underscores', fill('_a ')],
  ['newlines', '\n'.repeat(size)],
  ['spaces then newline', fill(' '.repeat(1000) + '\n')],
  ['a long word', 'a'.repeat(size)],
  ['template openings', fill('${')],
  ['route openings', fill('@app.get("/x"')],
  ['decorators without def', fill('@app.route("/a", methods=[\n')],
  ['go groups', fill('a := b.Group("')],
  ['go calls handing on groups', fill('f(g.Group("/a" + b, ')],
  ['go chains of fields', fill('a.')],
  ['laravel groups', fill('Route::group([], function () {')],
  ['export braces', fill('export {')],
  ['tags without end', fill('<button onClick={')],
  ['headings', fill('## Features\n- **a')],
  ['tables', fill('|---|')],
  ['markdown bold', fill('**x')],
  ['dots and dashes', fill('.-')],
  ['comment openers', fill('/*//#')],
  ['triple quotes', fill('"""')],
  ['f-string expressions', fill('f"{')],
  ['nested f-strings', fill('f"{f\'{(')],
  ['lines continued in brackets', fill('x = (\\\n')],
  ['require chains', fill('require(')],
  ['assignments', fill('system_prompt = ')],
  ['model keys', fill('model: ')],
  ['tool names', fill("name: 'x', ")],
  ['agent words in one name', fill('Agent')],
  ['request comparisons', fill('route == ')],
  ['property tools', fill('a: tool(')],
  ['entities', fill('&amp')],
  ['subjects', fill('subject: ')],
  ['urls', fill('postgres://a:')],
  ['ids', fill('aB1')],
  ['nested resource blocks', fill('resources :posts do\n')],
  ['unclosed option lists', 'resources :a, ' + fill('only: [')],
  ['unclosed schema blocks', fill('model A {\n')],
  [
    'nested schema blocks',
    fill('model A {\n  email String\n').slice(0, size / 2) + fill('}\n').slice(size / 2),
  ],
  ['unclosed entities', fill('@Entity class A {\n')],
  ['unclosed definitions', fill(".define('A', {")],
  ['unclosed mappings', fill('@GetMapping(')],
  ['unclosed controller routes', '@Controller()\n' + fill('@Get(')],
  ['unclosed controller objects', fill('@Controller({')],
  ['versions among routes', fill("@Get('a') @Version('1') @Api(")],
  ['unclosed global prefixes', fill('app.setGlobalPrefix(config.get(')],
  [
    'settings getters, destructurings and configuration modules that never close',
    fill('app.setGlobalPrefix(s.p) get p() { return a const { p = b ConfigModule.forRoot({ '),
  ],
  ['route chains', fill("router.route('/a').get(h).post(")],
  ['long chains of mounts and routes', fill("Router().use(a).get('/x', h)\n  .use('/b', b)")],
  ['routers bound through types', fill("const a: Router = Router().use(b).get('/x', h);")],
  ['routes trees', fill("RouterModule.register([{ path: 'a', module: AModule, children: [")],
  ['modules', fill('@Module({ controllers: [AController] }) export class AModule {} ')],
  ['re-exports', fill("export { a as b } from './c'; module.exports = { a, b: c }; ")],
  ['unclosed import braces', fill('import AModule, { A, ')],
  [
    'modules imported by default and re-exported',
    fill(
      "import AModule from './a'; export * from './a'; @Module({ imports: [AModule], controllers: [AController] }) export default class BModule {} ",
    ),
  ],
  ['unclosed import brackets', fill('from a import (\n    A,')],
  ['class heads over lines', fill('class A(\n    B,\nclass B(\n    A,\n')],
  [
    'viewset actions',
    fill('class A(B):\n    @action(detail=True, methods=[\n    def a(self): ...\n'),
  ],
  ['router registers', fill("router = routers.DefaultRouter(\nrouter.register('a', A)\n")],
  ['router urls', fill("urlpatterns += path('a/', include(r.urls")],
  ['language patterns', fill('i18n_patterns(path(')],
  ['unclosed included lists', fill("path('a/', include([\n")],
  ['included lists bound to names', fill("path('a/', include(x)),\nx = [\n")],
  ['router urls spread into included lists', fill("path('a/', include([*r.urls, \n")],
  [
    'nested routers',
    fill("n = routers.NestedSimpleRouter(n, 'a', lookup='a')\nn.register('b', B)\n"),
  ],
  ['url patterns from names', fill("path(A + B + 'x', ")],
  ['views wrapped where routed', fill("path('a/', f(g.h(")],
  ['regular expressions of urls', fill("re_path(r'^(?P<a>(?:[^)\\(")],
  ['decorators left open', fill('class A(B):\n    @action(\n')],
  [
    'mount tables',
    'const t = [' + fill('{ path: "/a", route: r }, t.forEach((r) => { app.use(r.path, r.route) '),
  ],
];
// Python mounts written once for several routers: loops over lists left open or walked again
// and again, and helpers called at every line.
hostile.push(
  ['Python loops over open lists', fill('for bp in [a,\n    app.register_blueprint(bp)\n')],
  ['Python loops over one list', 'L = [a, b]\n' + fill('for bp in L:\n    api.init_app(bp)\n')],
  [
    'Python mounting helpers',
    fill(
      'def reg(app, bp, prefix="/x"):\n    app.register_blueprint(bp, url_prefix=prefix)\nreg(app, x)\n',
    ),
  ],
);
// Spring and Rails forms read across files: class heads, constants, settings, mounts, draws.
hostile.push(
  ['Java class heads left open', fill('class A extends B<C> implements D, E ')],
  ['Kotlin class heads left open', fill('class A(b: B) : C, D(')],
  ['text constants of constants', fill('static final String A = B + "/a" + ')],
  ['settings placeholders', fill('@GetMapping("${a:${b:')],
  ['nested settings', fill('a:\n  b:\n    c: ${d:')],
  ['engine mounts and draws', fill('namespace :a do\n  mount A::Engine => "/a"\n  draw(:a)\n')],
);
hostile.push([
  'all of them in one 200 KB file',
  hostile.map(([, t]) => t.slice(0, 6_000)).join('\n'),
]);

const yieldToTimers = () => new Promise((resolve) => setImmediate(resolve));

type Reader = (path: string, text: string) => unknown;

const any = ['x'];
const readers: [string, Reader, string[]][] = [
  ['stripComments', (_p, t) => [stripComments(t, 'slash'), stripComments(t, 'hash')], any],
  ['readImports', readImports, ['a.ts', 'a.py', 'a.go', 'A.java', 'a.rb', 'a.php', 'a.cs']],
  ['readAliasConfig', (_p, t) => readAliasConfig('tsconfig.json', t), any],
  [
    'readRoutes',
    readRoutes,
    [
      'api/a.py',
      'api/urls.py',
      'config/routes.rb',
      'routes/web.php',
      'src/A.java',
      'main.go',
      'server/app.js',
      'app/x/route.ts',
    ],
  ],
  ['readMounts', readMounts, ['a.py', 'a.js', 'a.go']],
  [
    'Spring constants, settings and interfaces',
    (p, t) => {
      const files = [
        { path: p, text: t },
        { path: 'src/main/java/B.java', text: t },
      ];
      const settings = [{ path: 'src/main/resources/application.yml', text: t }];
      return [
        springInterfacePrefixes(files, springPathConstants(files)),
        springServedPaths(settings),
        springPlaceholders(settings),
      ];
    },
    ['src/main/java/A.java'],
  ],
  [
    'Rails engines and drawn files',
    (p, t) => {
      const files = [
        { path: p, text: t },
        { path: 'config/routes/a.rb', text: t },
      ];
      return [railsMountedEngines(files), railsDrawnPrefixes(files, railsMountedEngines(files))];
    },
    ['config/routes.rb'],
  ],
  [
    'nestApplications',
    (p, t) =>
      nestApplications(
        [
          { path: p, text: t },
          { path: 'a.controller.ts', text: t },
        ],
        ['.env', 'package.json'],
      ),
    ['main.ts'],
  ],
  [
    'NestJS routes trees and modules',
    (p, t) => {
      const files = [
        { path: p, text: t },
        { path: 'a.controller.ts', text: t },
      ];
      const resolver = makeResolver([p, 'a.controller.ts', 'a.ts'], {});
      const resolve = (importer: string, spec: string) => {
        const r = resolver(importer, spec);
        return r !== null && 'file' in r ? r.file : null;
      };
      return [nestModulePrefixes(files, resolve), nestUnservedControllers(files, resolve)];
    },
    ['app.module.ts'],
  ],
  [
    'resolveMountFile through re-exports',
    (p, t) => {
      const resolver = makeResolver([p, 'b.js'], {});
      const mount = { prefix: '', line: 1, name: 'b.a', spec: null, func: '' };
      return resolveMountFile(p, `import * as b from './b';\n${t}`, mount, resolver, () => t);
    },
    ['a.js'],
  ],
  [
    'Django views and viewsets',
    (_p, t) => [
      pythonViewMethods(t, 'A'),
      pythonViewsetRoutes(t, 'A'),
      pythonViewMethods(t, 'B', () => ({ text: t, name: 'A', outside: () => null })),
      pythonOriginalName(t, 'A'),
    ],
    any,
  ],
  ['readCalls', readCalls, ['a.ts']],
  ['Python code and bodies', (_p, t) => [pythonCode(t).length, bodyAt('py', t, 0)], any],
  ['sentFields', (_p, t) => sentFields(t, 1), any],
  ['readModels', readModels, ['a.py', 'a.ts']],
  ['readScreen', readScreen, ['a.tsx']],
  ['readActions', readActions, ['a.tsx']],
  ['mailSubjects', (_p, t) => mailSubjects(t), any],
  ['workerNames', (_p, t) => workerNames(t), any],
  ['readUiRoutes', (p, t) => readUiRoutes(p, `import 'react-router';\n${t}`), ['a.tsx']],
  ['importMap', (_p, t) => importMap(t), any],
  ['parseReadme', (_p, t) => parseReadme(t), any],
  ['buttonFeatures', buttonFeatures, ['a.tsx']],
  ['commandFeatures', commandFeatures, ['a.py']],
  [
    'readFeatures',
    (p, t) => readFeatures(new Map([[p, t]]), t.slice(0, 1000)),
    ['README.md', 'index.html'],
  ],
  ['splitFeature', (_p, t) => splitFeature(t), any],
  ['stripMarkdown', (_p, t) => stripMarkdown(t), any],
  ['readTools', (_p, t) => readTools(t), any],
  [
    'readAgents',
    (p, t) =>
      readAgents([{ path: p, text: t, packages: ['openai', 'langgraph'], imports: [] }], () => 'x'),
    ['a.py', 'a.ts'],
  ],
  [
    'databaseLabel',
    (p, t) =>
      databaseLabel(
        new Map([
          [p, t],
          ['docker-compose.yml', t],
        ]),
      ),
    ['schema.prisma'],
  ],
  ['composeImages', (_p, t) => composeImages(t), any],
  ['looksLikeCredential', (_p, t) => looksLikeCredential(t), any],
  ['text shapers', (_p, t) => [shorten(t, 400), firstSentence(t, 220), slugify(t)], any],
  ['words', (_p, t) => [restoreAccents(t), translatePhrase(t), splitIdentifier(t)], any],
  ['labels', (_p, t) => [wordLabel(t.slice(0, 5000)), subjectWord(t.slice(0, 5000))], any],
];

describe('readers on hostile text', () => {
  it.each(readers)(
    '%s stays linear',
    async (_name, read, paths) => {
      for (const [, text] of hostile) {
        for (const path of paths) {
          expect(() => read(path, text)).not.toThrow();
          await yieldToTimers();
        }
      }
    },
    60_000,
  );

  it('walks a mount graph in which every file mounts every later one', () => {
    const mounted = new Map<string, MountEdge[]>();
    for (let i = 0; i < 200; i++) {
      const edges: MountEdge[] = [];
      for (let j = i + 1; j < 200; j++) edges.push({ file: `f${j}.py`, prefix: `/p${j}` });
      mounted.set(`f${i}.py`, edges);
    }
    const prefixes = mountPrefixes(mounted);
    expect(prefixes.size).toBe(199);
    expect(prefixes.get('f3.py')).toBe('/p1/p2/p3');
  });

  it('resolves imports and matches path patterns from hostile repositories', async () => {
    const many = Array.from({ length: 2000 }, (_, i) => `${'a/'.repeat(50)}f${i}.py`);
    const resolve = makeResolver(
      many,
      new Map([['tsconfig.json', fill('{"compilerOptions": {"paths": {')]]),
    );
    for (const spec of [
      '.'.repeat(5000),
      'a.'.repeat(5000),
      '@/'.repeat(2000),
      '../'.repeat(2000),
    ]) {
      resolve('a/b.py', spec);
      resolve('a/b.ts', spec);
      await yieldToTimers();
    }
    const pattern = globPattern(
      '*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b'.repeat(8).slice(0, 200),
    );
    for (let i = 0; i < 50; i++) pattern.test('a'.repeat(1024));
  }, 30_000);
});
