import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { isSensitiveFile, readFolderFiles, walkFolder } from './diskSource';

let base: string;
let root: string;

function put(path: string, content: string | Buffer) {
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, content);
}

/** Runs `body` in a fresh folder (`top`) meant to hold a repository at `top/repo`, removed after. */
function inFreshFolder(prefix: string, body: (top: string, inner: string) => void) {
  const top = mkdtempSync(join(tmpdir(), prefix));
  try {
    body(top, join(top, 'repo'));
  } finally {
    rmSync(top, { recursive: true, force: true });
  }
}

beforeAll(() => {
  base = mkdtempSync(join(tmpdir(), 'brindlecote-disk-'));
  root = join(base, 'repo');
  put(join(base, '.gitignore'), 'from-parent.txt\n');
  put(join(root, '.gitignore'), 'build/\n*.log\n!keep.log\n');
  put(join(root, 'src/a.ts'), 'export const a = 1;\n');
  put(join(root, 'src/.gitignore'), 'secret-*.ts\n');
  put(join(root, 'src/secret-x.ts'), 'x');
  put(join(root, 'build/out.js'), 'x');
  put(join(root, 'debug.log'), 'x');
  put(join(root, 'keep.log'), 'x');
  put(join(root, 'from-parent.txt'), 'x');
  put(join(root, '.git/HEAD'), 'ref');
  put(join(root, 'sub/.git'), 'gitdir: elsewhere');
  put(join(root, '.GIT/x.txt'), 'x');
  put(join(root, '.env'), 'TOKEN=1');
  put(join(root, '.env.example'), 'TOKEN=');
  put(join(root, 'big.txt'), 'x'.repeat(204_801));
  put(join(root, 'limit.txt'), 'x'.repeat(204_800));
  put(join(root, 'utf16.txt'), Buffer.from('\ufeffhi', 'utf16le'));
  put(join(root, 'nul.txt'), 'a\u0000b');
  put(join(root, 'bom.txt'), '\ufeffhello');
  put(join(base, 'outside.txt'), 'outside');
  symlinkSync(join(base, 'outside.txt'), join(root, 'out-link.txt'));
  symlinkSync(join(root, 'src'), join(root, 'src-link'));
  symlinkSync(join(root, 'src/a.ts'), join(root, 'a-link.ts'));
  symlinkSync(join(root, '.env'), join(root, 'env-link.txt'));
});

afterAll(() => rmSync(base, { recursive: true, force: true }));

describe('walkFolder', () => {
  // The root holds a .git folder, so the .gitignore above it is not the repository's and
  // from-parent.txt is listed, as the folder tree command lists it.
  it('honours ignore files at and below the root and leaves out .git entries', () => {
    const { entries, truncated } = walkFolder(root);
    const paths = entries.map((e) => e.path).sort();
    expect(truncated).toBe(false);
    expect(paths).toEqual(
      [
        '.GIT',
        '.GIT/x.txt',
        '.env',
        '.env.example',
        '.gitignore',
        'a-link.ts',
        'big.txt',
        'bom.txt',
        'env-link.txt',
        'from-parent.txt',
        'keep.log',
        'limit.txt',
        'nul.txt',
        'out-link.txt',
        'src',
        'src-link',
        'src/.gitignore',
        'src/a.ts',
        'sub',
        'utf16.txt',
      ].sort(),
    );
    expect(entries.find((e) => e.path === 'src-link')).toMatchObject({ type: 'blob' });
    expect(entries.find((e) => e.path === 'src')).toMatchObject({ type: 'tree', size: 0 });
    const src = entries.findIndex((e) => e.path === 'src');
    expect(entries.findIndex((e) => e.path === 'src/a.ts')).toBeGreaterThan(src);
  });

  it('gives every file its size, links their own, in the listing and in its JSON form', () => {
    const { entries } = walkFolder(root);
    const sizes = Object.fromEntries(entries.map((e) => [e.path, e.size]));
    expect(sizes).toMatchObject({ 'big.txt': 204_801, 'src/a.ts': 20, src: 0 });
    expect(sizes['a-link.ts']).toBe(join(root, 'src/a.ts').length);
    const listed = JSON.parse(JSON.stringify(entries)) as unknown[];
    expect(listed).toContainEqual({ path: 'limit.txt', type: 'blob', size: 204_800 });
  });
});

