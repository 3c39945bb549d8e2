// The same repository must give the same answers whether read locally or from GitHub, whatever
// order its files arrive in: every "first" rule is taken in code-point or nearest-first order.

import { describe, expect, it } from 'vitest';
import { readFeatures } from './features';
import { chooseFiles, chooseRequirementDocs } from './fileChoice';
import { makeResolver } from './imports';
import { fileRoutingApps, readPages } from './pages';
import { readAgents } from './agents';
import { databaseLabel } from './services';
import { requirementDefaults } from '../text/text';

/** A few fixed permutations: reversed, rotated and interleaved. */
function shuffles<T>(items: readonly T[]): T[][] {
  const rev = [...items].reverse();
  const rot = [...items.slice(3), ...items.slice(0, 3)];
  const odd = [...items.filter((_, i) => i % 2 === 1), ...items.filter((_, i) => i % 2 === 0)];
  return [rev, rot, odd];
}

const files: [string, string][] = [
  [
    'README.md',
    '# Loja\n\nA loja que vende livros usados pela internet.\n\n## Features\n- **Busca** acha livros',
  ],
  ['docs/README.md', '# Other\n\nAnother readme that must never win over the root one.'],
  ['web/index.html', '<title>Loja de livros</title>'],
  ['web/app/index.html', '<title>Second title</title>'],
  ['web/package.json', '{"dependencies": {"next": "15"}}'],
  ['web/app/livros/page.tsx', '<h1>Livros</h1><button>Comprar livro</button>'],
  [
    'web/src/App.tsx',
    "import { Route } from 'react-router';\nimport Livros from './Livros';\n<Route path=\"/livros\" element={<Livros/>} />",
  ],
  ['web/src/Livros.tsx', "<h1>Todos os livros</h1>\nconst b = () => fetch('/api/books');"],
  ['shop/models.py', 'class Book(models.Model):\n    title = models.CharField()'],
  ['admin/models.py', 'class Book(models.Model):\n    isbn = models.CharField()'],
  ['shop/views.py', 'from models import Book'],
  ['docker-compose.yml', 'services:\n  db:\n    image: mysql:8'],
  ['compose.yaml', 'services:\n  db:\n    image: postgres:16'],
  ['ai/a.py', "import openai\nSYSTEM_PROMPT = 'You are the first assistant of the shop.'"],
  ['ai/b.py', "import openai\nSYSTEM_PROMPT = 'You are the second assistant of the shop.'"],
];

describe('results do not depend on the order files arrive in', () => {
  it.each([
    [
      'file choice',
      (f: [string, string][]) =>
        chooseFiles(f.map(([path, t]) => ({ path, type: 'blob', size: t.length }))),
    ],
    [
      'requirement documents',
      (f: [string, string][]) =>
        chooseRequirementDocs(
          f.map(([path]) => ({ path, type: 'blob' })),
          requirementDefaults,
        ),
    ],
    ['features', (f: [string, string][]) => readFeatures(new Map(f), null)],
    ['database label', (f: [string, string][]) => databaseLabel(new Map(f))],
    ['file-routing apps', (f: [string, string][]) => fileRoutingApps(new Map(f))],
    [
      'python resolution',
      (f: [string, string][]) =>
        makeResolver(
          f.map(([p]) => p),
          new Map(f),
        )('shop/views.py', 'models.Book'),
    ],
    [
      'pages',
      (f: [string, string][]) => {
        const map = new Map(f);
        return readPages(
          f.map(([p]) => p),
          map,
          makeResolver(map.keys(), map),
        );
      },
    ],
    [
      'agents',
      (f: [string, string][]) =>
        readAgents(
          f
            .filter(([p]) => p.startsWith('ai/'))
            .map(([path, text]) => ({ path, text, packages: ['openai'], imports: [] })),
          () => 'ai',
        ),
    ],
  ])('%s', (_name, read) => {
    const expected = read(files);
    for (const order of shuffles(files)) expect(read(order)).toEqual(expected);
  });
});
