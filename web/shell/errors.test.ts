import { describe, expect, it } from 'vitest';
import { acceptError, reduceError } from './errors';

class NamedError extends Error {
  constructor(name: string, message: string) {
    super(message);
    this.name = name;
  }
}

describe('reduceError', () => {
  it.each<[string, unknown, string]>([
    ['a plain text', 'boom', 'Error: boom'],
    ['an error object', new TypeError('x is undefined'), 'TypeError: x is undefined'],
    ['an error without a message', new RangeError(), 'RangeError'],
    ['an error with an empty name', new NamedError('', 'oops'), 'Error: oops'],
    ['something else', 42, 'Unknown'],
    ['null', null, 'Unknown'],
    ['an object shaped like an error', { name: 'TypeError', message: 'boom' }, 'Unknown'],
    ['a command error value', { codigo: 'conflito' }, 'Unknown'],
    ['only the first line', new Error('first line\nsecond line\nthird'), 'Error: first line'],
    [
      'an address and a Windows path',
      new Error('failed to load https://example.org/a/b?c=1 from C:\\Users\\ana\\proj\\x.ts now'),
      'Error: failed to load <url> from <caminho> now',
    ],
    [
      'a Unix path',
      'cannot read /home/ana/segredo/notas.txt: denied',
      'Error: cannot read <caminho> denied',
    ],
    [
      'a long quoted text',
      'unknown key "abcdefghijklmnopqrstuvwxyz" here',
      'Error: unknown key "…" here',
    ],
    ['a short quoted text stays', "unknown key 'short' here", "Error: unknown key 'short' here"],
    [
      'two long quotes in a row',
      'values "abcdefghijklmnopqrstuvwxyz" `abcdefghijklmnopqrstuvwxyz01` end',
      'Error: values … end',
    ],
    ['runs of white space', 'a \t  b   c', 'Error: a b c'],
  ])('%s', (_, value, expected) => {
    expect(reduceError(value)).toBe(expected);
  });

  it('keeps at most 160 characters of the message', () => {
    const report = reduceError('x'.repeat(400));
    expect(report).toBe(`Error: ${'x'.repeat(160)}`);
  });

  it.each<[string, unknown]>([
    ['an abort', new NamedError('AbortError', 'The user aborted a request.')],
    [
      'a layout observer loop',
      new Error('ResizeObserver loop completed with undelivered notifications.'),
    ],
    ['cancelled', 'Operation Cancelled by user'],
    ['canceled', new Error('request canceled')],
    ['a cross-origin script error', 'Script error.'],
    ['a cross-origin script error without a dot', 'script error'],
  ])('ignores %s', (_, value) => {
    expect(reduceError(value)).toBeNull();
  });

  it('does not ignore a message that only mentions a script error', () => {
    expect(reduceError('Script error in module')).toBe('Error: Script error in module');
  });
});

describe('acceptError', () => {
  it('accepts each text once and at most three texts', () => {
    const shown = new Set<string>();
    const outcomes = ['a', 'a', 'b', 'c', 'd', 'b'].map((text) => acceptError(text, shown));
    expect(outcomes).toEqual([true, false, true, true, false, false]);
    expect([...shown]).toEqual(['a', 'b', 'c']);
  });
});
