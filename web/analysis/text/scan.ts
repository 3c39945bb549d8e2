// Bounded pattern scanning for hostile repository text. A regular expression run over a whole
// file can backtrack for seconds on a long run of spaces or quotes; here a cheap literal search
// finds the places where a match may begin, and the full pattern is tried only on a bounded
// window from there, so the cost stays linear in the length of the text.

export interface ScanOptions {
  /**
   * Characters of text from a start the pattern may look at; Infinity for patterns whose
   * every attempt is already bounded (they then run in place, without a copy).
   */
  window?: number;
  /** Whether the character before a start (empty at the beginning) allows a match there. */
  before?: (previous: string) => boolean;
}

export interface ScanMatch {
  /** Offset of the match in the whole text. */
  index: number;
  /** The match and its groups, as exec gives them. */
  m: RegExpExecArray;
}

const wordChar = /[\w$]/;
/** A start that is not preceded by a word character (or "$"), like "\b" before a word. */
export const wordStart = (previous: string): boolean => previous === '' || !wordChar.test(previous);

// The sticky twin of a pattern and the global twin of a start pattern, one per source and
// flags: `scan` sets their position before every search and is done with them before it
// returns, so one twin serves every call. Keyed by text, not by the object, since a pattern
// written inside a function is a new object at every call.
const twins = new Map<string, Map<string, RegExp>>();
function twin(pattern: RegExp, flags: string): RegExp {
  let bySource = twins.get(flags);
  if (bySource === undefined) {
    bySource = new Map();
    twins.set(flags, bySource);
  }
  const source = pattern.source;
  let t = bySource.get(source);
  if (t === undefined) {
    t = new RegExp(source, flags);
    if (bySource.size >= 1_000) bySource.clear();
    bySource.set(source, t);
  }
  return t;
}
// Most patterns are written once at the top of a module, so the twins are also remembered by
// the pattern object: reading a pattern's flags builds a string from a look-up per flag, which
// costs more than a whole short scan when the code is not yet optimised.
const stickyTwins = new WeakMap<RegExp, RegExp>();
const globalTwins = new WeakMap<RegExp, RegExp>();
function stickyOf(pattern: RegExp): RegExp {
  let t = stickyTwins.get(pattern);
  if (t === undefined) {
    t = twin(pattern, pattern.flags.replace(/[gy]/g, '') + 'y');
    stickyTwins.set(pattern, t);
  }
  return t;
}
function globalOf(pattern: RegExp): RegExp {
  let t = globalTwins.get(pattern);
  if (t === undefined) {
    const flags = pattern.flags;
    t = twin(pattern, flags.includes('g') ? flags : flags + 'g');
    globalTwins.set(pattern, t);
  }
  return t;
}

/**
 * Every non-overlapping match of `pattern` that begins where `starts` (a global regular
 * expression of literal shape) matches, tried on at most `window` characters from there.
 */
export function scan(
  text: string,
  starts: RegExp,
  pattern: RegExp,
  options: ScanOptions = {},
): ScanMatch[] {
  const window = options.window ?? 2000;
  const re = stickyOf(pattern);
  const finder = globalOf(starts);
  const out: ScanMatch[] = [];
  let from = 0;
  while (from <= text.length) {
    finder.lastIndex = from;
    const s = finder.exec(text);
    if (s === null) break;
    const at = s.index;
    if (options.before && !options.before(at === 0 ? '' : (text[at - 1] as string))) {
      from = at + 1;
      continue;
    }
    let m: RegExpExecArray | null;
    if (window === Infinity) {
      re.lastIndex = at;
      m = re.exec(text);
    } else {
      re.lastIndex = 0;
      m = re.exec(text.slice(at, at + window));
    }
    if (m === null) {
      from = at + 1;
      continue;
    }
    out.push({ index: at, m });
    from = at + Math.max(1, m[0].length);
  }
  return out;
}

/** Offsets of every occurrence of a literal keyword that stands as a whole word. */
export function keywordOffsets(text: string, keyword: string): number[] {
  const out: number[] = [];
  for (let i = text.indexOf(keyword); i >= 0; i = text.indexOf(keyword, i + 1)) {
    const before = i === 0 ? '' : (text[i - 1] as string);
    const after = text[i + keyword.length] ?? '';
    if (wordStart(before) && !wordChar.test(after)) out.push(i);
  }
  return out;
}

