import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { main } from './analyse';

let base: string;

beforeAll(() => {
  base = mkdtempSync(join(tmpdir(), 'brindlecote-analyse-'));
  mkdirSync(join(base, 'repo'));
  writeFileSync(join(base, 'repo', 'package.json'), '{"name":"x","dependencies":{"express":"4"}}');
  writeFileSync(join(base, 'file.txt'), 'x');
});
afterAll(() => rmSync(base, { recursive: true, force: true }));

describe('measuring tool arguments', () => {
  it.each([
    ['a missing folder', 'missing', 1, /missing: no such folder\n$/],
    ['a path through a file', 'file.txt/x', 1, /no such folder\n$/],
    ['a file', 'file.txt', 1, /file\.txt: not a folder\n$/],
    ['a folder', 'repo', 0, /^files read 1 · /],
  ])('%s', async (_what, path, code, message) => {
    const err = vi.spyOn(process.stderr, 'write').mockImplementation(() => true);
    const out = vi.spyOn(process.stdout, 'write').mockImplementation(() => true);
    try {
      expect(await main(['--', join(base, path), '--quiet'])).toBe(code);
      expect(String(err.mock.calls.at(-1)?.[0])).toMatch(message);
      expect(out).not.toHaveBeenCalled();
    } finally {
      err.mockRestore();
      out.mockRestore();
    }
  });
});