describe('readFolderFiles', () => {
  it('answers only small text files inside the folder that are not sensitive', () => {
    const asked = [
      'src/a.ts',
      'a-link.ts',
      'out-link.txt',
      'env-link.txt',
      '.env',
      '.env.example',
      'big.txt',
      'limit.txt',
      'utf16.txt',
      'nul.txt',
      'bom.txt',
      'src',
      '../repo/src/a.ts',
      './src/a.ts',
      '/etc/hostname',
      'src\\a.ts',
      'src/a.ts',
      '',
    ];
    const got = readFolderFiles(root, asked);
    expect(Object.keys(got).sort()).toEqual([
      '.env.example',
      'a-link.ts',
      'bom.txt',
      'limit.txt',
      'src/a.ts',
    ]);
    expect(got['bom.txt']).toBe('\ufeffhello');
  });

  it('reads a path with empty or "." parts as the file it names', () => {
    expect(readFolderFiles(root, ['src//a.ts', 'src/./a.ts', 'src/.'])).toEqual({
      'src//a.ts': 'export const a = 1;\n',
      'src/./a.ts': 'export const a = 1;\n',
    });
  });

  it('follows folder links only to folders inside the root', () => {
    inFreshFolder('brindlecote-links-', (top, inner) => {
      put(join(top, 'outdir/inner/x.txt'), 'outside');
      put(join(inner, 'src/deeper/er/c.ts'), 'c');
      symlinkSync(join(top, 'outdir'), join(inner, 'outdir-link'));
      symlinkSync(join(inner, 'src'), join(inner, 'src-link'));
      symlinkSync(join(inner, 'src/deeper'), join(inner, 'src/deep-link'));
      symlinkSync(join(top, 'outdir/inner'), join(inner, 'src/out-link'));
      const got = readFolderFiles(inner, [
        'src/deeper/er/c.ts',
        'src-link/deeper/er/c.ts',
        'src-link/deep-link/er/c.ts',
        'outdir-link/inner/x.txt',
        'src/out-link/x.txt',
        'src-link/out-link/x.txt',
        'src/deeper/er/c.ts/x.txt',
        'src/missing/c.ts',
      ]);
      expect(Object.keys(got).sort()).toEqual([
        'src-link/deep-link/er/c.ts',
        'src-link/deeper/er/c.ts',
        'src/deeper/er/c.ts',
      ]);
    });
  });

  it('checks a file again when it is read after being listed', () => {
    put(join(root, 'grows.txt'), 'small');
    const listed = walkFolder(root).entries.find((e) => e.path === 'grows.txt');
    expect(listed?.size).toBe(5);
    expect(readFolderFiles(root, ['grows.txt'])).toEqual({ 'grows.txt': 'small' });
    put(join(root, 'grows.txt'), 'x'.repeat(204_801));
    expect(readFolderFiles(root, ['grows.txt'])).toEqual({});
    rmSync(join(root, 'grows.txt'));
  });

  it('reads empty files, refuses pipes even when the listing saw a file, and reads through a linked root', () => {
    inFreshFolder('brindlecote-kinds-', (top, inner) => {
      put(join(inner, 'empty.txt'), '');
      put(join(inner, 'was-file.txt'), 'x');
      put(join(inner, 'deep/er/d.ts'), 'd');
      execFileSync('mkfifo', [join(inner, 'pipe.txt')]);
      symlinkSync(inner, join(top, 'repo-link'));
      expect(walkFolder(inner).entries).toContainEqual({
        path: 'was-file.txt',
        type: 'blob',
        size: 1,
      });
      rmSync(join(inner, 'was-file.txt'));
      execFileSync('mkfifo', [join(inner, 'was-file.txt')]);
      expect(
        readFolderFiles(inner, ['empty.txt', 'pipe.txt', 'was-file.txt', 'deep/er/d.ts']),
      ).toEqual({ 'empty.txt': '', 'deep/er/d.ts': 'd' });
      expect(readFolderFiles(join(top, 'repo-link'), ['deep/er/d.ts', 'empty.txt'])).toEqual({
        'deep/er/d.ts': 'd',
        'empty.txt': '',
      });
    });
  });

  it('looks at the first 1,000 paths only', () => {
    const paths = [...Array.from({ length: 1000 }, () => ''), 'src/a.ts'];
    expect(readFolderFiles(root, paths)).toEqual({});
  });

  it.each([
    ['.ENV', true],
    ['config/.env.local', true],
    ['.env.Example', false],
    ['Id_Rsa.pub', true],
    ['SERVER.PEM', true],
    ['cert.crt.txt', false],
    ['dir.pem/readme.md', false],
    ['.envrc', false],
    ['a/', false],
  ])('%s is sensitive: %s', (path, sensitive) => {
    expect(isSensitiveFile(path)).toBe(sensitive);
  });
});
