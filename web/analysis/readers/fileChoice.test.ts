import { describe, expect, it } from 'vitest';
import {
  chooseFiles,
  chooseRequirementDocs,
  globPattern,
  isKeyDocument,
  isRequirementDoc,
  isSkippedPath,
  isTestPath,
} from './fileChoice';
import { requirementDefaults } from '../text/text';

const blob = (path: string, size = 10) => ({ path, type: 'blob', size });

describe('paths never read and test paths', () => {
  it.each([
    ['src/vendor/x.js', true],
    ['app.min.js', true],
    ['.env.local', true],
    ['certs/server.pem', true],
    ['config/secrets.yaml', true],
    ['types.d.ts', true],
    ['a/node_modules/b/c.js', true],
    ['web/static/vendor/x.css', true],
    ['Vendor/x.js', false],
    ['src/dist.ts', false],
    ['yarn.lock', true],
  ])('isSkippedPath(%s)', (p, out) => expect(isSkippedPath(p)).toBe(out));

  it.each([
    ['tests/test_api.py', true],
    ['src/__tests__/a.ts', true],
    ['a/b.spec.tsx', true],
    ['a/Button.TEST.js', true],
    ['pkg/store_test.go', true],
    ['test_x.py', true],
    ['latest/x.ts', false],
    ['src/contest.ts', false],
    // fixtures and mocks made for the tests
    ['web/story/__fixtures__/parts.ts', true],
    ['spec/fixtures/orders.rb', true],
    ['src/__mocks__/api.ts', true],
    ['pkg/parse/testdata/input.go', true],
    ['src/mockData.ts', true],
    ['app/user_fixtures.py', true],
    ['web/studio/example-files.ts', true],
    ['lib/sampleData.js', true],
    ['web/studio/example.ts', false],
    ['src/examples/checkout.ts', false],
    ['src/hammock.ts', false],
    ['src/dataSample.ts', false],
  ])('isTestPath(%s)', (p, out) => expect(isTestPath(p)).toBe(out));

  it.each([
    ['README.md', true],
    ['readme.pt.md', true],
    ['docs/README.md', false],
    ['brindlecote.json', true],
    ['web/Index.HTML', true],
    ['a/b/index.html', false],
  ])('isKeyDocument(%s)', (p, out) => expect(isKeyDocument(p)).toBe(out));
});

