// The imports of a source file in seven source kinds, and their resolution to a file of the
// repository or to the name of an outside package, following each ecosystem's module rules
// closely enough for ordinary repositories. Every scan is linear in the text: keywords are found
// first and each statement is read in a bounded window.

import { scan, wordStart } from '../text/scan';
import { isSkippedPath } from './fileChoice';
import {
  baseName,
  compareCodePoints,
  hasSurrogate,
  dirOf,
  languageOf,
  stripBom,
  stripComments,
  lineFrom,
  lineIndex,
  type SourceKind,
} from '../text/text';

export interface Import {
  spec: string;
  line: number;
}

export type Resolution = { file: string } | { package: string } | null;

/** Files read: a Map or a plain record from path to text. */
export type FilesMap = ReadonlyMap<string, string> | Readonly<Record<string, string>>;

export function fileEntries(files: FilesMap): [string, string][] {
  if (files instanceof Map) return [...(files as ReadonlyMap<string, string>)];
  return Object.entries(files as Record<string, string>).filter(
    (e): e is [string, string] => typeof e[1] === 'string',
  );
}

/** The text of one file of the map, as `fileEntries` would give it; undefined when absent. */
export function fileText(files: FilesMap, path: string): string | undefined {
  if (files instanceof Map) return (files as ReadonlyMap<string, string>).get(path);
  if (!Object.prototype.hasOwnProperty.call(files, path)) return undefined;
  const text = (files as Readonly<Record<string, string>>)[path];
  return typeof text === 'string' ? text : undefined;
}

export const scriptExtensions = ['.ts', '.tsx', '.js', '.jsx', '.mjs', '.cjs', '.vue', '.svelte'];

export const nodeBuiltins: ReadonlySet<string> = new Set(
  (
    'assert buffer child_process cluster console constants crypto dgram dns domain events fs ' +
    'http http2 https module net os path perf_hooks process punycode querystring readline repl ' +
    'stream string_decoder sys timers tls tty url util v8 vm worker_threads zlib test'
  ).split(' '),
);

export const pythonStandardModules: ReadonlySet<string> = new Set(
  (
    'os sys json re typing datetime logging asyncio time math random collections functools ' +
    'itertools pathlib subprocess uuid enum dataclasses abc io csv hashlib hmac base64 urllib ' +
    'http socket threading multiprocessing unittest string textwrap shutil tempfile glob copy ' +
    'pickle sqlite3 traceback warnings inspect contextlib decimal fractions statistics secrets ' +
    'argparse configparser email smtplib ssl zipfile tarfile gzip struct array queue heapq ' +
    'bisect operator weakref types importlib platform signal select codecs locale getpass ' +
    'pprint html xml unicodedata calendar numbers cmath timeit doctest ast dis __future__ builtins'
  ).split(' '),
);

const commentStyle = (kind: SourceKind) => (kind === 'py' || kind === 'rb' ? 'hash' : 'slash');

const isSpace = (c: string | undefined): boolean =>
  c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f' || c === '\v';
// A run of clause characters, measured in one search from where `lastIndex` is set.
const clauseRun = /[\w$*{}\s,]*/y;
const clauseWindow = 4000;

/**
 * Line numbers of offsets asked mostly in rising order: the breaks are counted only as far as
 * the offsets asked (imports mostly stand at the top of a file), and counting starts again
 * from the top when an earlier offset is asked.
 */
function lineCounter(text: string): (offset: number) => number {
  let pos = 0;
  let line = 1;
  let next = text.indexOf('\n');
  return (offset: number) => {
    if (offset < pos) {
      line = 1;
      next = text.indexOf('\n');
    }
    while (next >= 0 && next < offset) {
      line++;
      next = text.indexOf('\n', next + 1);
    }
    pos = offset;
    return line;
  };
}

type Found = { spec: string; line: number };

/** The quoted specifier at `at` (either quote opens or closes), or null. */
function quotedAt(text: string, at: number): { spec: string; end: number } | null {
  const q = text[at];
  if (q !== "'" && q !== '"') return null;
  let i = at + 1;
  while (i < text.length && i - at < clauseWindow) {
    const c = text[i];
    if (c === "'" || c === '"')
      return i > at + 1 ? { spec: text.slice(at + 1, i), end: i + 1 } : null;
    if (c === '\n') return null;
    i++;
  }
  return null;
}

