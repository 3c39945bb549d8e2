import { describe, expect, it } from 'vitest';
import {
  asciiLower,
  baseName,
  componentOf,
  dirOf,
  collapseSpace,
  firstSentence,
  guideFromFeature,
  joinList,
  languageOf,
  lineIndex,
  plural,
  shorten,
  slugify,
  stripComments,
  titleCase,
} from './text';

const comp = (path: string, direct: boolean) => ({
  id: direct ? `${path}#direct` : path,
  path,
  direct,
});

describe('asciiLower', () => {
  // Offsets found in the lowered text are used on the original: only A to Z may change.
  it.each([
    ['<H1>Title</H1>', '<h1>title</h1>'],
    ['<Button>İSTANBUL Ünï</Button>', '<button>İstanbul Ünï</button>'],
    ['ΣΑΣ ABC', 'ΣΑΣ abc'],
    // The Kelvin sign lower-cases to a plain "k"; a final sigma depends on what follows.
    ['\u212A Kelvin', '\u212A kelvin'],
    ['Café ÉCOLE', 'café École'],
    ['ΟΔΟΣ end', 'ΟΔΟΣ end'],
    ['naïve — “Quoted” ✓ Done', 'naïve — “quoted” ✓ done'],
    ['', ''],
  ])('%s', (text, lowered) => {
    expect(asciiLower(text)).toBe(lowered);
    expect(asciiLower(text)).toHaveLength(text.length);
  });
});

describe('paths', () => {
  it.each([
    ['a/b/c.ts', 'a/b', 'c.ts'],
    ['x.ts', '', 'x.ts'],
  ])('%s', (path, dir, base) => {
    expect(dirOf(path)).toBe(dir);
    expect(baseName(path)).toBe(base);
  });

  it.each([
    ['a/b/c.ts', [comp('a', false), comp('a/b', true)], 'a/b#direct'],
    ['a/b/c.ts', [comp('a/b', false), comp('a/b', true)], 'a/b#direct'],
    ['a/b/c/d.ts', [comp('a/b', true), comp('a', false)], 'a'],
    ['ab/c.ts', [comp('a', false)], null],
    ['x.ts', [comp('a', false)], null],
    ['x.ts', [comp('a', false), comp('', true)], '#direct'],
    ['x/y.ts', [comp('', false), comp('', false)], ''],
  ])('componentOf(%s)', (path, components, id) => {
    expect(componentOf(path, components)?.id ?? null).toBe(id);
  });

  it.each([
    ['a/App.TSX', 'js'],
    ['a.vue', 'js'],
    ['m.py', 'py'],
    ['A.kt', 'jvm'],
    ['x.cs', 'cs'],
    ['Makefile', null],
    ['a.d/readme', null],
    ['x.rs', null],
  ])('languageOf(%s)', (path, kind) => expect(languageOf(path)).toBe(kind));
});

