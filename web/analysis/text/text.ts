// Small pure helpers on repository paths and generated texts that every reader of the analyser,
// the story writer and the script reader share. Paths are repository paths: relative,
// "/"-separated, no leading "/". Everything here runs in linear time on hostile text.

import type { BilingualText, Guide, Lang, Layer, ModelComponent } from '../model';

export const layers: readonly Layer[] = [
  'interface',
  'api',
  'security',
  'logic',
  'ai',
  'jobs',
  'data',
  'shared',
  'infra',
  'tests',
];

/** Requirement-document settings used when an author's script gives none. */
export const requirementDefaults = {
  paths: ['docs/**/*.md', 'requisitos*.md', 'REQUIREMENTS*.md', 'README.md'],
  prefixes: ['RF', 'REQ', 'US'],
  required: ['actor', 'main', 'acceptance'],
} as const;

export type FeatureVia = 'readme' | 'button' | 'command';

export interface FileRef {
  file: string;
  line: number;
}

/** A feature as the README, button and command readers find it. */
export interface FoundFeature {
  label: string | null;
  detail: string | null;
  via: FeatureVia;
  ref: FileRef | null;
}

/** A feature of an author's script: the found shape plus its two-language texts. */
export interface ScriptFeature extends FoundFeature {
  text: { label: BilingualText | null; detail: BilingualText | null };
  why: BilingualText | null;
  use: BilingualText[];
  scene?: string | null;
}

export function dirOf(path: string): string {
  const i = path.lastIndexOf('/');
  return i < 0 ? '' : path.slice(0, i);
}

export function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/**
 * The component that holds a file: the longest candidate path wins, a direct component beats a
 * subtree one of the same path, otherwise the earlier one in the list. Null when none holds it.
 */
export function componentOf<C extends Pick<ModelComponent, 'path' | 'direct'>>(
  path: string,
  components: readonly C[],
): C | null {
  const d = dirOf(path);
  let best: C | null = null;
  for (const c of components) {
    const holds = c.direct
      ? c.path === d
      : c.path === '' || c.path === d || (d.startsWith(c.path) && d[c.path.length] === '/');
    if (!holds) continue;
    if (
      best === null ||
      c.path.length > best.path.length ||
      (c.path.length === best.path.length && c.direct && !best.direct)
    ) {
      best = c;
    }
  }
  return best;
}

export type SourceKind = 'js' | 'py' | 'go' | 'jvm' | 'rb' | 'php' | 'cs';

const sourceKinds = new Map<string, SourceKind>([
  ['ts', 'js'],
  ['tsx', 'js'],
  ['js', 'js'],
  ['jsx', 'js'],
  ['mjs', 'js'],
  ['cjs', 'js'],
  ['vue', 'js'],
  ['svelte', 'js'],
  ['py', 'py'],
  ['go', 'go'],
  ['java', 'jvm'],
  ['kt', 'jvm'],
  ['rb', 'rb'],
  ['php', 'php'],
  ['cs', 'cs'],
]);

/** The lower-cased extension after the last "." when it is letters and digits only, else "". */
export function extensionOf(path: string): string {
  const i = path.lastIndexOf('.');
  if (i < 0) return '';
  const ext = path.slice(i + 1).toLowerCase();
  return /^[a-z0-9]+$/.test(ext) ? ext : '';
}

/** Whether a lower-cased extension (without its dot) is one of a source kind. */
export const isSourceExtension = (ext: string): boolean => sourceKinds.has(ext);

// Every reader asks for the kind of every file it looks at: the answer is remembered by path.
const kindOfPath = new Map<string, SourceKind | null>();

export function languageOf(path: string): SourceKind | null {
  let kind = kindOfPath.get(path);
  if (kind === undefined) {
    kind = sourceKinds.get(extensionOf(path)) ?? null;
    if (kindOfPath.size >= 50_000) kindOfPath.clear();
    kindOfPath.set(path, kind);
  }
  return kind;
}

export type CommentStyle = 'slash' | 'hash';

/**
 * Blanks comments and the text of string literals that hold program code (each character
 * becomes a space, line breaks stay), in one pass, so every offset and line number of the
 * result holds for the input. A string holds code when its text spans lines (template
 * literals, triple-quoted strings, text blocks, raw strings, heredocs) or reads as code (a
 * call with a quoted argument, an import from a quoted module): a generator's or a fixture's
 * text is not code of the repository. Every other string is copied unchanged, since readers
 * take route paths, module names and arguments from them.
 */
