import { describe, expect, it } from 'vitest';
import {
  matchingClose,
  matchingCloses,
  nextOf,
  patternSet,
  patternSetByFirst,
  pythonCode,
} from './scan';

describe.each([patternSet, patternSetByFirst])('%o', (set) => {
  // Matches that start at the same place, inside one another or overlap must all be found,
  // as testing each pattern over the whole text finds them.
  const patterns = [/ab/, /abc/, /b/, /\bx\.(get|post)\(/, /cd|de/, /^z/];
  const matching = set(patterns);
  it.each([
    ['abc', [true, true, true, false, false, false]],
    ['a b c', [false, false, true, false, false, false]],
    ['ab x.get( cde', [true, false, true, true, true, false]],
    ['box.get(', [false, false, true, false, false, false]],
    ['q\nz', [false, false, false, false, false, false]],
    ['zab', [true, false, true, false, false, true]],
    ['', [false, false, false, false, false, false]],
    ['cdab', [true, false, true, false, true, false]],
  ] as const)('%j', (text, expected) => {
    expect(matching(text)).toEqual(expected);
    expect(patterns.map((p) => p.test(text))).toEqual(expected);
  });

  it('tests patterns of different flags one by one', () => {
    const mixed = set([/^b/m, /B/i, /c/g]);
    expect(mixed('a\nb')).toEqual([true, true, false]);
    expect(mixed('cc')).toEqual([false, false, true]);
    expect(mixed('cc')).toEqual([false, false, true]);
  });

  it('finds again in every text what it found in an earlier one', () => {
    const again = set([/b/, /ab/]);
    expect(again('zab')).toEqual([true, true]);
    expect(again('zzb')).toEqual([true, false]);
    expect(again('zab')).toEqual([true, true]);
  });
});

describe('patternSetByFirst', () => {
  // Alternatives grouped by first character must still be found wherever they match: escapes,
  // classes and groups holding "|", a quantified first character, a leading group, a lookbehind,
  // a leading word boundary that is dropped from the joined search, and a letter case rule.
  const patterns = [/\.run\(|[|(]x|a?b/, /(?<=\$)c|(d|e)f|\bgh\b/, /g(?:h|i)j|\bk/, /L/i];
  const matching = patternSetByFirst(patterns);
  it.each([
    ['u.run(', [true, false, false, false]],
    ['(x', [true, false, false, false]],
    ['|x', [true, false, false, false]],
    ['b', [true, false, false, false]],
    ['$c', [false, true, false, false]],
    ['c', [false, false, false, false]],
    ['ef', [false, true, false, false]],
    ['gh', [false, true, false, false]],
    ['ghi', [false, false, false, false]],
    ['gij', [false, false, true, false]],
    ['ak', [false, false, false, false]],
    ['a k', [false, false, true, false]],
    ['l', [false, false, false, true]],
  ] as const)('%j', (text, expected) => {
    expect(matching(text)).toEqual(expected);
    expect(patterns.map((p) => p.test(text))).toEqual(expected);
  });
});

describe('matchingCloses', () => {
  it('gives every bracket the close matchingClose gives it', () => {
    // Random texts of nested, unclosed and quoted brackets, with windows that cut some of them.
    let seed = 11;
    const next = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const pieces = ['{', '{', '}', 'a', '"', "'", '`', '\n', '\\', ' '];
    for (let round = 0; round < 400; round++) {
      let text = '';
      const length = 1 + next(60);
      while (text.length < length) text += pieces[next(pieces.length)]!;
      const opens = [...text].flatMap((c, i) => (c === '{' && next(3) > 0 ? [i] : []));
      const window = [5, 20, 1000][round % 3]!;
      // In text order and in another order, with repeats.
      for (const given of [opens, [...opens, ...opens.slice(0, 2)].reverse()]) {
        const closes = matchingCloses(text, given, window);
        expect(closes, JSON.stringify([text, given, window])).toEqual(
          given.map((open) => matchingClose(text, open, open + window)),
        );
      }
    }
  });
});

describe('nextOf', () => {
  it('finds the next of its characters from any offset, asked in any order', () => {
    const text = 'ab)c\n)d';
    const find = nextOf(text, /[)\n]/);
    expect([0, 2, 3, 4, 5, 6, 1, 7].map(find)).toEqual([2, 2, 4, 4, 5, -1, 2, -1]);
  });
});

describe('pythonCode', () => {
  // Each case: the text, and what is left of it (blanked characters shown as "_").
  it.each([
    ['a double-quoted string', 'f("a)", x)', 'f(____, x)'],
    ['a single-quoted string with an escaped quote', "f('it\\'s (', x)", 'f(_________, x)'],
    ['a triple-quoted string over lines', 'x = """a\n) b"""\ny', 'x = ____\n______\ny'],
    [
      'a triple-quoted string holding the other quote',
      "x = '''a \"\"\" )''' + y",
      'x = _____________ + y',
    ],
    ['a raw string ending in an escaped quote', 'f(r"\\"(", x)', 'f(______, x)'],
    ['a byte string', "f(b'(', x)", 'f(____, x)'],
    ['an f-string with a call and a nested string', 'f(f"{g(\'}\')} (", x)', 'f(_____________, x)'],
    ['an f-string of the same quote nested', 'f(f"{d["k"]} (", x)', 'f(_____________, x)'],
    ['an f-string with doubled braces', 'f(F"{{ ( }}", x)', 'f(__________, x)'],
    ['a comment', 'f(x)  # g(\ny', 'f(x)  ____\ny'],
    ['a quote in a comment', '# it\'s\nf("#")', '______\nf(___)'],
    ['a one-line string left open ends at its line', 'f("(\ng(x)', 'f(__\ng(x)'],
    ['a word ending in a prefix letter is not a prefix', 'if"(" in x', 'if___ in x'],
  ])('blanks %s', (_name, text, code) => {
    expect(pythonCode(text).replace(/ /g, '_')).toBe(code.replace(/ /g, '_'));
  });
});
