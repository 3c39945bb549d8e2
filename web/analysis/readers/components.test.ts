import { describe, expect, it } from 'vitest';
import {
  buildComponents,
  fileLayer,
  groupLayer,
  isEntryFile,
  techOf,
  type SourceFile,
} from './components';

const file = (path: string, text = '', packages: string[] = []): SourceFile => ({
  path,
  lines: 1,
  text,
  packages,
  routes: [],
});
const many = (dir: string, n: number, ext = 'ts') =>
  Array.from({ length: n }, (_, i) => file(`${dir}/f${i}.${ext}`));
const shape = (files: SourceFile[], repoName = 'loja') =>
  buildComponents({ files, repoName, entryFiles: [] }).map((c) => [c.id, c.name, c.files]);

// Twenty sibling packages of four files each, in the layout of a language's plugin folders.
const packages = (dir: string, inner: string, ext: string) =>
  Array.from({ length: 20 }, (_, i) => many(`${dir}/p${i}${inner}`, 4, ext)).flat();

describe('grouping', () => {
  it('splits a lone container at once and keeps a leaf folder whole', () => {
    const files = [
      ...many('src/components', 30, 'tsx'),
      ...many('src/services', 10),
      file('src/index.tsx'),
    ];
    expect(shape(files)).toEqual([
      ['src/components', 'Components', 30],
      ['src/services', 'Services', 10],
      ['src#direct', 'Loja', 1],
    ]);
  });

  it.each([
    [
      'a large folder with two children is split',
      [...many('backend/api', 40), ...many('backend/models', 40), ...many('web', 20)],
      ['backend/api', 'backend/models', 'web'],
    ],
    [
      'a split folder gives each file to its first folder down that is not a container',
      [...many('backend/src/lib/api', 40), ...many('backend/src/lib', 40), ...many('web', 20)],
      ['backend/src/lib/api', 'backend/src/lib#direct', 'web'],
    ],
    [
      'a large folder with its files directly inside stays whole',
      [...many('backend', 80), ...many('web', 20)],
      ['backend', 'web'],
    ],
    [
      'a large folder with a single child is split where its folders first branch',
      [
        ...many('src/main/java/io/shop/api', 30, 'java'),
        ...many('src/main/java/io/shop/core', 30, 'java'),
        ...many('src/main/java/io/shop/store', 30, 'java'),
        file('src/main/java/io/shop/ShopApplication.java'),
      ],
      [
        'src/main/java/io/shop/api',
        'src/main/java/io/shop/core',
        'src/main/java/io/shop/store',
        'src/main/java/io/shop#direct',
      ],
    ],
    [
      'a large folder whose single child holds its files directly stays whole',
      [...many('backend/app', 80), ...many('web', 20)],
      ['backend', 'web'],
    ],
    [
      'a folder of many siblings holding under half of the files stays whole',
      [
        ...packages('lang', '', 'php'),
        ...many('app/Http', 45, 'php'),
        ...many('routes', 45, 'php'),
      ],
      ['app/Http', 'lang', 'routes'],
    ],
    [
      'a folder over half of the files whose few siblings do not fit stays whole',
      [
        ...Array.from({ length: 15 }, (_, i) => many(`m${i}`, 2)).flat(),
        ...Array.from({ length: 3 }, (_, i) => many(`big/p${i}`, 20)).flat(),
      ],
      ['big', ...Array.from({ length: 15 }, (_, i) => `m${i}`)],
    ],
  ])('%s', (_name, files, ids) => {
    expect(
      buildComponents({ files, repoName: 'x', entryFiles: [] })
        .map((c) => c.id)
        .sort(),
    ).toEqual([...ids].sort());
  });

  it('never makes more than 16 components and keeps a split that would pass 16 whole', () => {
    const files = [
      ...Array.from({ length: 15 }, (_, i) => many(`m${i}`, 2)).flat(),
      ...many('big/a', 30),
      ...many('big/b', 30),
    ];
    const ids = buildComponents({ files, repoName: 'x', entryFiles: [] }).map((c) => c.id);
    expect(ids).toHaveLength(16);
    expect(ids).toContain('big');
    const container = Array.from({ length: 20 }, (_, i) => many(`packages/p${i}`, i + 1)).flat();
    const kept = buildComponents({ files: container, repoName: 'x', entryFiles: [] });
    expect(kept).toHaveLength(16);
    expect(kept.map((c) => c.files)).toEqual(Array.from({ length: 16 }, (_, i) => 20 - i));
  });

  it.each([
    ['a Go folder of drivers', packages('drivers', '', 'go'), 'go'],
    ['a Python folder of providers', packages('providers', '', 'py'), 'py'],
    ['a JS folder of plugins with their code in src', packages('plugins', '/src', 'ts'), 'ts'],
  ])('cuts %s holding over half of the files like a container', (_name, siblings, ext) => {
    const files = [...siblings, ...many('server', 10, ext), ...many('cmd', 6, ext)];
    const kept = shape(files);
    const dir = siblings[0]!.path.split('/')[0]!;
    expect(kept.map(([id, , n]) => [id, n])).toEqual([
      ['server', 10],
      ['cmd', 6],
      ...Array.from({ length: 14 }, (_, i) => [`${dir}/p${i}`, 4]),
    ]);
    expect(kept[2]![1]).toBe('P0');
  });

  // Fifteen packages of 20 down to 6 files each under one folder: with the folders beside it,
  // its split passes 16 components.
  const apps = (dir: string, ext: string) =>
    Array.from({ length: 15 }, (_, i) => many(`${dir}/m${i}`, 20 - i, ext)).flat();
  const appIds = (dir: string) => Array.from({ length: 15 }, (_, i) => `${dir}/m${i}`);

  it.each([
    [
      'a Python package beside manage.py',
      'shop',
      [...apps('shop', 'py'), ...many('shop', 2, 'py'), ...many('settings', 3, 'py')],
      [...appIds('shop'), 'settings'],
    ],
    [
      'a Python package in src/ named with an underscore',
      'shop-app',
      [...apps('src/shop_app', 'py'), ...many('src/shop_app', 2, 'py'), ...many('docs', 3, 'py')],
      [...appIds('src/shop_app'), 'docs'],
    ],
    [
      'a Go module folder named by a word of the repository',
      'go-ledger-server',
      [...apps('ledger', 'go'), ...many('cmd/ledger', 4, 'go'), ...many('web', 3, 'go')],
      [...appIds('ledger'), 'cmd'],
    ],
    [
      'a Java package path ending in the project name',
      'shop-service',
      [
        ...apps('src/main/java/io/shop', 'java'),
        ...many('src/main/java/io/shop', 2, 'java'),
        ...many('frontend', 3, 'ts'),
      ],
      [...appIds('src/main/java/io/shop'), 'frontend'],
    ],
  ])('cuts %s holding most of the files like a container', (_name, repoName, files, ids) => {
    const kept = buildComponents({ files, repoName, entryFiles: [] });
    expect(kept.map((c) => c.id).sort()).toEqual([...ids].sort());
  });

  it.each([
    [
      'a folder named like the project holding under half of the files',
      'shop',
      [
        ...Array.from({ length: 15 }, (_, i) => many(`m${i}`, 10)).flat(),
        ...many('shop/a', 20),
        ...many('shop/b', 20),
      ],
      ['shop', ...Array.from({ length: 15 }, (_, i) => `m${i}`)],
    ],
    [
      'a folder named by a word that says what its code does',
      'shop-api',
      [...apps('api', 'py'), ...many('api', 2, 'py'), ...many('settings', 3, 'py')],
      ['api', 'settings'],
    ],
    [
      'a folder named like the project with its files directly inside',
      'shop',
      [...many('shop', 80, 'py'), ...many('settings', 3, 'py')],
      ['shop', 'settings'],
    ],
    [
      'a folder named like a word inside a word of the repository',
      'shopping',
      [...apps('shop', 'py'), ...many('shop', 2, 'py'), ...many('settings', 3, 'py')],
      ['shop', 'settings'],
    ],
  ])('keeps %s whole', (_name, repoName, files, ids) => {
    const kept = buildComponents({ files, repoName, entryFiles: [] });
    expect(kept.map((c) => c.id).sort()).toEqual([...ids].sort());
  });

  it('tells repeated names apart by the folder before, or by a number', () => {
    const files = [
      ...many('a/orders', 4),
      ...many('a', 1),
      ...many('b/orders', 4),
      ...many('b', 1),
      ...many('packages', 1),
      ...many('packages/x', 1),
    ];
    expect(shape(files)).toEqual([
      ['a/orders', 'Orders', 4],
      ['a#direct', 'A', 1],
      ['b/orders', 'B Orders', 4],
      ['b#direct', 'B', 1],
      ['packages/x', 'X', 1],
      ['packages#direct', 'Loja', 1],
    ]);
  });
});

