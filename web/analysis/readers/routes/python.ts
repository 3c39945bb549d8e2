// FastAPI, Flask and Django: routes declared by decorators and in urls.py lists, the routers
// and URL lists a file includes under a prefix, the names prefixes are given by, and the
// methods a Django view serves.

import { matchingClose, scan, wordStart } from '../../text/scan';
import { isTestPath } from '../fileChoice';
import { baseName, languageOf, stripComments } from '../../text/text';
import {
  decoratorStart,
  joinServed,
  normMountPrefix,
  quotedWords,
  type Raw,
  type RouteMount,
} from './shared';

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

export function pythonRoutes(path: string, text: string): Raw[] {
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

/** The routers and URL lists a Python text (comments and docstrings blanked) mounts. */
export function pythonMounts(clean: string, line: (at: number) => number): RouteMount[] {
  const out: RouteMount[] = [];
  // A router that has a prefix of its own passes it on to the routers it includes.
  const own = pythonRouterPrefixes(clean);
  for (const { index, open } of pyRouterCalls(clean)) {
    const receiver = /(\w+)$/.exec(clean.slice(Math.max(0, index - 100), index))?.[1];
    let outer = '';
    for (const r of own) if (r.at < index && r.name === receiver) outer = normMountPrefix(r.prefix);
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
