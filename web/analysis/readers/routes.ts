// HTTP endpoints read out of source text, one reader per web framework family, and the
// prefixes under which routers are mounted in other files. Purely textual: no code is run or
// parsed; comments are blanked first so commented-out routes do not count, while offsets and
// line numbers stay valid. Every scan is bounded, so hostile text cannot make it backtrack.

import { normalizePath, type Resolver } from './imports';
import { importMap } from './pages';
import { braceSpans, matchingClose, nextOf, scan, stringEnd, wordStart } from '../text/scan';
import { isTestPath } from './fileChoice';
import { baseName, dirOf, languageOf, lineIndex, stripComments } from '../text/text';
import { singular } from '../text/words';

export interface RouteFound {
  method: string;
  path: string;
  line: number;
  /** the view a Django URL names (`views.ItemView`), whose methods decide the route's */
  view?: string;
  /** declared with an empty path: under a prefix it is the prefix itself, without a "/" after */
  bare?: boolean;
  /** the API versions a NestJS route is declared for ("" for version-neutral) */
  versions?: string[];
}

export interface RouteMount {
  prefix: string;
  line: number;
  name: string | null;
  spec: string | null;
  func: string;
  /** the name the prefix is given by, when it is no quoted text */
  prefixName?: string;
  /** the type whose method `func` is (Go) */
  receiver?: string;
}

type Action = readonly [name: string, methods: readonly string[], member: boolean, suffix: string];

export const laravelResourceActions: readonly Action[] = [
  ['index', ['GET'], false, ''],
  ['create', ['GET'], false, '/create'],
  ['store', ['POST'], false, ''],
  ['show', ['GET'], true, ''],
  ['edit', ['GET'], true, '/edit'],
  ['update', ['PUT', 'PATCH'], true, ''],
  ['destroy', ['DELETE'], true, ''],
];

export const railsPluralActions: readonly Action[] = [
  ['index', ['GET'], false, ''],
  ['create', ['POST'], false, ''],
  ['new', ['GET'], false, '/new'],
  ['show', ['GET'], true, ''],
  ['edit', ['GET'], true, '/edit'],
  ['update', ['PATCH', 'PUT'], true, ''],
  ['destroy', ['DELETE'], true, ''],
];

export const railsSingularActions: readonly Action[] = [
  ['create', ['POST'], false, ''],
  ['new', ['GET'], false, '/new'],
  ['edit', ['GET'], false, '/edit'],
  ['show', ['GET'], false, ''],
  ['update', ['PATCH', 'PUT'], false, ''],
  ['destroy', ['DELETE'], false, ''],
];

export function normRoutePath(text: string): string {
  let t = text.trim();
  if (t.startsWith('^')) t = t.slice(1);
  if (t.endsWith('$')) t = t.slice(0, -1);
  t = t.replace(/\$\{([^{}]*)\}/g, ':$1');
  if (!t.startsWith('/')) t = '/' + t;
  return t.replace(/\/{2,}/g, '/');
}

/**
 * A prefix and a path as frameworks that join them as texts serve them (FastAPI, Flask,
 * Django, gin): a "/" at the end of the path is kept, so "/items" and "/" serve "/items/";
 * an empty path serves the prefix as it is written.
 */
export function joinServed(prefix: string, path: string): string {
  if (path === '') return normRoutePath(prefix === '' ? '/' : prefix);
  let p = prefix;
  while (p.endsWith('/')) p = p.slice(0, -1);
  let q = path;
  while (q.startsWith('/')) q = q.slice(1);
  return normRoutePath(`${p}/${q}`);
}

export function joinRoute(prefix: string, path: string): string {
  let p = prefix;
  while (p.endsWith('/')) p = p.slice(0, -1);
  let q = path;
  while (q.startsWith('/')) q = q.slice(1);
  if (q === '') return normRoutePath(p === '' ? '/' : p);
  return normRoutePath(`${p}/${q}`);
}

