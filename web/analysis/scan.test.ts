import { describe, expect, it } from 'vitest';
import { matchingPatterns } from './scan';

describe('matchingPatterns', () => {
  // Matches that start at the same place, inside one another or overlap must all be found,
  // as testing each pattern over the whole text finds them.
  const patterns = [/ab/, /abc/, /b/, /\bx\.(get|post)\(/, /cd|de/, /^z/];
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
    expect(matchingPatterns(text, patterns)).toEqual(expected);
    expect(patterns.map((p) => p.test(text))).toEqual(expected);
  });

  it('tests patterns of different flags one by one', () => {
    const mixed = [/^b/m, /B/i, /c/g];
    expect(matchingPatterns('a\nb', mixed)).toEqual([true, true, false]);
    expect(matchingPatterns('cc', mixed)).toEqual([false, false, true]);
    expect(matchingPatterns('cc', mixed)).toEqual([false, false, true]);
  });

  it('gives the same answers for another list of the same patterns', () => {
    const again = [/b/, /ab/];
    expect(matchingPatterns('zab', again)).toEqual([true, true]);
    expect(matchingPatterns('zzb', again)).toEqual([true, false]);
  });
});