describe('chooseFiles', () => {
  it('keeps 700 files, manifests and the root README first whatever their depth', () => {
    const tree = [
      ...Array.from({ length: 1000 }, (_, i) => blob(`src/m${String(i).padStart(4, '0')}.ts`)),
      blob('deep/a/b/package.json'),
      blob('README.md'),
      { path: 'src', type: 'tree' },
    ];
    const choice = chooseFiles(tree);
    expect(choice.paths).toHaveLength(700);
    expect(choice.truncated).toBe(true);
    expect(choice.paths.slice(0, 3)).toEqual([
      'README.md',
      'deep/a/b/package.json',
      'src/m0000.ts',
    ]);
  });

  it("reads Spring Boot's settings files, and no other properties file", () => {
    const tree = [
      blob('src/main/resources/application.properties'),
      blob('src/main/resources/application-prod.yml'),
      blob('src/main/resources/config/application.yaml'),
      blob('src/main/resources/messages/messages.properties'),
      blob('src/main/resources/app.properties'),
    ];
    expect(chooseFiles(tree).paths).toEqual([
      'src/main/resources/application-prod.yml',
      'src/main/resources/application.properties',
      'src/main/resources/config/application.yaml',
    ]);
  });

  it('takes the same files in the same order whatever the order of a tree past the cap', () => {
    const tree = [
      ...Array.from({ length: 600 }, (_, i) => blob(`src/a/m${i}.ts`)),
      ...Array.from({ length: 600 }, (_, i) => blob(`src/m${i}.ts`)),
      ...Array.from({ length: 300 }, (_, i) => blob(`src/m${i}.test.ts`)),
      ...Array.from({ length: 20 }, (_, i) => blob(`pkg${i}/package.json`)),
    ];
    // A fixed shuffle: every 7th entry, wrapping round.
    const shuffled = tree.map((_, i) => tree[(i * 7) % tree.length]!);
    expect(new Set(shuffled).size).toBe(tree.length);
    const choice = chooseFiles(shuffled);
    expect(choice).toEqual(chooseFiles(tree));
    expect(choice.paths).toHaveLength(700);
    expect(choice.paths.slice(0, 3)).toEqual([
      'pkg0/package.json',
      'pkg1/package.json',
      'pkg10/package.json',
    ]);
    expect(choice.paths[20]).toBe('src/m0.ts');
    expect(choice.paths[699]).toBe('src/a/m17.ts');
  });

  it('drops big files without marking the choice cut short, and orders by tier, depth, path', () => {
    const tree = [
      blob('src/big.ts', 300_000),
      blob('tests/test_api.py'),
      blob('tests/prompts/system.json'),
      blob('data/seed.json'),
      blob('b.py'),
      blob('a/z.py'),
      blob('index.html'),
      blob('pages/about.html'),
      blob('Z.go'),
      { path: 42, type: 'blob' },
      blob('x.rs'),
    ];
    expect(chooseFiles(tree)).toEqual({
      paths: [
        'index.html',
        'tests/prompts/system.json',
        'Z.go',
        'b.py',
        'a/z.py',
        'pages/about.html',
        'tests/test_api.py',
      ],
      truncated: false,
    });
  });

  it('is not cut short when only oversized files remain past the 700th', () => {
    const tree = [
      ...Array.from({ length: 700 }, (_, i) => blob(`src/m${String(i).padStart(4, '0')}.ts`)),
      blob('src/z-big.ts', 204_801),
    ];
    expect(chooseFiles(tree)).toMatchObject({ truncated: false });
    expect(chooseFiles([...tree, blob('src/z-small.ts')])).toMatchObject({ truncated: true });
  });

  it('skips a file that would pass the byte budget but takes smaller ones after it', () => {
    const tree = [
      blob('a.ts', 204_800),
      ...Array.from({ length: 40 }, (_, i) => blob(`b${i}.ts`, 200_000)),
      blob('z.ts', 1),
    ];
    const choice = chooseFiles(tree);
    expect(choice.truncated).toBe(true);
    expect(choice.paths).toContain('z.ts');
    expect(choice.paths.length).toBeLessThan(42);
  });

  it('gives the same choice whatever order the tree arrives in', () => {
    const tree = ['é.ts', 'e.ts', '😀.ts', 'ﬀ.ts', 'B.ts', 'a/b.ts'].map((p) => blob(p));
    const expected = chooseFiles(tree).paths;
    expect(expected).toEqual(['B.ts', 'e.ts', 'é.ts', 'ﬀ.ts', '😀.ts', 'a/b.ts']);
    expect(chooseFiles([...tree].reverse()).paths).toEqual(expected);
  });
});

describe('globPattern', () => {
  it.each([
    ['docs/**/*.md', 'docs/a.md', true],
    ['docs/**/*.md', 'docs/x/y/b.md', true],
    ['docs/*.md', 'docs/sub/a.md', false],
    ['docs/*.md', 'DOCS/A.MD', true],
    ['requisitos*.md', 'requisitos-app.md', true],
    ['a?b.md', 'a?b.md', true],
    ['a?b.md', 'axb.md', false],
    ['(x)+[y].md', '(x)+[y].md', true],
    ['**', 'any/thing', true],
    ['a/**', 'a/b/c', true],
    ['*.md', 'a/b.md', false],
  ])('%s on %s', (pattern, path, out) => expect(globPattern(pattern).test(path)).toBe(out));

  it('stays fast on patterns that make a backtracking matcher explode', () => {
    const pattern = '*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b.md';
    expect(globPattern(pattern).test('a'.repeat(1000))).toBe(false);
  });
});

describe('requirement documents', () => {
  it.each([
    ['REQUIREMENTS-app.md', true],
    ['docs/requisitos/login.md', true],
    ['README.md', true],
    ['notes/README.md', false],
    ['docs/node_modules/x.md', false],
    ['docs/a.txt', false],
  ])('isRequirementDoc(%s)', (p, out) =>
    expect(isRequirementDoc(p, requirementDefaults)).toBe(out),
  );

  it('orders by document tier and skips what passes the quota without stopping', () => {
    const tree = [
      blob('README.md'),
      blob('docs/x.md'),
      blob('requisitos.md'),
      blob('docs/huge.md', 300_000),
      blob('docs/y.md'),
    ];
    expect(chooseRequirementDocs(tree, requirementDefaults)).toEqual({
      paths: ['requisitos.md', 'docs/x.md', 'docs/y.md', 'README.md'],
      skipped: ['docs/huge.md'],
    });
  });

  it('ignores patterns that are not texts or are too long', () => {
    const settings = { paths: [42, 'x'.repeat(201) + '*.md', 'notes/*.md'] };
    expect(chooseRequirementDocs([blob('notes/a.md'), blob('docs/b.md')], settings).paths).toEqual([
      'notes/a.md',
    ]);
  });
});
