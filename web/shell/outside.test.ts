import { beforeEach, describe, expect, it, vi } from 'vitest';

const answers = new Map<string, () => Promise<unknown>>();
const calls: string[] = [];
const opened: string[] = [];

vi.mock('./bridge', () => ({
  invoke: (command: string) => {
    calls.push(command);
    return answers.get(command)?.() ?? Promise.reject(`Command ${command} not found`);
  },
  openOutside: async (url: string) => {
    opened.push(url);
  },
}));

const { isHttpsAddress, runUpdate, updateOffered } = await import('./outside');

const ok = (value: unknown) => () => Promise.resolve(value);
const fail = (value: unknown) => () => Promise.reject(value);
const page = 'https://brindlecote.example/download';

describe('runUpdate', () => {
  beforeEach(() => {
    answers.clear();
    calls.length = 0;
    opened.length = 0;
  });

  it.each<
    [
      string,
      (() => Promise<unknown>) | null,
      (() => Promise<unknown>) | null,
      string,
      string[],
      string[],
    ]
  >([
    ['installs in place', ok(true), ok(true), page, ['update_available', 'update_install'], []],
    ['nothing newer', ok(true), ok(false), page, ['update_available', 'update_install'], [page]],
    [
      'install fails',
      ok(true),
      fail('Download request failed with status: 404'),
      page,
      ['update_available', 'update_install'],
      [page],
    ],
    ['not available', ok(false), null, page, ['update_available'], [page]],
    ['availability fails', fail('x'), null, page, ['update_available'], [page]],
    ['no download page', ok(true), ok(false), '', ['update_available', 'update_install'], []],
    [
      'a download page that is not https',
      ok(true),
      ok(false),
      'http://example.org/d',
      ['update_available', 'update_install'],
      [],
    ],
  ])('%s', async (_, available, install, address, expectedCalls, expectedOpened) => {
    if (available) answers.set('update_available', available);
    if (install) answers.set('update_install', install);
    await runUpdate(address);
    expect(calls).toEqual(expectedCalls);
    expect(opened).toEqual(expectedOpened);
  });
});

describe('updateOffered', () => {
  beforeEach(() => answers.clear());

  // A button that can neither install nor open a page would do nothing visible.
  it.each<[string, (() => Promise<unknown>) | null, string, boolean]>([
    ['installable, no download page', ok(true), '', true],
    ['no key, no download page', ok(false), '', false],
    ['availability fails, no download page', fail('x'), '', false],
    ['an old back end without the command', null, '', false],
    ['no key, a download page', ok(false), page, true],
    ['no key, a download page that is not https', ok(false), 'http://example.org/d', false],
  ])('%s', async (_, available, address, expected) => {
    if (available) answers.set('update_available', available);
    expect(await updateOffered(address)).toBe(expected);
  });
});

describe('isHttpsAddress', () => {
  it.each([
    ['https://github.com/settings/applications', true],
    ['http://github.com', false],
    ['javascript:alert(1)', false],
    ['mailto:a@b.c', false],
    ['/privacidade', false],
    ['not an address', false],
  ])('%s: %s', (address, expected) => {
    expect(isHttpsAddress(address)).toBe(expected);
  });
});
