import { describe, expect, it } from 'vitest';
import { patternSet } from './scan';

describe('patternSet', () => {
  // Matches that start at the same place, inside one another or overlap must all be found,
  // as testing each pattern over the whole text finds them.
  const patterns = [/ab/, /abc/, /b/, /\bx\.(get|post)\(/, /cd|de/, /^z/];
  const matching = patternSet(patterns);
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
    const mixed = patternSet([/^b/m, /B/i, /c/g]);
    expect(mixed('a\nb')).toEqual([true, true, false]);
    expect(mixed('cc')).toEqual([false, false, true]);
    expect(mixed('cc')).toEqual([false, false, true]);
  });

  it('finds again in every text what it found in an earlier one', () => {
    const again = patternSet([/b/, /ab/]);
    expect(again('zab')).toEqual([true, true]);
    expect(again('zzb')).toEqual([true, false]);
    expect(again('zab')).toEqual([true, true]);
  });
});