/**
 * For every opening brace, the offset of its closing brace (braces counted, strings not
 * skipped), in one pass; unclosed braces are absent.
 */
export function braceSpans(text: string): Map<number, number> {
  const spans = new Map<number, number>();
  const open: number[] = [];
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 123) open.push(i);
    else if (c === 125 && open.length > 0) spans.set(open.pop() as number, i);
  }
  return spans;
}

/**
 * Index of the quote that closes the string opened at `at` (a single- or double-quoted string
 * also ends before a line break), or `end` when it runs out first.
 */
export function stringEnd(text: string, at: number, end = text.length): number {
  const q = text[at];
  let i = at + 1;
  while (i < end && text[i] !== q) {
    if (text[i] === '\\') i++;
    else if (text[i] === '\n' && q !== '`') break;
    i++;
  }
  return i;
}

/** Index of the bracket closing the one at `open`, skipping quoted strings; -1 when none. */
export function matchingClose(text: string, open: number, limit = text.length): number {
  const o = text[open];
  const c = o === '{' ? '}' : o === '(' ? ')' : o === '[' ? ']' : '';
  if (c === '') return -1;
  let depth = 0;
  const end = Math.min(text.length, limit);
  for (let i = open; i < end; i++) {
    const ch = text[i];
    if (ch === '"' || ch === "'" || ch === '`') {
      i = stringEnd(text, i, end);
      continue;
    }
    if (ch === o) depth++;
    else if (ch === c && --depth === 0) return i;
  }
  return -1;
}

/**
 * A search for the next offset at or after `from` where one of `chars` (a character class)
 * stands in `text`, or -1 when none does. Searches from growing offsets reuse the last answer,
 * so a reader that asks at every start of a hostile text still looks at each character once.
 */
export function nextOf(text: string, chars: RegExp): (from: number) => number {
  const finder = new RegExp(chars.source, 'g');
  let askedFrom = -1;
  let found = -1;
  return (from) => {
    if (askedFrom >= 0 && from >= askedFrom && (found < 0 || from <= found)) return found;
    finder.lastIndex = from;
    askedFrom = from;
    found = finder.exec(text)?.index ?? -1;
    return found;
  };
}