const uiComponent = /\.(tsx|jsx|vue|svelte)$/i;
const quotedWords = (text: string): string[] =>
  [...text.matchAll(/['"`]([^'"`\n]*)['"`]/g)].map((m) => m[1] as string);

interface Raw {
  method: string;
  path: string;
  at: number;
  view?: string;
  bare?: boolean;
  versions?: string[];
}

// The patterns of the readers, written once: a pattern written inside a function is a new
// object at every call, and each new object costs `scan` a look-up of its twins.
const decoratorStart = /@/g;
const routeDecorator =
  /@\w+\.(get|post|put|patch|delete|route)\(\s*(['"])([^'"\n]*)\2([\s\S]*?)\)[ \t]*\r?\n\s*(?=@|(?:async\s+)?def\b)/;
const urlStart = /re_?path\(|url\(|path\(/g;
const urlPattern = /(?:re_?path|url|path)\(\s*r?(['"])([^'"\n]*)\1/;
// The view after a URL's pattern, and the methods `as_view({…})` maps, if it does.
const urlView =
  /^\s*,\s*([A-Za-z_]\w*(?:\.(?!as_view\b)[A-Za-z_]\w*)*)(?:\.as_view\(\s*(?:\{([^}]*)\})?)?/;
const registerStart = /\.register\(/g;
const registerPattern = /\.register\(\s*r?(['"])([^'"\n]*)\1/;

const routerStart = /APIRouter\(|Blueprint\(/g;
const routerMade =
  /([A-Za-z_]\w*)\s*(?::[^=\n]*)?=\s*(?:[A-Za-z_][\w.]*\.)?(APIRouter|Blueprint)\($/;

/**
 * The routers a Python text makes with a prefix of their own (`APIRouter(prefix=…)`,
 * `Blueprint(…, url_prefix=…)`), in text order, each with the offset where it is made.
 */
function pythonRouterPrefixes(text: string): { name: string; prefix: string; at: number }[] {
  if (!text.includes('APIRouter(') && !text.includes('Blueprint(')) return [];
  const out: { name: string; prefix: string; at: number }[] = [];
  for (const { index, m } of scan(text, routerStart, routerStart, { window: 20 })) {
    const open = index + m[0].length - 1;
    // The name it is given, on the same line before the call.
    const lineStart = text.lastIndexOf('\n', index) + 1;
    const made = routerMade.exec(text.slice(Math.max(lineStart, index - 200), open + 1));
    if (!made) continue;
    const close = findClose(text, open, 2000);
    if (close < 0) continue;
    const key = made[2] === 'APIRouter' ? 'prefix' : 'url_prefix';
    const prefix = new RegExp(`\\b${key}\\s*=\\s*(['"])([^'"\\n]*)\\1`).exec(
      text.slice(open + 1, close),
    );
    if (prefix) out.push({ name: made[1] as string, prefix: prefix[2] as string, at: index });
  }
  return out;
}

/**
 * The text with its triple-quoted strings blanked (docstrings show code as examples: a urls.py
 * made by the framework's project template shows `path('', views.home)` in one), offsets and
 * lines kept.
 */
export function blankTripleQuoted(text: string): string {
  if (!text.includes('"""') && !text.includes("'''")) return text;
  const out: string[] = [];
  let copied = 0;
  // The next of each kind of quote, looked up again only once passed: one search each.
  let d = -2;
  let s = -2;
  for (let i = 0; i < text.length;) {
    if (d !== -1 && d < i) d = text.indexOf('"""', i);
    if (s !== -1 && s < i) s = text.indexOf("'''", i);
    const at = d < 0 ? s : s < 0 ? d : Math.min(d, s);
    if (at < 0) break;
    const quote = text.slice(at, at + 3);
    const close = text.indexOf(quote, at + 3);
    const end = close < 0 ? text.length : close + 3;
    out.push(text.slice(copied, at), text.slice(at, end).replace(/[^\n]/g, ' '));
    copied = end;
    i = end;
  }
  out.push(text.slice(copied));
  return out.join('');
}

const includeOfList = /^\s*,?\s*include\(\s*(?:\(\s*)?(\[|([A-Za-z_]\w*)(\.urls)?\b)/;

/**
 * The spans of a urls.py text that `include()` puts under a prefix without naming another
 * module: an inline list (`include(([path(…)], "app"))`), a list bound to a name in the same
 * file (`include(auth_patterns)`), or the routes a router of the file registers
 * (`include(router.urls)`).
 */
function includedLists(
  text: string,
  includes: readonly { after: number; prefix: string }[],
): { start: number; end: number; prefix: string; router: string | null }[] {
  const out: { start: number; end: number; prefix: string; router: string | null }[] = [];
  for (const { after, prefix } of includes) {
    const m = includeOfList.exec(text.slice(after, after + 200));
    if (!m) continue;
    if (m[1] === '[') {
      const open = after + m[0].length - 1;
      const close = matchingClose(text, open);
      if (close > 0) out.push({ start: open, end: close, prefix, router: null });
    } else if (m[3] !== undefined) {
      out.push({ start: 0, end: text.length, prefix, router: m[2] as string });
    } else {
      const bound = new RegExp(`^${m[2] as string}\\s*(?::[^=\\n]*)?\\+?=\\s*\\[`, 'gm');
      for (const b of text.matchAll(bound)) {
        const open = b.index + b[0].length - 1;
        const close = matchingClose(text, open);
        if (close > 0) out.push({ start: open, end: close, prefix, router: null });
      }
    }
  }
  return out;
}

const pythonReceiver = /^[ \t]*@([A-Za-z_]\w*)\.(?:route|get|post|put|patch|delete)\(/gm;

/**
 * The routers a Python file's routes are declared on, each with the prefix its own file gives
 * it where the file makes it (`Blueprint(…, url_prefix=…)`), for routers made in one file of a
 * package and used in another (`from app.api import bp`).
 */
export function pythonRouteReceivers(text: string): string[] {
  if (!text.includes('@')) return [];
  const clean = blankTripleQuoted(stripComments(text, 'hash'));
  return [...new Set([...clean.matchAll(pythonReceiver)].map((m) => m[1] as string))];
}

/** The prefix a Python text's own router `name` is made with, or ''. */
export function pythonOwnPrefix(text: string, name: string): string {
  const made = pythonRouterPrefixes(blankTripleQuoted(stripComments(text, 'hash')));
  return normMountPrefix(made.find((r) => r.name === name)?.prefix ?? '');
}

function pythonRoutes(path: string, text: string): Raw[] {
  const out: Raw[] = [];
  // A route of a router made with its own prefix is served under that prefix.
  const routers = pythonRouterPrefixes(text);
  const prefixes = new Map<string, string>();
  let made = 0;
  const under = (at: number, route: string): string => {
    for (; made < routers.length && (routers[made] as { at: number }).at < at; made++) {
      const r = routers[made] as { name: string; prefix: string };
      prefixes.set(r.name, r.prefix);
    }
    if (prefixes.size === 0) return route;
    const receiver = /^@(\w+)\./.exec(text.slice(at, at + 100));
    const prefix = receiver ? prefixes.get(receiver[1] as string) : undefined;
    return prefix === undefined ? route : joinServed(prefix, route);
  };
  for (const { index, m } of scan(text, decoratorStart, routeDecorator, { window: 1500 })) {
    const verb = m[1] as string;
    const route = under(index, m[3] as string);
    if (verb !== 'route') {
      out.push({ method: verb, path: route, at: index, ...(route === '' ? { bare: true } : {}) });
      continue;
    }
    const methods = /methods\s*=\s*[[(]([^\])]*)[\])]/.exec(m[4] as string);
    const list = methods ? quotedWords(methods[1] as string) : ['GET'];
    for (const method of list)
      out.push({ method, path: route, at: index, ...(route === '' ? { bare: true } : {}) });
  }
  if (baseName(path) === 'urls.py') {
    const includes: { after: number; prefix: string }[] = [];
    const found: (Raw & { router?: string })[] = [];
    const cleanPattern = (p: string) =>
      p
        .replace(/^\^/, '')
        .replace(/\$$/, '')
        .replace(/\(\?P<(\w+)>[^)]*\)/g, '<$1>')
        .replace(/\/\?/g, '/');
    for (const { index, m } of scan(text, urlStart, urlPattern, {
      before: wordStart,
      window: Infinity,
    })) {
      const after = text.slice(index + m[0].length, index + m[0].length + 40);
      if (/^\s*,?\s*include\(/.test(after)) {
        includes.push({ after: index + m[0].length, prefix: cleanPattern(m[2] as string) });
        continue;
      }
      const route = cleanPattern(m[2] as string);
      const view = urlView.exec(text.slice(index + m[0].length, index + m[0].length + 300));
      const given = view?.[2] !== undefined ? quotedWords(view[2]) : [];
      // `as_view({'get': 'list'})` names the methods itself; else the view decides them.
      if (given.length > 0)
        for (let k = 0; k < given.length; k += 2)
          found.push({ method: given[k] as string, path: route, at: index });
      else if (view) found.push({ method: 'ANY', path: route, at: index, view: view[1] as string });
      else found.push({ method: 'ANY', path: route, at: index });
    }
    for (const { index, m } of scan(text, registerStart, registerPattern, { window: Infinity })) {
      const receiver = /(\w+)$/.exec(text.slice(Math.max(0, index - 100), index));
      found.push({
        method: 'ANY',
        path: `${m[2] as string}/`,
        at: index,
        router: receiver ? (receiver[1] as string) : '',
      });
    }
    found.sort((a, b) => a.at - b.at);
    const lists = includes.length > 0 ? includedLists(text, includes) : [];
    for (const r of found) {
      // Outer lists first: they are the wider spans, and an inner list adds to their prefix.
      let prefix = '';
      for (const l of lists)
        if (l.start < r.at && r.at < l.end && (l.router === null || l.router === r.router))
          prefix = prefix + '/' + l.prefix;
      out.push({
        method: r.method,
        path: prefix === '' ? r.path : prefix + '/' + r.path,
        at: r.at,
        ...(r.view !== undefined ? { view: r.view } : {}),
      });
    }
  }
  return out;
}

type Frame =
  | { kind: 'resources' | 'resource'; base: string; param: string }
  | { kind: 'scope'; path: string }
  | { kind: 'collection' | 'member' | 'other' };

/** An open block: its frame and the prefix of the blocks around it (null: too long to serve). */
interface OpenBlock {
  frame: Frame;
  outer: string | null;
}

// No route is read under a prefix longer than this: deeper nesting is nothing a person writes,
// and every route under it would repeat the whole prefix.
const longestRailsPrefix = 1000;

const railsOptionName = /\b(only|except|param|path|on|module|controller|as):\s*/g;

/**
 * The options of a line, as `\b(only|…|as):\s*(%[iwIW]\[[^\]]*\]|\[[^\]]*\]|'[^']*'|"[^"]*"|:\w+)`
 * finds them, and the line with each of them replaced by a space. The closing bracket or quote
 * is looked up with searches from growing offsets, so a line of many unclosed "[" or quotes is
 * read in one pass.
 */
function railsOptions(line: string): { options: Map<string, string[]>; bare: string } {
  const options = new Map<string, string[]>();
  if (!line.includes(':')) return { options, bare: line };
  const closers = new Map<string, (from: number) => number>();
  const next = (c: string, from: number): number => {
    let find = closers.get(c);
    if (find === undefined) {
      find = nextOf(line, new RegExp(c === ']' ? '\\]' : c));
      closers.set(c, find);
    }
    return find(from);
  };
  const valueEnd = (at: number): number => {
    const c = line[at];
    if (c === '%' && /[iwIW]/.test(line[at + 1] ?? '') && line[at + 2] === '[') {
      const close = next(']', at + 3);
      if (close >= 0) return close + 1;
    }
    if (c === '[' || c === "'" || c === '"') {
      const close = next(c === '[' ? ']' : c, at + 1);
      return close < 0 ? -1 : close + 1;
    }
    if (c === ':') {
      let i = at + 1;
      while (i < line.length && /\w/.test(line[i] as string)) i++;
      return i > at + 1 ? i : -1;
    }
    return -1;
  };
  const pieces: string[] = [];
  let copied = 0;
  railsOptionName.lastIndex = 0;
  for (let m = railsOptionName.exec(line); m !== null; m = railsOptionName.exec(line)) {
    const at = m.index + m[0].length;
    const end = valueEnd(at);
    if (end < 0) {
      railsOptionName.lastIndex = m.index + 1;
      continue;
    }
    options.set(m[1] as string, optionWords(line.slice(at, end)));
    pieces.push(line.slice(copied, m.index), ' ');
    copied = end;
    railsOptionName.lastIndex = end;
  }
  if (copied === 0) return { options, bare: line };
  pieces.push(line.slice(copied));
  return { options, bare: pieces.join('') };
}

function optionWords(value: string): string[] {
  if (value.startsWith('%'))
    return value
      .slice(3, -1)
      .split(/\s+/)
      .filter((w) => w !== '');
  if (value.startsWith('[')) {
    return [...value.matchAll(/:(\w+)|['"]([^'"]*)['"]/g)].map((m) => (m[1] ?? m[2]) as string);
  }
  if (value.startsWith(':')) return [value.slice(1)];
  return [value.slice(1, -1)];
}

/** What a block adds to the prefix, given the kind of the block opened right inside it. */
function framePart(f: Frame, next: Frame['kind'] | undefined): string | null {
  if (f.kind === 'scope') return f.path;
  if (f.kind === 'resource') return f.base;
  if (f.kind !== 'resources') return null;
  if (next === 'collection') return f.base;
  if (next === 'member') return `${f.base}/:${f.param}`;
  const one = f.base.endsWith('ies') ? f.base.slice(0, -3) + 'y' : f.base.replace(/s$/, '');
  return `${f.base}/:${one}_${f.param}`;
}

/**
 * The prefix of the open blocks, every block adding its part from the outermost in, where the
 * innermost one is followed by a block of kind `next` (none: the line itself); null when it is
 * too long to read routes under. Each block keeps the prefix around it, so this is one join.
 */
function prefixUnder(stack: readonly OpenBlock[], next: Frame['kind'] | undefined): string | null {
  const top = stack[stack.length - 1];
  if (top === undefined) return '';
  if (top.outer === null) return null;
  const part = framePart(top.frame, next);
  if (part === null) return top.outer;
  const prefix = joinRoute(top.outer, part);
  return prefix.length > longestRailsPrefix ? null : prefix;
}

/** Where a trailing "do" (optionally with "|params|") begins in a trimmed line, or -1. */
function trailingDo(line: string): number {
  let end = line.length;
  if (line.endsWith('|')) {
    const bar = line.lastIndexOf('|', end - 2);
    if (bar < 0) return -1;
    end = bar;
    while (end > 0 && /\s/.test(line[end - 1] as string)) end--;
  }
  if (line.slice(end - 2, end) !== 'do') return -1;
  const before = line[end - 3];
  if (before === undefined || !/\s/.test(before)) return -1;
  let start = end - 2;
  while (start > 0 && /\s/.test(line[start - 1] as string)) start--;
  return start;
}

function railsRoutes(text: string): RouteFound[] {
  const out: RouteFound[] = [];
  const stack: OpenBlock[] = [];
  text.split('\n').forEach((raw, n) => {
    let line = raw.trim();
    if (/^end\b/.test(line)) {
      stack.pop();
      return;
    }
    const cut = trailingDo(line);
    const hasDo = cut >= 0;
    if (hasDo) line = line.slice(0, cut);
    const { options, bare } = railsOptions(line);
    let frame: Frame | null = null;
    const head =
      /^(resources|resource|scope|namespace|collection|member|root|get|post|put|patch|delete)\b(.*)$/.exec(
        bare,
      );
    if (head) {
      const word = head[1] as string;
      const rest = head[2] as string;
      if (word === 'resources' || word === 'resource') {
        const names = [...rest.matchAll(/:(\w+)|['"]([^'"]+)['"]/g)].map(
          (m) => (m[1] ?? m[2]) as string,
        );
        const param = options.get('param')?.[0] ?? 'id';
        const only = options.get('only');
        const except = options.get('except');
        const table = word === 'resources' ? railsPluralActions : railsSingularActions;
        const prefix = prefixUnder(stack, undefined);
        for (const name of names) {
          if (prefix === null) break;
          for (const [action, methods, member, suffix] of table) {
            if (only && !only.includes(action)) continue;
            if (except && except.includes(action)) continue;
            const p = member ? `${name}/:${param}${suffix}` : `${name}${suffix}`;
            for (const method of methods)
              out.push({ method, path: joinRoute(prefix, p), line: n + 1 });
          }
        }
        if (names.length === 1) frame = { kind: word, base: names[0] as string, param };
      } else if (word === 'scope' || word === 'namespace') {
        const given = options.get('path')?.[0];
        const first = /:(\w+)|['"]([^'"]*)['"]/.exec(rest);
        frame = { kind: 'scope', path: given ?? (first ? ((first[1] ?? first[2]) as string) : '') };
      } else if (word === 'collection' || word === 'member') {
        frame = { kind: word };
      } else if (word === 'root') {
        // `root to: "pages#index"`: the page at the path of the scope it stands in.
        const prefix = prefixUnder(stack, undefined);
        if (prefix !== null) out.push({ method: 'GET', path: joinRoute(prefix, ''), line: n + 1 });
      } else {
        const target = /^\s*(?::(\w+)|['"]([^'"]*)['"])/.exec(rest);
        if (target) {
          const on = options.get('on')?.[0];
          const top = stack[stack.length - 1]?.frame;
          const below = stack[stack.length - 2]?.frame;
          const inResource = (f: Frame | undefined) =>
            f?.kind === 'resources' || f?.kind === 'resource';
          let prefix: string | null = null;
          if (on !== undefined) {
            if ((on === 'collection' || on === 'member') && inResource(top))
              prefix = prefixUnder(stack, on);
          } else if (target[1] !== undefined) {
            if ((top?.kind === 'collection' || top?.kind === 'member') && inResource(below))
              prefix = prefixUnder(stack, undefined);
          } else prefix = prefixUnder(stack, undefined);
          if (prefix !== null) {
            const p = (target[1] ?? target[2]) as string;
            out.push({ method: word.toUpperCase(), path: joinRoute(prefix, p), line: n + 1 });
          }
        }
      }
    }
    if (hasDo) {
      const open = frame ?? { kind: 'other' };
      stack.push({ frame: open, outer: prefixUnder(stack, open.kind) });
    }
  });
  return out;
}

const phpStart = /Route::/g;
const phpRoute = /Route::(get|post|put|patch|delete|any)\(\s*(['"])([^'"\n]*)\2/;
const phpMatchStart = /Route::match/g;
const phpMatch = /Route::match\(\s*\[([^\]\n]*)\]\s*,\s*(['"])([^'"\n]*)\2/;
// The controller is named by a text or by its class (`TagController::class`).
const phpResource =
  /Route::(resource|apiResource)\(\s*(['"])([^'"\n]*)\2\s*,\s*(?:(['"])[^'"\n]*\4|[\w\\]+::class)([^;]*)/;
const phpGroupStart = /Route::group/g;
const phpGroup =
  /Route::group\(\s*\[([^\n]*?)\]\s*,\s*function\s*\([^)]*\)\s*(?:use\s*\([^)]*\)\s*)?\{/;
const phpPrefixGroup =
  /Route::(?:\w+\([^()\n]*\)\s*->\s*)*prefix\(\s*(['"])([^'"\n]*)\1\s*\)(?:\s*->\s*\w+\([^()\n]*\))*\s*->\s*group\(\s*function\s*\([^)]*\)\s*(?:use\s*\([^)]*\)\s*)?\{/;

function phpRoutes(text: string): Raw[] {
  const found: Raw[] = [];
  const opts = { before: wordStart, window: 2000 };
  for (const { index, m } of scan(text, phpStart, phpRoute, opts)) {
    found.push({ method: m[1] as string, path: m[3] as string, at: index });
  }
  for (const { index, m } of scan(text, phpMatchStart, phpMatch, opts)) {
    for (const method of quotedWords(m[1] as string))
      found.push({ method, path: m[3] as string, at: index });
  }
  for (const { index, m } of scan(text, phpStart, phpResource, opts)) {
    const name = (m[3] as string).replace(/^\/+|\/+$/g, '');
    const last = name.split(/[./]/).pop() ?? name;
    const param = `{${singular(last)}}`;
    const tail = m[5] as string;
    const only = /['"]only['"]\s*=>\s*\[([^\]]*)\]|->\s*only\(\s*\[([^\]]*)\]/.exec(tail);
    const except = /['"]except['"]\s*=>\s*\[([^\]]*)\]|->\s*except\(\s*\[([^\]]*)\]/.exec(tail);
    const onlyList = only ? quotedWords((only[1] ?? only[2]) as string) : null;
    const exceptList = except ? quotedWords((except[1] ?? except[2]) as string) : [];
    for (const [action, methods, member, suffix] of laravelResourceActions) {
      if (m[1] === 'apiResource' && (action === 'create' || action === 'edit')) continue;
      if (onlyList && !onlyList.includes(action)) continue;
      if (exceptList.includes(action)) continue;
      const p = member ? `${name}/${param}${suffix}` : `${name}${suffix}`;
      for (const method of methods) found.push({ method, path: p, at: index });
    }
  }
  found.sort((a, b) => a.at - b.at);
  // Group prefixes: each group spans from its "{" to the matching "}".
  const spans = braceSpans(text);
  const groups: { start: number; end: number; prefix: string }[] = [];
  const addGroup = (index: number, length: number, prefix: string) => {
    const open = index + length - 1;
    groups.push({ start: open, end: spans.get(open) ?? text.length, prefix });
  };
  for (const { index, m } of scan(text, phpGroupStart, phpGroup, opts)) {
    const prefix = /['"]prefix['"]\s*=>\s*['"]([^'"]*)['"]/.exec(m[1] as string);
    if (prefix) addGroup(index, m[0].length, prefix[1] as string);
  }
  for (const { index, m } of scan(text, phpStart, phpPrefixGroup, opts)) {
    addGroup(index, m[0].length, m[2] as string);
  }
  groups.sort((a, b) => a.start - b.start);
  return found.map((r) => {
    let prefix = '';
    for (const g of groups)
      if (g.start < r.at && r.at < g.end) prefix = joinRoute(prefix, g.prefix);
    return { ...r, path: prefix === '' ? r.path : joinRoute(prefix, r.path) };
  });
}

const springMethods = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS', 'TRACE'];

function annotationPath(args: string): string {
  const named = /\b(?:path|value)\s*=\s*\{?\s*"([^"]*)"/.exec(args);
  if (named) return named[1] as string;
  const first = /"([^"]*)"/.exec(args);
  return first ? (first[1] as string) : '';
}

function beginsType(text: string): boolean {
  let rest = text;
  for (;;) {
    const next = rest
      .replace(/^\s+/, '')
      .replace(/^@[\w.]+(?:\([^)]*\))?/, '')
      .replace(/^(?:public|abstract|final)\b/, '');
    if (next === rest) break;
    rest = next;
  }
  return /^(?:class|interface)\b/.test(rest);
}

const springMapping =
  /@(RequestMapping|GetMapping|PostMapping|PutMapping|PatchMapping|DeleteMapping)/;

/**
 * The "(…)" that follows an annotation or decorator name ending at `at` on the same line, as
 * `(\([^)\n]*\))?` would match it there, or null. `stop` finds the next ")" or line break, so
 * a long line of unclosed "(" is read once, not once for every one of them. The readers skip
 * names that stand inside the arguments read, as a match of the whole pattern would.
 */
function argumentsAt(text: string, at: number, stop: (from: number) => number): string | null {
  if (text[at] !== '(') return null;
  const close = stop(at + 1);
  return close >= 0 && text[close] === ')' ? text.slice(at, close + 1) : null;
}

const closeOrLineEnd = /[)\n]/;

function springRoutes(text: string): Raw[] {
  if (!/Mapping\b/.test(text)) return [];
  const out: Raw[] = [];
  let prefix = '';
  const stop = nextOf(text, closeOrLineEnd);
  let readTo = 0;
  for (const { index, m } of scan(text, decoratorStart, springMapping, { window: Infinity })) {
    if (index < readTo) continue;
    const args = argumentsAt(text, index + m[0].length, stop) ?? '';
    readTo = index + m[0].length + args.length;
    const path = annotationPath(args);
    const kind = m[1] as string;
    if (kind === 'RequestMapping') {
      if (beginsType(text.slice(readTo, readTo + 300))) {
        prefix = path;
        continue;
      }
      const methodArg = /\bmethod\s*=\s*(.*)$/.exec(args);
      const methods = methodArg
        ? springMethods.filter((x) => new RegExp(`\\b${x}\\b`).test(methodArg[1] as string))
        : [];
      for (const method of methods.length > 0 ? methods : ['ANY']) {
        out.push({ method, path: joinRoute(prefix, path), at: index });
      }
      continue;
    }
    out.push({
      method: kind.replace('Mapping', '').toUpperCase(),
      path: joinRoute(prefix, path),
      at: index,
    });
  }
  return out;
}

const nestDecorator = /@(Controller|Get|Post|Put|Patch|Delete|All|Version)\b/;
const nestObjectPath = /\bpath\s*:\s*(['"`])([^'"`\n]*)\1/;
const nestObjectVersion = /\bversion\s*:\s*(\[[^\]\n]*\]|(['"`])[^'"`\n]*\2|VERSION_NEUTRAL\b)/;
// Decorator arguments longer than this are no route's: an object that never closes, say.
const decoratorArgumentsWindow = 2000;

/** The versions a NestJS version value names: its texts, and "" for `VERSION_NEUTRAL`. */
function nestVersions(value: string): string[] {
  const out = quotedWords(value);
  if (/\bVERSION_NEUTRAL\b/.test(value)) out.push('');
  return out;
}

const decoratorName = /@[\w$.]+\s*/y;

/** Whether nothing but decorators and their arguments stands in `text` from `from` to `to`. */
function onlyDecorators(text: string, from: number, to: number): boolean {
  if (to - from > decoratorArgumentsWindow) return false;
  let at = from;
  while (at < to) {
    if (/\s/.test(text[at] as string)) {
      at++;
      continue;
    }
    decoratorName.lastIndex = at;
    const name = decoratorName.exec(text);
    if (!name || at + name[0].length > to) return false;
    at += name[0].length;
    if (text[at] === '(') {
      const close = matchingClose(text, at, to);
      if (close < 0) return false;
      at = close + 1;
    }
  }
  return true;
}

function nestRoutes(text: string): Raw[] {
  const out: Raw[] = [];
  let prefix = '';
  let controllerVersions: string[] | undefined;
  const stop = nextOf(text, closeOrLineEnd);
  let readTo = 0;
  const versions: { index: number; end: number; versions: string[] }[] = [];
  const routes: { raw: Raw; end: number; controllerVersions: string[] | undefined }[] = [];
  for (const { index, m } of scan(text, decoratorStart, nestDecorator, { window: Infinity })) {
    if (index < readTo) continue;
    const open = index + m[0].length;
    let args = argumentsAt(text, open, stop);
    if (args === null && m[1] === 'Controller' && text[open] === '(') {
      // `@Controller({ path: 'users', version: '1' })` laid out over several lines.
      const close = matchingClose(text, open, open + decoratorArgumentsWindow);
      if (close > 0) args = text.slice(open, close + 1);
    }
    readTo = open + (args?.length ?? 0);
    const inner = args === null ? '' : args.slice(1, -1);
    const first = quotedWords(inner)[0];
    if (m[1] === 'Controller') {
      const object = inner.trimStart().startsWith('{');
      prefix = (object ? nestObjectPath.exec(inner)?.[2] : first) ?? '';
      const version = object ? nestObjectVersion.exec(inner) : null;
      controllerVersions = version ? nestVersions(version[1] as string) : undefined;
      continue;
    }
    if (m[1] === 'Version') {
      if (args !== null) versions.push({ index, end: readTo, versions: nestVersions(inner) });
      continue;
    }
    const method = m[1] === 'All' ? 'ANY' : (m[1] as string).toUpperCase();
    const raw = { method, path: joinRoute(prefix, first ?? ''), at: index };
    routes.push({ raw, end: readTo, controllerVersions });
  }
  let next = 0;
  for (const { raw, end, controllerVersions } of routes) {
    // A method's own `@Version(...)`: the nearest one above or below its route's decorator,
    // with nothing but decorators between them.
    while (next < versions.length && (versions[next] as { index: number }).index < raw.at) next++;
    const before = versions[next - 1];
    const after = versions[next];
    const own =
      before && onlyDecorators(text, before.end, raw.at)
        ? before
        : after && onlyDecorators(text, end, after.index)
          ? after
          : undefined;
    const declared = own?.versions ?? controllerVersions;
    out.push(declared === undefined ? raw : { ...raw, versions: declared });
  }
  return out;
}

const serverHints = [
  'express(',
  'Router(',
  'new Hono',
  'fastify(',
  'new Koa',
  'createServer(',
  'listen(',
];
const receiverWithApi =
  /^(?:[\w$]*(?:[Rr]outer|[Rr]outes?|[Aa]pp|[Ss]erver|[Aa]pi)|r|fastify|hono|koa)$/;
const receiverPlain = /^(?:[\w$]*(?:[Rr]outer|[Rr]outes?|[Aa]pp|[Ss]erver)|r|fastify|hono|koa)$/;

const methodCallStart = /\.(?:get|post|put|patch|delete|all)\(/g;
// A route call has a handler after its path: `app.get('title')` reads a setting.
const methodCall = /\.(get|post|put|patch|delete|all)\(\s*(['"`])([^'"`\n]*)\2\s*,/;
const exportStart = /export/g;
const exportedName = /export\s+(?:async\s+)?(?:function\s*\*?\s*|const\s+|let\s+|var\s+)([A-Z]+)\b/;
const useStart = /\.use\(/g;
// `.use([path,] a, b, …)` where every argument after the path is a name or a `require(…)`: a
// call among them (`express.json()`) makes it a use of middleware, not a mount.
const useMount =
  /\.use\(\s*(?:(['"`])([^'"`]+)\1\s*,\s*)?((?:(?:require\(\s*['"][^'"]+['"]\s*\)|[\w$.]+)\s*,\s*)*(?:require\(\s*['"][^'"]+['"]\s*\)|[\w$.]+))\s*,?\s*\)/;
const useArgument = /require\(\s*['"]([^'"]+)['"]\s*\)|([\w$.]+)/g;
// A name bound to a new application or router: `const api = express.Router()`, `= express()`.
const boundRouter =
  /(?:const|let|var)\s+([\w$]+)\s*(?::[^=\n]*)?=\s*(?:new\s+)?(?:express\s*\.\s*Router|Router|express|fastify|Fastify|Hono|Koa|KoaRouter)\s*\(/g;

/** The names a text binds to a new application or router. */
function boundRouters(text: string): Set<string> {
  const out = new Set<string>();
  if (!text.includes('(')) return out;
  for (const m of text.matchAll(boundRouter)) out.add(m[1] as string);
  return out;
}

interface MountCall {
  at: number;
  receiver: string | null;
  prefix: string;
  args: { name: string | null; spec: string | null }[];
}

/** The `.use(…)` calls of a JavaScript text that may mount routers, with their receivers. */
function mountCalls(text: string): MountCall[] {
  if (!text.includes('.use(')) return [];
  const out: MountCall[] = [];
  // Where each table of mounts is bound, looked for once per name.
  const tables = new Map<string, RegExpExecArray | null>();
  // A mount may be written on a name or on a call's result (`express.Router().use(…)`).
  for (const { index, m } of scan(text, useStart, useMount, {
    before: (p) => /[\w$)]/.test(p),
    window: 2000,
  })) {
    let s = index;
    while (s > 0 && /[\w$]/.test(text[s - 1] as string)) s--;
    const receiver = s < index && (s === 0 || text[s - 1] !== '.') ? text.slice(s, index) : null;
    const args = [...(m[3] as string).matchAll(useArgument)].map((a) => ({
      name: a[2] ?? null,
      spec: a[1] ?? null,
    }));
    const call = { at: index, receiver, prefix: normMountPrefix(m[2] ?? ''), args };
    out.push(...(m[2] === undefined ? (tableMounts(text, s, call, tables) ?? [call]) : [call]));
  }
  return out;
}

const forEachBefore =
  /([\w$]+)\s*\.\s*forEach\s*\(\s*(?:function\s*)?\(?\s*([\w$]+)\s*\)?\s*(?:=>)?\s*\{?\s*$/;
const mountTableEntry = /\{[^{}]*\}/g;

/**
 * The mounts of a `.use(r.path, r.route)` inside a `table.forEach((r) => …)` over a table of
 * the same text (`const routes = [{ path: '/auth', route: authRoute }, …]`): one for each entry
 * whose path is a quoted text and whose router is a name. Null when the use is no such one.
 */
function tableMounts(
  text: string,
  start: number,
  call: MountCall,
  tables: Map<string, RegExpExecArray | null>,
): MountCall[] | null {
  const [path, router] = call.args;
  if (call.args.length !== 2 || !path?.name || !router?.name) return null;
  const [item, pathKey] = path.name.split('.');
  const [same, routerKey] = router.name.split('.');
  if (item !== same || !pathKey || !routerKey || path.name.split('.').length !== 2) return null;
  const loop = forEachBefore.exec(text.slice(Math.max(0, start - 200), start));
  if (!loop || loop[2] !== item) return null;
  const name = loop[1] as string;
  if (!tables.has(name))
    tables.set(
      name,
      new RegExp(`(?:const|let|var)\\s+${name.replace(/[$]/g, '\\$')}\\s*=\\s*\\[`).exec(text),
    );
  const table = tables.get(name);
  if (!table) return null;
  const open = table.index + table[0].length - 1;
  const close = matchingClose(text, open, open + 4000);
  if (close < 0) return null;
  const key = (field: string, value: string) =>
    new RegExp(`(?:^|[\\s{,])${field.replace(/[$]/g, '\\$')}\\s*:\\s*${value}`);
  const pathOf = key(pathKey, `(['"\`])([^'"\`\\n]*)\\1`);
  const routerOf = key(routerKey, '([\\w$.]+)');
  const out: MountCall[] = [];
  for (const entry of text.slice(open, close).matchAll(mountTableEntry)) {
    const prefix = pathOf.exec(entry[0]);
    const target = routerOf.exec(entry[0]);
    if (!prefix || !target) continue;
    out.push({
      at: open + entry.index,
      receiver: call.receiver,
      prefix: normMountPrefix(prefix[2] as string),
      args: [{ name: target[1] as string, spec: null }],
    });
  }
  return out;
}

/**
 * The prefix under which each router made in a text is mounted by that same text
 * (`const api = Router(); … module.exports = Router().use('/api', api)`), through any chain
 * of such mounts inside the file.
 */
function localRouterPrefixes(
  calls: readonly MountCall[],
  bound: ReadonlySet<string>,
): Map<string, string> {
  const out = new Map<string, string>();
  if (bound.size === 0) return out;
  // Where each router of the file is mounted by it first: the receiver and the prefix.
  const mountedAt = new Map<string, { receiver: string | null; prefix: string }>();
  for (const c of calls)
    for (const a of c.args)
      if (a.name !== null && bound.has(a.name) && a.name !== c.receiver && !mountedAt.has(a.name))
        mountedAt.set(a.name, { receiver: c.receiver, prefix: c.prefix });
  for (const name of mountedAt.keys()) {
    // Up the chain of mounts to a router the file does not mount (or to a cycle).
    const chain: string[] = [];
    let at: string | null = name;
    while (at !== null && mountedAt.has(at) && !out.has(at) && !chain.includes(at)) {
      chain.push(at);
      at = mountedAt.get(at)!.receiver;
    }
    let prefix = at !== null ? (out.get(at) ?? '') : '';
    for (const n of chain.reverse()) {
      prefix += mountedAt.get(n)!.prefix;
      out.set(n, prefix);
    }
  }
  return out;
}

function callRoutes(text: string): Raw[] {
  // Whether an "...Api" receiver counts depends on server hints in the file: looked for only
  // when such a receiver turns up, as most files call no route method at all.
  let hints: boolean | null = null;
  let bound: Set<string> | null = null;
  let local: Map<string, string> | null = null;
  const receives = (name: string): boolean => {
    if (receiverPlain.test(name)) return true;
    bound ??= boundRouters(text);
    if (bound.has(name)) return true;
    if (!receiverWithApi.test(name)) return false;
    hints ??= serverHints.some((h) => text.includes(h));
    return hints;
  };
  const out: Raw[] = [];
  for (const { index, m } of scan(text, methodCallStart, methodCall, {
    window: Infinity,
  })) {
    let s = index;
    while (s > 0 && /[\w$]/.test(text[s - 1] as string)) s--;
    if (s > 0 && /[\w$]/.test(text[s - 1] as string)) continue;
    const receiver = text.slice(s, index);
    if (!receives(receiver)) continue;
    const method = m[1] === 'all' ? 'ANY' : (m[1] as string);
    // A router mounted by this same file serves its routes under that mount's prefix.
    bound ??= boundRouters(text);
    local ??=
      bound.size > 0 ? localRouterPrefixes(mountCalls(text), bound) : new Map<string, string>();
    const prefix = local.get(receiver);
    out.push({
      method,
      path: prefix ? joinRoute(prefix, m[3] as string) : (m[3] as string),
      at: s,
    });
  }
  if (!text.includes('.route(')) return out;
  const calls = out.length;
  // `router.route('/users').post(create).get(list)`: each method of the chain serves the path.
  for (const { index, m } of scan(text, routeChainStart, routeChain, { window: 400 })) {
    let s = index;
    while (s > 0 && /\s/.test(text[s - 1] as string)) s--;
    const end = s;
    while (s > 0 && /[\w$]/.test(text[s - 1] as string)) s--;
    if (s === end || (s > 0 && /[\w$.]/.test(text[s - 1] as string))) continue;
    const receiver = text.slice(s, end);
    if (!receives(receiver)) continue;
    bound ??= boundRouters(text);
    local ??=
      bound.size > 0 ? localRouterPrefixes(mountCalls(text), bound) : new Map<string, string>();
    const prefix = local.get(receiver);
    const path = prefix ? joinRoute(prefix, m[2] as string) : (m[2] as string);
    let at = index + m[0].length;
    for (;;) {
      chainedMethod.lastIndex = at;
      const verb = chainedMethod.exec(text);
      if (!verb) break;
      const close = matchingClose(text, at + verb[0].length - 1, at + 4000);
      if (close < 0) break;
      const dot = text.indexOf('.', at);
      out.push({ method: verb[1] === 'all' ? 'ANY' : (verb[1] as string), path, at: dot });
      at = close + 1;
    }
  }
  return out.length === calls ? out : out.sort((a, b) => a.at - b.at);
}

const routeChainStart = /\.route\(/g;
const routeChain = /\.route\(\s*(['"`])([^'"`\n]*)\1\s*\)/;
const chainedMethod = /\s*\.(get|post|put|patch|delete|all)\(/y;

const fileRouteMethods = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS'];

function exportedMethods(text: string, allowed: readonly string[]): Raw[] {
  const out: Raw[] = [];
  for (const { index, m } of scan(text, exportStart, exportedName, {
    before: wordStart,
    window: 200,
  })) {
    if (allowed.includes(m[1] as string)) out.push({ method: m[1] as string, path: '', at: index });
  }
  return out;
}

function fileRoutes(path: string, text: string): RouteFound[] | null {
  // Only files under "pages/api/", files named "route.*" in a folder, and files under a top
  // "api/" folder serve routes by where they are.
  if (!path.includes('pages/api/') && !path.includes('/route.') && !path.startsWith('api/'))
    return null;
  const line = lineIndex(text);
  const parts = path.split('/');
  const name = parts[parts.length - 1] as string;
  const ext = /\.(ts|tsx|js|jsx|mjs)$/.exec(name);
  const dropIndex = (p: string) => p.replace(/(^|\/)index$/, '');
  const apiAt = parts.findIndex(
    (p, i) => p === 'pages' && parts[i + 1] === 'api' && i + 2 < parts.length,
  );
  if (ext && apiAt >= 0) {
    const rest = parts
      .slice(apiAt + 2)
      .join('/')
      .slice(0, -ext[0].length);
    return [{ method: 'ANY', path: normRoutePath(`/api/${dropIndex(rest)}`), line: 1 }];
  }
  const appAt = parts.indexOf('app');
  if (ext && appAt >= 0 && appAt < parts.length - 1 && name.slice(0, -ext[0].length) === 'route') {
    const folders = parts.slice(appAt + 1, -1).filter((p) => !/^\(.*\)$/.test(p));
    const found = exportedMethods(text, fileRouteMethods);
    const route = normRoutePath('/' + folders.join('/'));
    if (found.length === 0) return [{ method: 'ANY', path: route, line: 1 }];
    return found.map((f) => ({ method: f.method, path: route, line: line(f.at) }));
  }
  if (parts[0] === 'api' && parts.length > 1 && /\.(ts|js|mjs)$/.test(name)) {
    const rest = dropIndex(
      parts
        .slice(1)
        .join('/')
        .replace(/\.(ts|js|mjs)$/, ''),
    );
    const route = normRoutePath(`/api/${rest}`);
    const found = exportedMethods(text, ['GET', 'POST', 'PUT', 'PATCH', 'DELETE']);
    if (found.length === 0) return [{ method: 'ANY', path: route, line: 1 }];
    return found.map((f) => ({ method: f.method, path: route, line: line(f.at) }));
  }
  return null;
}

interface GoEvent {
  at: number;
  kind: 'func' | 'group' | 'route' | 'handle' | 'mount' | 'scope' | 'chiMount';
  m: RegExpExecArray;
}

const notAfterWordOrDot = (p: string): boolean => p === '' || !/[\w.]/.test(p);
const goGroup = /([A-Za-z_]\w*)\s*:?=\s*([A-Za-z_]\w*)\.Group\(\s*(["`])([^"`\n]*)\3/;
// A route may be declared at the end of a chain on its receiver: groups made on the spot and
// middleware (`g.Group("/user").Use(auth).POST("", h)`, chi's `r.With(paginate).Get("/", h)`).
const goRoute =
  /([A-Za-z_]\w*)((?:\.(?:Group\(\s*"[^"\n]*"[^()\n]*\)|(?:Use|With)\([^()\n]*(?:\([^()\n]*\)[^()\n]*)*\)))*)\.(GET|POST|PUT|PATCH|DELETE|Get|Post|Put|Patch|Delete)\(\s*(["`])([^"`\n]*)\4\s*,/;
const goChainGroup = /\.Group\(\s*"([^"\n]*)"/g;
const goHandle = /([A-Za-z_]\w*)\.HandleFunc\(\s*(["`])([^"`\n]*)\2/;
const goMount = /(\w+)\.(\w+)\(\s*(\w+)\.Group\(\s*"([^"]*)"\s*\)\s*\)/;
// `r.Route("/p", func(r chi.Router) {`: the function's routes are under the receiver's "/p".
const goScope =
  /([A-Za-z_]\w*)\.Route\(\s*(["`])([^"`\n]*)\2\s*,\s*func\s*\(\s*([A-Za-z_]\w*)\s+[\w.*]+\s*\)\s*\{/;
// `r.Mount("/p", sub.Router())`: the routes the function registers are under "/p".
// The mounted router may come from a function, a package's function, a value's method or the
// method of a value made on the spot (`usersResource{}.Routes()`, whose type names the method).
const goChiMount =
  /([A-Za-z_]\w*)\.Mount\(\s*(["`])([^"`\n]*)\2\s*,\s*(?:&?([A-Za-z_]\w*)(\{\s*\})?\.)?([A-Za-z_]\w*)\(/;

const goFunc = /^func\b/gm;
const goNameStart = /[A-Za-z_]/g;
const goWordStart = /\w/g;

function goEvents(text: string, withMounts: boolean): GoEvent[] {
  const events: GoEvent[] = [];
  for (const m of text.matchAll(goFunc)) {
    events.push({ at: m.index, kind: 'func', m: m as RegExpExecArray });
  }
  // These patterns may begin at any name: a file without their call is not tried name by name.
  const groups = text.includes('.Group(');
  const opts = { before: notAfterWordOrDot, window: Infinity };
  if (groups) {
    for (const { index, m } of scan(text, goNameStart, goGroup, opts))
      events.push({ at: index, kind: 'group', m });
  }
  for (const { index, m } of scan(text, goNameStart, goRoute, opts))
    events.push({ at: index, kind: 'route', m });
  if (text.includes('.HandleFunc(')) {
    for (const { index, m } of scan(text, goNameStart, goHandle, opts))
      events.push({ at: index, kind: 'handle', m });
  }
  if (text.includes('.Route(')) {
    for (const { index, m } of scan(text, goNameStart, goScope, opts))
      events.push({ at: index, kind: 'scope', m });
  }
  if (text.includes('.Mount(')) {
    for (const { index, m } of scan(text, goNameStart, goChiMount, opts))
      events.push({ at: index, kind: 'chiMount', m });
  }
  if (withMounts && groups) {
    for (const { index, m } of scan(text, goWordStart, goMount, {
      before: wordStart,
      window: Infinity,
    })) {
      events.push({ at: index, kind: 'mount', m });
    }
  }
  return events.sort((a, b) => a.at - b.at);
}

const validGoPath = (p: string): boolean => p === '' || p.startsWith('/');
const ginRelativePath = /^[\w.:*{}-][\w./:*{}-]*$/;

/** The prefixes of a Go function's router names, the `Route` functions open around each call. */
class GoPrefixes {
  private names = new Map<string, string>();
  private scopes: { end: number; name: string; prefix: string }[] = [];
  constructor(private spans: Map<number, number> | null) {}
  /** Called at each event, in text order: leaves the scopes that end before it. */
  at(offset: number, func: boolean): void {
    if (func) this.names.clear();
    while (this.scopes.length > 0 && this.scopes[this.scopes.length - 1]!.end < offset)
      this.scopes.pop();
  }
  of(name: string): string {
    for (let i = this.scopes.length - 1; i >= 0; i--)
      if (this.scopes[i]!.name === name) return this.scopes[i]!.prefix;
    return this.names.get(name) ?? '';
  }
  set(name: string, prefix: string): void {
    this.names.set(name, prefix);
  }
  open(e: GoEvent, text: string): void {
    const brace = e.at + e.m[0].length - 1;
    this.spans ??= braceSpans(text);
    const end = this.spans.get(brace) ?? text.length;
    const prefix = joinRoute(this.of(e.m[1] as string), e.m[3] as string);
    this.scopes.push({ end, name: e.m[4] as string, prefix });
  }
}

/** Where the Go function or method `name` begins and where its body's brace closes. */
function goFunctionSpan(clean: string, name: string, receiver?: string): [number, number] | null {
  // A method of the type `receiver` only, when one is named: "func (rs usersResource) Routes(".
  const on =
    receiver === undefined
      ? '(?:\\([^()]*\\)\\s*)?'
      : `\\(\\s*\\w*\\s*\\*?${receiver.replace(/\W/g, '')}\\s*\\)\\s*`;
  const at = clean.search(new RegExp(`\\bfunc\\s+${on}${name.replace(/\W/g, '')}\\(`));
  if (at < 0) return null;
  const open = clean.indexOf('{', at);
  if (open < 0) return null;
  const close = braceSpans(clean).get(open);
  return close === undefined ? null : [at, close];
}

/** Whether a Go text defines a function or method named `name`. */
export function definesGoFunction(text: string, name: string, receiver?: string): boolean {
  return (
    text.includes(name) && goFunctionSpan(stripComments(text, 'slash'), name, receiver) !== null
  );
}

function goRoutes(text: string): Raw[] {
  const out: Raw[] = [];
  const prefixes = new GoPrefixes(null);
  const localMounts: { func: string; prefix: string }[] = [];
  for (const e of goEvents(text, false)) {
    const m = e.m;
    prefixes.at(e.at, e.kind === 'func');
    if (e.kind === 'func') continue;
    if (e.kind === 'scope') {
      if (validGoPath(m[3] as string)) prefixes.open(e, text);
    } else if (e.kind === 'chiMount') {
      if (m[4] === undefined && validGoPath(m[3] as string))
        localMounts.push({
          func: m[6] as string,
          prefix: joinRoute(prefixes.of(m[1] as string), m[3] as string),
        });
    } else if (e.kind === 'group') {
      const own = m[4] as string;
      if (!validGoPath(own)) continue;
      prefixes.set(m[1] as string, joinServed(prefixes.of(m[2] as string), own));
    } else if (e.kind === 'route') {
      const p = m[5] as string;
      // gin and echo (GET, POST, …) join group and path as texts, a path without its leading
      // "/" too; chi (Get, Post, …) serves a sub-router's "/" at the mount's own path.
      const verb = m[3] as string;
      const gin = verb === verb.toUpperCase();
      if (!(validGoPath(p) || (gin && ginRelativePath.test(p)))) continue;
      const join = gin ? joinServed : joinRoute;
      let prefix = prefixes.of(m[1] as string);
      for (const g of (m[2] as string).matchAll(goChainGroup))
        prefix = join(prefix, g[1] as string);
      out.push({ method: verb.toUpperCase(), path: join(prefix, p), at: e.at });
    } else if (e.kind === 'handle') {
      const p = m[3] as string;
      if (!validGoPath(p)) continue;
      const end = e.at + m[0].length;
      const after = /^[^;\n]*?\)\s*\.Methods\(([^)]*)\)/.exec(text.slice(end, end + 300));
      const methods = after
        ? [...(after[1] as string).matchAll(/"(\w+)"|http\.Method(\w+)/g)].map((x) =>
            ((x[1] ?? x[2]) as string).toUpperCase(),
          )
        : [];
      const path = joinRoute(prefixes.of(m[1] as string), p);
      for (const method of methods.length > 0 ? methods : ['ANY'])
        out.push({ method, path, at: e.at });
    }
  }
  // A router a function of this file makes and another mounts: its routes are under the mount.
  for (const { func, prefix } of localMounts) {
    const span = goFunctionSpan(text, func);
    if (span === null) continue;
    for (const r of out) if (r.at > span[0] && r.at < span[1]) r.path = joinRoute(prefix, r.path);
  }
  return out;
}

// A Go program of its own in a folder of examples (`_examples/rest/main.go`, an example
// plugin built apart): what it serves is not the application's.
const exampleFolder = /(^|\/)_?examples?\//;
const goProgram = /^\s*package\s+main\b/m;

/** The routes one file serves, in the reader's order, duplicates (method, path, line) dropped. */
export function readRoutes(path: string, text: string): RouteFound[] {
  const kind = languageOf(path);
  if (kind === null || uiComponent.test(path) || isTestPath(path)) return [];
  const clean = stripComments(text, kind === 'py' || kind === 'rb' ? 'hash' : 'slash');
  const line = lineIndex(clean);
  let found: RouteFound[] = [];
  const add = (raws: Raw[]) => {
    for (const r of raws)
      found.push({
        method: r.method.toUpperCase(),
        path: normRoutePath(r.path),
        line: line(r.at),
        ...(r.view !== undefined ? { view: r.view } : {}),
        ...(r.bare ? { bare: true } : {}),
        ...(r.versions !== undefined ? { versions: r.versions } : {}),
      });
  };
  if (kind === 'py') add(pythonRoutes(path, blankTripleQuoted(clean)));
  else if (kind === 'rb') {
    if (baseName(path) === 'routes.rb')
      found = railsRoutes(clean).map((r) => ({ ...r, path: normRoutePath(r.path) }));
  } else if (kind === 'php') add(phpRoutes(clean));
  else if (kind === 'jvm') add(springRoutes(clean));
  else if (kind === 'go') {
    if (!(exampleFolder.test(path) && goProgram.test(clean))) add(goRoutes(clean));
  } else if (kind === 'js') {
    if (clean.includes('@Controller')) add(nestRoutes(clean));
    add(callRoutes(clean));
    const byPath = fileRoutes(path, clean);
    if (byPath) found.push(...byPath);
  }
  if (found.length < 2) return found;
  const seen = new Set<string>();
  return found.filter((r) => {
    const key = `${r.method} ${r.line} ${r.path}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** A mount prefix: "^" and "$" removed, "/?" at the end as "/", then "/<text>" or empty. */
export function normMountPrefix(text: string): string {
  const t = text
    .replace(/^\^/, '')
    .replace(/\$$/, '')
    .replace(/\/\?$/, '/')
    .replace(/^\/+|\/+$/g, '');
  return t === '' ? '' : `/${t}`;
}

const includeStart = /re_path\(|path\(|url\(/g;
const includePattern =
  /(?:re_path|path|url)\(\s*r?(['"])([^'"]*)\1\s*,\s*include\(\s*(?:(['"])([^'"]+)\3|\(\s*(['"])([^'"]+)\5)/;

/**
 * The ".include_router(" and ".register_blueprint(" calls of a Python text with their opening
 * brackets, in order, as a search for either finds them: each name is looked for on its own,
 * which is much faster than trying the two at every dot.
 */
function pyRouterCalls(text: string): { index: number; open: number }[] {
  const found: { index: number; open: number }[] = [];
  for (const call of ['.include_router(', '.register_blueprint(']) {
    for (let at = text.indexOf(call); at >= 0; at = text.indexOf(call, at + call.length))
      found.push({ index: at, open: at + call.length - 1 });
  }
  return found.sort((a, b) => a.index - b.index);
}

/** The routers a file mounts under a prefix (Python, JavaScript and Go). */
export function readMounts(path: string, text: string): RouteMount[] {
  const kind = languageOf(path);
  if (kind !== 'py' && kind !== 'js' && kind !== 'go') return [];
  const stripped = stripComments(text, kind === 'py' ? 'hash' : 'slash');
  const clean = kind === 'py' ? blankTripleQuoted(stripped) : stripped;
  const line = lineIndex(clean);
  const out: RouteMount[] = [];
  if (kind === 'py') {
    // A router that has a prefix of its own passes it on to the routers it includes.
    const own = pythonRouterPrefixes(clean);
    for (const { index, open } of pyRouterCalls(clean)) {
      const receiver = /(\w+)$/.exec(clean.slice(Math.max(0, index - 100), index))?.[1];
      let outer = '';
      for (const r of own)
        if (r.at < index && r.name === receiver) outer = normMountPrefix(r.prefix);
      const close = findClose(clean, open, 400);
      if (close < 0) continue;
      const args = clean.slice(open + 1, close);
      const name = /^\s*([A-Za-z_][\w.]*)/.exec(args);
      if (!name) continue;
      const prefix = /\b(?:prefix|url_prefix)\s*=\s*(['"])([^'"]*)\1/.exec(args);
      // A prefix given by a name (`prefix=settings.API_V1_STR`) is looked up in the repository.
      const named = prefix
        ? null
        : /\b(?:prefix|url_prefix)\s*=\s*([A-Za-z_][\w.]*)\s*(?:,|$)/.exec(args);
      out.push({
        prefix: outer + normMountPrefix(prefix ? (prefix[2] as string) : ''),
        line: line(index),
        name: name[1] as string,
        spec: null,
        func: '',
        ...(named ? { prefixName: named[1] as string } : {}),
      });
    }
    // Most Python files include no URL list: the call is looked for only where "include(" is
    // (searched from its second letter, which is rarer in code and so found faster).
    const included = clean.includes('nclude(')
      ? scan(clean, includeStart, includePattern, {
          before: wordStart,
          window: 2000,
        })
      : [];
    for (const { index, m } of included) {
      out.push({
        prefix: normMountPrefix(m[2] as string),
        line: line(index),
        name: null,
        spec: (m[4] ?? m[6]) as string,
        func: '',
      });
    }
  } else if (kind === 'js') {
    const calls = mountCalls(clean);
    const bound = calls.length > 0 ? boundRouters(clean) : new Set<string>();
    const local = localRouterPrefixes(calls, bound);
    for (const c of calls) {
      const outer = (c.receiver !== null ? local.get(c.receiver) : undefined) ?? '';
      for (const a of c.args) {
        // A router of this same file is no file to mount: its own mounts carry its prefix.
        if (a.name !== null && bound.has(a.name)) continue;
        out.push({
          prefix: outer + c.prefix,
          line: line(c.at),
          name: a.name,
          spec: a.spec,
          func: '',
        });
      }
    }
  } else {
    const imports = new Map<string, string>();
    const addImport = (alias: string | undefined, spec: string) =>
      imports.set(alias ?? (spec.split('/').pop() as string), spec);
    let inBlock = false;
    for (const l of clean.split('\n')) {
      if (inBlock) {
        if (/^\s*\)/.test(l)) inBlock = false;
        const m = /^\s*(?:(\w+)\s+)?"([^"\n]+)"/.exec(l);
        if (m) addImport(m[1], m[2] as string);
        continue;
      }
      if (/^\s*import\s*\(/.test(l)) {
        inBlock = true;
        continue;
      }
      const m = /^\s*import\s+(?:(\w+)\s+)?"([^"\n]+)"/.exec(l);
      if (m) addImport(m[1], m[2] as string);
    }
    const prefixes = new GoPrefixes(null);
    for (const e of goEvents(clean, true)) {
      const m = e.m;
      prefixes.at(e.at, e.kind === 'func');
      if (e.kind === 'scope') prefixes.open(e, clean);
      else if (e.kind === 'group') {
        prefixes.set(m[1] as string, joinRoute(prefixes.of(m[2] as string), m[4] as string));
      } else if (e.kind === 'chiMount' && m[4] !== undefined) {
        // A function of an imported package, or a method of a value (`h.Routes()`): which
        // function it is, is looked up by its name.
        const prefix = joinRoute(prefixes.of(m[1] as string), m[3] as string);
        const made = m[5] !== undefined;
        out.push({
          prefix: normMountPrefix(prefix),
          line: line(e.at),
          name: null,
          spec: made ? null : (imports.get(m[4]) ?? null),
          func: m[6] as string,
          ...(made ? { receiver: m[4] } : {}),
        });
      } else if (e.kind === 'mount') {
        const spec = imports.get(m[1] as string);
        if (spec === undefined) continue;
        const prefix = joinRoute(prefixes.of(m[3] as string), m[4] as string);
        out.push({
          prefix: normMountPrefix(prefix),
          line: line(e.at),
          name: null,
          spec,
          func: m[2] as string,
        });
      }
    }
  }
  return out;
}

function findClose(text: string, open: number, limit: number): number {
  let depth = 0;
  const end = Math.min(text.length, open + limit);
  for (let i = open; i < end; i++) {
    const c = text[i];
    if (c === '(') depth++;
    else if (c === ')' && --depth === 0) return i;
  }
  return -1;
}

/** Python names a file imports: local name to the dotted candidates it stands for. */
function pythonImportedNames(text: string): Map<string, string[]> {
  const names = new Map<string, string[]>();
  for (const line of stripComments(text, 'hash').split(/\r?\n/)) {
    const from = /^\s*from\s+([\w.]+)\s+import\s+\(?([^)]*)\)?/.exec(line);
    if (from) {
      for (const part of (from[2] as string).split(',')) {
        const [name, alias] = part.trim().split(/\s+as\s+/);
        if (!name || !/^\w+$/.test(name)) continue;
        const local = alias?.trim() || name;
        // `from . import views` names the module ".views", not "..views".
        const module = from[1] as string;
        const joined = module.endsWith('.') ? module + name : `${module}.${name}`;
        if (!names.has(local)) names.set(local, [joined, module]);
      }
      continue;
    }
    const plain = /^\s*import\s+(.+)$/.exec(line);
    if (plain) {
      for (const part of (plain[1] as string).split(',')) {
        const [name, alias] = part.trim().split(/\s+as\s+/);
        if (!name || !/^[\w.]+$/.test(name)) continue;
        const local = alias?.trim() || name;
        if (!names.has(local)) names.set(local, [name]);
      }
    }
  }
  return names;
}

/** The file a mount names, or null when it resolves to nothing or to the mounting file itself. */
export function resolveMountFile(
  file: string,
  text: string,
  mount: RouteMount,
  resolver: Resolver,
): string | null {
  const found = (r: ReturnType<Resolver>): string | null =>
    r && 'file' in r && r.file !== file ? r.file : null;
  if (mount.spec !== null) return found(resolver(file, mount.spec));
  if (mount.name === null) return null;
  const parts = mount.name.split('.');
  const first = parts[0] as string;
  const kind = languageOf(file);
  if (kind === 'py') {
    const middle = parts.slice(1, -1);
    for (const candidate of pythonImportedNames(text).get(first) ?? []) {
      const f = found(resolver(file, [candidate, ...middle].join('.')));
      if (f) return f;
    }
    return null;
  }
  if (kind === 'js') {
    const clean = stripComments(text, 'slash');
    let spec: string | undefined = importMap(clean).get(first);
    if (spec === undefined) {
      const name = first.replace(/[^\w$]/g, '').replace(/\$/g, '\\$');
      const req = new RegExp(`(?:const|let|var)\\s+${name}\\s*=\\s*require\\(\\s*['"]([^'"]+)['"]`);
      spec = req.exec(clean)?.[1];
    }
    return spec === undefined ? null : found(resolver(file, spec));
  }
  return null;
}

export interface MountEdge {
  file: string;
  prefix: string;
}

/**
 * The prefix each mounted file receives: the prefixes along the first path that reaches it
 * from a file that mounts others but is not mounted itself. Roots are taken in code-point
 * order, so the answer does not depend on the order files arrive in.
 *
 * A file keeps the first prefix it receives, and everything it mounts has been reached once
 * the walk leaves it, so the walk stops at files already reached: each mount is followed once
 * (walking every path through the graph instead takes time exponential in its files). The
 * walk keeps its own stack, as the chain of mounts may be as long as the repository.
 */
export function mountPrefixes(
  mounted: ReadonlyMap<string, readonly MountEdge[]>,
): Map<string, string> {
  const targets = new Set<string>();
  for (const edges of mounted.values()) for (const e of edges) targets.add(e.file);
  const roots = [...mounted.keys()]
    .filter((f) => !targets.has(f))
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const out = new Map<string, string>();
  const noEdges: readonly MountEdge[] = [];
  for (const root of roots) {
    const stack: { edges: readonly MountEdge[]; next: number; prefix: string }[] = [
      { edges: mounted.get(root) ?? noEdges, next: 0, prefix: '' },
    ];
    while (stack.length > 0) {
      const top = stack[stack.length - 1]!;
      const e = top.edges[top.next++];
      if (e === undefined) {
        stack.pop();
        continue;
      }
      if (out.has(e.file)) continue;
      const p = top.prefix + e.prefix;
      out.set(e.file, p);
      stack.push({ edges: mounted.get(e.file) ?? noEdges, next: 0, prefix: p });
    }
  }
  return out;
}

/** Routes of a mounted file under its prefix; a path "/" adds nothing to the prefix. */
export function prefixRoutes<R extends { path: string }>(
  prefix: string,
  routes: readonly R[],
): R[] {
  if (prefix === '') return [...routes];
  return routes.map((r) => ({
    ...r,
    path: normRoutePath(r.path === '/' ? prefix : prefix + r.path),
  }));
}

/** First and last line of a Go function or method named `name`: from its line to its closing brace. */
export function goFunctionLines(
  text: string,
  name: string,
  receiver?: string,
): [number, number] | null {
  const clean = stripComments(text, 'slash');
  const span = goFunctionSpan(clean, name, receiver);
  if (span === null) return null;
  const line = lineIndex(clean);
  return [line(span[0]), line(span[1])];
}

const routeFileGroup =
  /->\s*group\(\s*(?:base_path\(\s*(['"])([^'"\n]+)\1\s*\)|__DIR__\s*\.\s*(['"])([^'"\n]+)\3)\s*\)/g;
const statementPrefix = /(?:\bprefix\(|['"]prefix['"]\s*=>)\s*(['"])([^'"\n]*)\1/;
const withRouting = /->\s*withRouting\(/;
const routingApiFile = /\bapi\s*:\s*__DIR__\s*\.\s*(['"])([^'"\n]+)\1/;
const routingApiPrefix = /\bapiPrefix\s*:\s*(['"])([^'"\n]*)\1/;

/** The folder a Laravel application's `base_path()` names: the one above its app/ or bootstrap/. */
function laravelRoot(path: string): string {
  const parts = path.split('/');
  const at =
    parts.lastIndexOf('app') >= 0 ? parts.lastIndexOf('app') : parts.lastIndexOf('bootstrap');
  return at < 0 ? dirOf(path) : parts.slice(0, at).join('/');
}

/**
 * The prefixes a framework puts in front of every route of whole files, where the route files
 * themselves do not say so: the prefix under which Laravel serves a route file (`Route::prefix('api')->group(base_path('routes/api.php'))`
 * in a provider, `apiPrefix:` in bootstrap/app.php, else "/api" for routes/api.php by default).
 */
export function filePrefixes(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  const out = new Map<string, string>();
  const laravel = new Map<string, string>();
  for (const { path, text } of files) {
    if (languageOf(path) === 'php' && (text.includes('->group(') || withRouting.test(text))) {
      const clean = stripComments(text, 'slash');
      const root = laravelRoot(path);
      for (const m of clean.matchAll(routeFileGroup)) {
        const target =
          m[2] !== undefined
            ? normalizePath(`${root}/${m[2]}`)
            : normalizePath(`${dirOf(path)}/${m[4] as string}`);
        // The statement the group ends: back to the previous ";", "{" or "}".
        let start = m.index;
        const floor = Math.max(0, m.index - 600);
        while (start > floor && !';{}'.includes(clean[start - 1] as string)) start--;
        const prefix = statementPrefix.exec(clean.slice(start, m.index));
        laravel.set(target, normMountPrefix(prefix ? (prefix[2] as string) : ''));
      }
      if (withRouting.test(clean)) {
        const api = routingApiFile.exec(clean);
        if (api) {
          const given = routingApiPrefix.exec(clean);
          laravel.set(
            normalizePath(`${dirOf(path)}/${api[2] as string}`),
            normMountPrefix(given ? (given[2] as string) : 'api'),
          );
        }
      }
    }
  }
  for (const { path } of files) {
    if (laravel.has(path)) {
      if (laravel.get(path) !== '') out.set(path, laravel.get(path) as string);
    } else if (/(^|\/)routes\/api\.php$/.test(path)) out.set(path, '/api');
  }
  return out;
}

/** How a NestJS application serves its controllers' routes, as its entry file sets it up. */
export interface NestServing {
  /** the global prefix, "" when none */
  prefix: string;
  /** the routes the global prefix leaves out: a path, and a method or null for every one */
  exclude: { path: string; method: string | null }[];
  /** URI versioning: the text before a version ("v") and the versions of routes that declare none */
  versioning: { prefix: string; defaults: string[] } | null;
}

const globalPrefixStart = /\.setGlobalPrefix\(/g;
const versioningStart = /\.enableVersioning\(/g;
const quotedText = /^(['"`])([^'"`\n]*)\1$/;
const textFallback = /(?:\|\||\?\?)\s*(['"`])([^'"`\n]*)\1$/;
const configRead =
  /^[\w$.]+\s*\.\s*(?:get|getOrThrow)\s*(?:<[^>\n]*>)?\s*\(\s*(['"`])([^'"`\n]+)\1\s*(?:,\s*([^]*))?\)$/;
const namespaceOf = /\bregisterAs\s*(?:<[^>\n]*>)?\s*\(\s*(['"`])([^'"`\n]+)\1/;
const textConstant = (name: string) =>
  new RegExp(`(?:const|let|var)\\s+${name}\\s*(?::[^=\\n]*)?=\\s*([^;\\n]+)`);
const excludedRoute = /\{[^{}]*\}|(['"`])([^'"`\n]*)\1/g;

/** The text a JavaScript value is when it is a quoted text or ends in a fallback to one. */
function textValue(expression: string): string | null {
  const e = expression.trim();
  const m = quotedText.exec(e) ?? textFallback.exec(e);
  return m && !(m[2] as string).includes('${') ? (m[2] as string) : null;
}

/** The arguments of the call whose "(" is at `open`, without the brackets; null when unclosed. */
function callArguments(text: string, open: number): string | null {
  const close = matchingClose(text, open, open + decoratorArgumentsWindow);
  return close < 0 ? null : text.slice(open + 1, close);
}

/** The first argument of an argument list: up to its first comma outside brackets and texts. */
function firstArgument(args: string): string {
  let depth = 0;
  for (let i = 0; i < args.length; i++) {
    const ch = args[i] as string;
    if (ch === '"' || ch === "'" || ch === '`') i = stringEnd(args, i);
    else if ('([{'.includes(ch)) depth++;
    else if (')]}'.includes(ch)) depth--;
    else if (ch === ',' && depth === 0) return args.slice(0, i);
  }
  return args;
}

/**
 * The text a NestJS global prefix is: a quoted text or a fallback to one
 * (`process.env.API_PREFIX || 'api'`), or one level of names defined in the repository with
 * such a value — a settings key read through the configuration service
 * (`config.get('app.apiPrefix')` with `registerAs('app', () => ({ apiPrefix: … }))`, or the
 * read's own default) and a constant. Null when it cannot be told.
 */
function nestPrefixValue(
  expression: string,
  files: readonly { path: string; text: string }[],
): string | null {
  const direct = textValue(expression);
  if (direct !== null) return direct;
  const e = expression.trim();
  const read = configRead.exec(e);
  if (read) {
    const given = read[3] === undefined ? null : textValue(firstArgument(read[3]));
    if (given !== null) return given;
    const key = read[2] as string;
    const dot = key.indexOf('.');
    if (dot < 0) return null;
    const field = new RegExp(
      `(?:^|[\\s{,])${key.slice(key.lastIndexOf('.') + 1).replace(/[$]/g, '\\$')}\\s*:\\s*([^,\\n]+)`,
    );
    for (const { path, text } of files) {
      if (languageOf(path) !== 'js' || !text.includes('registerAs')) continue;
      const clean = stripComments(text, 'slash');
      if (namespaceOf.exec(clean)?.[2] !== key.slice(0, dot)) continue;
      const value = field.exec(clean);
      return value ? textValue(value[1] as string) : null;
    }
    return null;
  }
  if (!/^[A-Za-z_$][\w$]*$/.test(e)) return null;
  const constant = textConstant(e.replace(/[$]/g, '\\$'));
  let found: string | null = null;
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || !text.includes(e)) continue;
    const m = constant.exec(stripComments(text, 'slash'));
    const value = m ? textValue(m[1] as string) : null;
    if (value === null) continue;
    if (found !== null && found !== value) return null;
    found = value;
  }
  return found;
}

/**
 * How each NestJS controller file is served: by the nearest entry file above it that sets a
 * global prefix (`app.setGlobalPrefix('api', { exclude: ['/'] })`) or turns on versioning in
 * the URI (`app.enableVersioning()`, whose default type that is).
 */
export function nestApplications(
  files: readonly { path: string; text: string }[],
): Map<string, NestServing> {
  const controllers: string[] = [];
  const entries: { dir: string; serving: NestServing }[] = [];
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js') continue;
    if (text.includes('@Controller')) controllers.push(path);
    if (!text.includes('setGlobalPrefix(') && !text.includes('enableVersioning(')) continue;
    const clean = stripComments(text, 'slash');
    const serving: NestServing = { prefix: '', exclude: [], versioning: null };
    for (const m of clean.matchAll(globalPrefixStart)) {
      const args = callArguments(clean, m.index + m[0].length - 1);
      if (args === null) continue;
      const first = firstArgument(args);
      serving.prefix = normMountPrefix(nestPrefixValue(first, files) ?? '');
      const rest = args.slice(first.length);
      const list = /\bexclude\s*:\s*\[/.exec(rest);
      const close = list ? matchingClose(rest, list.index + list[0].length - 1) : -1;
      for (const x of close < 0 ? [] : rest.slice(list!.index, close).matchAll(excludedRoute)) {
        if (x[2] !== undefined) serving.exclude.push({ path: x[2], method: null });
        const path = nestObjectPath.exec(x[0])?.[2];
        const method = /\bRequestMethod\.(\w+)/.exec(x[0])?.[1]?.toUpperCase();
        if (x[2] === undefined && path !== undefined)
          serving.exclude.push({ path, method: method && method !== 'ALL' ? method : null });
      }
    }
    for (const m of clean.matchAll(versioningStart)) {
      const args = callArguments(clean, m.index + m[0].length - 1);
      if (args === null) continue;
      if (args.trim() !== '' && !/\btype\s*:\s*VersioningType\.URI\b/.test(args)) continue;
      const prefix = /\bprefix\s*:\s*(?:false\b|(['"`])([^'"`\n]*)\1)/.exec(args);
      const defaults =
        /\bdefaultVersion\s*:\s*(\[[^\]\n]*\]|(['"`])[^'"`\n]*\2|VERSION_NEUTRAL\b)/.exec(args);
      serving.versioning = {
        prefix: prefix ? (prefix[2] ?? '') : 'v',
        defaults: defaults ? nestVersions(defaults[1] as string) : [],
      };
    }
    entries.push({ dir: dirOf(path), serving });
  }
  const out = new Map<string, NestServing>();
  for (const file of controllers) {
    let best: { dir: string; serving: NestServing } | null = null;
    for (const g of entries) {
      const inside = g.dir === '' || file.startsWith(`${g.dir}/`);
      if (inside && (best === null || g.dir.length > best.dir.length)) best = g;
    }
    if (best) out.set(file, best.serving);
  }
  return out;
}

/** A NestJS route as its application serves it: under the global prefix and its versions. */
export function servedByNest(serving: NestServing, route: RouteFound): RouteFound[] {
  const { versions: declared, ...rest } = route;
  const excluded = serving.exclude.some(
    (x) => normRoutePath(x.path) === route.path && (x.method === null || x.method === route.method),
  );
  const prefix = excluded ? '' : serving.prefix;
  const versions = serving.versioning ? (declared ?? serving.versioning.defaults) : [];
  if (versions.length === 0) return [{ ...rest, path: joinRoute(prefix, route.path) }];
  return versions.map((v) => ({
    ...rest,
    path: joinRoute(
      joinRoute(prefix, v === '' ? '' : `${serving.versioning!.prefix}${v}`),
      route.path,
    ),
  }));
}

const pythonTextConstant =
  /^[ \t]*([A-Za-z_]\w*)[ \t]*(?::[ \t]*[\w.[\], ]+)?=[ \t]*(['"])([^'"\n]*)\2[ \t]*$/gm;

/**
 * The Python names bound to one quoted text in the repository (module constants and fields of
 * settings classes, `API_V1_STR: str = "/api/v1"`), by their last name; a name bound to two
 * different texts is left out, as it cannot be told which one a use means.
 */
export function pythonTextConstants(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  const seen = new Map<string, string | null>();
  for (const { path, text } of files) {
    if (languageOf(path) !== 'py' || isTestPath(path)) continue;
    for (const m of stripComments(text, 'hash').matchAll(pythonTextConstant)) {
      const name = m[1] as string;
      const value = m[3] as string;
      const known = seen.get(name);
      seen.set(name, known === undefined || known === value ? value : null);
    }
  }
  const out = new Map<string, string>();
  for (const [name, value] of seen) if (value !== null) out.set(name, value);
  return out;
}

const methodOrder = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS'];
const httpMethodNames = methodOrder.map((x) => x.toLowerCase());

// The methods the framework's own generic views serve (Django's class-based views and the
// REST framework's generic views), for a view that inherits them without writing its own.
const genericViewMethods: ReadonlyMap<string, readonly string[]> = new Map(
  [
    ['GET', 'TemplateView ListView DetailView ArchiveIndexView YearArchiveView MonthArchiveView'],
    ['GET', 'WeekArchiveView DayArchiveView TodayArchiveView DateDetailView'],
    ['GET', 'PasswordResetDoneView PasswordResetCompleteView PasswordChangeDoneView'],
    ['GET POST', 'FormView CreateView UpdateView LoginView PasswordChangeView'],
    ['GET POST', 'PasswordResetView PasswordResetConfirmView'],
    ['GET POST DELETE', 'DeleteView'],
    ['POST', 'CreateAPIView'],
    ['GET', 'ListAPIView RetrieveAPIView'],
    ['DELETE', 'DestroyAPIView'],
    ['PUT PATCH', 'UpdateAPIView'],
    ['GET POST', 'ListCreateAPIView'],
    ['GET PUT PATCH', 'RetrieveUpdateAPIView'],
    ['GET DELETE', 'RetrieveDestroyAPIView'],
    ['GET PUT PATCH DELETE', 'RetrieveUpdateDestroyAPIView'],
  ].flatMap(([methods, names]) =>
    (names as string).split(' ').map((n) => [n, (methods as string).split(' ')] as const),
  ),
);

const decoratorMethods: readonly [RegExp, readonly string[] | null][] = [
  [/^@(?:[\w.]+\.)?(?:api_view|require_http_methods)\(\s*\[([^\]]*)\]/, null],
  [/^@(?:[\w.]+\.)?api_view\(\s*\)/, ['GET']],
  [/^@(?:[\w.]+\.)?require_GET\b/, ['GET']],
  [/^@(?:[\w.]+\.)?require_POST\b/, ['POST']],
  [/^@(?:[\w.]+\.)?require_safe\b/, ['GET', 'HEAD']],
];

/**
 * The HTTP methods a Django view of a Python text serves, by its name: a class's own
 * `def get`/`def post`/… methods with those of the generic views it inherits (also through a
 * class of the same text), or a function's decorators (`@api_view(['GET'])`,
 * `@require_POST`). Empty when the text says nothing about them.
 */
export function pythonViewMethods(text: string, name: string, depth = 0): string[] {
  if (depth > 3 || !/^\w+$/.test(name) || !text.includes(name)) return [];
  const clean = blankTripleQuoted(stripComments(text, 'hash'));
  const lines = clean.split('\n');
  const head = new RegExp(`^([ \\t]*)(class|def|async\\s+def)\\s+${name}\\b\\s*(?:\\(([^)]*)\\))?`);
  const at = lines.findIndex((l) => head.test(l));
  if (at < 0) return [];
  const m = head.exec(lines[at] as string)!;
  const found = new Set<string>();
  if (m[2] !== 'class') {
    for (let i = at - 1; i >= 0 && /^\s*@/.test(lines[i] as string); i--) {
      const line = (lines[i] as string).trim();
      for (const [pattern, methods] of decoratorMethods) {
        const d = pattern.exec(line);
        if (d) for (const x of methods ?? quotedWords(d[1] as string)) found.add(x.toUpperCase());
      }
    }
    return methodOrder.filter((x) => found.has(x));
  }
  const indent = (m[1] as string).length;
  let body = -1;
  for (let i = at + 1; i < lines.length; i++) {
    const l = lines[i] as string;
    if (l.trim() === '') continue;
    const own = l.length - l.trimStart().length;
    if (own <= indent) break;
    if (body < 0) body = own;
    const def = /^(?:async\s+)?def\s+(\w+)\s*\(/.exec(l.trimStart());
    if (own === body && def && httpMethodNames.includes(def[1] as string))
      found.add((def[1] as string).toUpperCase());
  }
  for (const base of (m[3] ?? '').split(',')) {
    const last = base.trim().split('.').pop() ?? '';
    const generic = genericViewMethods.get(last);
    const methods = generic ?? (last !== name ? pythonViewMethods(text, last, depth + 1) : []);
    for (const x of methods) found.add(x);
  }
  return methodOrder.filter((x) => found.has(x));
}
