// FastAPI, Flask and Django: routes declared by decorators and in urls.py lists, the routers
// and URL lists a file includes under a prefix, the names prefixes are given by, and the
// methods a Django view serves.

import {
  keptByText,
  matchingClose,
  matchingCloses,
  pythonCode,
  pythonCodeOnce,
  scan,
  stringEnd,
  wordStart,
} from '../../text/scan';
import { isTestPath } from '../fileChoice';
import { baseName, languageOf, stripComments } from '../../text/text';
import {
  decoratorStart,
  joinServed,
  normMountPrefix,
  quotedWords,
  type Raw,
  type RouteMount,
  splitTopLevel,
} from './shared';
import { regexRoutePath } from './regexPath';

// A route decorator, then (after any other decorators) the function or class it routes.
const routeDecorator =
  /@\w+\.(get|post|put|patch|delete|head|options|route|api_route)\(\s*([fF]?)(['"])([^'"\n]*)\3([\s\S]*?)\)[ \t]*\r?\n\s*(?=@|(?:async\s+)?def\b|class\b)/;
const decoratedTarget = /^\s*(?:@[^\n]*\n\s*)*(?:(?:async\s+)?def|(class))\s+([A-Za-z_]\w*)/;
const definitionHead = /^\s*(?:(?:async\s+)?def|(class))\s+([A-Za-z_]\w*)/;
const urlStart = /re_?path\(|url\(|path\(/g;
// The pattern of a URL: `path("items/")`, or a regular expression (`re_path(r"^items/$")`).
const urlPattern = /(re_?path|url|path)\(\s*[rRuU]?(['"])((?:\\.|(?!\2)[^\\\n])*)\2/;
// The view after a URL's pattern, and the methods `as_view({…})` maps, if it does.
const urlView =
  /^\s*,\s*([A-Za-z_]\w*(?:\.(?!as_view\b)[A-Za-z_]\w*)*)(?:\.as_view\(\s*(?:\{([^}]*)\})?)?/;
// A view named by a text of its module's path and name (`'shop.views.page'`).
const stringView = /^\s*,\s*[uU]?(['"])([A-Za-z_]\w*(?:\.[A-Za-z_]\w*)+)\1/;
const registerStart = /\.register\(/g;
const registerPattern =
  /\.register\(\s*r?(['"])([^'"\n]*)\1\s*,\s*([A-Za-z_]\w*(?:\.[A-Za-z_]\w*)*)/;

const routerStart = /APIRouter\(|Blueprint\(|Namespace\(|namespace\(|Api\(/g;
const routerName = /^[ \t]*(?:[A-Za-z_]\w*\.)*([A-Za-z_]\w*)[ \t]*(?::[^=\n]*)?$/;
const routerQualifier = /^[ \t]*(?:([A-Za-z_][\w.]*)\.)?$/;

/**
 * The name a router made at `at` is bound to on its line (`items: APIRouter = fastapi.`
 * before `APIRouter(` gives "items", qualified by "fastapi"), or null. Each pattern is tried
 * at one place of at most one line's start, so a long line of calls is read in linear time.
 */
function boundAt(text: string, at: number): { name: string; qualifier?: string } | null {
  const before = text.slice(Math.max(0, at - 200), at);
  const line = before.slice(before.lastIndexOf('\n') + 1);
  const eq = line.lastIndexOf('=');
  if (eq <= 0 || '=!<>'.includes(line[eq - 1] as string)) return null;
  const qualifier = routerQualifier.exec(line.slice(eq + 1));
  const name = qualifier ? routerName.exec(line.slice(0, eq)) : null;
  if (!qualifier || !name) return null;
  return { name: name[1] as string, ...(qualifier[1] ? { qualifier: qualifier[1] } : {}) };
}

/**
 * The routers a Python text makes with a prefix of their own (`APIRouter(prefix=…)`,
 * `Blueprint(…, url_prefix=…)`, a Flask-RESTX `Namespace("cats")`, served at "/cats" unless
 * given a `path`, an `Api(bp, prefix=…)`, which also serves under its blueprint's prefix), in
 * text order, each with the offset where it is made. A prefix written as an expression is
 * taken as far as `constants` (the repository's text constants) allow.
 */
function pythonRouterPrefixes(
  text: string,
  constants?: ReadonlyMap<string, string>,
): { name: string; prefix: string; at: number }[] {
  if (!/APIRouter\(|Blueprint\(|amespace\(|Api\(/.test(text)) return [];
  const out: { name: string; prefix: string; at: number }[] = [];
  for (const { index, m } of scan(text, routerStart, routerStart, { window: 20 })) {
    const open = index + m[0].length - 1;
    // The name it is given, on the same line before the call.
    const made = boundAt(text, index);
    if (!made) continue;
    const close = findClose(text, open, 2000);
    if (close < 0) continue;
    const kind = m[0].slice(0, -1);
    const args = callArguments(text.slice(open + 1, close));
    const key = { APIRouter: 'prefix', Blueprint: 'url_prefix', Api: 'prefix' }[kind] ?? 'path';
    const given = args.named.get(key);
    let prefix = given === undefined ? null : prefixOf(given, constants);
    const namespace = kind === 'Namespace' || kind === 'namespace';
    // A namespace's path is `path or "/" + name`: an empty one gives its name's.
    if (namespace && given !== undefined && literal(given) === '') prefix = null;
    if (prefix === null && namespace) {
      const first = literal(args.positional[0] ?? args.named.get('name') ?? '');
      if (first !== null) prefix = `/${first}`;
    }
    // An `Api(bp)` serves under its blueprint's prefix, an `api.namespace(…)` under its Api's.
    const parent = kind === 'Api' ? (args.positional[0] ?? args.named.get('app')) : made.qualifier;
    if (kind === 'Api' || kind === 'namespace') {
      const above = out.findLast((r) => r.name === parent)?.prefix ?? '';
      prefix = above + (prefix ?? '');
    }
    if (prefix) out.push({ name: made.name, prefix, at: index });
  }
  // An Api made bare and bound to a blueprint of the text later (`api.init_app(bp)`) serves
  // under the blueprint's prefix from there on.
  if (!text.includes('.init_app(')) return out;
  for (const m of text.matchAll(boundLater)) {
    const parent = out.findLast((r) => r.name === m[2] && r.at < m.index);
    if (parent) out.push({ name: m[1] as string, prefix: parent.prefix, at: m.index });
  }
  return out.sort((a, b) => a.at - b.at);
}

const boundLater = /^[ \t]*([A-Za-z_]\w*)\.init_app\([ \t]*([A-Za-z_]\w*)[ \t]*\)/gm;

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

/** A URL's pattern as the path it serves: `path()` takes it as written, the others as regexes. */
const urlPath = (call: string | undefined, pattern: string | undefined): string =>
  call === 'path' ? (pattern as string) : regexRoutePath(pattern as string);

// A view decorated where it is routed (`login_required(TemplateView.as_view())`): the wrappers
// change who may call it, not the methods it serves.
const viewWrappers = /^\s*,\s*((?:(?![\w.]*\.as_(?:view|asgi)\()[A-Za-z_][\w.]*\(\s*)+)/;

/** The text after a URL's pattern with the calls wrapping its view left out. */
function unwrapped(after: string): string {
  const m = viewWrappers.exec(after);
  return m ? ',' + after.slice(m[0].length) : after;
}

const includeOfList =
  /^\s*,?\s*include\(\s*(?:\(\s*)?(\[|([A-Za-z_]\w*(?:\.[A-Za-z_]\w*)*?)(\.urls)?\s*[,)])/;

/**
 * The spans of a urls.py text that `include()` puts under a prefix without naming another
 * module: an inline list (`include(([path(…)], "app"))`), a list bound to a name in the same
 * file (`include(auth_patterns)`), or the routes a router of the file registers
 * (`include(router.urls)`, with `at` where it is included).
 */
function includedLists(
  text: string,
  includes: readonly { after: number; prefix: string }[],
): UrlSpan[] {
  const out: UrlSpan[] = [];
  const spans: { open: number; prefix: string }[] = [];
  // A list bound to a name is served under the first prefix that includes it: two prefixes
  // joined would be a path that serves nothing.
  const named = new Map<string, string>();
  for (const { after, prefix } of includes) {
    const m = includeOfList.exec(text.slice(after, after + 200));
    if (!m) continue;
    if (m[1] === '[') spans.push({ open: after + m[0].length - 1, prefix });
    else if (m[3] !== undefined)
      out.push({ start: 0, end: text.length, prefix, router: m[2] as string, at: after });
    else if (!(m[2] as string).includes('.') && !named.has(m[2] as string))
      named.set(m[2] as string, prefix);
  }
  if (named.size > 0)
    for (const b of text.matchAll(boundList)) {
      const prefix = named.get(b[1] as string);
      if (prefix !== undefined) spans.push({ open: b.index + b[0].length - 1, prefix });
    }
  // The lists' ends found together, so that unclosed lists do not each read the rest again.
  const closes = matchingCloses(
    text,
    spans.map((x) => x.open),
    text.length,
  );
  spans.forEach(({ open, prefix }, k) => {
    const close = closes[k] as number;
    if (close > 0) out.push({ start: open, end: close, prefix, router: null });
  });
  return out.sort((x, y) => x.start - y.start);
}

const boundList = /^([A-Za-z_]\w*)[ \t]*(?::[^=\n]*)?\+?=[ \t]*\[/gm;

/** A span of a URL list served under a prefix; a router's spans hold only that router's URLs. */
interface UrlSpan {
  start: number;
  end: number;
  prefix: string;
  router: string | null;
  at?: number;
}

// A router's URLs spread into a list: `[path(…), *router.urls]`.
const spreadUrls = /\*[ \t]*([A-Za-z_]\w*)\.urls\b/g;

/**
 * The spans of a URL list text in the order their prefixes are joined, outer ones first. A
 * router's URLs are served where they are included or spread into a list, under that list's
 * own prefixes too (`path("api/", include([..., *router.urls]))`).
 */
function urlSpans(text: string, spans: readonly UrlSpan[]): UrlSpan[] {
  const lists = spans.filter((l) => l.router === null).sort((x, y) => x.start - y.start);
  const uses = spans.filter((l) => l.router !== null);
  if (text.includes('.urls'))
    for (const m of text.matchAll(spreadUrls))
      uses.push({ start: 0, end: text.length, prefix: '', router: m[1] as string, at: m.index });
  const routers = uses.map((u) => {
    const around = lists.filter((l) => l.start < (u.at as number) && (u.at as number) < l.end);
    return { ...u, prefix: [...around.map((l) => l.prefix), u.prefix].join('/') };
  });
  return [...routers.filter((u) => u.prefix.replace(/\//g, '') !== ''), ...lists];
}

type RouterRaw = Raw & { router?: string };

// A router of the REST framework made in the text: `router = routers.DefaultRouter()`, or of a
// router class the text itself derives from one (`class ApiRouter(routers.DefaultRouter)`).
const drfRouterMade =
  /^[ \t]*([A-Za-z_]\w*)[ \t]*(?::[^=\n]*)?=[ \t]*(?:[A-Za-z_]\w*\.)*([A-Za-z_]\w*)\(/gm;
const routerClass = /^[ \t]*class[ \t]+([A-Za-z_]\w*)[ \t]*\(([^)\n]*)\)/gm;

/**
 * A REST framework router a text makes: whether its URLs end in "/", whether it serves an API
 * root, where it is made, and for a router nested in another (drf-nested-routers) the path its
 * prefixes are under (`domains/<domain_pk>/`), or null when that cannot be known.
 */
interface DrfRouter {
  slash: boolean;
  root: boolean;
  at: number;
  under: string | null;
}

/**
 * The REST framework routers a text makes, by name: whether its URLs end in "/" (unless made
 * with `trailing_slash=False`) and whether it serves an API root (a `DefaultRouter`). A router
 * of drf-nested-routers (`NestedSimpleRouter(parent, "domains", lookup="domain")`) serves its
 * viewsets under the parent's route and lookup (`domains/<domain_pk>/`), ending in "/" as its
 * parent's URLs do; its parent must be made in the same text, as the parent's own place is
 * otherwise unknown. FastAPI's routers are no such routers.
 */
function drfRouters(text: string): Map<string, DrfRouter> {
  const out = new Map<string, DrfRouter>();
  if (!text.includes('Router')) return out;
  const derived = new Map<string, string>();
  for (const m of text.matchAll(routerClass)) {
    const base = (m[2] as string).split(',')[0]?.trim().split('.').pop() ?? '';
    derived.set(m[1] as string, base);
  }
  const rootOf = (name: string, depth = 0): boolean | null => {
    if (name === 'DefaultRouter') return true;
    if (name === 'SimpleRouter') return false;
    const base = derived.get(name);
    return base !== undefined && depth < 4 ? rootOf(base, depth + 1) : null;
  };
  for (const m of text.matchAll(drfRouterMade)) {
    const kind = m[2] as string;
    const root = rootOf(kind);
    if (root === null && (!kind.endsWith('Router') || kind === 'APIRouter')) continue;
    const open = m.index + m[0].length - 1;
    const close = findClose(text, open, 2000);
    const args = close < 0 ? '' : text.slice(open + 1, close);
    const slashGiven = /\btrailing_slash\s*=\s*(True|False)\b/.exec(args)?.[1];
    if (kind.startsWith('Nested')) {
      const a = callArguments(args);
      const parent = out.get((a.positional[0] ?? a.named.get('parent_router') ?? '').trim());
      const route = literal(a.positional[1] ?? a.named.get('parent_prefix') ?? '');
      const lookup = literal(a.named.get('lookup') ?? '') ?? 'nested_1';
      const known = parent !== undefined && parent.under !== null && route !== null;
      out.set(m[1] as string, {
        slash: slashGiven === undefined ? (parent?.slash ?? true) : slashGiven === 'True',
        root: false,
        at: m.index,
        under: known
          ? `${parent.under}${regexRoutePath(route).replace(/\/+$/, '')}/<${lookup}_pk>/`
          : null,
      });
      continue;
    }
    // A router class of a package that is neither named nor derived here: its URLs are the
    // simple router's, without a root said.
    out.set(m[1] as string, {
      slash: slashGiven !== 'False',
      root: root === true,
      at: m.index,
      under: '',
    });
  }
  return out;
}

/**
 * The routes of the viewsets a text registers on routers (`router.register("items",
 * ItemViewSet)`), one for each, under its prefix: the viewset, read later, decides the methods
 * and the detail and action routes. `anyReceiver` takes a register call on any name (in a
 * urls.py, a router made elsewhere); otherwise only on a router the text makes. A
 * `DefaultRouter` serves the API root ("", a GET) where its URLs are included.
 */
function routerRoutes(text: string, anyReceiver: boolean): RouterRaw[] {
  if (!text.includes('.register(')) return [];
  const routers = drfRouters(text);
  if (!anyReceiver && routers.size === 0) return [];
  const out: RouterRaw[] = [];
  const rooted = new Set<string>();
  for (const { index, m } of scan(text, registerStart, registerPattern, { window: 400 })) {
    const receiver = /(\w+)$/.exec(text.slice(Math.max(0, index - 100), index))?.[1] ?? '';
    const made = routers.get(receiver);
    if ((!made && !anyReceiver) || made?.under === null) continue;
    const slash = made?.slash ?? true;
    const prefix = (made?.under ?? '') + regexRoutePath(m[2] as string).replace(/\/+$/, '');
    out.push({
      method: 'ANY',
      path: slash ? `${prefix}/` : prefix,
      at: index,
      router: receiver,
      view: m[3] as string,
      viewset: { slash },
    });
    if (made?.root && !rooted.has(receiver)) {
      rooted.add(receiver);
      out.push({ method: 'GET', path: '', at: made.at, router: receiver });
    }
  }
  return out;
}

// `i18n_patterns(...)`: the URLs in it are served under the language's code.
const languagePatterns = /\bi18n_patterns\(/g;

/**
 * The spans of a urls.py text that `i18n_patterns()` serves under a language prefix. With
 * `prefix_default_language=False` the default language is served without one, and so the
 * routes are listed as that language serves them.
 */
function languagePrefixed(text: string): UrlSpan[] {
  if (!text.includes('i18n_patterns(')) return [];
  const out: UrlSpan[] = [];
  const opens = [...text.matchAll(languagePatterns)].map((m) => m.index + m[0].length - 1);
  // Found together, so that unclosed calls do not each read the rest of the text again.
  const closes = matchingCloses(text, opens, text.length);
  opens.forEach((open, k) => {
    const close = closes[k] as number;
    if (close < 0) return;
    if (/\bprefix_default_language\s*=\s*False\b/.test(text.slice(open, close))) return;
    out.push({ start: open, end: close, prefix: '<language_code>', router: null });
  });
  return out;
}

const pythonReceiver =
  /^[ \t]*(?:@([A-Za-z_]\w*)\.(?:route|get|post|put|patch|delete)|([A-Za-z_]\w*)\.(?:add_url_rule|add_resource))\(/gm;

// A Python text with its comments and docstrings blanked: the readers below ask for the same
// file once per route, router and class they look up.
const pythonClean = keptByText((text) => blankTripleQuoted(stripComments(text, 'hash')));

/**
 * The routers a Python file's routes are declared on, each with the prefix its own file gives
 * it where the file makes it (`Blueprint(…, url_prefix=…)`), for routers made in one file of a
 * package and used in another (`from app.api import bp`).
 */
export function pythonRouteReceivers(text: string): string[] {
  if (!text.includes('@') && !text.includes('.add_')) return [];
  const clean = pythonClean(text);
  return [...new Set([...clean.matchAll(pythonReceiver)].map((m) => (m[1] ?? m[2]) as string))];
}

/** The prefix a Python text's own router `name` is made with, or ''. */
export function pythonOwnPrefix(
  text: string,
  name: string,
  constants?: ReadonlyMap<string, string>,
): string {
  const made = pythonRouterPrefixes(pythonClean(text), constants);
  return normMountPrefix(made.find((r) => r.name === name)?.prefix ?? '');
}

/**
 * The text from `at` on, past the decorators that stand there: a decorator's arguments may run
 * over several lines (`@ns.doc(\n    responses={…},\n)`). Looked at within a bounded window.
 */
function afterDecorators(text: string, at: number): string {
  const window = text.slice(at, at + 6000);
  let i = 0;
  for (;;) {
    const head = /^\s*@[\w.]+[ \t]*/.exec(window.slice(i));
    if (!head) break;
    i += head[0].length;
    if (window[i] === '(') {
      const close = findClose(window, i, window.length);
      if (close < 0) break;
      i = close + 1;
    }
    const end = window.indexOf('\n', i);
    if (end < 0) break;
    i = end + 1;
  }
  return window.slice(i, i + 1500);
}

/**
 * The prefix of the router `name` a Python text makes as an attribute of its class `owner`
 * (`class UserDto:` with `api = Namespace("user")` in its body): '' when it makes it with
 * none, null when the text has no such class.
 */
export function pythonClassRouterPrefix(
  text: string,
  owner: string,
  name: string,
  constants?: ReadonlyMap<string, string>,
): string | null {
  if (!/^\w+$/.test(owner) || !text.includes(owner)) return null;
  const clean = pythonClean(text);
  const head = new RegExp(`^([ \\t]*)class[ \\t]+${owner}\\b[^\\n]*`, 'm').exec(clean);
  if (!head) return null;
  const start = head.index + head[0].length;
  // The body ends at the first line that is not indented deeper than the class.
  const end = new RegExp(`\\n[ \\t]{0,${(head[1] as string).length}}(?=\\S)`).exec(
    clean.slice(start),
  );
  const stop = end ? start + end.index : clean.length;
  const made = pythonRouterPrefixes(clean, constants).find(
    (r) => r.name === name && r.at > start && r.at < stop,
  );
  return normMountPrefix(made?.prefix ?? '');
}

/**
 * The attribute a Python text binds a name to at its top level (`api = UserDto.api`: "UserDto"
 * and "api"), or null.
 */
export function pythonBoundAttribute(
  text: string,
  name: string,
): { owner: string; attr: string } | null {
  if (!/^\w+$/.test(name)) return null;
  const m = new RegExp(
    `^${name}[ \\t]*=[ \\t]*([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)[ \\t]*$`,
    'm',
  ).exec(stripComments(text, 'hash'));
  return m ? { owner: m[1] as string, attr: m[2] as string } : null;
}

// A URL's pattern written as an expression: names, f-strings and sums of them with texts.
const urlExpression =
  /(re_?path|url|path)\(\s*((?:[fF][rR]?|[rR][fF])(['"])[^'"\n]*\3|[A-Za-z_][\w.]*(?:\s*\+\s*(?:[rRuU]?(['"])[^'"\n]*\4|[A-Za-z_][\w.]*))*)\s*,/;

/**
 * The URLs of a URL list text: where each call starts, where its pattern ends, and the path
 * the pattern serves. A pattern written as an expression of the repository's text constants
 * (`path(f"{API_PREFIX}items/", …)`, `path(BASE + "items/", …)`) is read when every name in it
 * is known, and left out otherwise: a part of it would be another path.
 */
function urlCalls(
  text: string,
  constants?: ReadonlyMap<string, string>,
): { index: number; end: number; route: string }[] {
  const out: { index: number; end: number; route: string }[] = [];
  for (const { index, m } of scan(text, urlStart, urlPattern, {
    before: wordStart,
    window: Infinity,
  }))
    out.push({ index, end: index + m[0].length, route: urlPath(m[1], m[3]) });
  if (constants === undefined || constants.size === 0) return out;
  for (const { index, m } of scan(text, urlStart, urlExpression, {
    before: wordStart,
    window: 400,
  })) {
    const value = textValue(m[2] as string, constants);
    if (value === null) continue;
    // The end of the pattern: before the "," that follows it.
    out.push({ index, end: index + m[0].length - 1, route: urlPath(m[1], value) });
  }
  return out.sort((a, b) => a.index - b.index);
}

/** The text a Python expression of texts, f-strings and constants' names makes, or null. */
function textValue(expr: string, constants: ReadonlyMap<string, string>): string | null {
  let out = '';
  for (const term of splitTopLevel(expr, '+')) {
    const t = term.trim();
    const text = literal(t);
    if (text !== null) {
      out += text;
      continue;
    }
    const f = /^(?:[fF][rR]?|[rR][fF])(['"])([^'"\n]*)\1$/.exec(t);
    const pieces = f ? (f[2] as string).split(/(\{[^{}]*\})/) : [`{${t}}`];
    for (const piece of pieces) {
      if (!piece.startsWith('{')) {
        out += piece;
        continue;
      }
      const value = nameValue(piece.slice(1, -1), constants);
      if (value === null) return null;
      out += value;
    }
  }
  return out;
}

// A module's URL list: what Django reads from a URL configuration, whatever the file is named.
const urlListBound = /^urlpatterns[ \t]*(?::[^=\n]*)?\+?=/m;

/**
 * Whether a Python file is a URL configuration: a urls.py, or a module that binds
 * `urlpatterns` (a settings' ROOT_URLCONF or an included module may have any name:
 * `api_urls.py`, `urls/v2.py`).
 */
const isUrlConf = (path: string, text: string): boolean =>
  baseName(path) === 'urls.py' || (text.includes('urlpatterns') && urlListBound.test(text));

export function pythonRoutes(
  path: string,
  text: string,
  constants?: ReadonlyMap<string, string>,
): Raw[] {
  const out: Raw[] = [];
  // A route of a router made with its own prefix is served under that prefix.
  const routers = pythonRouterPrefixes(text, constants);
  const prefixes = new Map<string, string>();
  let made = 0;
  const under = (at: number, route: string, receiver: string | undefined): string => {
    for (; made < routers.length && (routers[made] as { at: number }).at < at; made++) {
      const r = routers[made] as { name: string; prefix: string };
      prefixes.set(r.name, r.prefix);
    }
    if (prefixes.size === 0 || receiver === undefined) return route;
    const prefix = prefixes.get(receiver);
    return prefix === undefined ? route : joinServed(prefix, route);
  };
  const put = (method: string, route: string, at: number, view?: string) =>
    out.push({
      method,
      path: route,
      at,
      ...(view !== undefined ? { view } : {}),
      ...(route === '' ? { bare: true } : {}),
    });
  for (const { index, m } of scan(text, decoratorStart, routeDecorator, { window: 1500 })) {
    const verb = m[1] as string;
    const receiver = /^@(\w+)\./.exec(text.slice(index, index + 100))?.[1];
    const after = index + m[0].length;
    const target =
      decoratedTarget.exec(text.slice(after, after + 1500)) ??
      definitionHead.exec(afterDecorators(text, after));
    const quote = m[3] as string;
    const args = callArguments(
      `${m[2] as string}${quote}${m[4] as string}${quote}${m[5] as string}`,
    );
    if (target?.[1] !== undefined) {
      // A class routed by a Flask-RESTX/RESTPlus `@ns.route("/a", "/b")`: a resource whose
      // `get`/`post`/… methods are what it serves, at each of the paths given.
      for (const p of args.positional) {
        const route = routeOf(p, constants);
        if (route !== null) put('ANY', under(index, route, receiver), index, target[2] as string);
      }
      continue;
    }
    // A rule written as an expression (`"/" + PREFIX + "/items"`, `f"{API}/users"`) is read
    // through the repository's constants; one that cannot be is no route.
    const rule = routeOf(args.positional[0] ?? '', constants);
    if (rule === null) continue;
    const route = under(index, rule, receiver);
    if (verb !== 'route' && verb !== 'api_route') {
      put(verb, route, index);
      continue;
    }
    const methods = /methods\s*=\s*[[(]([^\])]*)[\])]/.exec(m[5] as string);
    for (const method of methods ? quotedWords(methods[1] as string) : ['GET'])
      put(method, route, index);
  }
  for (const r of pythonCallRoutes(text, constants))
    put(r.method, under(r.at, r.path, r.receiver), r.at, r.view);
  if (isUrlConf(path, text)) {
    const includes: { after: number; prefix: string }[] = [];
    const found: RouterRaw[] = [];
    for (const { index, end, route } of urlCalls(text, constants)) {
      const after = text.slice(end, end + 40);
      if (/^\s*,?\s*include\(/.test(after)) {
        includes.push({ after: end, prefix: route });
        continue;
      }
      const named = stringView.exec(text.slice(end, end + 300));
      if (named) {
        found.push({ method: 'ANY', path: route, at: index, view: named[2] as string });
        continue;
      }
      const view = urlView.exec(unwrapped(text.slice(end, end + 300)));
      const given = view?.[2] !== undefined ? quotedWords(view[2]) : [];
      // `as_view({'get': 'list'})` names the methods itself; else the view decides them.
      if (given.length > 0)
        for (let k = 0; k < given.length; k += 2)
          found.push({ method: given[k] as string, path: route, at: index });
      // A Channels consumer (`Consumer.as_asgi()`) answers websockets, not HTTP requests.
      else if (view?.[1]?.endsWith('.as_asgi')) continue;
      else if (view) found.push({ method: 'ANY', path: route, at: index, view: view[1] as string });
      else found.push({ method: 'ANY', path: route, at: index });
    }
    found.push(...routerRoutes(text, true));
    found.sort((a, b) => a.at - b.at);
    const lists = urlSpans(text, [
      ...(includes.length > 0 ? includedLists(text, includes) : []),
      ...languagePrefixed(text),
    ]);
    const served: (Raw & { root?: string })[] = [];
    for (const r of found) {
      // Outer lists first: they are the wider spans, and an inner list adds to their prefix.
      let prefix = '';
      for (const l of lists)
        if (l.start < r.at && r.at < l.end && (l.router === null || l.router === r.router))
          prefix = prefix + '/' + l.prefix;
      served.push({
        method: r.method,
        path: prefix === '' ? r.path : prefix + '/' + r.path,
        at: r.at,
        ...(r.view !== undefined ? { view: r.view } : {}),
        ...(r.viewset !== undefined ? { viewset: r.viewset } : {}),
        ...(r.router !== undefined && r.viewset === undefined ? { root: r.router } : {}),
      });
    }
    out.push(...unshadowed(text, served));
  } else if (text.includes('.register(')) {
    // A router of the REST framework may be made and filled in any module, and its URLs
    // included from another (`include(api.router.urls)`): they are served where it is mounted.
    out.push(...routerRoutes(text, false));
  }
  return out;
}

const servedKey = (path: string) => path.replace(/\/+/g, '/').replace(/^\//, '');

/**
 * The routes of a URL list that are served: a router's API root is not where a URL of the
 * list that comes before the router's URLs already answers its path (Django takes the first
 * pattern that matches).
 */
function unshadowed(text: string, routes: readonly (Raw & { root?: string })[]): Raw[] {
  return routes
    .filter((r) => {
      if (r.root === undefined) return true;
      const used = text.indexOf(`${r.root}.urls`);
      const key = servedKey(r.path);
      return !routes.some(
        (o) =>
          o.root === undefined &&
          o.viewset === undefined &&
          o.at < used &&
          servedKey(o.path) === key,
      );
    })
    .map((r) => {
      const { root, ...route } = r;
      return root === undefined ? r : route;
    });
}

const includeStart = /re_path\(|path\(|url\(/g;
const includePattern =
  /(re_path|path|url)\(\s*[rRuU]?(['"])((?:\\.|(?!\2)[^\\\n])*)\2\s*,\s*include\(\s*(?:[uU]?(['"])([^'"]+)\4|\(\s*[uU]?(['"])([^'"]+)\6)/;

/**
 * The calls of a Python text that mount a router or an application (".include_router(",
 * ".register_blueprint(", ".add_namespace(", ".mount(", Starlette's "Mount("), with their
 * opening brackets, in order, as a search for each finds them: each name is looked for on
 * its own, which is much faster than trying them all at every dot.
 */
function pyRouterCalls(text: string): { index: number; open: number; call: string }[] {
  const found: { index: number; open: number; call: string }[] = [];
  for (const call of [
    '.include_router(',
    '.register_blueprint(',
    '.add_namespace(',
    '.init_app(',
    '.mount(',
    'Mount(',
  ]) {
    for (let at = text.indexOf(call); at >= 0; at = text.indexOf(call, at + call.length)) {
      if (call === 'Mount(' && at > 0 && /[\w.]/.test(text[at - 1] as string)) continue;
      found.push({ index: at, open: at + call.length - 1, call });
    }
  }
  return found.sort((a, b) => a.index - b.index);
}

// The calls that mount a router, looked for in the bodies of loops and helpers.
const mountingCall = /\.(?:register_blueprint|add_namespace|include_router|init_app|mount)\(/;
const loopHead =
  /^([ \t]*)for[ \t]+\(?[ \t]*([A-Za-z_]\w*(?:[ \t]*,[ \t]*[A-Za-z_]\w*)*)[ \t]*\)?[ \t]+in[ \t]+/gm;
const boundSequence = /^([A-Za-z_]\w*)[ \t]*(?::[^=\n]*)?=[ \t]*[[(]/gm;
const helperHead = /^([ \t]*)def[ \t]+([A-Za-z_]\w*)[ \t]*\(/gm;
// At most this many copies of bodies are made for one file, from at most this many loops and
// helpers that mount (each helper is searched for in the whole file), out of at most this many
// loop heads and definitions looked at.
const maxCopies = 200;
const maxBlocks = 40;
const maxHeads = 2000;

/** The offset where the block of lines after `from`, indented deeper than `indent`, ends. */
function blockEnd(text: string, from: number, indent: number): number {
  const end = new RegExp(`\\n[ \\t]{0,${indent}}(?=[^\\s])`, 'g');
  end.lastIndex = from;
  const m = end.exec(text);
  return m ? m.index : text.length;
}

/** `body` with each of `names` (outside strings, not an attribute) written as its value. */
function withValues(body: string, values: ReadonlyMap<string, string>): string {
  if (values.size === 0) return body;
  const code = pythonCodeOnce(body);
  const names = [...values.keys()].join('|');
  const out: string[] = [];
  let copied = 0;
  for (const m of code.matchAll(new RegExp(`(?<![\\w.])(?:${names})(?![\\w])`, 'g'))) {
    // A keyword argument's name (`url_prefix=prefix`) stays a name.
    if (/^\s*=(?!=)/.test(code.slice(m.index + m[0].length, m.index + m[0].length + 4))) continue;
    out.push(body.slice(copied, m.index), values.get(m[0]) as string);
    copied = m.index + m[0].length;
  }
  out.push(body.slice(copied));
  return out.join('');
}

/** The items of a list or tuple written at `open` ("[" or "("), or null. */
function listedItems(text: string, open: number): { items: string[]; close: number } | null {
  const close = findClose(text, open, 8000);
  if (close < 0) return null;
  const items = splitTopLevel(text.slice(open + 1, close), ',')
    .map((x) => x.trim())
    .filter((x) => x !== '');
  return { items, close };
}

/**
 * The values a loop's names take, one map a pass, where it walks a list or tuple written in
 * the file (in the loop's head, or bound to a name at the top level): `for bp in (a, b):`,
 * `for bp, prefix in [(a, "/a"), (b, "/b")]:`. Null for any other loop.
 */
function loopValues(
  text: string,
  lists: ReadonlyMap<string, number>,
  names: readonly string[],
  at: number,
): { values: Map<string, string>[]; colon: number } | null {
  let after: number;
  let listed: { items: string[]; close: number } | null;
  const word = /^[A-Za-z_]\w*/.exec(text.slice(at, at + 100));
  if (text[at] === '[' || text[at] === '(') {
    listed = listedItems(text, at);
    after = listed ? listed.close + 1 : -1;
  } else if (word && lists.has(word[0])) {
    listed = listedItems(text, lists.get(word[0]) as number);
    after = at + word[0].length;
  } else return null;
  if (!listed) return null;
  const colon = /^[ \t]*:/.exec(text.slice(after, after + 50));
  if (!colon) return null;
  const values: Map<string, string>[] = [];
  for (const item of listed.items) {
    if (names.length === 1) {
      values.push(new Map([[names[0] as string, item]]));
      continue;
    }
    if (!/^[[(]/.test(item)) return null;
    const parts = splitTopLevel(item.slice(1, -1), ',')
      .map((x) => x.trim())
      .filter((x) => x !== '');
    if (parts.length !== names.length) return null;
    values.push(new Map(names.map((n, k) => [n, parts[k] as string])));
  }
  return { values, colon: after + colon[0].length };
}

/**
 * The values a helper's parameters take at each call of it in the file (`register_api(app,
 * api_v1, ns_v1, bp_v1)`, keyword arguments and defaults read too), with each call's offset.
 */
function helperCalls(
  text: string,
  name: string,
  params: string,
): { values: Map<string, string>; at: number }[] | null {
  const names: string[] = [];
  const defaults = new Map<string, string>();
  for (const p of splitTopLevel(params, ',')) {
    const m = /^\s*([A-Za-z_]\w*)\s*(?::[^=]*)?(?:=\s*([\s\S]*?))?\s*$/.exec(p);
    if (!m) {
      if (p.trim() === '') continue;
      return null;
    }
    names.push(m[1] as string);
    if (m[2] !== undefined) defaults.set(m[1] as string, m[2]);
  }
  if (names.length === 0) return null;
  const out: { values: Map<string, string>; at: number }[] = [];
  const code = pythonCode(text);
  for (const m of code.matchAll(new RegExp(`(?<![\\w.])${name}[ \\t]*\\(`, 'g'))) {
    if (/\bdef[ \t]+$/.test(code.slice(Math.max(0, m.index - 10), m.index))) continue;
    const open = m.index + m[0].length - 1;
    const close = matchingClose(code, open, open + 4000);
    if (close < 0) continue;
    const args = callArguments(text.slice(open + 1, close));
    const values = new Map<string, string>();
    for (const [k, n] of names.entries()) {
      const v = args.positional[k] ?? args.named.get(n) ?? defaults.get(n);
      if (v !== undefined) values.set(n, v);
    }
    out.push({ values, at: m.index });
  }
  return out;
}

/**
 * A Python text (comments and docstrings blanked) with the mounts written once for several
 * routers copied out: the body of a loop over a list or tuple written in the file, once for
 * each item, and the body of a helper that mounts what it is given, once for each call of it
 * in the file, each with the names written in. The copies follow the text, and `line` gives a
 * copy's offsets the line of the loop or the call.
 */
export function pythonInlined(
  clean: string,
  line: (at: number) => number,
): { text: string; line: (at: number) => number } {
  if (!mountingCall.test(clean)) return { text: clean, line };
  const copies: { body: string; line: number }[] = [];
  const code = pythonCode(clean);
  // The lists and tuples bound at the top level, by name, at their opening bracket.
  const lists = new Map<string, number>();
  for (const m of code.matchAll(boundSequence))
    lists.set(m[1] as string, m.index + m[0].length - 1);
  let blocks = 0;
  let heads = 0;
  for (const m of code.matchAll(loopHead)) {
    if (copies.length >= maxCopies || blocks >= maxBlocks || ++heads > maxHeads / 5) break;
    const names = (m[2] as string).split(',').map((x) => x.trim());
    const found = loopValues(clean, lists, names, m.index + m[0].length);
    if (!found) continue;
    const end = blockEnd(clean, found.colon, (m[1] as string).length);
    const body = clean.slice(found.colon, end);
    if (!mountingCall.test(body)) continue;
    blocks++;
    for (const values of found.values.slice(0, maxCopies - copies.length))
      copies.push({ body: withValues(body, values), line: line(m.index) });
  }
  heads = 0;
  for (const m of code.matchAll(helperHead)) {
    if (copies.length >= maxCopies || blocks >= maxBlocks || ++heads > maxHeads) break;
    const open = m.index + m[0].length - 1;
    const close = matchingClose(code, open, open + 2000);
    if (close < 0) continue;
    const colon = /^[^:\n]*:/.exec(clean.slice(close + 1, close + 200));
    if (!colon) continue;
    const start = close + 1 + colon[0].length;
    const body = clean.slice(start, blockEnd(clean, start, (m[1] as string).length));
    if (!mountingCall.test(body)) continue;
    blocks++;
    const calls = helperCalls(clean, m[2] as string, clean.slice(open + 1, close));
    for (const call of (calls ?? []).slice(0, maxCopies - copies.length))
      copies.push({ body: withValues(body, call.values), line: line(call.at) });
  }
  if (copies.length === 0) return { text: clean, line };
  const starts: number[] = [];
  let text = clean;
  for (const c of copies) {
    text += '\n';
    starts.push(text.length);
    text += c.body;
  }
  return {
    text,
    line: (at) => {
      if (at < clean.length) return line(at);
      let k = starts.length - 1;
      while (k > 0 && (starts[k] as number) > at) k--;
      return (copies[k] as { line: number }).line;
    },
  };
}

const apiOfBlueprint =
  /^[ \t]*([A-Za-z_]\w*)[ \t]*=[ \t]*(?:[\w.]*\.)?Api\([ \t]*([A-Za-z_]\w*)[ \t]*[,)]/gm;

const madeRouter =
  /^[ \t]*([A-Za-z_]\w*)[ \t]*(?::[^=\n]*)?=[ \t]*(?:[\w.]*\.)?(Flask|Blueprint|Api)\(/gm;
const importLine = /^[ \t]*from[ \t]+[\w.]+[ \t]+import[ \t]*(\([^)]{0,4000}\)|[^\n]*)/gm;

/** What a Python text says of the names an Api may be bound to, each read in one pass. */
interface BlueprintIndex {
  /** the names the text binds to what it makes, and what it makes (Flask, Blueprint, Api) */
  made: Map<string, string>;
  /** the names the text imports */
  imported: Set<string>;
  /** each name's first `register_blueprint(name, …)`, with the prefix given there if any */
  registered: Map<string, string | undefined>;
}

function blueprintIndex(
  text: string,
  calls: readonly { index: number; open: number; call: string }[],
): BlueprintIndex {
  const made = new Map<string, string>();
  for (const m of text.matchAll(madeRouter))
    if (!made.has(m[1] as string)) made.set(m[1] as string, m[2] as string);
  const imported = new Set<string>();
  for (const m of text.matchAll(importLine))
    for (const part of (m[1] as string).replace(/[()]/g, '').split(','))
      imported.add(
        part
          .trim()
          .split(/\s+as\s+/)
          .pop() as string,
      );
  const registered = new Map<string, string | undefined>();
  for (const { open, call } of calls) {
    if (call !== '.register_blueprint(') continue;
    const close = findClose(text, open, 2000);
    if (close < 0) continue;
    const args = callArguments(text.slice(open + 1, close));
    const name = args.positional[0] ?? args.named.get('blueprint');
    if (name !== undefined && !registered.has(name))
      registered.set(name, args.named.get('url_prefix'));
  }
  return { made, imported, registered };
}

/**
 * Where the blueprint a Python text binds an Api to (`api.init_app(bp)`) serves: the prefix it
 * is registered with in the text, else the one it is made with there; `under` names a
 * blueprint made in another module, whose own prefix is read where it is made. Null for an
 * application or a name the text neither makes nor imports.
 */
function blueprintServed(
  index: BlueprintIndex,
  blueprint: string,
  own: readonly { name: string; prefix: string }[],
  constants?: ReadonlyMap<string, string>,
): { prefix: string; under?: string } | null {
  const given = index.registered.get(blueprint);
  const prefix = given === undefined ? null : prefixOf(given, constants);
  if (prefix !== null) return { prefix };
  const made = index.made.get(blueprint);
  if (made !== undefined) {
    if (made !== 'Blueprint') return null;
    return { prefix: normMountPrefix(own.findLast((r) => r.name === blueprint)?.prefix ?? '') };
  }
  return index.registered.has(blueprint) || index.imported.has(blueprint)
    ? { prefix: '', under: blueprint }
    : null;
}

/** The routers and URL lists a Python text (comments and docstrings blanked) mounts. */
export function pythonMounts(
  clean: string,
  line: (at: number) => number,
  constants?: ReadonlyMap<string, string>,
): RouteMount[] {
  const out: RouteMount[] = [];
  const { text: calls, line: callLine } = pythonInlined(clean, line);
  // A router that has a prefix of its own passes it on to the routers it includes.
  const own = pythonRouterPrefixes(calls, constants);
  // An Api bound to a blueprint later (`api.init_app(bp)`) serves under the blueprint.
  const served = new Map<string, { prefix: string; under?: string }>();
  const mounting = pyRouterCalls(calls);
  let names: BlueprintIndex | null = null;
  for (const { index, open, call } of mounting) {
    const receiver = /(\w+)$/.exec(calls.slice(Math.max(0, index - 100), index))?.[1];
    let outer = '';
    for (const r of own) if (r.at < index && r.name === receiver) outer = normMountPrefix(r.prefix);
    const bound = receiver === undefined ? undefined : served.get(receiver);
    if (bound !== undefined) outer = bound.prefix;
    const close = findClose(calls, open, 2000);
    if (close < 0) continue;
    const args = callArguments(calls.slice(open + 1, close));
    if (call === '.init_app(') {
      const blueprint = /^[A-Za-z_]\w*$/.exec(
        args.positional[0] ?? args.named.get('app') ?? '',
      )?.[0];
      if (receiver === undefined || blueprint === undefined) continue;
      names ??= blueprintIndex(calls, mounting);
      const at = blueprintServed(names, blueprint, own, constants);
      if (at === null) continue;
      served.set(receiver, at);
      out.push({
        prefix: at.prefix,
        line: callLine(index),
        name: receiver,
        spec: null,
        func: '',
        ...(at.under !== undefined ? { servedUnder: at.under } : {}),
      });
      continue;
    }
    // An application mounted at a path (`app.mount("/v1", v1.app)`, `Mount("/v1", app=v1)`)
    // or a router included with a prefix (`prefix=`, `url_prefix=`, a namespace's `path=`).
    const mountsApp = call === '.mount(' || call === 'Mount(';
    const target = mountsApp
      ? (args.named.get('app') ?? args.positional[1])
      : (args.positional[0] ??
        args.named.get('router') ??
        args.named.get('blueprint') ??
        args.named.get('ns'));
    const name = /^([A-Za-z_][\w.]*)\s*(?:\(|$)/.exec(target ?? '');
    if (!name) continue;
    let given = mountsApp
      ? (args.positional[0] ?? args.named.get('path'))
      : call === '.add_namespace('
        ? (args.named.get('path') ?? args.positional[1])
        : (args.named.get('prefix') ?? args.named.get('url_prefix'));
    // A namespace added with an empty path keeps its own: the Api takes `path or ns.path`.
    if (call === '.add_namespace(' && given !== undefined && literal(given) === '')
      given = undefined;
    const text = given === undefined ? '' : literal(given);
    if (mountsApp && !(text ?? '/').startsWith('/')) continue;
    out.push({
      prefix: outer + normMountPrefix(text ?? ''),
      line: callLine(index),
      name: name[1] as string,
      spec: null,
      func: '',
      // A prefix given by an expression (`prefix=settings.API_V1_STR`) is read in the pipeline,
      // with the repository's constants.
      ...(given !== undefined && text === null ? { prefixExpr: given } : {}),
      // Flask's `url_prefix` and a namespace's `path` replace the blueprint's or namespace's own.
      ...(given !== undefined && (call === '.register_blueprint(' || call === '.add_namespace(')
        ? { replacesOwn: true }
        : {}),
      ...(bound?.under !== undefined ? { servedUnder: bound.under } : {}),
    });
  }
  // An `Api(bp)` of a blueprint made in another module serves where that blueprint does.
  for (const m of calls.includes('Api(') ? calls.matchAll(apiOfBlueprint) : []) {
    const blueprint = m[2] as string;
    names ??= blueprintIndex(calls, mounting);
    if (names.made.has(blueprint)) continue;
    out.push({
      prefix: '',
      line: callLine(m.index),
      name: null,
      spec: null,
      func: '',
      servedUnder: blueprint,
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
  // A URL list included inside `i18n_patterns()` is served under the language code too.
  const spans = languagePrefixed(clean);
  const language = (at: number): string =>
    spans.some((l) => l.start < at && at < l.end) ? '/<language_code>' : '';
  for (const { index, m } of included) {
    out.push({
      prefix: language(index) + normMountPrefix(urlPath(m[1], m[3])),
      line: line(index),
      name: null,
      spec: (m[5] ?? m[7]) as string,
      func: '',
    });
  }
  if (clean.includes('.urls')) out.push(...routerMounts(clean, line, language));
  if (clean.includes('nclude(')) out.push(...moduleMounts(clean, line, language));
  return out;
}

const includedName =
  /(re_path|path|url)\(\s*[rRuU]?(['"])((?:\\.|(?!\2)[^\\\n])*)\2\s*,\s*include\(\s*(?:\(\s*)?([A-Za-z_]\w*)\s*[,)]/;

/**
 * The URL modules a text includes as imported modules (`from shop import urls as shop_urls`,
 * then `path("shop/", include(shop_urls))`); a name the text binds to a list of its own is
 * that list, read where it is.
 */
function moduleMounts(
  clean: string,
  line: (at: number) => number,
  language: (at: number) => string,
): RouteMount[] {
  const lists = new Set([...clean.matchAll(boundList)].map((b) => b[1] as string));
  const out: RouteMount[] = [];
  for (const { index, m } of scan(clean, includeStart, includedName, {
    before: wordStart,
    window: 2000,
  })) {
    const name = m[4] as string;
    if (lists.has(name)) continue;
    out.push({
      prefix: language(index) + normMountPrefix(urlPath(m[1], m[3])),
      line: line(index),
      name,
      spec: null,
      func: '',
    });
  }
  return out;
}

const includedUrls =
  /(re_path|path|url)\(\s*[rRuU]?(['"])((?:\\.|(?!\2)[^\\\n])*)\2\s*,\s*include\(\s*(?:\(\s*)?([A-Za-z_][\w.]*)$/;
const listedUrls =
  /^[ \t]*urlpatterns[ \t]*(?::[^=\n]*)?\+?=(?:[^\n]*?\+)?[ \t]*([A-Za-z_][\w.]*)$/;

/**
 * The REST framework routers of other modules whose URLs a text serves: included under a
 * prefix (`path("api/", include(api.router.urls))`) or made its URL list (`urlpatterns +=
 * router.urls`). The module that fills the router is served where it is mounted.
 */
function routerMounts(
  clean: string,
  line: (at: number) => number,
  language: (at: number) => string,
): RouteMount[] {
  const out: RouteMount[] = [];
  const local = drfRouters(clean);
  for (let index = clean.indexOf('.urls'); index >= 0; index = clean.indexOf('.urls', index + 5)) {
    if (/[\w'"]/.test(clean[index + 5] ?? '')) continue;
    const lineStart = Math.max(clean.lastIndexOf('\n', index) + 1, index - 300);
    const m =
      includedUrls.exec(clean.slice(Math.max(0, index - 300), index)) ??
      listedUrls.exec(clean.slice(lineStart, index));
    if (!m) continue;
    const name = (m.length > 2 ? m[4] : m[1]) as string;
    if (local.has(name)) continue;
    out.push({
      prefix: language(index) + (m.length > 2 ? normMountPrefix(urlPath(m[1], m[3])) : ''),
      line: line(index),
      name,
      spec: null,
      func: '',
    });
  }
  return out;
}

/**
 * The ")" that closes the call opened at `open`, at most `limit` characters on, brackets inside
 * strings and comments not counted; -1 when none does (or `open` is inside a string).
 */
function findClose(text: string, open: number, limit: number): number {
  return matchingClose(pythonCode(text), open, open + limit);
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
// Django's LogoutView logs out on POST only (GET was dropped in Django 5.0); a RedirectView
// answers every method.
const genericViewMethods: ReadonlyMap<string, readonly string[]> = new Map(
  [
    ['GET', 'TemplateView ListView DetailView ArchiveIndexView YearArchiveView MonthArchiveView'],
    ['GET', 'WeekArchiveView DayArchiveView TodayArchiveView DateDetailView'],
    ['GET', 'PasswordResetDoneView PasswordResetCompleteView PasswordChangeDoneView'],
    ['GET POST', 'FormView CreateView UpdateView LoginView PasswordChangeView'],
    ['GET POST', 'PasswordResetView PasswordResetConfirmView'],
    ['GET POST DELETE', 'DeleteView BaseDeleteView'],
    ['GET', 'BaseDetailView BaseListView'],
    ['GET POST', 'BaseCreateView BaseUpdateView BaseFormView'],
    ['POST', 'LogoutView ObtainAuthToken'],
    ['ANY', 'RedirectView'],
    ['POST', 'CreateAPIView'],
    ['GET', 'ListAPIView RetrieveAPIView'],
    ['DELETE', 'DestroyAPIView'],
    ['PUT PATCH', 'UpdateAPIView'],
    ['GET POST', 'ListCreateAPIView'],
    ['GET PUT PATCH', 'RetrieveUpdateAPIView'],
    ['GET DELETE', 'RetrieveDestroyAPIView'],
    ['GET PUT PATCH DELETE', 'RetrieveUpdateDestroyAPIView'],
    // The schema and its pages from drf-spectacular, the generator the REST framework's own
    // documentation points to, and django-filter's FilterView, a ListView with a filter form.
    ['GET', 'SpectacularAPIView SpectacularJSONAPIView SpectacularYAMLAPIView'],
    ['GET', 'SpectacularSwaggerView SpectacularSwaggerSplitView SpectacularRedocView'],
    ['GET', 'FilterView'],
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
 * A base class that a Python text imports from another module of the repository, by the
 * local name: the text of that module, the class's name there, and how that module's own
 * imports are followed. Null when the name is no such class.
 */
export type PyOutside = (
  local: string,
) => { text: string; name: string; outside: PyOutside } | null;

/** A class or function of a Python text (comments and docstrings blanked), by its name. */
interface PyDefinition {
  lines: string[];
  at: number;
  /** the last line of its head */
  last: number;
  kind: string;
  indent: number;
  bases: string[];
}

// The classes a view's bases lead to are looked up at most this many times for one view, so a
// web of classes each naming many others is not walked through every path.
const maxVisits = 64;

// The lines of a text: one view's classes are looked up in the same text.
const definitionLines = keptByText((text) => pythonClean(text).split('\n'));

function pyDefinition(text: string, name: string): PyDefinition | null {
  if (!/^\w+$/.test(name) || !text.includes(name)) return null;
  const lines = definitionLines(text);
  const head = new RegExp(
    `^([ \\t]*)(class|def|async\\s+def)\\s+${name}\\b\\s*(?:\\(([^)]*)\\)?)?`,
  );
  const at = lines.findIndex((l) => head.test(l));
  if (at < 0) return null;
  const m = head.exec(lines[at] as string)!;
  // The bases may run over several lines (`class ItemList(\n    LoginRequiredMixin,\n    ListView,\n):`).
  let list = m[3] ?? '';
  let last = at;
  if (m[3] !== undefined && !m[0].endsWith(')'))
    for (let i = at + 1; i < lines.length && i <= at + 50; i++) {
      const l = lines[i] as string;
      const close = l.indexOf(')');
      list += ',' + (close < 0 ? l : l.slice(0, close));
      last = i;
      if (close >= 0) break;
    }
  // A generic base is named with its type arguments (`ModelViewSet[Tag]`): the class is the base.
  const bases = [
    ...new Set(
      splitTopLevel(list, ',')
        .map(
          (b) =>
            b
              .trim()
              .replace(/\[[\s\S]*\]$/, '')
              .split('.')
              .pop() ?? '',
        )
        .filter((b) => /^\w+$/.test(b)),
    ),
  ];
  return { lines, at, last, kind: m[2] as string, indent: (m[1] as string).length, bases };
}

/** The name a text imports under the alias `name` (`from x import Name as name`), or null. */
function importedAs(lines: readonly string[], name: string): string | null {
  const alias = new RegExp(`\\b(\\w+)\\s+as\\s+${name}\\b`);
  for (const l of lines) {
    if (!/^\s*(?:from|import)\b/.test(l) && !/^\s+\w+\s+as\s+\w+\s*,?\s*$/.test(l)) continue;
    const m = alias.exec(l);
    if (m) return m[1] as string;
  }
  return null;
}

/**
 * The lines of a class's own body (its first level of statements, and the decorators of its
 * methods joined to them), each with its line index.
 */
function classBody(d: PyDefinition): { text: string; i: number; decorators: string }[] {
  const out: { text: string; i: number; decorators: string }[] = [];
  let body = -1;
  let decorators = '';
  // Brackets a decorator's arguments leave open: its closing line may stand at the body's
  // indentation (`@action(\n    methods=["post"],\n)`).
  let open = 0;
  for (let i = d.last + 1; i < d.lines.length; i++) {
    const l = d.lines[i] as string;
    if (l.trim() === '') continue;
    const own = l.length - l.trimStart().length;
    if (own <= d.indent) break;
    if (body < 0) body = own;
    if (open > 0 && decorators !== '') {
      decorators += ' ' + l.trim();
      open += bracketBalance(l);
      continue;
    }
    if (own !== body) {
      // A decorator's arguments may run over several lines.
      if (decorators !== '') decorators += ' ' + l.trim();
      continue;
    }
    const t = l.trimStart();
    if (t.startsWith('@')) {
      decorators += (decorators === '' ? '' : '\n') + t;
      open = Math.max(0, bracketBalance(t));
      continue;
    }
    out.push({ text: t, i, decorators });
    decorators = '';
  }
  return out;
}

/** How many more brackets a line opens than it closes, quoted texts left out. */
function bracketBalance(line: string): number {
  let n = 0;
  for (let i = 0; i < line.length; i++) {
    const c = line[i] as string;
    if (c === '"' || c === "'") i = stringEnd(line, i);
    else if (c === '(' || c === '[' || c === '{') n++;
    else if (c === ')' || c === ']' || c === '}') n--;
  }
  return n;
}

/** The methods a class's `http_method_names = [...]` allows, or null when it sets none. */
function allowedMethods(body: readonly { text: string }[]): Set<string> | null {
  for (const { text } of body) {
    const m = /^http_method_names\s*(?::[^=]*)?=\s*[[(]([^\])]*)[\])]/.exec(text);
    if (m) return new Set(quotedWords(m[1] as string).map((x) => x.toUpperCase()));
  }
  return null;
}

/** The methods a Flask class view lists itself (`methods = ["GET", "POST"]`), or null. */
function listedMethods(body: readonly { text: string }[]): string[] | null {
  for (const { text } of body) {
    const m = /^methods\s*(?::[^=]*)?=\s*[[({]([^\])}]*)[\])}]/.exec(text);
    if (m) return quotedWords(m[1] as string).map((x) => x.toUpperCase());
  }
  return null;
}

/**
 * The HTTP methods a Django or Flask view of a Python text serves, by its name: a class's own
 * `def get`/`def post`/… methods with those of the generic views it inherits (also through a
 * class of the same text), within its `http_method_names`, or the `methods` a Flask view class
 * lists, or a function's decorators (`@api_view(['GET'])`, `@require_POST`). `ANY` for a view
 * that answers every method. Empty when the text says nothing about them.
 */
export function pythonViewMethods(
  text: string,
  name: string,
  outside?: PyOutside,
  depth = 0,
  visits = { left: maxVisits },
): string[] {
  if (depth > 3 || --visits.left < 0) return [];
  const d = pyDefinition(text, name);
  // A generic view named as it is (`auth_views.LogoutView.as_view()`) serves its own methods.
  if (!d) return [...(genericViewMethods.get(name) ?? [])];
  const found = new Set<string>();
  if (d.kind !== 'class') {
    for (let i = d.at - 1; i >= 0 && /^\s*@/.test(d.lines[i] as string); i--) {
      const line = (d.lines[i] as string).trim();
      for (const [pattern, methods] of decoratorMethods) {
        const m = pattern.exec(line);
        if (m) for (const x of methods ?? quotedWords(m[1] as string)) found.add(x.toUpperCase());
      }
    }
    return methodOrder.filter((x) => found.has(x));
  }
  const body = classBody(d);
  const listed = listedMethods(body);
  if (listed !== null) return methodOrder.filter((x) => listed.includes(x));
  for (const { text: t } of body) {
    const def = /^(?:async\s+)?def\s+(\w+)\s*\(/.exec(t);
    if (def && httpMethodNames.includes(def[1] as string))
      found.add((def[1] as string).toUpperCase());
  }
  for (const base of d.bases) {
    // `class LogoutView(auth_views.LogoutView)` extends the framework's view of that name, and
    // an alias (`import LogoutView as BaseLogout`) stands for it too.
    const alias = base === name ? base : importedAs(d.lines, base);
    const generic = alias === null ? undefined : genericViewMethods.get(alias);
    const there = generic || pyDefinition(text, base) ? null : outside?.(base);
    const methods =
      generic ??
      (there
        ? pythonViewMethods(there.text, there.name, there.outside, depth + 1, visits)
        : pythonViewMethods(text, base, outside, depth + 1, visits));
    for (const x of methods) found.add(x);
  }
  const allowed = allowedMethods(body);
  if (found.has('ANY')) {
    if (allowed === null) return ['ANY'];
    for (const x of methodOrder) found.add(x);
  }
  return methodOrder.filter((x) => found.has(x) && (allowed === null || allowed.has(x)));
}

// The actions the REST framework's viewsets and their mixins give, and the method and route
// (list or detail) of each.
const viewsetActions: ReadonlyMap<string, readonly string[]> = new Map([
  ['ModelViewSet', ['list', 'create', 'retrieve', 'update', 'partial_update', 'destroy']],
  ['ReadOnlyModelViewSet', ['list', 'retrieve']],
  ['ViewSet', []],
  ['GenericViewSet', []],
  ['ViewSetMixin', []],
  ['ListModelMixin', ['list']],
  ['CreateModelMixin', ['create']],
  ['RetrieveModelMixin', ['retrieve']],
  ['UpdateModelMixin', ['update', 'partial_update']],
  ['DestroyModelMixin', ['destroy']],
]);
const actionRoutes: readonly [action: string, method: string, detail: boolean][] = [
  ['list', 'GET', false],
  ['create', 'POST', false],
  ['retrieve', 'GET', true],
  ['update', 'PUT', true],
  ['partial_update', 'PATCH', true],
  ['destroy', 'DELETE', true],
];

/** The routes a viewset serves: its list and detail methods, its lookup, its extra actions. */
export interface ViewsetRoutes {
  list: string[];
  detail: string[];
  lookup: string;
  extra: { detail: boolean; path: string; methods: string[] }[];
}

interface ViewsetParts {
  actions: Set<string>;
  lookup: string | null;
  extra: Map<string, { detail: boolean; path: string; methods: string[] }>;
  allowed: Set<string> | null;
  known: boolean;
}

function viewsetParts(
  text: string,
  name: string,
  outside: PyOutside | undefined,
  depth: number,
  visits = { left: maxVisits },
): ViewsetParts | null {
  const framework = viewsetActions.get(name);
  if (framework)
    return {
      actions: new Set(framework),
      lookup: null,
      extra: new Map(),
      allowed: null,
      known: true,
    };
  if (depth > 3 || --visits.left < 0) return null;
  const d = pyDefinition(text, name);
  if (d && d.bases.includes(name)) return null;
  if (!d || d.kind !== 'class') return null;
  const parts: ViewsetParts = {
    actions: new Set(),
    lookup: null,
    extra: new Map(),
    allowed: null,
    known: false,
  };
  // The bases first, so that the class's own statements override what it inherits.
  for (const base of d.bases) {
    const real = importedAs(d.lines, base) ?? base;
    const there = !viewsetActions.has(real) && !pyDefinition(text, base) ? outside?.(base) : null;
    const inherited = there
      ? viewsetParts(there.text, there.name, there.outside, depth + 1, visits)
      : viewsetParts(text, real, outside, depth + 1, visits);
    if (!inherited) continue;
    parts.known ||= inherited.known;
    for (const a of inherited.actions) parts.actions.add(a);
    parts.lookup = inherited.lookup ?? parts.lookup;
    for (const [k, v] of inherited.extra) parts.extra.set(k, v);
    parts.allowed = inherited.allowed ?? parts.allowed;
  }
  const body = classBody(d);
  // The URL's keyword is `lookup_url_kwarg` where the class sets it, else `lookup_field`.
  const lookups = new Map<string, string>();
  for (const { text: t, decorators } of body) {
    const lookup = /^lookup_(field|url_kwarg)\s*=\s*['"](\w+)['"]/.exec(t);
    if (lookup) lookups.set(lookup[1] as string, lookup[2] as string);
    const def = /^(?:async\s+)?def\s+(\w+)\s*\(/.exec(t);
    if (!def) continue;
    const fn = def[1] as string;
    if (actionRoutes.some(([a]) => a === fn)) {
      parts.actions.add(fn);
      parts.known = true;
    }
    for (const dec of decorators.split('\n')) {
      const action = /^@(?:[\w.]+\.)?action\((.*)\)\s*$/.exec(dec);
      if (action) {
        const args = action[1] as string;
        const methods = /\bmethods\s*=\s*[[(]([^\])]*)[\])]/.exec(args);
        const path = /\burl_path\s*=\s*r?['"]([^'"]*)['"]/.exec(args);
        parts.extra.set(fn, {
          detail: /\bdetail\s*=\s*True\b/.test(args),
          path: path ? regexRoutePath(path[1] as string) : fn,
          methods: methods
            ? quotedWords(methods[1] as string).map((x) => x.toUpperCase())
            : ['GET'],
        });
        parts.known = true;
      }
      // `@publish.mapping.delete`: one more method for the action `publish`.
      const mapping = /^@(\w+)\.mapping\.(\w+)\b/.exec(dec);
      const target = mapping ? parts.extra.get(mapping[1] as string) : undefined;
      if (target) target.methods.push((mapping![2] as string).toUpperCase());
    }
  }
  parts.lookup = lookups.get('url_kwarg') ?? lookups.get('field') ?? parts.lookup;
  parts.allowed = allowedMethods(body) ?? parts.allowed;
  return parts;
}

/**
 * The routes a REST framework viewset of a Python text serves, by its name: the list route's
 * and the detail route's methods from the actions it has (its own `list`, `retrieve`, … and
 * those of `ModelViewSet`, `ReadOnlyModelViewSet` and the model mixins it inherits, also
 * through classes of the same text), within its `http_method_names`; its lookup
 * (`lookup_url_kwarg`, `lookup_field`, else "pk"); and the routes of its `@action`s. Null when
 * the text says nothing about it.
 */
export function pythonViewsetRoutes(
  text: string,
  name: string,
  outside?: PyOutside,
): ViewsetRoutes | null {
  const parts = viewsetParts(text, name, outside, 0);
  if (!parts || !parts.known) return null;
  const allowed = (m: string) => parts.allowed === null || parts.allowed.has(m);
  const of = (detail: boolean) =>
    actionRoutes
      .filter(([a, m, d]) => d === detail && parts.actions.has(a) && allowed(m))
      .map(([, m]) => m);
  return {
    list: of(false),
    detail: of(true),
    lookup: parts.lookup ?? 'pk',
    extra: [...parts.extra.values()]
      .map((e) => ({
        ...e,
        methods: methodOrder.filter((m) => e.methods.includes(m) && allowed(m)),
      }))
      .filter((e) => e.methods.length > 0),
  };
}

/**
 * The top-level arguments of a call, from the text between its brackets: the positional ones
 * in order and the keyword ones by name, each as written (brackets and strings kept whole).
 */
function callArguments(args: string): { positional: string[]; named: Map<string, string> } {
  const positional: string[] = [];
  const named = new Map<string, string>();
  const take = (part: string) => {
    const p = part.trim();
    if (p === '') return;
    const kw = /^([A-Za-z_]\w*)\s*=(?!=)\s*([\s\S]*)$/.exec(p);
    if (kw) named.set(kw[1] as string, (kw[2] as string).trim());
    else positional.push(p);
  };
  // Split at the commas of the code (strings and comments blanked), each part taken from the text.
  let from = 0;
  for (const part of splitTopLevel(pythonCodeOnce(args), ',')) {
    take(args.slice(from, from + part.length));
    from += part.length + 1;
  }
  return { positional, named };
}

/** The text a Python string literal holds (raw and byte prefixes allowed), or null. */
function literal(expr: string): string | null {
  const m = /^[rRbBuU]?(['"])([^'"\n]*)\1$/.exec(expr.trim());
  return m ? (m[2] as string) : null;
}

/**
 * A path prefix written as a Python expression: a text, an f-string, a name, or a sum of them
 * (`settings.API_V1_STR`, `env.base_path() + "/api/v1"`, `f"{BASE}/v2"`). A name is read
 * through one level: the repository's text constant of its last part. When one cannot be
 * read, only the texts after it are kept, as the known tail of the prefix (a path shorter than
 * the true one, never another one), and only where that tail starts a segment; null when
 * nothing is known.
 */
export function prefixOf(expr: string, constants?: ReadonlyMap<string, string>): string | null {
  const parts = expressionParts(expr, constants);
  const unknown = parts.lastIndexOf(null);
  const tail = parts.slice(unknown + 1).join('');
  if (unknown >= 0 && !tail.startsWith('/')) return null;
  return normMountPrefix(tail);
}

/**
 * A route's rule written as a Python expression, read as `prefixOf` reads a prefix but only
 * where every part is known (a rule missing its head would be another path), slashes kept as
 * written; null otherwise.
 */
function routeOf(expr: string, constants?: ReadonlyMap<string, string>): string | null {
  const text = literal(expr);
  if (text !== null) return text;
  const parts = expressionParts(expr, constants);
  return parts.includes(null) ? null : parts.join('');
}

/** The texts a sum of texts, f-strings and names is made of, null for each part not known. */
function expressionParts(expr: string, constants?: ReadonlyMap<string, string>): (string | null)[] {
  const parts: (string | null)[] = [];
  for (const term of splitTopLevel(expr, '+')) {
    const t = term.trim();
    const text = literal(t);
    if (text !== null) {
      parts.push(text);
      continue;
    }
    const f = /^[fF][rR]?(['"])([^'"\n]*)\1$/.exec(t);
    if (f) {
      for (const piece of (f[2] as string).split(/(\{[^{}]*\})/))
        parts.push(piece.startsWith('{') ? nameValue(piece.slice(1, -1), constants) : piece);
      continue;
    }
    parts.push(nameValue(t, constants));
  }
  return parts;
}

function nameValue(expr: string, constants?: ReadonlyMap<string, string>): string | null {
  // A setting read from the application's configuration by its key (`app.config["PREFIX"]`)
  // is the repository's constant of that name.
  const key = /^[A-Za-z_][\w.]*\.config\[\s*(['"])([A-Za-z_]\w*)\1\s*\]$/.exec(expr.trim());
  if (key) return constants?.get(key[2] as string) ?? null;
  const name = /^([A-Za-z_][\w.]*)(?:\(\s*\))?$/.exec(expr.trim());
  if (!name) return null;
  return constants?.get((name[1] as string).split('.').pop() as string) ?? null;
}

const callRouteStart = /\.add_url_rule\(|\.add_api_route\(|\.add_resource\(|\bRoute\(|\bMount\(/g;

interface CallRoute {
  method: string;
  path: string;
  at: number;
  receiver?: string;
  view?: string;
}

/**
 * Routes a Python text declares by calls: Flask's `add_url_rule(rule, endpoint, view_func,
 * methods=…)` (a class view's `as_view()` serves its class's methods), FastAPI's
 * `add_api_route(path, endpoint, methods=…)`, Flask-RESTful/RESTX `add_resource(Resource,
 * "/a", "/b")`, and Starlette's `Route(path, endpoint, methods=…)` tables, under the
 * `Mount(path, routes=[…])` they stand in.
 */
function pythonCallRoutes(text: string, constants?: ReadonlyMap<string, string>): CallRoute[] {
  if (!/add_url_rule\(|add_api_route\(|add_resource\(|Route\(/.test(text)) return [];
  const out: CallRoute[] = [];
  const mounts: { start: number; end: number; prefix: string }[] = [];
  const calls = scan(text, callRouteStart, callRouteStart, { window: 20 });
  // A call's arguments are read within a bounded window; a `Mount`'s route table may be long,
  // and its brackets are matched all at once, in time linear in the text.
  const opens = calls.map(({ index, m }) => index + m[0].length - 1);
  const closes = matchingCloses(text, opens, 2000);
  const tables: number[] = [];
  const tablePrefix: string[] = [];
  for (const [k, { index, m }] of calls.entries()) {
    const open = opens[k] as number;
    const kind = m[0].replace(/[.(]/g, '');
    if (kind === 'Mount') {
      const head = text.slice(open + 1, open + 2000);
      const prefix = literal(splitTopLevel(head, ',')[0] ?? '');
      const table = /\broutes\s*=\s*\[/.exec(head);
      if (prefix !== null && table) {
        tables.push(open + 1 + table.index + table[0].length - 1);
        tablePrefix.push(prefix);
      }
      continue;
    }
    const close = closes[k] as number;
    if (close < 0) continue;
    const args = callArguments(text.slice(open + 1, close));
    const receiver = kind.startsWith('add_')
      ? /(\w+)$/.exec(text.slice(Math.max(0, index - 100), index))?.[1]
      : undefined;
    const methods = args.named.get('methods');
    const listed = methods === undefined ? null : quotedWords(methods).map((x) => x.toUpperCase());
    if (kind === 'add_resource') {
      const view = /^[A-Za-z_][\w.]*$/.exec(args.positional[0] ?? '')?.[0];
      for (const p of args.positional.slice(1)) {
        const route = routeOf(p, constants);
        if (route !== null)
          out.push({ method: 'ANY', path: route, at: index, receiver, view: lastName(view) });
      }
      continue;
    }
    const route = routeOf(
      args.positional[0] ?? args.named.get(kind === 'add_url_rule' ? 'rule' : 'path') ?? '',
      constants,
    );
    if (route === null) continue;
    const endpoint =
      kind === 'add_url_rule'
        ? (args.named.get('view_func') ?? args.positional[2])
        : (args.positional[1] ?? args.named.get('endpoint'));
    if (endpoint === undefined && kind === 'Route') continue;
    // A class view serves the methods its class has; a function, GET unless told. The view
    // may be made first and bound to a name (`item = ItemAPI.as_view("item")`).
    const classView =
      /^([A-Za-z_][\w.]*)\.as_view\(/.exec(endpoint ?? '')?.[1] ??
      (kind === 'add_url_rule' ? boundView(text, endpoint) : undefined) ??
      (kind === 'Route' ? /^(?:[\w.]*\.)?[A-Z]\w*$/.exec(endpoint ?? '')?.[0] : undefined);
    for (const method of listed ?? ['GET'])
      out.push({
        method,
        path: route,
        at: index,
        receiver,
        ...(listed === null && classView !== undefined ? { view: lastName(classView) } : {}),
      });
  }
  const tableEnds = matchingCloses(text, tables, 1_000_000);
  for (const [k, start] of tables.entries()) {
    const end = tableEnds[k] as number;
    if (end > 0) mounts.push({ start, end, prefix: tablePrefix[k] as string });
  }
  if (mounts.length === 0) return out;
  return out.map((r) => {
    let prefix = '';
    for (const mt of mounts)
      if (mt.start < r.at && r.at < mt.end) prefix += normMountPrefix(mt.prefix);
    return prefix === '' ? r : { ...r, path: joinServed(prefix, r.path) };
  });
}

/** The class of a view made by `name = Class.as_view(…)` on a line of its own, if one is. */
function boundView(text: string, name: string | undefined): string | undefined {
  if (name === undefined || !/^[A-Za-z_]\w*$/.test(name)) return undefined;
  const made = new RegExp(`^[ \\t]*${name}[ \\t]*=[ \\t]*([A-Za-z_][\\w.]*)\\.as_view\\(`, 'm');
  return made.exec(text)?.[1];
}

const lastName = (name: string | undefined): string | undefined =>
  name === undefined ? undefined : name.split('.').pop();