/** The first index of ascending `sorted`, from `from` on, whose value is at least `value`. */
function lowerBound(sorted: readonly number[], value: number, from: number): number {
  let lo = from;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if ((sorted[mid] as number) < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * For each offset of `opens` (all holding the same kind of bracket), in the same order, what
 * `matchingClose(text, open, open + window)` gives, in time linear in the text: the brackets
 * are taken from the last one back, and a scan that meets a later one of them jumps to its
 * known close (or stops, when that one never closes within its window), instead of reading the
 * same text again for every bracket that encloses it.
 */
export function matchingCloses(text: string, opens: readonly number[], window: number): number[] {
  let ascending = true;
  for (let k = 1; k < opens.length && ascending; k++)
    ascending = (opens[k - 1] as number) <= (opens[k] as number);
  const order = ascending ? opens : [...opens].sort((a, b) => a - b);
  const closes: number[] = new Array<number>(order.length).fill(-1);
  for (let k = order.length - 1; k >= 0; k--) {
    const open = order[k] as number;
    const o = text[open];
    const c = o === '{' ? '}' : o === '(' ? ')' : o === '[' ? ']' : '';
    let depth = 0;
    let later = k + 1;
    const end = Math.min(text.length, open + window);
    for (let i = open; c !== '' && i < end; i++) {
      const ch = text[i];
      if (ch === '"' || ch === "'" || ch === '`') {
        i = stringEnd(text, i, end);
        continue;
      }
      if (ch === o) {
        later = i === open ? later : lowerBound(order, i, later);
        if (i === open || order[later] !== i) depth++;
        else {
          const known = closes[later] as number;
          if (known < 0 || known >= end) break;
          i = known;
        }
      } else if (ch === c && --depth === 0) {
        closes[k] = i;
        break;
      }
    }
  }
  if (ascending) return closes;
  const byOffset = new Map(order.map((open, k) => [open, closes[k] as number]));
  return opens.map((open) => byOffset.get(open) as number);
}

const plainFlags = (p: RegExp): string => p.flags.replace(/[gy]/g, '');

/**
 * A test of which of several patterns (without back-references: their groups are renumbered
 * when joined) match somewhere in a text: one joined search for the next place where any of
 * them matches, then each pattern not yet found tried right there, instead of one pass over
 * the whole text for every pattern. Patterns of different flags are tested one by one.
 */
export function patternSet(patterns: readonly RegExp[]): (text: string) => boolean[] {
  const flags = patterns.length > 0 ? plainFlags(patterns[0]!) : '';
  if (patterns.some((p) => plainFlags(p) !== flags)) {
    const each = patterns.map((p) => new RegExp(p.source, plainFlags(p)));
    return (text) => each.map((p) => p.test(text));
  }
  const any = new RegExp(patterns.map((p) => `(?:${p.source})`).join('|'), flags + 'g');
  return testsAt(patterns, flags, any);
}

/**
 * The test of `patterns` (all of `flags`) tried wherever `any`, a global search that matches
 * at least wherever one of them does, matches.
 */
function testsAt(
  patterns: readonly RegExp[],
  flags: string,
  any: RegExp,
): (text: string) => boolean[] {
  const sticky = patterns.map((p) => new RegExp(p.source, flags + 'y'));
  return (text) => {
    const found = patterns.map(() => false);
    let left = patterns.length;
    let from = 0;
    while (left > 0 && from <= text.length) {
      any.lastIndex = from;
      const m = any.exec(text);
      if (m === null) break;
      const at = m.index;
      for (let i = 0; i < sticky.length; i++) {
        const here = sticky[i]!;
        if (found[i]) continue;
        here.lastIndex = at;
        if (here.test(text)) {
          found[i] = true;
          left--;
        }
      }
      from = at + 1;
    }
    return found;
  };
}

/**
 * The top-level alternatives of a pattern's source, with every capturing group made a plain
 * one (a group that records costs the search on every try).
 */
function alternativesOf(source: string): string[] {
  const out: string[] = [];
  let current = '';
  let depth = 0;
  let inClass = false;
  for (let i = 0; i < source.length; i++) {
    const c = source[i]!;
    if (c === '\\') {
      current += source.slice(i, i + 2);
      i++;
    } else if (inClass) {
      current += c;
      if (c === ']') inClass = false;
    } else if (c === '[') {
      current += c;
      inClass = true;
    } else if (c === '(') {
      current += source[i + 1] === '?' ? c : '(?:';
      depth++;
    } else if (c === ')') {
      current += c;
      depth--;
    } else if (c === '|' && depth === 0) {
      out.push(current);
      current = '';
    } else current += c;
  }
  out.push(current);
  return out;
}

const quantifier = /^[?*+{]/;

/**
 * The same test as `patternSet`, for patterns whose alternatives mostly begin with a plain
 * character: the joined search groups the alternatives by that character ("a(?:pp|sync)|b(?:…)"
 * instead of "app|async|b…") and records no groups, which the regular expression engine runs
 * about twice as fast as one flat list of alternatives. A leading "\b" is left out of the
 * search (it then stops at a few more places, where the patterns themselves say no);
 * alternatives that begin otherwise join the search as they are.
 */
export function patternSetByFirst(patterns: readonly RegExp[]): (text: string) => boolean[] {
  const flags = patterns.length > 0 ? plainFlags(patterns[0]!) : '';
  if (patterns.some((p) => plainFlags(p) !== flags)) return patternSet(patterns);
  const byFirst = new Map<string, Set<string>>();
  const whole = new Set<string>();
  for (const p of patterns) {
    for (let alt of alternativesOf(p.source)) {
      if (alt.startsWith('\\b')) alt = alt.slice(2);
      const first = /^(?:[\w@#%&'"`<>=,;:!~-]|\\[^\w\d])/.exec(alt)?.[0];
      if (first === undefined || quantifier.test(alt.slice(first.length))) {
        whole.add(alt);
        continue;
      }
      const rests = byFirst.get(first) ?? new Set<string>();
      rests.add(alt.slice(first.length));
      byFirst.set(first, rests);
    }
  }
  const grouped = [...byFirst].map(([first, rests]) => `${first}(?:${[...rests].join('|')})`);
  const any = new RegExp([...grouped, ...whole].join('|'), flags + 'g');
  return testsAt(patterns, flags, any);
}

// ---------------------------------------------------------------------------------------------
// Python code without its strings and comments

/**
 * `compute` with its answers kept by text, for readers that several steps of one analysis ask
 * about the same file: bounded by the characters of text held (about one analysis worth),
 * past which everything kept is let go.
 */
export function keptByText<T>(compute: (text: string) => T): (text: string) => T {
  const kept = new Map<string, T>();
  let held = 0;
  return (text) => {
    if (kept.has(text)) return kept.get(text) as T;
    const out = compute(text);
    held += text.length;
    if (held > 16_000_000) {
      kept.clear();
      held = text.length;
    }
    kept.set(text, out);
    return out;
  };
}

/**
 * A Python text with every string literal (its prefix letters, quotes and text: single,
 * double and triple-quoted, raw, byte and f-strings, the expressions inside an f-string's
 * braces included) and every comment turned into spaces, line breaks kept, so that brackets
 * and indentation can be read from it at the same offsets as in the text. One pass, kept for
 * the text, as every call site and handler of a file asks again.
 */
export const pythonCode: (text: string) => string = keptByText((text) => blankPythonLiterals(text));

/** `pythonCode` without keeping the answer: for a slice of a file, read once. */
export const pythonCodeOnce = (text: string): string => blankPythonLiterals(text);

// Where a comment or a string may begin.
const pythonSpecial = /[#'"]/g;
// An f-string's expressions nest strings of their own; past this depth, deeper ones are read
// as plain strings (a text nested that deep is not an application's code).
const maxFormatDepth = 4;

function blankPythonLiterals(text: string): string {
  if (!/[#'"]/.test(text)) return text;
  const n = text.length;
  const out: string[] = [];
  let copied = 0;
  const blank = (from: number, to: number) => {
    out.push(text.slice(copied, from), text.slice(from, to).replace(/[^\n]/g, ' '));
    copied = to;
  };
  for (let i = 0; i < n;) {
    pythonSpecial.lastIndex = i;
    const found = pythonSpecial.exec(text);
    if (!found) break;
    const at = found.index;
    if (text[at] === '#') {
      const nl = text.indexOf('\n', at);
      const end = nl < 0 ? n : nl;
      blank(at, end);
      i = end;
      continue;
    }
    const from = prefixStart(text, at, 0);
    const end = pythonStringEnd(text, at, /[fF]/.test(text.slice(from, at)), 0);
    blank(from, end);
    i = end;
  }
  if (copied === 0) return text;
  out.push(text.slice(copied));
  return out.join('');
}

/**
 * Where the prefix letters of the string whose quote is at `at` begin (`at` when it has none),
 * looking back no further than `floor`. A prefix is the whole word before the quote ("rb", not
 * the end of "verb").
 */
function prefixStart(text: string, at: number, floor: number): number {
  let from = at;
  while (from > at - 2 && from > floor && /[rRbBuUfF]/.test(text[from - 1]!)) from--;
  return from > floor && /\w/.test(text[from - 1]!) ? at : from;
}

/**
 * The offset just past the Python string whose opening quote is at `at`: past its closing
 * quote(s), else at the line break that ends an unclosed one-line string, else at the end.
 */
function pythonStringEnd(text: string, at: number, formatted: boolean, depth: number): number {
  const n = text.length;
  const q = text[at]!;
  const triple = text[at + 1] === q && text[at + 2] === q;
  let i = at + (triple ? 3 : 1);
  while (i < n) {
    const c = text[i]!;
    if (c === '\\') i += 2;
    else if (c === q && (!triple || (text[i + 1] === q && text[i + 2] === q)))
      return i + (triple ? 3 : 1);
    else if (c === '\n' && !triple) return i;
    else if (formatted && c === '{' && depth < maxFormatDepth) {
      if (text[i + 1] === '{') i += 2;
      else i = formatExpressionEnd(text, i + 1, triple, depth + 1);
    } else i++;
  }
  return n;
}

/**
 * The offset of the "}" that closes an f-string's expression begun at `from` (strings inside
 * it skipped, brackets counted), or where the string it is in must stop: a line break in a
 * one-line string, the end of the text.
 */
function formatExpressionEnd(text: string, from: number, triple: boolean, depth: number): number {
  const n = text.length;
  let open = 0;
  let i = from;
  while (i < n) {
    const c = text[i]!;
    if (c === '\n' && !triple) return i;
    if (c === "'" || c === '"') {
      i = pythonStringEnd(text, i, /[fF]/.test(text.slice(prefixStart(text, i, from), i)), depth);
      continue;
    }
    if (c === '(' || c === '[' || c === '{') open++;
    else if (c === ')' || c === ']' || c === '}') {
      if (open === 0) return c === '}' ? i + 1 : i;
      open--;
    }
    i++;
  }
  return n;
}