/**
 * "import [type] [clause from] 'x'" read by hand: the clause is a run of word characters,
 * braces, stars, commas and spaces that must end in " from " right before the quote.
 */
function staticImports(text: string, line: (offset: number) => number, out: Found[]): void {
  // Every start inside one run of clause characters ends at the same place with the same
  // verdict, so the run and its verdict are kept for the next "import" inside it.
  let runEnd = -1;
  let runSpec: { spec: string; end: number } | null = null;
  let runFrom = -1;
  for (let at = text.indexOf('import'); at >= 0; at = text.indexOf('import', at + 1)) {
    if (!wordStart(at === 0 ? '' : (text[at - 1] as string))) continue;
    let i = at + 6;
    if (!isSpace(text[i])) continue;
    while (i < text.length && isSpace(text[i])) i++;
    const direct = quotedAt(text, i);
    if (direct) {
      out.push({ spec: direct.spec.trim(), line: line(at) });
      at = direct.end - 1;
      continue;
    }
    const start = i;
    if (start >= runEnd) {
      clauseRun.lastIndex = start;
      clauseRun.test(text);
      const e = clauseRun.lastIndex;
      runEnd = e;
      runSpec = null;
      runFrom = -1;
      const quoted = quotedAt(text, e);
      if (quoted && isSpace(text[e - 1])) {
        let k = e;
        while (k > start && isSpace(text[k - 1])) k--;
        if (text.slice(k - 4, k) === 'from' && isSpace(text[k - 5])) {
          runSpec = quoted;
          runFrom = k - 5;
        }
      }
    }
    if (runSpec === null || runFrom <= start) continue;
    out.push({ spec: runSpec.spec.trim(), line: line(at) });
    at = runSpec.end - 1;
    runEnd = -1;
  }
}