describe('stripComments', () => {
  it.each([
    ['slash', 'a // note\nb', 'a        \nb'],
    ['slash', 'a /* x\ny */ b', 'a     \n     b'],
    ['slash', 'a /* open', 'a        '],
    ['slash', 'u = "http://x" // c', 'u = "http://x"     '],
    ['slash', "s = 'it\\'s // no'", "s = 'it\\'s // no'"],
    ['slash', 't = `a\n// in` // c', 't = ` \n     `     '],
    ['slash', "q = 'open\n// yes", "q = 'open\n      "],
    ['hash', "x = '#x'  # note", "x = '#x'        "],
    ['hash', 'd = """\n# in\n""" # c', 'd = """\n    \n"""    '],
    ['hash', 'a // b', 'a // b'],
    // Escapes, quotes inside comments and comment marks inside strings, in either style.
    ['slash', 'a = "x\\\\" // c', 'a = "x\\\\"     '],
    ['slash', 'a = "x\\"// c"', 'a = "x\\"// c"'],
    ['slash', "s = 'a\\\nb' // c", "s = '  \n '     "],
    ['slash', '/*/ still */x', '            x'],
    ['slash', '/**/x//', '    x  '],
    ['slash', 'a / b / c // d', 'a / b / c     '],
    ['slash', 'x = `a ${"//"} b` /* c\r\nd */ e', 'x = `a ${"//"} b`      \n     e'],
    ['slash', 'end "\\', 'end "\\'],
    ['slash', '"a" # not', '"a" # not'],
    ['hash', "s = '''a\n# in''' # c", "s = ''' \n    '''    "],
    ['hash', 's = """open\n# in', 's = """    \n    '],
    ['hash', "a = 'x\\'#' # c", "a = 'x\\'#'    "],
    ['hash', 'u = `#` # c', 'u = `      '],
    ['hash', 'x = "" # "q"', 'x = ""      '],
  ] as const)('%s: %j', (style, input, expected) => {
    const out = stripComments(input, style);
    expect(out).toBe(expected);
    expect(out.length).toBe(input.length);
  });

  // Code written inside a string is blanked; a string that is a value (a path, a module, a
  // label) is read as it is. Each case is one language's way of writing text over lines or
  // code in a string, next to a real call that must stay.
  it.each([
    [
      'JS: a generator writes a route and an import',
      'slash',
      "w(\"const app = require('pg');\\napp.post('/p', h);\");\napp.get('/x', h);",
      'w("                                              ");\napp.get(\'/x\', h);',
    ],
    [
      'JS: a decorator in a string',
      'slash',
      'f("@Get(");\n@Get(":id")',
      'f("     ");\n@Get(":id")',
    ],
    [
      'JS: a template over lines',
      'slash',
      "t = `\nrouter.get('/a', h)\n`; app.get(`/b/${id}`, h)",
      't = `\n                   \n`; app.get(`/b/${id}`, h)',
    ],
    [
      'JS: nested ${} with strings and templates inside',
      'slash',
      "t = `a ${x ? '`' : `b ${c}`} d`; app.get('/z') // e",
      "t = `a ${x ? '`' : `b ${c}`} d`; app.get('/z')     ",
    ],
    [
      'JS: a template whose text is code, expressions included',
      'slash',
      "t = `import { Q } from 'bullmq';${x}`; use('/q')",
      "t = `                               `; use('/q')",
    ],
    [
      "JS: a regular expression's quote opens no string",
      'slash',
      "r = s.replace(/'/g, ''); app.get('/r') // c",
      "r = s.replace(/'/g, ''); app.get('/r')     ",
    ],
    [
      'Python: triple-quoted text over lines, an f-string with a call',
      'hash',
      's = """\n@app.get("/a")\n"""\nf = f"{app.get(\'/b\')}"\n@app.get("/c")',
      's = """\n              \n"""\nf = f"               "\n@app.get("/c")',
    ],
    [
      'Python: one-line docstrings and plain strings stay',
      'hash',
      'def f():\n    """Lists items."""\n    return "/api/items"',
      'def f():\n    """Lists items."""\n    return "/api/items"',
    ],
    [
      'Go: a raw string over lines, a raw path stays',
      'slash',
      'package main\nvar s = `\nr.GET("/a", h)\n`\nr.GET(`/b/${x}`, h)',
      'package main\nvar s = `\n              \n`\nr.GET(`/b/${x}`, h)',
    ],
    [
      'Ruby: heredocs, indented or not, with code after the opener',
      'hash',
      "x = <<~RUBY.strip # c\n  get '/a'\n  RUBY\ny = <<EOS\npost '/b'\nEOS\nget '/c'",
      "x = <<~RUBY.strip    \n          \n  RUBY\ny = <<EOS\n         \nEOS\nget '/c'",
    ],
    [
      'Ruby: a shift and class << self are no heredocs',
      'hash',
      "class << self\n  a <<FOO\nend\nget '/a'",
      "class << self\n  a <<FOO\nend\nget '/a'",
    ],
    [
      'PHP: heredoc and nowdoc',
      'slash',
      "$a = <<<EOT\nRoute::get('/a', f);\nEOT;\n$b = <<<'NOW'\nRoute::get('/b', f);\n  NOW;\nRoute::get('/c', f);",
      "$a = <<<EOT\n                    \nEOT;\n$b = <<<'NOW'\n                    \n  NOW;\nRoute::get('/c', f);",
    ],
    [
      'Java: a text block',
      'slash',
      'String s = """\n  @GetMapping("/a")\n  """;\n@GetMapping("/b")',
      'String s = """\n                   \n  """;\n@GetMapping("/b")',
    ],
    [
      'paths, patterns, modules and labels stay',
      'slash',
      "get('/u/:id(\\d+)'); import x from 'pg'; t(\"Don't (yet)\"); u = 'postgres://h/db'",
      "get('/u/:id(\\d+)'); import x from 'pg'; t(\"Don't (yet)\"); u = 'postgres://h/db'",
    ],
  ] as const)('%s', (_name, style, input, expected) => {
    const out = stripComments(input, style);
    expect(out).toBe(expected);
    expect(out.length).toBe(input.length);
  });

  it('keeps line numbers of what follows a block comment', () => {
    const text = '/* one\ntwo\n*/ route("/x")';
    const out = stripComments(text, 'slash');
    expect(lineIndex(out)(out.indexOf('route'))).toBe(3);
  });
});

