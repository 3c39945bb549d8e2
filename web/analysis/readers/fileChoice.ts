// Which files of a repository tree are worth reading, within fixed budgets and in a fixed
// order (manifests and key documents, then source code by depth, then tests and HTML), and
// which requirement documents to fetch. The same rules say which paths are never read (build
// output, dependencies, minified code, lock files, secret-looking names) and which are tests or
// test fixtures.
// Orders are by code point, so every source of the same tree gives the same choice.

import { baseName, beyondAscii, compareCodePoints, isSourceExtension } from '../text/text';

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
  // Rails' database settings (and the example copies repositories commit in their place).
  /^database(\.[\w-]+)?\.ya?ml$/,
  // Spring Boot's settings, which give the path every mapping is served under.
  /^application(-[\w.-]+)?\.(properties|ya?ml)$/,
];

const textKinds = new Set(['md', 'txt', 'yaml', 'yml', 'json', 'jinja', 'j2', 'prompt']);

const extension = (name: string): string => {
  const i = name.lastIndexOf('.');
  return i < 0 ? '' : name.slice(i + 1).toLowerCase();
};

// The rules below look at a file's name and at facts of its folder; the path forms are for
// callers, the file choice derives name and folder once per file.

const manifestName = (name: string): boolean =>
  manifestNames.has(name) || manifestPatterns.some((p) => p.test(name));

export const isManifest = (path: string): boolean => manifestName(baseName(path));

const secretEndings = ['.pem', '.key', '.p12', '.pfx'];
const secretWords = ['secret', 'credential', 'id_rsa'];
// The same rule as one pattern, for names in plain ASCII (nearly all): letters outside it
// lower-case and match case-insensitively in different ways.
const secretPattern = /^\.env|\.(?:pem|key|p12|pfx)$|secret|credential|id_rsa/i;

function secretName(name: string): boolean {
  if (!beyondAscii.test(name)) return secretPattern.test(name);
  const lower = name.toLowerCase();
  return (
    lower.startsWith('.env') ||
    secretEndings.some((e) => lower.endsWith(e)) ||
    secretWords.some((w) => lower.includes(w))
  );
}

export const isSecretLooking = (path: string): boolean => secretName(baseName(path));

const htmlKind = (ext: string): boolean => ext === 'htm' || ext === 'html';
export const isHtml = (path: string): boolean => htmlKind(extension(baseName(path)));

interface FolderFacts {
  /** The folder: everything before the last "/" of a path in it. */
  dir: string;
  /** Some folder on the way is never read (build output, dependencies, vendored code). */
  skipped: boolean;
  /** Some folder on the way holds tests. */
  test: boolean;
  /** Number of path parts of a file right inside it. */
  depth: number;
}

const topFacts: FolderFacts = { dir: '', skipped: false, test: false, depth: 1 };
// Thousands of files share a few hundred folders: the folder rules run once per folder, and
// a tree lists a folder's files one after another.
const folderFacts = new Map<string, FolderFacts>();
let lastFacts: FolderFacts | null = null;

/** The facts of the folder of `path`. */
function factsOf(path: string): FolderFacts {
  const cut = path.lastIndexOf('/');
  if (cut < 0) return topFacts;
  if (lastFacts !== null && lastFacts.dir.length === cut && path.startsWith(lastFacts.dir))
    return lastFacts;
  const dir = path.slice(0, cut);
  let facts = folderFacts.get(dir);
  if (facts === undefined) {
    const parts = dir.split('/');
    const lower = dir.toLowerCase().split('/');
    facts = {
      dir,
      skipped: parts.some((p) => skippedFolders.has(p)) || `${dir}/`.includes('static/vendor/'),
      test: lower.some((p) => testFolders.has(p)),
      depth: parts.length + 1,
    };
    if (folderFacts.size >= 10_000) folderFacts.clear();
    folderFacts.set(dir, facts);
  }
  lastFacts = facts;
  return facts;
}

const skippedName = (name: string): boolean =>
  name.endsWith('.min.js') ||
  name.endsWith('.min.css') ||
  lockFiles.has(name) ||
  name.endsWith('.d.ts') ||
  secretName(name);

export const isSkippedPath = (path: string): boolean =>
  factsOf(path).skipped || skippedName(baseName(path));

// Fixtures and mocks are test material too: what they hold is made up for the tests, and read
// as code it would describe a product the repository is not.
const testFolders = new Set([
  'test',
  'tests',
  '__tests__',
  'spec',
  '__fixtures__',
  'fixtures',
  '__mocks__',
  'testdata',
]);

// A module of made-up data: a name with the word "fixture" or "mock" in it ("mockData.ts",
// "user_fixtures.py"), or one that opens with "example", "sample" or "demo" followed by "data"
// or "files" ("example-files.ts", "sampleData.js"). The words of a name are cut at "-", "_",
// "." and at lower-to-upper case changes.
function fixtureName(name: string): boolean {
  const stem = name.includes('.') ? name.slice(0, name.lastIndexOf('.')) : name;
  const words = stem
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .toLowerCase()
    .split(/[\s._-]+/)
    .filter((w) => w !== '');
  if (words.some((w) => /^(fixtures?|mocks?)$/.test(w))) return true;
  return (
    words.length >= 2 &&
    /^(examples?|samples?|demo)$/.test(words[0]!) &&
    /^(data|files)$/.test(words[1]!)
  );
}

function testName(name: string): boolean {
  const lower = name.toLowerCase();
  return (
    /\.(test|spec)\.[^./]+$/.test(lower) ||
    (lower.startsWith('test_') && lower.endsWith('.py')) ||
    lower.endsWith('_test.go') ||
    lower.endsWith('_test.py') ||
    fixtureName(name)
  );
}