export function stripComments(text: string, style: CommentStyle): string {
  // Every reader of a file blanks its comments again; the answer depends on the text only.
  const cache = style === 'slash' ? slashCache : hashCache;
  const known = cache.get(text);
  if (known !== undefined) return known;
  const out = stripCommentsOnce(text, style);
  // Bounded by characters held, about one analysis worth of files.
  cached += text.length;
  if (cached > 16_000_000) {
    slashCache.clear();
    hashCache.clear();
    cached = text.length;
  }
  cache.set(text, out);
  return out;
}

const slashCache = new Map<string, string>();
const hashCache = new Map<string, string>();
let cached = 0;

// Runs of spaces to blank comments with: slices of one long run share its characters.
let spaces = ' '.repeat(256);
function spaceRun(n: number): string {
  while (spaces.length < n) spaces += spaces;
  return spaces.slice(0, n);
}

// Where the one-pass reader of comments and strings must look next: anything else is copied.
// Searched with `test`, whose `lastIndex` tells where the character found ends, so that no
// match record is made for every quote and slash of a file. "<<<" opens a PHP heredoc, "<<"
// a Ruby one.
const slashSpecial = /[/"'`]|<<</g;
const hashSpecial = /[#"']|<</g;
// Where a string literal may end, by its quote: a backslash, the quote, or (but in template
// literals) a line break.
const stringStops: Record<string, RegExp> = {
  '"': /[\\"\n]/g,
  "'": /[\\'\n]/g,
  '`': /[\\`]/g,
};
// Inside a template literal: an escape, its end, or an expression's "${".
const templateStops = /[\\`$]/g;
// Inside a template literal's expression: strings, nested templates, braces, comments.
const expressionStops = /["'`{}/]/g;

/**
 * Whether the one-line text of a string reads as program code: a call with a quoted argument
 * or none ("app.get('/x'", "require(\"pg\")", "Router()"), a decorator ("@Get(") or an import
 * from a quoted module. Route paths, module names, labels and addresses have none of them.
 */
const codeInString = /[\w$)\]]\s*\(\s*(?:\\?["'`]|\))|\b(?:from|import)\s+\\?["'`]|@\w+\(/;

/** Whether text[from, to) holds a line break or reads as code. */
function holdsCode(text: string, from: number, to: number): boolean {
  if (to <= from) return false;
  const nl = text.indexOf('\n', from);
  if (nl >= 0 && nl < to) return true;
  return codeInString.test(text.slice(from, to));
}

// A Go file begins with its package clause (after comments); its backquoted strings are raw,
// with no "${" expressions inside.
const goPackage = /^(?:\s+|\/\/[^\n]*|\/\*(?:[^*]|\*(?!\/))*\*\/)*package\s+\w+\s*(?:$|[\n;/])/;

// Characters after which a "/" in a script begins a regular expression literal, not a
// division (a regular expression's quotes are not strings).
const beforeRegex = new Set([
  '',
  '(',
  ',',
  '=',
  ':',
  '[',
  '!',
  '&',
  '|',
  '?',
  '{',
  ';',
  '+',
  '-',
  '*',
  '%',
  '~',
  '^',
]);

/** The character before `at` that is not a space or tab, or "" at the start. */
function previousMark(text: string, at: number): string {
  let k = at - 1;
  while (k >= 0 && (text[k] === ' ' || text[k] === '\t')) k--;
  return k < 0 ? '' : (text[k] as string);
}

/** The end of a regular expression literal opened at `at` (after its "/"), or -1 when none. */
function regexEnd(text: string, at: number): number {
  let inClass = false;
  for (let i = at + 1; i < text.length; i++) {
    const c = text[i];
    if (c === '\\') i++;
    else if (c === '\n') return -1;
    else if (inClass) inClass = c !== ']';
    else if (c === '[') inClass = true;
    else if (c === '/') return i + 1;
  }
  return -1;
}

/**
 * The offset of the quote that closes the string opened at `at`; when the string is not closed
 * (a line break ends a one-line string first, or the text), the bitwise complement of where it
 * stops.
 */
function quotedClose(text: string, at: number, quote: string): number {
  const stop = stringStops[quote] as RegExp;
  let i = at + 1;
  const n = text.length;
  while (i < n) {
    stop.lastIndex = i;
    if (!stop.test(text)) return ~n;
    i = stop.lastIndex - 1;
    if (text[i] === '\\') {
      i += 2;
      continue;
    }
    return text[i] === quote ? i : ~i;
  }
  return ~n;
}

/**
 * A template literal opened at `at`: where it ends (after its closing "`", or the end of the
 * text) and whether its text, at any depth of nested expressions and templates, holds code.
 * The nesting is kept on a stack, so a hostile depth costs no recursion.
 */
function templateLiteral(text: string, at: number): { close: number; code: boolean } {
  const n = text.length;
  // -1 for template text, else the depth of braces inside an open "${".
  const stack: number[] = [-1];
  let code = false;
  let chunk = at + 1;
  let i = at + 1;
  while (i < n && stack.length > 0) {
    const top = stack[stack.length - 1] as number;
    if (top < 0) {
      templateStops.lastIndex = i;
      if (!templateStops.test(text)) {
        code ||= holdsCode(text, chunk, n);
        return { close: -1, code };
      }
      const j = templateStops.lastIndex - 1;
      const c = text[j];
      if (c === '\\') i = j + 2;
      else if (c === '`') {
        code ||= holdsCode(text, chunk, j);
        stack.pop();
        if (stack.length === 0) return { close: j, code };
        i = j + 1;
      } else if (text[j + 1] === '{') {
        code ||= holdsCode(text, chunk, j);
        stack.push(0);
        i = j + 2;
      } else i = j + 1;
      continue;
    }
    expressionStops.lastIndex = i;
    if (!expressionStops.test(text)) return { close: -1, code };
    const j = expressionStops.lastIndex - 1;
    const c = text[j] as string;
    if (c === '"' || c === "'") {
      const close = quotedClose(text, j, c);
      i = close < 0 ? ~close : close + 1;
    } else if (c === '`') {
      stack.push(-1);
      chunk = j + 1;
      i = j + 1;
    } else if (c === '{') {
      stack[stack.length - 1] = top + 1;
      i = j + 1;
    } else if (c === '}') {
      if (top === 0) {
        stack.pop();
        chunk = j + 1;
      } else stack[stack.length - 1] = top - 1;
      i = j + 1;
    } else if (text[j + 1] === '/') {
      const nl = text.indexOf('\n', j);
      i = nl < 0 ? n : nl;
    } else if (text[j + 1] === '*') {
      const close = text.indexOf('*/', j + 2);
      i = close < 0 ? n : close + 2;
    } else i = j + 1;
  }
  return { close: -1, code };
}

// A heredoc's opener: PHP "<<<NAME", "<<<'NAME'", "<<<\"NAME\"" at the end of its line; Ruby
// "<<~NAME", "<<-NAME", a quoted name, or "<<NAME" of capitals (a shift or "class << self"
// otherwise).
const phpHeredoc = /<<<[ \t]*(["']?)([A-Za-z_]\w*)\1[ \t]*\r?\n/y;
const rubyHeredoc =
  /<<(?:[~-](["'`]?)([A-Za-z_]\w*)\1|(["'`])([A-Za-z_]\w*)\3|([A-Z_][A-Z0-9_]*)\b)/y;
// A line that may end a heredoc: its name alone, indented or not, with what may follow it.
const terminatorLine = /^[ \t]*([A-Za-z_]\w*)[ \t;,.)\]]*\r?$/gm;

/**
 * The lines that may end a heredoc, by name: the offsets where each begins, ascending, read
 * once per text; and, per name, how many of them an earlier heredoc has gone past.
 */
class Terminators {
  private byName: Map<string, number[]> | null = null;
  private used = new Map<string, number>();
  constructor(private readonly text: string) {}
  /** The offset of the first line after `from` that may end a heredoc named `name`, or -1. */
  after(name: string, from: number): number {
    if (this.byName === null) {
      this.byName = new Map();
      terminatorLine.lastIndex = 0;
      for (let m = terminatorLine.exec(this.text); m !== null; m = terminatorLine.exec(this.text)) {
        const key = m[1] as string;
        const list = this.byName.get(key) ?? [];
        list.push(m.index);
        this.byName.set(key, list);
      }
    }
    const list = this.byName.get(name);
    if (list === undefined) return -1;
    let k = this.used.get(name) ?? 0;
    while (k < list.length && (list[k] as number) <= from) k++;
    this.used.set(name, k);
    return k < list.length ? (list[k] as number) : -1;
  }
}

function stripCommentsOnce(text: string, style: CommentStyle): string {
  const n = text.length;
  const out: string[] = [];
  let i = 0;
  let copyFrom = 0;
  const blank = (from: number, to: number) => {
    if (to <= from) return;
    out.push(text.slice(copyFrom, from));
    for (let k = from; k < to;) {
      let nl = text.indexOf('\n', k);
      if (nl < 0 || nl >= to) nl = to;
      out.push(spaceRun(nl - k));
      if (nl < to) out.push('\n');
      k = nl + 1;
    }
    copyFrom = to;
  };
  const slash = style === 'slash';
  const special = slash ? slashSpecial : hashSpecial;
  const rawBackquotes = slash && text.includes('package') && goPackage.test(text);
  let terminators: Terminators | null = null;
  // A heredoc whose body begins on the next line: the body's first offset and its end (the
  // start of its terminator line).
  let bodyFrom = -1;
  let bodyTo = -1;
  while (i < n) {
    if (bodyFrom >= 0 && i >= bodyFrom) {
      blank(Math.max(i, bodyFrom), bodyTo);
      i = Math.max(i, bodyTo);
      bodyFrom = -1;
      continue;
    }
    special.lastIndex = i;
    if (!special.test(text)) {
      if (bodyFrom >= 0) {
        i = bodyFrom;
        continue;
      }
      break;
    }
    let at = special.lastIndex - 1;
    if (text[at] === '<') at = special.lastIndex - (slash ? 3 : 2);
    if (bodyFrom >= 0 && at >= bodyFrom) {
      i = bodyFrom;
      continue;
    }
    i = at;
    const ch = text[i] as string;
    if (ch === '<') {
      const opener = slash ? phpHeredoc : rubyHeredoc;
      opener.lastIndex = i;
      const m = opener.exec(text);
      const name = m === null ? undefined : (m[2] ?? m[4] ?? m[5]);
      if (m === null || name === undefined) {
        i += slash ? 3 : 2;
        continue;
      }
      const lineEnd = text.indexOf('\n', i);
      const from = lineEnd < 0 ? n : lineEnd + 1;
      terminators ??= new Terminators(text);
      const end = terminators.after(name, bodyFrom >= 0 ? bodyTo : from - 1);
      if (end < 0) {
        i += slash ? 3 : 2;
        continue;
      }
      if (bodyFrom < 0) bodyFrom = from;
      bodyTo = end;
      i += m[0].length;
      if (slash) i = Math.min(i, from);
    } else if (slash && ch === '/' && text[i + 1] === '/') {
      let end = text.indexOf('\n', i);
      if (end < 0) end = n;
      blank(i, end);
      i = end;
    } else if (slash && ch === '/' && text[i + 1] === '*') {
      const close = text.indexOf('*/', i + 2);
      const end = close < 0 ? n : close + 2;
      blank(i, end);
      i = end;
    } else if (slash && ch === '/') {
      const end = beforeRegex.has(previousMark(text, i)) ? regexEnd(text, i) : -1;
      i = end < 0 ? i + 1 : end;
    } else if (!slash && ch === '#') {
      let end = text.indexOf('\n', i);
      if (end < 0) end = n;
      blank(i, end);
      i = end;
    } else if ((ch === '"' || ch === "'") && text[i + 1] === ch && text[i + 2] === ch) {
      // Python's triple-quoted strings; Java's, Kotlin's and C#'s text blocks.
      const close = text.indexOf(ch + ch + ch, i + 3);
      const end = close < 0 ? n : close;
      if (holdsCode(text, i + 3, end)) blank(i + 3, end);
      i = close < 0 ? n : close + 3;
    } else if (ch === '`' && slash && !rawBackquotes) {
      const t = templateLiteral(text, i);
      const end = t.close < 0 ? n : t.close;
      if (t.code) blank(i + 1, end);
      i = t.close < 0 ? n : t.close + 1;
    } else if (ch === '"' || ch === "'" || ch === '`') {
      const close = quotedClose(text, i, ch);
      const end = close < 0 ? ~close : close;
      if (holdsCode(text, i + 1, end)) blank(i + 1, end);
      i = close < 0 ? end : close + 1;
    } else {
      i++;
    }
  }
  if (copyFrom === 0) return text;
  out.push(text.slice(copyFrom));
  return out.join('');
}

/**
 * The line that begins at `start`, without the "\r" a Windows line end leaves before its "\n"
 * (patterns anchored at a line's end would not match it), and where it ends: its "\n", or the
 * end of the text.
 */
export function lineFrom(text: string, start: number): { line: string; end: number } {
  let end = text.indexOf('\n', start);
  if (end < 0) end = text.length;
  const stop = end > start && text.charCodeAt(end - 1) === 13 ? end - 1 : end;
  return { line: text.slice(start, stop), end };
}

/** A function from a character offset to its 1-based line number. */
export function lineIndex(text: string): (offset: number) => number {
  // Built on the first question: most readers ask for lines only when they find something.
  let breaks: number[] | null = null;
  return (offset: number) => {
    if (breaks === null) {
      breaks = [];
      for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) breaks.push(i);
    }
    let lo = 0;
    let hi = breaks.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if ((breaks[mid] as number) < offset) lo = mid + 1;
      else hi = mid;
    }
    return lo + 1;
  };
}

export function joinList(words: readonly string[], language: Lang): string {
  const kept = words.filter((w) => w !== '');
  if (kept.length === 0) return '';
  if (kept.length === 1) return kept[0] as string;
  const last = kept[kept.length - 1] as string;
  return kept.slice(0, -1).join(', ') + (language === 'pt' ? ' e ' : ' and ') + last;
}

/** Whether a text holds a character beyond plain ASCII (a test without state: no "g" flag). */
export const beyondAscii = /[\u0080-\uffff]/;
const nonAsciiRuns = /[\u0080-\uffff]+/g;

/**
 * Only A to Z lower-cased, every other character kept, so offsets hold for the input. The
 * built-in lower-casing changes exactly those letters in plain ASCII, and in most other texts
 * too (their non-ASCII characters are seldom capitals): it is taken whenever every run of
 * non-ASCII characters comes out as it went in, which is cheaper than lower-casing each run of
 * capitals on its own.
 */
export function asciiLower(text: string): string {
  if (!beyondAscii.test(text)) return text.toLowerCase();
  const lower = text.toLowerCase();
  if (lower.length === text.length) {
    let same = true;
    nonAsciiRuns.lastIndex = 0;
    for (let m = nonAsciiRuns.exec(text); m !== null; m = nonAsciiRuns.exec(text)) {
      if (!lower.startsWith(m[0], m.index)) {
        same = false;
        break;
      }
    }
    if (same) return lower;
  }
  return text.replace(/[A-Z]+/g, (run) => run.toLowerCase());
}

export function collapseSpace(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

const trailingCut = new Set([' ', '\t', '\n', '\r', ',', ';', ':', '.']);

/**
 * The beginning of `collapseSpace(text)` that a cut to `maximum` characters can look at: the
 * whole collapsed text when the text is short, else the collapsed head of the text when some
 * text stands past the cut there. Long texts (instructions, documents) are thus not copied
 * whole only for their first few hundred characters.
 */
function collapsedHead(text: string, maximum: number): string {
  const room = 2 * maximum + 64;
  if (!(text.length > room)) return collapseSpace(text);
  // Each run of white space collapses on its own, so this is how the whole collapsed text
  // begins, a run cut at the end of the head included (one space either way).
  const t = text.slice(0, room).replace(/\s+/g, ' ').trimStart();
  return t.slice(codePointEnd(t, maximum)).trim() !== '' ? t : collapseSpace(text);
}

const pairs = /[\ud800-\udbff][\udc00-\udfff]/g;

/**
 * The offset in `t` after its first `count` characters, counted as code points (a pair of
 * surrogates is one character, as it is to the back end), or `t.length` when it is shorter.
 */
function codePointEnd(t: string, count: number): number {
  let i = 0;
  for (let n = 0; n < count && i < t.length; n++) {
    const c = t.charCodeAt(i);
    const low = t.charCodeAt(i + 1);
    i += c >= 0xd800 && c <= 0xdbff && low >= 0xdc00 && low <= 0xdfff ? 2 : 1;
  }
  return i;
}

/**
 * A collapsed text cut at a word boundary with "…" so it fits the maximum, in characters
 * (code points): a cut never leaves half of a character behind.
 */
function cutCollapsed(t: string, maximum: number): string {
  if (t.length <= maximum || codePointEnd(t, maximum) === t.length) return t;
  let cut = t.slice(0, codePointEnd(t, Math.max(0, maximum - 1)));
  const space = cut.lastIndexOf(' ');
  // The space's place in characters: the units before it, less one for each surrogate pair.
  if (space > maximum / 2 && space - (cut.slice(0, space).match(pairs)?.length ?? 0) > maximum / 2)
    cut = cut.slice(0, space);
  let end = cut.length;
  while (end > 0 && trailingCut.has(cut[end - 1] as string)) end--;
  return cut.slice(0, end) + '…';
}

/** White space collapsed, then cut at a word boundary with "…" so it fits the maximum. */
export function shorten(text: string, maximum: number): string {
  return cutCollapsed(collapsedHead(text, maximum), maximum);
}

export function firstSentence(text: string, maximum: number): string {
  // A sentence that ends at a head's last character or later is longer than the maximum, and
  // cut like the head itself.
  const t = collapsedHead(text, maximum);
  for (let i = 0; i < t.length; i++) {
    const c = t[i];
    if ((c === '.' || c === '!' || c === '?') && (i + 1 === t.length || t[i + 1] === ' ')) {
      return cutCollapsed(t.slice(0, i + 1), maximum);
    }
  }
  return cutCollapsed(t, maximum);
}

export function capitalize(text: string): string {
  return text.length === 0 ? text : (text[0] as string).toUpperCase() + text.slice(1);
}

export function titleCase(text: string): string {
  return text
    .split(/[-_\s]+/)
    .filter((w) => w !== '')
    .map(capitalize)
    .join(' ');
}

export function stripAccents(text: string): string {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

export function slugify(text: string): string {
  return stripAccents(text)
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
}

export function plural(count: number, singular: string, pluralWord: string): string {
  return `${count} ${count === 1 ? singular : pluralWord}`;
}

/** A feature as a guide; null when it has no name at all. */
export function guideFromFeature(
  feature: FoundFeature & Partial<Omit<ScriptFeature, keyof FoundFeature>>,
  scene: string | null = null,
): Guide | null {
  const both = (s: string | null | undefined): BilingualText | null =>
    s === null || s === undefined ? null : { pt: s, en: s };
  const name =
    feature.text?.label ?? both(feature.label) ?? feature.text?.detail ?? both(feature.detail);
  if (name === null) return null;
  let does = feature.text?.detail ?? both(feature.detail);
  if (does !== null && does.pt === name.pt && does.en === name.en) does = null;
  return {
    name,
    does,
    why: feature.why ?? null,
    use: feature.use ?? [],
    via: feature.via,
    ref: feature.ref,
    scene,
  };
}

export function isBilingual(v: unknown): v is BilingualText {
  return (
    typeof v === 'object' &&
    v !== null &&
    typeof (v as BilingualText).pt === 'string' &&
    typeof (v as BilingualText).en === 'string'
  );
}

// Code-unit order (the built-in one) and code-point order part only where a surrogate meets a
// higher code unit: texts without surrogates can take the built-in order.
const surrogateUnit = /[\ud800-\udfff]/;
export const hasSurrogate = (text: string): boolean => surrogateUnit.test(text);

/** Compares two texts by Unicode code point (not UTF-16 unit), for deterministic orders. */
export function compareCodePoints(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    let x = a.charCodeAt(i);
    let y = b.charCodeAt(i);
    if (x === y) continue;
    // Surrogates stand for code points above every other unit: move them past U+FFFF.
    x += x >= 0xd800 && x <= 0xdfff ? 0x2000 : x >= 0xe000 ? -0x800 : 0;
    y += y >= 0xd800 && y <= 0xdfff ? 0x2000 : y >= 0xe000 ? -0x800 : 0;
    return x - y;
  }
  return a.length - b.length;
}

/** The text without a leading byte-order mark, as JSON manifests must be read. */
export function stripBom(text: string): string {
  return text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
}