describe('lineIndex', () => {
  it('maps offsets to 1-based lines', () => {
    const line = lineIndex('a\nbc\n\nd');
    expect([0, 1, 2, 4, 5, 6, 7].map(line)).toEqual([1, 1, 2, 2, 3, 4, 4]);
  });
});

describe('text shapers', () => {
  it.each([
    [['a', '', 'b', 'c'], 'pt', 'a, b e c'],
    [['a', 'b'], 'en', 'a and b'],
    [['a'], 'en', 'a'],
    [[], 'pt', ''],
  ] as const)('joinList(%j, %s)', (words, lang, out) => expect(joinList(words, lang)).toBe(out));

  it.each([
    ['one two three four', 10, 'one two…'],
    ['abcdefghij', 10, 'abcdefghij'],
    ['  a   b  ', 10, 'a b'],
    ['abcdefghijklmnop', 6, 'abcde…'],
    ['one two, three', 9, 'one two…'],
    // Long texts whose collapsed form still fits.
    ['aaaaaaaaaa' + ' '.repeat(500), 10, 'aaaaaaaaaa'],
    ['  aaaaaaaaa' + ' \n'.repeat(300) + 'b', 10, 'aaaaaaaaa…'],
    // Lengths count characters (code points), and a cut never splits a surrogate pair.
    ['ab😀cd', 4, 'ab😀…'],
    ['ab😀c', 4, 'ab😀c'],
    ['😀'.repeat(10), 5, '😀😀😀😀…'],
    ['😀😀 😀😀 😀😀', 7, '😀😀 😀😀…'],
    ['😀'.repeat(200), 3, '😀😀…'],
  ])('shorten(%j, %i)', (text, max, out) => {
    expect(shorten(text, max)).toBe(out);
    expect([...shorten(text, max)].length).toBeLessThanOrEqual(max);
  });

  it('cut long texts as if the whole text had been collapsed first', () => {
    // The plain definitions: collapse everything, then cut.
    const cut = (text: string, max: number): string => {
      const t = [...text];
      if (t.length <= max) return text;
      let c = t.slice(0, Math.max(0, max - 1));
      const space = c.lastIndexOf(' ');
      if (space > max / 2) c = c.slice(0, space);
      return c.join('').replace(/[ \t\n\r,;:.]+$/, '') + '…';
    };
    const plainShorten = (text: string, max: number) => cut(collapseSpace(text), max);
    const plainFirst = (text: string, max: number) => {
      const t = collapseSpace(text);
      const end = /[.!?](?= |$)/.exec(t);
      return cut(end ? t.slice(0, end.index + 1) : t, max);
    };
    // Texts around the length where only a head is collapsed: white space runs, sentence ends
    // and trailing blanks at every place near it.
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const pieces = ['word', ' ', '   ', '\n\n', '.', '. ', '!', '?x', '\t ', 'é', '😀', '👍🏽 '];
    for (let n = 0; n < 400; n++) {
      const max = [1, 5, 18, 40, 120][n % 5]!;
      let text = next() < 0.3 ? '  ' : '';
      while (text.length < 2 * max + 40 + next() * 60)
        text += pieces[Math.floor(next() * pieces.length)]!;
      if (n % 3 === 0) text += ' '.repeat(200);
      expect([shorten(text, max), firstSentence(text, max)], JSON.stringify([text, max])).toEqual([
        plainShorten(text, max),
        plainFirst(text, max),
      ]);
    }
  });

  it.each([
    ['Hello there. And more.', 100, 'Hello there.'],
    ['v1.2 is out! Yes', 100, 'v1.2 is out!'],
    ['no end at all', 100, 'no end at all'],
    ['First sentence is long. Second', 10, 'First sen…'],
  ])('firstSentence(%j)', (text, max, out) => expect(firstSentence(text, max)).toBe(out));

  it.each([
    ['user_profile-page', 'User Profile Page'],
    ['  a  b ', 'A B'],
  ])('titleCase(%j)', (t, out) => expect(titleCase(t)).toBe(out));

  it.each([
    ['Mercado Pago', 'mercado-pago'],
    ['Pagar.me', 'pagar-me'],
    ['São Paulo!', 'sao-paulo'],
    ['--x--', 'x'],
  ])('slugify(%j)', (t, out) => expect(slugify(t)).toBe(out));

  it.each([
    [0, '0 partes'],
    [1, '1 parte'],
    [2, '2 partes'],
  ])('plural(%i)', (n, out) => expect(plural(n, 'parte', 'partes')).toBe(out));
});

