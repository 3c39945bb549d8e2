import { afterEach, describe, expect, it, vi } from 'vitest';
import { guard } from './guard';

afterEach(() => vi.restoreAllMocks());

describe('guard', () => {
  it.each<[string, () => number[], number[], boolean]>([
    // case, read, expected result, whether a trace is left
    ['a read that succeeds', () => [1, 2], [1, 2], false],
    [
      'a read that throws',
      () => {
        throw new RangeError('bad file');
      },
      [],
      true,
    ],
    [
      'a read that throws a non-error',
      () => {
        throw 'text';
      },
      [],
      true,
    ],
  ])('%s', (_, read, expected, traced) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(guard(read, [])).toEqual(expected);
    // Tests run as a development build, so the swallowed error is traced.
    expect(warn).toHaveBeenCalledTimes(traced ? 1 : 0);
  });
});
