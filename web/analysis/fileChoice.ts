// Which files of a repository tree are worth reading, within fixed budgets and in a fixed
// order (manifests and key documents, then source code by depth, then tests and HTML), and
// which requirement documents to fetch. The same rules say which paths are never read (build
// output, dependencies, minified code, lock files, secret-looking names) and which are tests.
// Orders are by code point, so every source of the same tree gives the same choice.

import { baseName, compareCodePoints, languageOf } from './text';

export interface TreeEntryLike {
  path: unknown;
  type: unknown;
  size?: unknown;
}

export interface FileChoice {
  paths: string[];
  truncated: boolean;
}

export interface RequirementChoice {
  paths: string[];
  skipped: string[];
}

export const maxFileBytes = 204_800;
export const maxFiles = 700;
export const maxTotalBytes = 7_340_032;
export const maxRequirementDocs = 100;
export const maxRequirementBytes = 2_097_152;
export const maxRequirementPath = 1_024;
export const maxRequirementPattern = 200;

export const readmePattern = /^readme(\.[a-z]+)?\.md$/i;

const skippedFolders = new Set([
  'node_modules',
  'dist',
  'build',
  'out',
  '.next',
  '.nuxt',
  'vendor',
  'coverage',
  '__pycache__',
  '.git',
  '.venv',
  'venv',
  'site-packages',
  'target',
  'bin',
  'obj',
  'public',
]);

const lockFiles = new Set([
  'package-lock.json',
  'yarn.lock',
  'pnpm-lock.yaml',
  'poetry.lock',
  'Pipfile.lock',
  'go.sum',
  'Cargo.lock',
  'composer.lock',
  'Gemfile.lock',
  'bun.lock',
  'bun.lockb',
]);

const manifestNames = new Set([
  'package.json',
  'pyproject.toml',
  'go.mod',
  'composer.json',
  'Gemfile',
  'pom.xml',
  'build.gradle',
  'build.gradle.kts',
  'Dockerfile',
  'tsconfig.json',
  'jsconfig.json',
  'schema.prisma',
  'vercel.json',
]);
const manifestPatterns = [
  /^requirements[\w.-]*\.txt$/,
  /^docker-compose[\w.-]*\.ya?ml$/,
  /^compose\.ya?ml$/,
];

const textKinds = new Set(['md', 'txt', 'yaml', 'yml', 'json', 'jinja', 'j2', 'prompt']);

const extension = (name: string): string => {
  const i = name.lastIndexOf('.');
  return i < 0 ? '' : name.slice(i + 1).toLowerCase();
};

export function isManifest(path: string): boolean {
  const name = baseName(path);
  return manifestNames.has(name) || manifestPatterns.some((p) => p.test(name));
}

export function isSecretLooking(path: string): boolean {
  const name = baseName(path).toLowerCase();
  return (
    name.startsWith('.env') ||
    ['.pem', '.key', '.p12', '.pfx'].some((e) => name.endsWith(e)) ||
    ['secret', 'credential', 'id_rsa'].some((w) => name.includes(w))
  );
}

const isTextKind = (path: string): boolean => textKinds.has(extension(baseName(path)));
export const isHtml = (path: string): boolean => {
  const e = extension(baseName(path));
  return e === 'htm' || e === 'html';
};
const isPromptFile = (path: string): boolean =>
  isTextKind(path) && path.toLowerCase().includes('prompt');

export function isSkippedPath(path: string): boolean {
  const parts = path.split('/');
  const name = parts.pop() as string;
  if (parts.some((p) => skippedFolders.has(p))) return true;
  if (path.includes('static/vendor/')) return true;
  return (
    name.endsWith('.min.js') ||
    name.endsWith('.min.css') ||
    lockFiles.has(name) ||
    name.endsWith('.d.ts') ||
    isSecretLooking(path)
  );
}

const testFolders = new Set(['test', 'tests', '__tests__', 'spec']);

export function isTestPath(path: string): boolean {
  const parts = path.toLowerCase().split('/');
  const name = parts.pop() as string;
  if (parts.some((p) => testFolders.has(p))) return true;
  return (
    /\.(test|spec)\.[^./]+$/.test(name) ||
    (name.startsWith('test_') && name.endsWith('.py')) ||
    name.endsWith('_test.go') ||
    name.endsWith('_test.py')
  );
}

export function isKeyDocument(path: string): boolean {
  const parts = path.split('/');
  const name = parts[parts.length - 1] as string;
  if (parts.length === 1 && (readmePattern.test(name) || name === 'brindlecote.json')) return true;
  return parts.length <= 2 && name.toLowerCase() === 'index.html';
}

const depth = (path: string): number => path.split('/').length;

function fileTier(path: string): number {
  if (isManifest(path) || isKeyDocument(path) || isTextKind(path)) return 0;
  if (isTestPath(path) || isHtml(path)) return 2;
  return 1;
}

interface Sized {
  path: string;
  size: number;
}

function blobs(entries: readonly TreeEntryLike[]): Sized[] {
  const out: Sized[] = [];
  for (const e of entries) {
    if (e === null || typeof e !== 'object' || e.type !== 'blob' || typeof e.path !== 'string')
      continue;
    const size = typeof e.size === 'number' && e.size > 0 ? e.size : 0;
    out.push({ path: e.path, size });
  }
  return out;
}

