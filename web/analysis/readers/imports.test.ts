import { describe, expect, it } from 'vitest';
import { makeResolver, readImports } from './imports';

describe('readImports', () => {
  it.each([
    [
      'src/a.ts',
      "import x from './x';\nimport type { T } from \"./t\";\nimport './side.css';\nexport * as ns from './ns';\n" +
        "export { a } from './e';\nconst r = require( 'lib' );\nconst l = import('./lazy');\n// import no from 'no';\n",
      [
        ['./x', 1],
        ['./t', 2],
        ['./side.css', 3],
        ['./ns', 4],
        ['./e', 5],
        ['lib', 6],
        ['./lazy', 7],
      ],
    ],
    ['src/a.ts', 'reimport x from "no"; myrequire("no")', []],
    [
      // Any spaces may stand between a keyword and what opens its statement; "export{" and a
      // longer word open none.
      'src/s.ts',
      "export default x;\nexport\u00a0* from './star';\nexport\n{ a }\nfrom './a';\n" +
        "const r = require\t(\n 'req');\nimport\u2003('./dyn');\nimports('no');\nexport{ b } from './b';",
      [
        ['./star', 2],
        ['./a', 3],
        ['req', 6],
        ['./dyn', 8],
      ],
    ],

    ['src/a.ts', 'import {\n  a,\n  b as c,\n} from "multi"', [['multi', 1]]],
    [
      'shop/views.py',
      'import os, requests as rq\nfrom .models import User, Order as O\nfrom . import a, b\nfrom x.y import (\n  p,\n  q)\n# import no',
      [
        ['os', 1],
        ['requests', 1],
        ['.models', 2],
        ['.models.User', 2],
        ['.models.Order', 2],
        ['.a', 3],
        ['.b', 3],
        ['x.y', 4],
        ['x.y.p', 4],
        ['x.y.q', 4],
      ],
    ],
    [
      'late.py',
      'x = 1\n\n\ny = "import"\nfrom a import (b,\n  import_c,\n  d)\nimport e',
      [
        ['a', 5],
        ['a.b', 5],
        ['a.import_c', 5],
        ['a.d', 5],
        ['e', 8],
      ],
    ],
    [
      'open.py',
      'from p import (\n  q,\n',
      [
        ['p', 1],
        ['p.q', 1],
      ],
    ],
    [
      // Parts that are not a whole name, or whose " as " has no name after it, stand for nothing.
      'names.py',
      'import os as, sys as  s, a.b as c, x y, (p), q as\u00a0r\n' +
        'from m import (a as, b  as c, d.e, *, f g,\n  h)\nfrom .. import x as y, z\nimport os, os',
      [
        ['sys', 1],
        ['a.b', 1],
        ['q', 1],
        ['m', 2],
        ['m.b', 2],
        ['m.h', 2],
        ['..x', 4],
        ['..z', 4],
        ['os', 5],
      ],
    ],
    [
      'main.go',
      'import "fmt"\nimport (\n  "github.com/x/y"\n  st "example.com/m/internal/store"\n)\nimport alias "z.io/k"',
      [
        ['fmt', 1],
        ['github.com/x/y', 3],
        ['example.com/m/internal/store', 4],
        ['z.io/k', 6],
      ],
    ],
    [
      'A.java',
      'import java.util.List;\nimport static com.x.Util.helper;\nimport com.x.models.*;',
      [
        ['java.util.List', 1],
        ['com.x.Util.helper', 2],
        ['com.x.models', 3],
      ],
    ],
    [
      'app.rb',
      "require 'json'\nrequire_relative 'lib/x'\nrequire_relative('../y')",
      [
        ['json', 1],
        ['./lib/x', 2],
        ['../y', 3],
      ],
    ],
    [
      'a.php',
      "<?php\nrequire_once 'lib/db.php';\nuse App\\Models\\User as U;\ninclude('x.php');",
      [
        ['lib/db.php', 2],
        ['x.php', 4],
        ['App/Models/User', 3],
      ],
    ],
    [
      'P.cs',
      'using System.Text;\nusing static Foo.Bar;',
      [
        ['System.Text', 1],
        ['Foo.Bar', 2],
      ],
    ],
    ['README.md', 'import x from "y"', []],
    // A generator's text of another program imports nothing for this one.
    [
      'bench/gen.mjs',
      "import { writeFileSync } from 'node:fs';\nconst head = `import { Pool } from 'pg';\\nexport const q = new Queue('m');\\n`;\nwrite(\"const { Queue } = require('bullmq');\");",
      [['node:fs', 1]],
    ],
    [
      'tools/gen.py',
      'import os\nTEMPLATE = """\nimport requests\nfrom stripe import Charge\n"""',
      [['os', 1]],
    ],
  ])('%s %#', (path, text, expected) => {
    expect(readImports(path, text).map((i) => [i.spec, i.line])).toEqual(expected);
  });
});