/** Whether a file is a test, or fixture or mock data made for the tests. */
export const isTestPath = (path: string): boolean => factsOf(path).test || testName(baseName(path));

function keyDocument(name: string, depth: number): boolean {
  if (depth === 1 && (readmePattern.test(name) || name === 'brindlecote.json')) return true;
  return depth <= 2 && name.toLowerCase() === 'index.html';
}

export const isKeyDocument = (path: string): boolean =>
  keyDocument(baseName(path), factsOf(path).depth);

const depth = (path: string): number => factsOf(path).depth;

/**
 * Where a code file comes in the reading order (0 manifests, key and text documents, 1 source
 * code, 2 tests and HTML), or -1 when it is not read at all.
 */
function codeTier(path: string): number {
  const facts = factsOf(path);
  const name = baseName(path);
  if (facts.skipped || skippedName(name)) return -1;
  const ext = extension(name);
  const manifest = manifestName(name);
  const key = keyDocument(name, facts.depth);
  const text = textKinds.has(ext);
  const html = htmlKind(ext);
  const prompt = text && path.toLowerCase().includes('prompt');
  // The extension is already lower-cased: a source kind's is letters and digits only.
  if (!(isSourceExtension(ext) || manifest || prompt || key || html)) return -1;
  if (manifest || key || text) return 0;
  return facts.test || testName(name) || html ? 2 : 1;
}

/** A tree file worth considering, with the keys it is ordered by. */
interface Candidate {
  entry: TreeEntryLike;
  path: string;
  tier: number;
  depth: number;
}

// Sizes are read only for the files that pass the path rules, and in the chosen order: a
// source may look each one up on demand.
const sizeOf = (e: TreeEntryLike): number =>
  typeof e.size === 'number' && e.size > 0 ? e.size : 0;

/** The blobs with a tier (-1 leaves a path out), in tree order. */
function candidates(
  entries: readonly TreeEntryLike[],
  tier: (path: string) => number,
): Candidate[] {
  const out: Candidate[] = [];
  for (const e of entries) {
    if (e === null || typeof e !== 'object' || e.type !== 'blob' || typeof e.path !== 'string')
      continue;
    const path = e.path;
    const t = tier(path);
    if (t >= 0) out.push({ entry: e, path, tier: t, depth: depth(path) });
  }
  return out;
}

const compareCandidates = (a: Candidate, b: Candidate): number =>
  a.tier - b.tier || a.depth - b.depth || compareCodePoints(a.path, b.path);

/** The candidates ordered by tier, then depth, then code point. */
function ordered(entries: readonly TreeEntryLike[], tier: (path: string) => number): Candidate[] {
  return candidates(entries, tier).sort(compareCandidates);
}

/**
 * The candidates one by one in the order `ordered` gives. A large tree has thousands of files
 * of which a few hundred are taken, so a heap hands out the first ones without sorting the
 * rest; equal keys keep their tree order, as in the stable sort.
 */
function* inReadingOrder(list: Candidate[]): Generator<Candidate> {
  const order = list.map((c, i) => ({ c, i }));
  const before = (x: { c: Candidate; i: number }, y: { c: Candidate; i: number }): boolean => {
    const k = compareCandidates(x.c, y.c);
    return k !== 0 ? k < 0 : x.i < y.i;
  };
  const down = (at: number, n: number) => {
    let i = at;
    for (;;) {
      const l = 2 * i + 1;
      if (l >= n) return;
      const r = l + 1;
      const m = r < n && before(order[r]!, order[l]!) ? r : l;
      if (!before(order[m]!, order[i]!)) return;
      const t = order[i]!;
      order[i] = order[m]!;
      order[m] = t;
      i = m;
    }
  };
  for (let i = (order.length >> 1) - 1; i >= 0; i--) down(i, order.length);
  for (let n = order.length; n > 0; n--) {
    const top = order[0]!;
    order[0] = order[n - 1]!;
    down(0, n - 1);
    yield top.c;
  }
}

export function chooseFiles(entries: readonly TreeEntryLike[]): FileChoice {
  const paths: string[] = [];
  let bytes = 0;
  let truncated = false;
  for (const c of inReadingOrder(candidates(entries, codeTier))) {
    const size = sizeOf(c.entry);
    if (size > maxFileBytes) continue;
    if (paths.length >= maxFiles) {
      // Nothing more can be taken: one more file that would have been is enough to know.
      truncated = true;
      break;
    }
    if (bytes + size > maxTotalBytes) {
      truncated = true;
      continue;
    }
    paths.push(c.path);
    bytes += size;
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

/** Whether a path may be a requirement document at all, before any pattern is asked. */
const docShaped = (path: string): boolean =>
  isMarkdown(path) && path.length <= maxRequirementPath && !isSkippedPath(path);

function candidateDoc(path: string, patterns: readonly PathPattern[]): boolean {
  return docShaped(path) && patterns.some((p) => p.test(path));
}

export function isRequirementDoc(path: string, settings: RequirementSettings): boolean {
  // The patterns are built only for paths of the right shape: callers ask about every file.
  return docShaped(path) && candidateDoc(path, usablePatterns(settings));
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
  const paths: string[] = [];
  const skipped: string[] = [];
  let bytes = 0;
  for (const c of ordered(entries, (p) => (candidateDoc(p, patterns) ? documentTier(p) : -1))) {
    const size = sizeOf(c.entry);
    if (
      size > maxFileBytes ||
      paths.length >= maxRequirementDocs ||
      bytes + size > maxRequirementBytes
    ) {
      skipped.push(c.path);
      continue;
    }
    paths.push(c.path);
    bytes += size;
  }
  return { paths, skipped };
}