describe('guideFromFeature', () => {
  it('drops a detail equal to the name', () => {
    expect(
      guideFromFeature({ label: 'Agenda', detail: 'Agenda', via: 'readme', ref: null }),
    ).toEqual({
      name: { pt: 'Agenda', en: 'Agenda' },
      does: null,
      why: null,
      use: [],
      via: 'readme',
      ref: null,
      scene: null,
    });
  });

  it('prefers the bilingual texts of a script feature and takes the scene', () => {
    const g = guideFromFeature(
      {
        label: 'Agenda',
        detail: null,
        via: 'button',
        ref: { file: 'a.tsx', line: 3 },
        text: { label: { pt: 'Agenda', en: 'Calendar' }, detail: { pt: 'Marca', en: 'Books' } },
        why: { pt: 'p', en: 'w' },
        use: [{ pt: 'u', en: 'u' }],
      },
      'features',
    );
    expect(g).toEqual({
      name: { pt: 'Agenda', en: 'Calendar' },
      does: { pt: 'Marca', en: 'Books' },
      why: { pt: 'p', en: 'w' },
      use: [{ pt: 'u', en: 'u' }],
      via: 'button',
      ref: { file: 'a.tsx', line: 3 },
      scene: 'features',
    });
  });

  it('uses the detail as name when there is no label, and gives null without either', () => {
    expect(
      guideFromFeature({ label: null, detail: 'Faz x', via: 'readme', ref: null })?.name,
    ).toEqual({
      pt: 'Faz x',
      en: 'Faz x',
    });
    expect(guideFromFeature({ label: null, detail: null, via: 'readme', ref: null })).toBeNull();
  });
});