// Each keyword is a start only where the characters after it can open its statement: most
// "export" and "import" words in a file open something else, and are passed over without
// trying the whole pattern on a window.
const jsPatterns: [RegExp, RegExp][] = [
  [
    /export(?=\s+[*{])/g,
    /export\s+(?:\*(?:\s+as\s+[\w$]+)?|\{[^}]*\})\s*from\s*['"]([^'"\n]+)['"]/,
  ],
  [/require(?=\s*\()/g, /require\s*\(\s*['"]([^'"\n]+)['"]\s*\)/],
  [/import(?=\s*\()/g, /import\s*\(\s*['"]([^'"\n]+)['"]\s*\)/],
];

function jsImports(text: string): Found[] {
  const out: Found[] = [];
  // Each form is found in text order; the line count restarts only for the next form.
  const line = lineCounter(text);
  staticImports(text, line, out);
  for (const [starts, pattern] of jsPatterns) {
    for (const { index, m } of scan(text, starts, pattern, {
      before: wordStart,
      window: clauseWindow,
    })) {
      out.push({ spec: (m[1] as string).trim(), line: line(index) });
    }
  }
  return out;
}

function linesOf(text: string): string[] {
  return text.split('\n');
}

function pyImports(text: string): Found[] {
  const out: Found[] = [];
  // Both statement forms hold the word and most lines do not: the lines holding it are found
  // from its places in the text, without cutting the whole text into lines.
  const lineOf = lineCounter(text);
  for (let at = text.indexOf('import'); at >= 0;) {
    const start = text.lastIndexOf('\n', at) + 1;
    const { line, end } = lineFrom(text, start);
    pyImportLine(text, line, end, lineOf(start), out);
    at = end < text.length ? text.indexOf('import', end + 1) : -1;
  }
  return out;
}

// The names of an import list, one per comma-separated part: the part trimmed and cut before a
// first " as " must be a whole module path (plain form) or identifier (brackets count as
// spaces in the "from" form). A part that is not stands for nothing. One search over the list
// finds them all; a part can only begin at the list's start or after a comma.
const plainNames = /(?:^|,)\s*([\w.]+)(?:\s*(?=,|$)|\s+as\s+[^\s,][^,]*)/g;
const fromNames = /(?:^|,)[\s()]*([A-Za-z_]\w*)(?:[\s()]*(?=,|$)|[\s()]+as[\s()]+[^\s(),][^,]*)/g;

const plainImport = /^\s*import\s+(.+)$/;
const fromImport = /^\s*from\s+(\.*)([\w.]*)\s+import\s+(.*)$/;

/**
 * The imports of `line`, which ends at `end` (its number `n1`), continued by later lines. A
 * line holds one statement, so a specifier repeats only within this line's own list.
 */
function pyImportLine(text: string, line: string, end: number, n1: number, out: Found[]): void {
  const first = out.length;
  const plain = plainImport.exec(line);
  if (plain) {
    const list = plain[1] as string;
    plainNames.lastIndex = 0;
    for (let m = plainNames.exec(list); m; m = plainNames.exec(list))
      addNew(out, first, m[1] as string, n1);
    return;
  }
  const from = fromImport.exec(line);
  if (!from) return;
  const dots = from[1] as string;
  const mod = from[2] as string;
  if (dots === '' && mod === '') return;
  let names = from[3] as string;
  if (names.trimStart().startsWith('(') && !names.includes(')')) {
    // Up to 200 more lines, until one closes the bracket.
    for (let k = 1, lineEnd = end; k <= 200 && lineEnd < text.length; k++) {
      const more = lineFrom(text, lineEnd + 1);
      names += ' ' + more.line;
      if (more.line.includes(')')) break;
      lineEnd = more.end;
    }
  }
  const module = dots + mod;
  if (mod !== '') addNew(out, first, module, n1);
  const prefix = mod === '' ? dots : module + '.';
  fromNames.lastIndex = 0;
  for (let m = fromNames.exec(names); m; m = fromNames.exec(names))
    addNew(out, first, prefix + (m[1] as string), n1);
}

/** `spec` at `line` added to `out` unless it is already there from index `from` on. */
function addNew(out: Found[], from: number, spec: string, line: number): void {
  for (let i = from; i < out.length; i++) if ((out[i] as Found).spec === spec) return;
  out.push({ spec, line });
}

function goImports(text: string): Found[] {
  const out: Found[] = [];
  const lines = linesOf(text);
  let inBlock = false;
  for (let n = 0; n < lines.length; n++) {
    const line = lines[n] as string;
    if (inBlock) {
      if (/^\s*\)/.test(line)) {
        inBlock = false;
        continue;
      }
      const q = /"([^"\n]+)"/.exec(line);
      if (q) out.push({ spec: q[1] as string, line: n + 1 });
      continue;
    }
    if (/^\s*import\s*\(/.test(line)) {
      inBlock = true;
      const rest = line.slice(line.indexOf('(') + 1);
      const q = /"([^"\n]+)"/.exec(rest);
      if (q) out.push({ spec: q[1] as string, line: n + 1 });
      if (rest.includes(')')) inBlock = false;
      continue;
    }
    const single = /^\s*import\s+(?:[\w.]+\s+)?"([^"\n]+)"/.exec(line);
    if (single) out.push({ spec: single[1] as string, line: n + 1 });
  }
  return out;
}

function perLine(text: string, pattern: RegExp, map: (m: RegExpExecArray) => string | null) {
  const out: Found[] = [];
  linesOf(text).forEach((line, n) => {
    const m = pattern.exec(line);
    const spec = m ? map(m) : null;
    if (spec) out.push({ spec, line: n + 1 });
  });
  return out;
}