describe('layers', () => {
  it.each([
    ['src/api/users.py', '@router.get("/")', 'api', 4],
    ['src/auth/middleware.ts', '', 'security', 4],
    ['web/app/(shop)/page.tsx', '', 'interface', 6],
    ['tests/test_api.py', '', 'tests', 1],
    ['src/misc.ts', '', 'logic', 0],
    ['proj/settings.py', '', 'infra', 4],
    ['vite.config.ts', '', 'infra', 3],
  ])('%s is %s', (path, text, layer, score) => {
    expect(fileLayer(path, text, [])).toEqual({ layer, score });
  });

  // Files of one folder share the folder's word scores, whatever the case of its name; the
  // file's own name and text still count for each file alone.
  it('scores every file of a folder alone', () => {
    const components = buildComponents({
      files: [
        file('Web/Routes/users.py'),
        file('web/routes/a.py', 'class User(models.Model): ...'),
        file('web/routes/b.py'),
        file('web/routes/c.py'),
        file('web/jobs/a.py'),
      ],
      repoName: 'x',
      entryFiles: [],
    });
    expect(components.map((c) => [c.id, c.layer])).toEqual([
      ['Web', 'api'],
      ['web/routes', 'api'],
      ['web/jobs', 'jobs'],
    ]);
    expect(fileLayer('web/routes/models.py', 'models.Model', [])).toEqual({
      layer: 'data',
      score: 5,
    });
  });

  it('gives a group of more tests than other files the tests layer', () => {
    const tests = Array.from({ length: 10 }, (_, i) => ({
      path: `t/${i}.test.ts`,
      layer: 'tests' as const,
      score: 1,
    }));
    const others = Array.from({ length: 9 }, (_, i) => ({
      path: `t/${i}.ts`,
      layer: 'logic' as const,
      score: 0,
    }));
    expect(groupLayer([...tests, ...others])).toBe('tests');
    expect(
      groupLayer([...tests.slice(0, 9), ...others, { path: 'a.ts', layer: 'api', score: 10 }]),
    ).toBe('api');
  });
});

