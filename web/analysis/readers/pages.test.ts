import { describe, expect, it } from 'vitest';
import { makeResolver } from './imports';
import {
  fileRoute,
  fileRoutingApps,
  importMap,
  pageName,
  pageRecords,
  readPages,
  readUiRoutes,
  routerLibraries,
} from './pages';

describe('readUiRoutes', () => {
  it('reads JSX and object routes of a file that names a router', () => {
    const text = [
      "import { Route } from 'react-router-dom';",
      '<Route path="/pedidos" element={<Suspense fallback={<Spinner/>}><OrdersPage/></Suspense>} />',
      '<Route path="*" element={<NotFound/>} />',
      '<Route path={"perfil"} component={Profile} />',
      '<Route path="/empty" element={<Navigate to="/" />} />',
      "const routes = [{ path: '/about', element: <About /> }, { path: `/lazy`, component: () => import('./Lazy.vue') },",
      "  { path: '/named', component: Named }]",
    ].join('\n');
    expect(readUiRoutes('src/App.tsx', text)).toEqual([
      { path: '/pedidos', line: 2, component: 'OrdersPage', spec: null },
      { path: '/perfil', line: 4, component: 'Profile', spec: null },
      { path: '/about', line: 6, component: 'About', spec: null },
      { path: '/lazy', line: 6, component: null, spec: './Lazy.vue' },
      { path: '/named', line: 7, component: 'Named', spec: null },
    ]);
  });

  it.each(routerLibraries)('reads a file that names %s', (library) => {
    const text = `import { Route } from "${library}";\n<Route path="/x" element={<X/>} />`;
    expect(readUiRoutes('src/App.tsx', text)).toEqual([
      { path: '/x', line: 2, component: 'X', spec: null },
    ]);
  });

  it('reads nothing in a file without a router library', () => {
    expect(readUiRoutes('src/App.tsx', '<Route path="/x" element={<X/>} />')).toEqual([]);
  });
});

describe('importMap', () => {
  it('maps default, named and lazy imports', () => {
    const text =
      "import React, { useState, Foo as Bar } from 'react';\nimport type { T } from './t';\nimport X from \"./x\";\n" +
      "const Lazy = React.lazy(() => import('./pages/Lazy'));\nconst Vue = defineAsyncComponent(() => import('./V.vue'))";
    expect(Object.fromEntries(importMap(text))).toEqual({
      React: 'react',
      useState: 'react',
      Bar: 'react',
      T: './t',
      X: './x',
      Lazy: './pages/Lazy',
      Vue: './V.vue',
    });
  });
});

describe('file routes', () => {
  const apps = fileRoutingApps(
    new Map([
      ['web/package.json', '\ufeff{"dependencies": {"next": "15"}}'],
      ['mobile/package.json', '{"devDependencies": {"expo-router": "3"}}'],
      ['site/package.json', '{"dependencies": {"nuxt": "3", "constructor": "x"}}'],
      ['broken/package.json', '{'],
      ['plain/package.json', '{"dependencies": {"constructor": "1", "toString": "2"}}'],
    ]),
  );

  it('finds the applications, nearest folder first', () => {
    expect(apps.map((a) => `${a.kind}:${a.dir}`)).toEqual(['expo:mobile', 'nuxt:site', 'next:web']);
  });

  it.each([
    ['web/app/(shop)/produtos/[id]/page.tsx', '/produtos/:id'],
    ['web/src/pages/blog/[...slug].tsx', '/blog/:slug'],
    ['web/pages/index.tsx', '/'],
    ['web/pages/_app.tsx', null],
    ['web/pages/api/x.ts', null],
    ['web/app/layout.tsx', null],
    ['mobile/app/(tabs)/settings.tsx', '/settings'],
    ['mobile/app/_layout.tsx', null],
    ['site/pages/users/[[id]].vue', '/users/:id'],
    ['other/pages/x.tsx', null],
  ])('%s', (path, route) => expect(fileRoute(path, apps)).toBe(route));
});

describe('pageName', () => {
  it.each([
    [{ path: '/x', title: '» Meus pedidos', component: null }, 'Meus pedidos'],
    [
      { path: '/x', title: 'A title with far too many words', component: 'OrderHistoryPage' },
      'Order history',
    ],
    [{ path: '/meus-pedidos/:id', title: null, component: null }, 'Meus pedidos'],
    [{ path: '/usuarios', title: null, component: null }, 'Usuários'],
    [{ path: '/', title: null, component: null }, 'Início'],
    [{ path: '/:id', title: null, component: 'Page' }, 'Início'],
  ])('%j', (page, name) => expect(pageName(page)).toBe(name));
});

describe('readPages', () => {
  it('ties routes to their screen files, first route of a path wins', () => {
    const files = new Map([
      [
        'web/src/App.tsx',
        "import { Route } from 'react-router-dom';\nimport OrdersPage from './pages/OrdersPage';\n" +
          '<Route path="/pedidos" element={<Suspense><OrdersPage/></Suspense>} />\n<Route path="/login" element={<Login/>} />\n' +
          'function Login() { return null }',
      ],
      ['web/src/pages/OrdersPage.tsx', '<h1>Pedidos</h1>'],
      [
        'web/src/Other.tsx',
        'import { Route } from \'react-router-dom\';\n<Route path="/login" element={<Elsewhere/>} />',
      ],
      ['web/src/App.test.tsx', 'import \'react-router\';\n<Route path="/t" element={<T/>} />'],
    ]);
    const resolver = makeResolver(files.keys(), files);
    expect(readPages([...files.keys()].reverse(), files, resolver)).toEqual([
      {
        path: '/pedidos',
        name: 'Pedidos',
        file: 'web/src/pages/OrdersPage.tsx',
        source: { file: 'web/src/App.tsx', line: 3 },
      },
      {
        path: '/login',
        name: 'Login',
        file: 'web/src/App.tsx',
        source: { file: 'web/src/App.tsx', line: 4 },
      },
    ]);
  });
});

describe('pageRecords', () => {
  it('maps screen files and what they import to their page, naming untitled screens', () => {
    const pages = [
      { path: '/a', name: 'A', file: 'A.tsx', source: { file: 'App.tsx', line: 1 } },
      { path: '/a2', name: 'A again', file: 'A.tsx', source: { file: 'App.tsx', line: 2 } },
      { path: '/b', name: 'B', file: 'B.tsx', source: { file: 'App.tsx', line: 3 } },
      { path: '/c', name: 'C', file: null, source: { file: 'App.tsx', line: 4 } },
    ];
    const screens = new Map([['B.tsx', { title: null, buttons: ['Ok'], fields: [] }]]);
    const targets = new Map([
      ['A.tsx', ['Form.tsx', 'B.tsx']],
      ['B.tsx', ['Form.tsx', 'Row.tsx']],
    ]);
    const records = pageRecords(pages, screens, (f) => targets.get(f) ?? []);
    expect(Object.fromEntries(records)).toEqual({
      'A.tsx': { path: '/a', name: 'A', file: 'A.tsx' },
      'B.tsx': { path: '/b', name: 'B', file: 'B.tsx' },
      'Form.tsx': { path: '/a', name: 'A', file: 'A.tsx' },
      'Row.tsx': { path: '/b', name: 'B', file: 'B.tsx' },
    });
    expect(screens.get('B.tsx')?.title).toBe('B');
  });
});