const byKey = (key: (p: string) => number) => (a: Sized, b: Sized) =>
  key(a.path) - key(b.path) || depth(a.path) - depth(b.path) || compareCodePoints(a.path, b.path);

export function chooseFiles(entries: readonly TreeEntryLike[]): FileChoice {
  const candidates = blobs(entries).filter(
    ({ path, size }) =>
      !isSkippedPath(path) &&
      size <= maxFileBytes &&
      ((languageOf(path) !== null && !path.endsWith('.d.ts')) ||
        isManifest(path) ||
        isPromptFile(path) ||
        isKeyDocument(path) ||
        isHtml(path)),
  );
  candidates.sort(byKey(fileTier));
  const paths: string[] = [];
  let bytes = 0;
  let truncated = false;
  for (const c of candidates) {
    if (paths.length >= maxFiles || bytes + c.size > maxTotalBytes) {
      truncated = true;
      continue;
    }
    paths.push(c.path);
    bytes += c.size;
  }
  return { paths, truncated };
}

type Token = { t: 'lit'; c: string } | { t: 'star' } | { t: 'folders' } | { t: 'any' };

/** A path pattern as matchers use it: `test` tells whether a whole path matches. */
export interface PathPattern {
  test(path: string): boolean;
}

/**
 * A path pattern matcher: "**\/" is any number of whole folders (also none), another "**"
 * anything, "*" any run without "/", every other character itself; letter case is ignored and
 * the whole path must match. It simulates all positions at once, so no pattern from a
 * repository's script can make it backtrack.
 */
export function globPattern(pattern: string): PathPattern {
  const tokens: Token[] = [];
  const p = pattern.toLowerCase();
  for (let i = 0; i < p.length; i++) {
    if (p[i] === '*' && p[i + 1] === '*') {
      if (p[i + 2] === '/') {
        tokens.push({ t: 'folders' });
        i += 2;
      } else {
        tokens.push({ t: 'any' });
        i += 1;
      }
    } else if (p[i] === '*') tokens.push({ t: 'star' });
    else tokens.push({ t: 'lit', c: p[i] as string });
  }
  const m = tokens.length;
  const close = (at: Uint8Array) => {
    for (let i = 0; i < m; i++) if (at[i] && (tokens[i] as Token).t !== 'lit') at[i + 1] = 1;
  };
  return {
    test(path: string): boolean {
      const s = path.toLowerCase();
      let at = new Uint8Array(m + 1);
      let inFolder = new Uint8Array(m + 1);
      at[0] = 1;
      close(at);
      for (let k = 0; k < s.length; k++) {
        const ch = s[k] as string;
        const next = new Uint8Array(m + 1);
        const nextIn = new Uint8Array(m + 1);
        let alive = false;
        for (let i = 0; i < m; i++) {
          const tok = tokens[i] as Token;
          if (at[i]) {
            if (tok.t === 'lit') {
              if (tok.c === ch) next[i + 1] = 1;
            } else if (tok.t === 'star') {
              if (ch !== '/') next[i] = 1;
            } else if (tok.t === 'any') next[i] = 1;
            else if (ch === '/') next[i] = 1;
            else nextIn[i] = 1;
          }
          if (inFolder[i]) {
            if (ch === '/') next[i] = 1;
            else nextIn[i] = 1;
          }
        }
        close(next);
        for (let i = 0; i <= m; i++) if (next[i] || nextIn[i]) alive = true;
        if (!alive) return false;
        at = next;
        inFolder = nextIn;
      }
      return at[m] === 1;
    },
  };
}

export interface RequirementSettings {
  paths: readonly unknown[];
}

const usablePatterns = (settings: RequirementSettings): PathPattern[] =>
  (Array.isArray(settings.paths) ? settings.paths : [])
    .filter((p): p is string => typeof p === 'string' && p.length <= maxRequirementPattern)
    .map(globPattern);

const isMarkdown = (path: string): boolean => path.toLowerCase().endsWith('.md');

function candidateDoc(path: string, patterns: readonly PathPattern[]): boolean {
  return (
    isMarkdown(path) &&
    path.length <= maxRequirementPath &&
    !isSkippedPath(path) &&
    patterns.some((p) => p.test(path))
  );
}

export function isRequirementDoc(path: string, settings: RequirementSettings): boolean {
  return candidateDoc(path, usablePatterns(settings));
}

function documentTier(path: string): number {
  const name = baseName(path).toLowerCase();
  if (name.startsWith('requisitos') || name.startsWith('requirements')) return 0;
  if (path.toLowerCase().startsWith('docs/')) return 1;
  if (readmePattern.test(path)) return 2;
  return 3;
}

export function chooseRequirementDocs(
  entries: readonly TreeEntryLike[],
  settings: RequirementSettings,
): RequirementChoice {
  const patterns = usablePatterns(settings);
  const candidates = blobs(entries).filter((b) => candidateDoc(b.path, patterns));
  candidates.sort(byKey(documentTier));
  const paths: string[] = [];
  const skipped: string[] = [];
  let bytes = 0;
  for (const c of candidates) {
    if (
      c.size > maxFileBytes ||
      paths.length >= maxRequirementDocs ||
      bytes + c.size > maxRequirementBytes
    ) {
      skipped.push(c.path);
      continue;
    }
    paths.push(c.path);
    bytes += c.size;
  }
  return { paths, skipped };
}