describe('technologies and entry files', () => {
  it('names technologies once, in package order', () => {
    expect(techOf(['react', 'react-dom', 'express', 'github.com/gin-gonic/gin', 'react'])).toEqual([
      'React',
      'Express',
      'Gin',
    ]);
  });

  // Every framework whose routes are read, and the ORMs, by the packages their code imports.
  it.each([
    ['Illuminate/Support/Facades/Route', 'Laravel'],
    ['Illuminate/Database/Eloquent/Model', 'Eloquent'],
    ['rails/all', 'Rails'],
    ['github.com/go-chi/chi/v5', 'chi'],
    ['gorm.io/gorm', 'GORM'],
    ['github.com/jinzhu/gorm', 'GORM'],
    ['typeorm', 'TypeORM'],
    ['@nestjs/typeorm', 'TypeORM'],
    ['org.mybatis.spring.annotation', 'MyBatis'],
    ['org.apache.ibatis.annotations', 'MyBatis'],
  ])('names %s %s', (pkg, name) => {
    expect(techOf([pkg])).toEqual([name]);
  });

  // The component's entry flag reads the text in the same search as the layer rules, and a test
  // file's text (which those rules skip) on its own: it must agree with the file's own test.
  it.each([
    ['src/index.ts', '', true],
    ['src/app/main.py', '', true],
    ['src/deep/index.ts', '', false],
    ['manage.py', '', true],
    ['cmd/server.go', '', true],
    ['bin/cli.js', '', true],
    ['lib/x.py', "if __name__ == '__main__':", true],
    ['lib/x.py', '', false],
    ['lib/x.ts', 'server.app.listen(3000)', true],
    ['lib/x.ts', 'createRoot(el)', true],
    ['tests/test_x.py', "if __name__ == '__main__':", true],
    ['lib/x.py', 'app.listen', false],
  ])('%s %j is an entry file, alone and as a component: %s', (path, text, entry) => {
    const entryFiles = ['bin/cli.js'];
    expect(isEntryFile({ path, text }, new Set(entryFiles))).toBe(entry);
    const [c] = buildComponents({ files: [file(path, text)], repoName: 'x', entryFiles });
    expect(c?.entry).toBe(entry);
  });
});