it('drops a repeat of a line and specifier however many imports come before it', () => {
  const middle = Array.from({ length: 19 }, (_, i) => `import './m${i + 2}';`);
  const text = [
    "import './a'; import './a';",
    ...middle,
    "import './b'; import './b'; import './m3';",
  ];
  expect(readImports('many.ts', text.join('\n')).map((i) => [i.spec, i.line])).toEqual([
    ['./a', 1],
    ...middle.map((_, i) => [`./m${i + 2}`, i + 2]),
    ['./b', 21],
    ['./m3', 21],
  ]);
});

it('reads a bracketed Python import over at most 200 more lines', () => {
  const names = Array.from({ length: 205 }, (_, i) => `  n${i},`).join('\n');
  const found = readImports('big.py', `from big import (\n${names}\n)\nimport after`);
  expect(found).toHaveLength(202);
  expect(found.slice(-3)).toEqual([
    { spec: 'big.n198', line: 1 },
    { spec: 'big.n199', line: 1 },
    { spec: 'after', line: 208 },
  ]);
});

describe('makeResolver', () => {
  const paths = [
    'src/lib/util.ts',
    'src/app/main.ts',
    'src/app/store/index.ts',
    'web/src/components/Button.tsx',
    'web/pages/home.tsx',
    'shop/models.py',
    'shop/views.py',
    'shop/__init__.py',
    'other/run.py',
    'pkg/a/b.py',
    'internal/store/b.go',
    'internal/store/a.go',
    'internal/store/a_test.go',
    'cmd/main.go',
    'src/main/java/com/x/A.java',
    'src/main/java/com/x/App.java',
    'lib/helpers/format.rb',
    'app/models/user.rb',
    'src/Models/User.php',
    'web/index.php',
    'deep/index.ts',
    'deep/x/y/z.ts',
    'dotted/my.mod.py',
    'vendor/laravel/framework/src/Illuminate/Support/Facades/Route.php',
  ];
  const files = new Map([
    [
      'tsconfig.json',
      '\ufeff{ // aliases\n "compilerOptions": { "baseUrl": ".", "paths": { "@app/*": ["src/app/*"], "bad": [1] }, },\n}',
    ],
    ['go.mod', 'module example.com/m\n\ngo 1.22\n'],
  ]);
  const resolve = makeResolver(paths, files);

  it.each([
    ['src/app/main.ts', '../lib/util.js', { file: 'src/lib/util.ts' }],
    ['src/app/main.ts', './store', { file: 'src/app/store/index.ts' }],
    ['src/app/main.ts', './missing', null],
    ['src/lib/util.ts', '@app/store', { file: 'src/app/store/index.ts' }],
    ['src/lib/util.ts', 'src/lib/util', { file: 'src/lib/util.ts' }],
    ['web/pages/home.tsx', '@/components/Button', { file: 'web/src/components/Button.tsx' }],
    ['web/pages/home.tsx', '~/nothing', null],
    ['src/app/main.ts', 'react', { package: 'react' }],
    ['src/app/main.ts', '@scope/pkg/sub', { package: '@scope/pkg' }],
    ['src/app/main.ts', 'fs/promises', null],
    ['src/app/main.ts', 'node:path', null],
    ['src/app/main.ts', '', null],
    ['shop/views.py', '.models', { file: 'shop/models.py' }],
    ['shop/views.py', '.models.User', { file: 'shop/models.py' }],
    ['shop/views.py', '.', { file: 'shop/__init__.py' }],
    ['shop/views.py', '...too.far', null],
    ['other/run.py', 'shop.models', { file: 'shop/models.py' }],
    ['other/run.py', 'requests', { package: 'requests' }],
    ['other/run.py', 'os', null],
    ['other/run.py', 'pkg.missing', null],
    // A module whose file name holds a dot is named whole, never by the part after the dot.
    ['other/run.py', 'my.mod', { file: 'dotted/my.mod.py' }],
    ['other/run.py', 'dotted.my.mod.X', { file: 'dotted/my.mod.py' }],
    ['other/run.py', 'mod', { package: 'mod' }],
    ['shop/views.py', '..other.run', { file: 'other/run.py' }],
    ['cmd/main.go', 'example.com/m/internal/store', { file: 'internal/store/a.go' }],
    ['cmd/main.go', 'example.com/m/nothing', null],
    ['cmd/main.go', 'github.com/gin-gonic/gin', { package: 'github.com/gin-gonic/gin' }],
    ['cmd/main.go', 'fmt', null],
    ['src/main/java/com/x/App.java', 'com.x.A', { file: 'src/main/java/com/x/A.java' }],
    ['src/main/java/com/x/App.java', 'com.x.A.inner', { file: 'src/main/java/com/x/A.java' }],
    ['src/main/java/com/x/App.java', 'java.util.List', null],
    ['src/main/java/com/x/App.java', 'src.main.Missing', null],
    [
      'src/main/java/com/x/App.java',
      'org.springframework.web',
      { package: 'org.springframework.web' },
    ],
    ['app/models/user.rb', 'helpers/format', { file: 'lib/helpers/format.rb' }],
    ['app/models/user.rb', './user.rb', { file: 'app/models/user.rb' }],
    ['web/index.php', 'models/user', { file: 'src/Models/User.php' }],
    // Names no file of the repository's own code has are gems and Composer packages, even
    // where a copy of the package is committed under vendor/.
    ['app/models/user.rb', 'rails/all', { package: 'rails/all' }],
    ['app/models/user.rb', './missing', null],
    [
      'web/index.php',
      'Illuminate/Support/Facades/Route',
      { package: 'Illuminate/Support/Facades/Route' },
    ],
    ['P.cs', 'System.Text', null],
    // Folders that hold no file themselves, and paths with empty and "." parts.
    ['deep/x/y/z.ts', '../..', { file: 'deep/index.ts' }],
    ['deep/x/y/z.ts', '.././/../index.js', { file: 'deep/index.ts' }],
    ['deep/x/y/z.ts', '../../x', null],
    ['deep/x/y/z.ts', './/z', { file: 'deep/x/y/z.ts' }],
  ])('%s imports %j', (importer, spec, out) => expect(resolve(importer, spec)).toEqual(out));

  it.each([
    ['../pkg/ui', { file: 'pkg/ui/index.ts' }],
    ['../pkg/ui/button/x.js', { file: 'pkg/ui/button/x.tsx' }],
    ['../b', { file: 'b.js' }],
    ['../pkg', null],
    ['../pkg/ui/button', null],
  ])('finds %s where folders hold only folders', (spec, out) => {
    // "pkg" and "pkg/ui/button" hold no file of their own.
    const r = makeResolver(['pkg/ui/index.ts', 'pkg/ui/button/x.tsx', 'src/a.ts', 'b.js'], {});
    expect(r('src/a.ts', spec)).toEqual(out);
  });

  const manyFolders = makeResolver(
    ['a/app/models.py', 'b/app/models.py', 'a/x.py', 'b/y.py', 'c/app/util.py'],
    {},
  );

  it('answers a Python name by its own module first, then by the module it is taken from', () => {
    const r = makeResolver(['shop/__init__.py', 'shop/models.py', 'z.py'], {});
    expect(
      ['shop', 'shop.models', 'shop.models.User', 'shop.Cart', 'requests', 'requests.get'].map(
        (spec) => r('z.py', spec),
      ),
    ).toEqual([
      { file: 'shop/__init__.py' },
      { file: 'shop/models.py' },
      { file: 'shop/models.py' },
      { file: 'shop/__init__.py' },
      { package: 'requests' },
      { package: 'requests' },
    ]);
  });

  it.each([
    ['a/x.py', 'app.models', { file: 'a/app/models.py' }],
    ['b/y.py', 'app.models.User', { file: 'b/app/models.py' }],
    ['b/y.py', 'app.models', { file: 'b/app/models.py' }],
    ['a/x.py', 'app.util', { file: 'c/app/util.py' }],
    ['b/y.py', 'app.util.f', { file: 'c/app/util.py' }],
  ])(
    'answers a Python name asked from many folders by the nearest module: %s %s',
    (importer, spec, out) => {
      // One resolver for the whole table: an answer found for one folder must not serve another.
      expect(manyFolders(importer, spec)).toEqual(out);
    },
  );

  it('breaks a tie between Python modules in code-point order', () => {
    // In code units the surrogate pair of U+1F600 sorts before U+FF01.
    const r = makeResolver(['a\u{1F600}/m.py', 'a\uFF01b/m.py', 'z.py'], {});
    expect(r('z.py', 'm')).toEqual({ file: 'a\uFF01b/m.py' });
  });

  it('treats prototype names as plain specifiers', () => {
    const r = makeResolver(['a.py', 'b.ts'], {});
    expect(r('a.py', 'constructor')).toEqual({ package: 'constructor' });
    expect(r('a.py', '__proto__.x')).toEqual({ package: '__proto__' });
    expect(r('b.ts', 'toString')).toEqual({ package: 'toString' });
  });
});