/** The imports of one file; nothing for a file without a source kind. */
export function readImports(path: string, text: string): Import[] {
  const kind = languageOf(path);
  if (kind === null) return [];
  const clean = stripComments(text, commentStyle(kind));
  let found: Found[];
  if (kind === 'js') found = jsImports(clean);
  else if (kind === 'py') {
    // Already without repeats, and never empty.
    return pyImports(clean);
  } else if (kind === 'go') found = goImports(clean);
  else if (kind === 'jvm') {
    found = perLine(clean, /^\s*import\s+(?:static\s+)?([\w.]+(?:\.\*)?)/, (m) =>
      (m[1] as string).replace(/\.\*$/, '').replace(/\.$/, ''),
    );
  } else if (kind === 'cs') {
    found = perLine(clean, /^\s*using\s+(?:static\s+)?([\w.]+)\s*;/, (m) => m[1] as string);
  } else {
    const line = lineIndex(clean);
    const words =
      kind === 'rb' ? /require(?:_relative)?/g : /require_once|require|include_once|include/g;
    const pattern =
      kind === 'rb'
        ? /(require_relative|require)\s*\(?\s*['"]([^'"\n]+)['"]/
        : /(require_once|require|include_once|include)\s*\(?\s*['"]([^'"\n]+)['"]/;
    found = scan(clean, words, pattern, { before: wordStart, window: clauseWindow }).map(
      ({ index, m }) => {
        let spec = m[2] as string;
        if (m[1] === 'require_relative' && !spec.startsWith('.')) spec = './' + spec;
        return { spec, line: line(index) };
      },
    );
    if (kind === 'php') {
      found = found.concat(
        perLine(clean, /^\s*use\s+\\?([\w\\]+)(?:\s+as\s+\w+)?\s*;/, (m) =>
          (m[1] as string).split('\\').join('/'),
        ),
      );
    }
  }
  return distinct(found);
}

/** `found` without empty specifiers and without repeats of a line and specifier, in order. */
function distinct(found: Found[]): Import[] {
  const out: Import[] = [];
  // A file holds a few imports as a rule: those are compared directly, without a key each.
  let seen: Set<string> | null = null;
  for (const f of found) {
    if (f.spec === '') continue;
    if (seen === null) {
      if (out.some((o) => o.line === f.line && o.spec === f.spec)) continue;
      out.push(f);
      if (out.length === 16) seen = new Set(out.map((o) => `${o.line}\n${o.spec}`));
      continue;
    }
    const key = `${f.line}\n${f.spec}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(f);
  }
  return out;
}

// An empty, "." or ".." part: only such paths change when normalised.
const oddPart = /(?:^|\/)(?:\.\.?)?(?:\/|$)/;

/** Empty and "." parts dropped, ".." removes the previous part. */
export function normalizePath(path: string): string {
  if (!oddPart.test(path)) return path;
  const out: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') out.pop();
    else out.push(part);
  }
  return out.join('/');
}

const join = (...parts: string[]): string => normalizePath(parts.filter((p) => p !== '').join('/'));

interface AliasConfig {
  dir: string;
  base: string | null;
  aliases: { pattern: string; targets: string[] }[];
}

/** A tsconfig or jsconfig read leniently: comments and trailing commas allowed. */
export function readAliasConfig(path: string, text: string): AliasConfig {
  const dir = dirOf(path);
  let options: Record<string, unknown> = {};
  try {
    const cleaned = stripComments(stripBom(text), 'slash').replace(/,(\s*[}\]])/g, '$1');
    const parsed: unknown = JSON.parse(cleaned);
    const co =
      parsed !== null && typeof parsed === 'object'
        ? (parsed as Record<string, unknown>).compilerOptions
        : null;
    if (co !== null && typeof co === 'object' && !Array.isArray(co))
      options = co as Record<string, unknown>;
  } catch {
    options = {};
  }
  const base = typeof options.baseUrl === 'string' ? join(dir, options.baseUrl) : null;
  const root = base ?? dir;
  const aliases: AliasConfig['aliases'] = [];
  const paths = options.paths;
  if (paths !== null && typeof paths === 'object' && !Array.isArray(paths)) {
    for (const [pattern, targets] of Object.entries(paths as Record<string, unknown>)) {
      if (!Array.isArray(targets)) continue;
      const texts = targets.filter((t): t is string => typeof t === 'string');
      if (texts.length === 0) continue;
      aliases.push({ pattern, targets: texts.map((t) => join(root, t)) });
    }
  }
  aliases.sort((a, b) => b.pattern.length - a.pattern.length);
  return { dir, base, aliases };
}

/**
 * `list` sorted in code-point order. That is the order of code units, which the built-in sort
 * uses without calling back, unless a surrogate meets a higher unit: only then the comparison
 * by code point runs.
 */
function inCodePointOrder(list: string[]): string[] {
  for (const p of list) if (hasSurrogate(p)) return list.sort(compareCodePoints);
  return list.sort();
}

const contains = (dir: string, file: string): boolean => dir === '' || file.startsWith(dir + '/');

export type Resolver = (importer: string, spec: string) => Resolution;

/** The repository's paths as every ecosystem's rules look them up. */
interface PathIndex {
  /** every path of the tree and every file read */
  paths: Set<string>;
  /** the paths in code-point order, for the rules that pick the first of several files */
  sorted(): string[];
  /** the texts of the files with one of these names, in code-point order of their paths */
  manifests(...names: string[]): [string, string][];
}

function pathIndex(allPaths: Iterable<string>, files: FilesMap): PathIndex {
  const entries = fileEntries(files);
  // The caller's set as it stands when it already holds every file read: trees run to tens
  // of thousands of paths, and the resolver only looks them up.
  let paths = allPaths instanceof Set ? (allPaths as Set<string>) : new Set(allPaths);
  if (entries.some(([p]) => !paths.has(p))) {
    paths = new Set(paths);
    for (const [p] of entries) paths.add(p);
  }
  // Built on first use, as most repositories need no sorted list.
  let sortedPaths: string[] | null = null;
  return {
    paths,
    sorted: () => (sortedPaths ??= inCodePointOrder([...paths])),
    // Of two manifests that serve alike, the first wins.
    manifests: (...names) =>
      entries
        .filter(([p]) => names.includes(baseName(p)))
        .sort((a, b) => compareCodePoints(a[0], b[0])),
  };
}

/**
 * The file a script import names: the path itself, the TypeScript file behind a .js name, the
 * path with a script extension, or the folder's index file. Worked out once per path.
 */
function scriptFileFinder(paths: Set<string>): (raw: string) => string | null {
  // The folders that hold a path. Every other name tried for a candidate lies in the
  // candidate's folder or in the candidate taken as a folder, and most candidates (an alias
  // tried up every folder) lie in neither. Building the set looks at every path of the tree,
  // so it is built once the candidates tried could have paid for that: each tries up to
  // twenty names.
  let folders: Set<string> | null = null;
  let misses = 0;
  const tryFileOnce = (p: string): string | null => {
    if (paths.has(p)) return p;
    if (folders === null && ++misses * 16 > paths.size) {
      folders = new Set();
      for (const q of paths) folders.add(dirOf(q));
    }
    if (folders === null || folders.has(dirOf(p))) {
      const m = /\.(js|mjs|cjs|jsx)$/.exec(p);
      if (m) {
        const stem = p.slice(0, m.index);
        for (const e of ['.ts', '.tsx', '.js', '.jsx']) if (paths.has(stem + e)) return stem + e;
      }
      for (const e of scriptExtensions) if (paths.has(p + e)) return p + e;
    }
    if (folders === null || folders.has(p))
      for (const e of scriptExtensions) if (paths.has(`${p}/index${e}`)) return `${p}/index${e}`;
    return null;
  };
  // Importers of many folders walk up to the same folders and try the same candidates.
  const tried = new Map<string, string | null>();
  return (raw) => {
    const p = normalizePath(raw);
    let found = tried.get(p);
    if (found === undefined) {
      found = tryFileOnce(p);
      tried.set(p, found);
    }
    return found;
  };
}

type Rule = (importer: string, spec: string) => Resolution;

/** Script imports: relative paths, the nearest tsconfig's aliases and base, "@/" and "~/", packages. */
function scriptRule(index: PathIndex): Rule {
  const tryFile = scriptFileFinder(index.paths);
  const configs = index
    .manifests('tsconfig.json', 'jsconfig.json')
    .map(([p, t]) => readAliasConfig(p, t));
  return (importer, spec) => {
    if (/^[A-Za-z]+:/.test(spec)) return null;
    if (spec === '.' || spec === '..' || spec.startsWith('./') || spec.startsWith('../')) {
      const f = tryFile(join(dirOf(importer), spec));
      return f ? { file: f } : null;
    }
    let config: AliasConfig | null = null;
    for (const c of configs) {
      if (contains(c.dir, importer) && (config === null || c.dir.length > config.dir.length))
        config = c;
    }
    if (config) {
      for (const a of config.aliases) {
        let rest: string | null = null;
        if (a.pattern.endsWith('*')) {
          const prefix = a.pattern.slice(0, -1);
          if (spec.startsWith(prefix)) rest = spec.slice(prefix.length);
        } else if (spec === a.pattern) rest = '';
        if (rest === null) continue;
        for (const t of a.targets) {
          const f = tryFile(t.replace('*', rest));
          if (f) return { file: f };
        }
      }
      if (config.base !== null) {
        const f = tryFile(join(config.base, spec));
        if (f) return { file: f };
      }
    }
    if (spec.startsWith('@/') || spec.startsWith('~/')) {
      const rest = spec.slice(2);
      let folder = dirOf(importer);
      for (;;) {
        const f = tryFile(join(folder, 'src', rest));
        if (f) return { file: f };
        if (folder === '') return null;
        folder = dirOf(folder);
      }
    }
    const parts = spec.split('/');
    if (nodeBuiltins.has(spec) || nodeBuiltins.has(parts[0] as string)) return null;
    const name = spec.startsWith('@') ? parts.slice(0, 2).join('/') : (parts[0] as string);
    return name === '' ? null : { package: name };
  };
}

/** Python imports: relative ones from the importer's package, absolute ones by dotted name. */
function pythonRule(index: PathIndex): Rule {
  const { paths } = index;
  // Every dotted suffix of every module path to its files, and every folder and module name.
  let py: { index: Map<string, string[]>; names: Set<string> } | null = null;
  const pyIndex = () => {
    if (py) return py;
    const index = new Map<string, string[]>();
    const names = new Set<string>();
    const files = [...paths].filter((p) => p.endsWith('.py'));
    for (const p of inCodePointOrder(files)) {
      const parts = p.slice(0, -3).split('/');
      if (parts[parts.length - 1] === '__init__') parts.pop();
      // Each dotted suffix is the end of the whole dotted name from where its first part starts,
      // where that part can stand first: in a folder that is no package itself (a source root),
      // as Python looks up a first name only there. A folder `config/django` of the package
      // `config` is `config.django`, never the outside package `django`.
      const dotted = parts.join('.');
      for (let i = 0, at = 0; i < parts.length; at += (parts[i] as string).length + 1, i++) {
        if (i > 0 && paths.has(`${parts.slice(0, i).join('/')}/__init__.py`)) continue;
        names.add(parts[i] as string);
        const key = dotted.slice(at);
        const list = index.get(key);
        if (list) list.push(p);
        else index.set(key, [p]);
      }
    }
    py = { index, names };
    return py;
  };

  // A file's folders, split once: one dotted name may stand for many files, each weighed
  // against every importer, and an importer asks for many names.
  const folderParts = new Map<string, string[]>();
  const foldersOf = (f: string): string[] => {
    let parts = folderParts.get(f);
    if (parts === undefined) {
      parts = dirOf(f).split('/');
      folderParts.set(f, parts);
    }
    return parts;
  };

  /** The file of `list` that shares the most leading folders with `importer`, then the shortest. */
  const nearest = (list: string[], importer: string): string => {
    const home = foldersOf(importer);
    let best = list[0] as string;
    let bestShared = -1;
    for (const f of list) {
      const folders = foldersOf(f);
      let shared = 0;
      while (
        shared < folders.length &&
        shared < home.length &&
        folders[shared] === home[shared] &&
        folders[shared] !== ''
      )
        shared++;
      if (shared > bestShared || (shared === bestShared && f.length < best.length)) {
        best = f;
        bestShared = shared;
      }
    }
    return best;
  };

  // What an absolute dotted name stands for is the same from every folder (templates and
  // services repeat the same imports in many folders): the files of its longest prefix that
  // names a module, when several to be weighed against the importer, else the one file, the
  // outside package or nothing.
  const namedAs = new Map<string, string[] | Resolution>();
  const pyNamed = (spec: string): string[] | Resolution => {
    let r = namedAs.get(spec);
    if (r === undefined) {
      r = pyNamedOnce(spec);
      namedAs.set(spec, r);
    }
    return r;
  };
  const pyNamedOnce = (spec: string): string[] | Resolution => {
    const { index, names } = pyIndex();
    // The dotted name, then each shorter name before its last dot. A shorter name stands for
    // what it does asked alone, and the module of "from m import a, b" is asked just before
    // its names: its answer is taken when known.
    for (let key = spec; ;) {
      const list = index.get(key);
      if (list !== undefined && list.length > 0)
        return list.length === 1 ? { file: list[0] as string } : list;
      const cut = key.lastIndexOf('.');
      if (cut < 0) break;
      key = key.slice(0, cut);
      const known = namedAs.get(key);
      if (known !== undefined) return known;
    }
    const dot = spec.indexOf('.');
    const first = dot < 0 ? spec : spec.slice(0, dot);
    if (names.has(first) || pythonStandardModules.has(first)) return null;
    return first === '' ? null : { package: first };
  };

  return (importer, spec) => {
    let dots = 0;
    while (spec[dots] === '.') dots++;
    if (dots > 0) {
      let start = dirOf(importer);
      for (let i = 1; i < dots; i++) {
        if (start === '') return null;
        start = dirOf(start);
      }
      const rest = spec.slice(dots);
      const parts = rest === '' ? [] : rest.split('.');
      for (let k = parts.length; k >= 0; k--) {
        const candidate = join(start, ...parts.slice(0, k));
        if (candidate !== '' && paths.has(candidate + '.py')) return { file: candidate + '.py' };
        const init = candidate === '' ? '__init__.py' : candidate + '/__init__.py';
        if (paths.has(init)) return { file: init };
      }
      return null;
    }
    const named = pyNamed(spec);
    return Array.isArray(named) ? { file: nearest(named, importer) } : named;
  };
}

/** Go imports: a package of the nearest go.mod's module is its folder's first non-test file. */
function goRule(index: PathIndex): Rule {
  const goMods = index
    .manifests('go.mod')
    .map(([p, t]) => ({ dir: dirOf(p), module: /^\s*module\s+(\S+)/m.exec(t)?.[1] ?? null }))
    .filter((g): g is { dir: string; module: string } => g.module !== null);
  return (importer, spec) => {
    let mod: { dir: string; module: string } | null = null;
    for (const g of goMods) {
      if (contains(g.dir, importer) && (mod === null || g.dir.length > mod.dir.length)) mod = g;
    }
    mod ??= goMods[0] ?? null;
    if (mod && (spec === mod.module || spec.startsWith(mod.module + '/'))) {
      const folder = join(mod.dir, spec.slice(mod.module.length));
      for (const p of index.sorted()) {
        if (dirOf(p) === folder && p.endsWith('.go') && !p.endsWith('_test.go')) return { file: p };
      }
      return null;
    }
    return (spec.split('/')[0] as string).includes('.') ? { package: spec } : null;
  };
}

/** Java, Kotlin and Scala imports: the file whose path ends in the dotted name's longest prefix. */
function jvmRule(index: PathIndex): (spec: string) => Resolution {
  let jvm: { suffixes: Map<string, string>; folders: Set<string> } | null = null;
  const jvmIndex = () => {
    if (jvm) return jvm;
    const suffixes = new Map<string, string>();
    const folders = new Set<string>();
    for (const p of index.sorted()) {
      const m = /\.(java|kt|scala)$/.exec(p);
      if (!m) continue;
      const parts = p.slice(0, m.index).split('/');
      for (let i = 0; i < parts.length; i++) {
        const key = parts.slice(i).join('.');
        if (!suffixes.has(key)) suffixes.set(key, p);
      }
      for (let i = 1; i < parts.length; i++) folders.add(parts.slice(0, i).join('.'));
    }
    jvm = { suffixes, folders };
    return jvm;
  };
  return (spec) => {
    const { suffixes, folders } = jvmIndex();
    const parts = spec.split('.');
    for (let k = parts.length; k >= 1; k--) {
      const f = suffixes.get(parts.slice(0, k).join('.'));
      if (f) return { file: f };
    }
    if (/^(java|javax|kotlin|kotlinx|android|scala)\./.test(spec)) return null;
    for (let k = parts.length; k >= 1; k--)
      if (folders.has(parts.slice(0, k).join('.'))) return null;
    return { package: spec };
  };
}

/**
 * Ruby and PHP requires: relative to the importer, else any file whose path ends in the name,
 * else (a name, not a relative path) an outside package: a gem, or a Composer namespace.
 */
function requireRule(
  index: PathIndex,
): (importer: string, spec: string, ext: string, ignoreCase: boolean) => Resolution {
  // Files by lower-cased name, in code-point order; built on the first require-style import.
  let nameIndex: Map<string, string[]> | null = null;
  const byName = (): Map<string, string[]> => {
    if (nameIndex) return nameIndex;
    nameIndex = new Map<string, string[]>();
    for (const p of index.sorted()) {
      const key = baseName(p).toLowerCase();
      const list = nameIndex.get(key);
      if (list) list.push(p);
      else nameIndex.set(key, [p]);
    }
    return nameIndex;
  };
  return (importer, spec, ext, ignoreCase) => {
    const stem = spec.endsWith(ext) ? spec.slice(0, -ext.length) : spec;
    if (stem.startsWith('./') || stem.startsWith('../')) {
      const f = join(dirOf(importer), stem + ext);
      return index.paths.has(f) ? { file: f } : null;
    }
    const want = normalizePath(stem + ext);
    const fold = (s: string) => (ignoreCase ? s.toLowerCase() : s);
    for (const p of byName().get(baseName(want).toLowerCase()) ?? []) {
      // A copy of the package committed under vendor/ is still the package, not own code.
      if (isSkippedPath(p)) continue;
      if (fold(p) === fold(want) || fold(p).endsWith('/' + fold(want))) return { file: p };
    }
    return stem.startsWith('/') ? null : { package: stem };
  };
}

/**
 * A resolver over the repository's paths and the files read. `resolve` never throws: any
 * failure gives null, as do an empty spec and source kinds without rules.
 */
export function makeResolver(allPaths: Iterable<string>, files: FilesMap): Resolver {
  const index = pathIndex(allPaths, files);
  const resolveJs = scriptRule(index);
  const resolvePy = pythonRule(index);
  const resolveGo = goRule(index);
  const resolveJvm = jvmRule(index);
  const resolveRequire = requireRule(index);

  // Script and Python imports resolve the same from every file of their folder, and files of
  // one folder import much the same: each is worked out once per folder and specifier. The
  // caller asks for all imports of one file in a row, so the file's kind and folder table are
  // kept from one question to the next rather than found again for every import.
  const jsResolved = new Map<string, Map<string, Resolution>>();
  const pyResolved = new Map<string, Map<string, Resolution>>();
  let lastImporter: string | null = null;
  let lastKind: SourceKind | null = null;
  let lastKnown: Map<string, Resolution> | null = null;
  const folderTable = (byFolder: Map<string, Map<string, Resolution>>, importer: string) => {
    const dir = dirOf(importer);
    let known = byFolder.get(dir);
    if (known === undefined) {
      known = new Map();
      byFolder.set(dir, known);
    }
    return known;
  };
  return (importer: string, spec: string): Resolution => {
    try {
      if (typeof spec !== 'string' || spec === '') return null;
      if (importer !== lastImporter) {
        lastImporter = null;
        lastKind = languageOf(importer);
        lastKnown =
          lastKind === 'js'
            ? folderTable(jsResolved, importer)
            : lastKind === 'py'
              ? folderTable(pyResolved, importer)
              : null;
        lastImporter = importer;
      }
      switch (lastKind) {
        case 'js':
        case 'py': {
          const known = lastKnown as Map<string, Resolution>;
          let r = known.get(spec);
          if (r === undefined) {
            r = lastKind === 'js' ? resolveJs(importer, spec) : resolvePy(importer, spec);
            known.set(spec, r);
          }
          return r;
        }
        case 'go':
          return resolveGo(importer, spec);
        case 'jvm':
          return resolveJvm(spec);
        case 'rb':
          return resolveRequire(importer, spec, '.rb', false);
        case 'php':
          return resolveRequire(importer, spec, '.php', true);
        default:
          return null;
      }
    } catch {
      return null;
    }
  };
}
