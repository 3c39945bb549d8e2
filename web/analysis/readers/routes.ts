// HTTP endpoints read out of source text, one reader per web framework family, and the
// prefixes under which routers are mounted in other files. Purely textual: no code is run or
// parsed; comments are blanked first so commented-out routes do not count, while offsets and
// line numbers stay valid. Every scan is bounded, so hostile text cannot make it backtrack.

import { type Resolver } from './imports';
import { importMap } from './pages';
import { braceSpans, scan, wordStart } from '../text/scan';
import { isTestPath } from './fileChoice';
import { baseName, languageOf, lineIndex, stripComments } from '../text/text';
import { singular } from '../text/words';

export interface RouteFound {
  method: string;
  path: string;
  line: number;
}

export interface RouteMount {
  prefix: string;
  line: number;
  name: string | null;
  spec: string | null;
  func: string;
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
}

// The patterns of the readers, written once: a pattern written inside a function is a new
// object at every call, and each new object costs `scan` a look-up of its twins.
const decoratorStart = /@/g;
const routeDecorator =
  /@\w+\.(get|post|put|patch|delete|route)\(\s*(['"])([^'"\n]*)\2([\s\S]*?)\)[ \t]*\r?\n\s*(?=@|(?:async\s+)?def\b)/;
const urlStart = /re_?path\(|url\(|path\(/g;
const urlPattern = /(?:re_?path|url|path)\(\s*r?(['"])([^'"\n]*)\1/;
const registerStart = /\.register\(/g;
const registerPattern = /\.register\(\s*r?(['"])([^'"\n]*)\1/;

function pythonRoutes(path: string, text: string): Raw[] {
  const out: Raw[] = [];
  for (const { index, m } of scan(text, decoratorStart, routeDecorator, { window: 1500 })) {
    const verb = m[1] as string;
    if (verb !== 'route') {
      out.push({ method: verb, path: m[3] as string, at: index });
      continue;
    }
    const methods = /methods\s*=\s*[[(]([^\])]*)[\])]/.exec(m[4] as string);
    const list = methods ? quotedWords(methods[1] as string) : ['GET'];
    for (const method of list) out.push({ method, path: m[3] as string, at: index });
  }
  if (baseName(path) === 'urls.py') {
    for (const { index, m } of scan(text, urlStart, urlPattern, {
      before: wordStart,
      window: Infinity,
    })) {
      const after = text.slice(index + m[0].length, index + m[0].length + 40);
      if (/^\s*,?\s*include\(/.test(after)) continue;
      const cleaned = (m[2] as string)
        .replace(/^\^/, '')
        .replace(/\$$/, '')
        .replace(/\(\?P<(\w+)>[^)]*\)/g, '<$1>')
        .replace(/\/\?/g, '/');
      out.push({ method: 'ANY', path: cleaned, at: index });
    }
    for (const { index, m } of scan(text, registerStart, registerPattern, { window: Infinity })) {
      out.push({ method: 'ANY', path: `${m[2] as string}/`, at: index });
    }
  }
  return out;
}

type Frame =
  | { kind: 'resources' | 'resource'; base: string; param: string }
  | { kind: 'scope'; path: string }
  | { kind: 'collection' | 'member' | 'other' };

const railsOption =
  /\b(only|except|param|path|on|module|controller|as):\s*(%[iwIW]\[[^\]]*\]|\[[^\]]*\]|'[^']*'|"[^"]*"|:\w+)/g;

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

function railsPrefix(stack: readonly Frame[]): string {
  let prefix = '';
  stack.forEach((f, i) => {
    if (f.kind === 'scope') prefix = joinRoute(prefix, f.path);
    else if (f.kind === 'resource') prefix = joinRoute(prefix, f.base);
    else if (f.kind === 'resources') {
      const next = stack[i + 1];
      if (next?.kind === 'collection') prefix = joinRoute(prefix, f.base);
      else if (next?.kind === 'member') prefix = joinRoute(prefix, `${f.base}/:${f.param}`);
      else {
        const one = f.base.endsWith('ies') ? f.base.slice(0, -3) + 'y' : f.base.replace(/s$/, '');
        prefix = joinRoute(prefix, `${f.base}/:${one}_${f.param}`);
      }
    }
  });
  return prefix;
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
  const stack: Frame[] = [];
  text.split('\n').forEach((raw, n) => {
    let line = raw.trim();
    if (/^end\b/.test(line)) {
      stack.pop();
      return;
    }
    const cut = trailingDo(line);
    const hasDo = cut >= 0;
    if (hasDo) line = line.slice(0, cut);
    const options = new Map<string, string[]>();
    for (const m of line.matchAll(railsOption))
      options.set(m[1] as string, optionWords(m[2] as string));
    const bare = line.replace(railsOption, ' ');
    let frame: Frame | null = null;
    const head =
      /^(resources|resource|scope|namespace|collection|member|get|post|put|patch|delete)\b(.*)$/.exec(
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
        const prefix = railsPrefix(stack);
        for (const name of names) {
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
      } else {
        const target = /^\s*(?::(\w+)|['"]([^'"]*)['"])/.exec(rest);
        if (target) {
          const on = options.get('on')?.[0];
          const top = stack[stack.length - 1];
          const below = stack[stack.length - 2];
          const inResource = (f: Frame | undefined) =>
            f?.kind === 'resources' || f?.kind === 'resource';
          let frames: Frame[] | null = null;
          if (on !== undefined) {
            if ((on === 'collection' || on === 'member') && inResource(top))
              frames = [...stack, { kind: on }];
          } else if (target[1] !== undefined) {
            if ((top?.kind === 'collection' || top?.kind === 'member') && inResource(below))
              frames = stack;
          } else frames = stack;
          if (frames) {
            const p = (target[1] ?? target[2]) as string;
            out.push({
              method: word.toUpperCase(),
              path: joinRoute(railsPrefix(frames), p),
              line: n + 1,
            });
          }
        }
      }
    }
    if (hasDo) stack.push(frame ?? { kind: 'other' });
  });
  return out;
}

const phpStart = /Route::/g;
const phpRoute = /Route::(get|post|put|patch|delete|any)\(\s*(['"])([^'"\n]*)\2/;
const phpMatchStart = /Route::match/g;
const phpMatch = /Route::match\(\s*\[([^\]\n]*)\]\s*,\s*(['"])([^'"\n]*)\2/;
const phpResource =
  /Route::(resource|apiResource)\(\s*(['"])([^'"\n]*)\2\s*,\s*(['"])[^'"\n]*\4([^;]*)/;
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
  /@(RequestMapping|GetMapping|PostMapping|PutMapping|PatchMapping|DeleteMapping)(\([^)\n]*\))?/;

function springRoutes(text: string): Raw[] {
  if (!/Mapping\b/.test(text)) return [];
  const out: Raw[] = [];
  let prefix = '';
  for (const { index, m } of scan(text, decoratorStart, springMapping, { window: Infinity })) {
    const args = m[2] ?? '';
    const path = annotationPath(args);
    const kind = m[1] as string;
    if (kind === 'RequestMapping') {
      const end = index + m[0].length;
      if (beginsType(text.slice(end, end + 300))) {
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

const nestDecorator = /@(Controller|Get|Post|Put|Patch|Delete|All)\b(\(([^)\n]*)\))?/;

function nestRoutes(text: string): Raw[] {
  const out: Raw[] = [];
  let prefix = '';
  for (const { index, m } of scan(text, decoratorStart, nestDecorator, { window: Infinity })) {
    const first = quotedWords(m[3] ?? '')[0];
    if (m[1] === 'Controller') {
      prefix = first ?? '';
      continue;
    }
    const method = m[1] === 'All' ? 'ANY' : (m[1] as string).toUpperCase();
    out.push({ method, path: joinRoute(prefix, first ?? ''), at: index });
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
const methodCall = /\.(get|post|put|patch|delete|all)\(\s*(['"`])([^'"`\n]*)\2/;
const exportStart = /export/g;
const exportedName = /export\s+(?:async\s+)?(?:function\s*\*?\s*|const\s+|let\s+|var\s+)([A-Z]+)\b/;
const useStart = /\.use\(/g;
const useMount =
  /\.use\(\s*(['"`])([^'"`]+)\1\s*,\s*(?:require\(\s*['"]([^'"]+)['"]\s*\)|([\w$.]+))\s*[,)]/;

function callRoutes(text: string): Raw[] {
  // Whether an "...Api" receiver counts depends on server hints in the file: looked for only
  // when such a receiver turns up, as most files call no route method at all.
  let hints: boolean | null = null;
  const receives = (name: string): boolean => {
    if (receiverPlain.test(name)) return true;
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
    if (!receives(text.slice(s, index))) continue;
    const method = m[1] === 'all' ? 'ANY' : (m[1] as string);
    out.push({ method, path: m[3] as string, at: s });
  }
  return out;
}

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
  kind: 'func' | 'group' | 'route' | 'handle' | 'mount';
  m: RegExpExecArray;
}

const notAfterWordOrDot = (p: string): boolean => p === '' || !/[\w.]/.test(p);
const goGroup = /([A-Za-z_]\w*)\s*:?=\s*([A-Za-z_]\w*)\.Group\(\s*(["`])([^"`\n]*)\3/;
const goRoute =
  /([A-Za-z_]\w*)\.(GET|POST|PUT|PATCH|DELETE|Get|Post|Put|Patch|Delete)\(\s*(["`])([^"`\n]*)\3\s*,/;
const goHandle = /([A-Za-z_]\w*)\.HandleFunc\(\s*(["`])([^"`\n]*)\2/;
const goMount = /(\w+)\.(\w+)\(\s*(\w+)\.Group\(\s*"([^"]*)"\s*\)\s*\)/;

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

function goRoutes(text: string): Raw[] {
  const out: Raw[] = [];
  const prefixes = new Map<string, string>();
  for (const e of goEvents(text, false)) {
    const m = e.m;
    if (e.kind === 'func') prefixes.clear();
    else if (e.kind === 'group') {
      const own = m[4] as string;
      if (!validGoPath(own)) continue;
      prefixes.set(m[1] as string, joinRoute(prefixes.get(m[2] as string) ?? '', own));
    } else if (e.kind === 'route') {
      const p = m[4] as string;
      if (!validGoPath(p)) continue;
      const path = joinRoute(prefixes.get(m[1] as string) ?? '', p);
      out.push({ method: (m[2] as string).toUpperCase(), path, at: e.at });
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
      const path = joinRoute(prefixes.get(m[1] as string) ?? '', p);
      for (const method of methods.length > 0 ? methods : ['ANY'])
        out.push({ method, path, at: e.at });
    }
  }
  return out;
}

/** The routes one file serves, in the reader's order, duplicates (method, path, line) dropped. */
export function readRoutes(path: string, text: string): RouteFound[] {
  const kind = languageOf(path);
  if (kind === null || uiComponent.test(path) || isTestPath(path)) return [];
  const clean = stripComments(text, kind === 'py' || kind === 'rb' ? 'hash' : 'slash');
  const line = lineIndex(clean);
  let found: RouteFound[] = [];
  const add = (raws: Raw[]) => {
    for (const r of raws)
      found.push({ method: r.method.toUpperCase(), path: normRoutePath(r.path), line: line(r.at) });
  };
  if (kind === 'py') add(pythonRoutes(path, clean));
  else if (kind === 'rb') {
    if (baseName(path) === 'routes.rb')
      found = railsRoutes(clean).map((r) => ({ ...r, path: normRoutePath(r.path) }));
  } else if (kind === 'php') add(phpRoutes(clean));
  else if (kind === 'jvm') add(springRoutes(clean));
  else if (kind === 'go') add(goRoutes(clean));
  else if (kind === 'js') {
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
  const clean = stripComments(text, kind === 'py' ? 'hash' : 'slash');
  const line = lineIndex(clean);
  const out: RouteMount[] = [];
  if (kind === 'py') {
    for (const { index, open } of pyRouterCalls(clean)) {
      const close = findClose(clean, open, 400);
      if (close < 0) continue;
      const args = clean.slice(open + 1, close);
      const name = /^\s*([A-Za-z_][\w.]*)/.exec(args);
      if (!name) continue;
      const prefix = /\b(?:prefix|url_prefix)\s*=\s*(['"])([^'"]*)\1/.exec(args);
      out.push({
        prefix: normMountPrefix(prefix ? (prefix[2] as string) : ''),
        line: line(index),
        name: name[1] as string,
        spec: null,
        func: '',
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
    for (const { index, m } of scan(clean, useStart, useMount, {
      before: (p) => /[\w$]/.test(p),
      window: 2000,
    })) {
      out.push({
        prefix: normMountPrefix(m[2] as string),
        line: line(index),
        name: m[4] ?? null,
        spec: m[3] ?? null,
        func: '',
      });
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
    const prefixes = new Map<string, string>();
    for (const e of goEvents(clean, true)) {
      const m = e.m;
      if (e.kind === 'func') prefixes.clear();
      else if (e.kind === 'group') {
        prefixes.set(m[1] as string, joinRoute(prefixes.get(m[2] as string) ?? '', m[4] as string));
      } else if (e.kind === 'mount') {
        const spec = imports.get(m[1] as string);
        if (spec === undefined) continue;
        const prefix = joinRoute(prefixes.get(m[3] as string) ?? '', m[4] as string);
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
        if (!names.has(local))
          names.set(local, [`${from[1] as string}.${name}`, from[1] as string]);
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
  const walk = (file: string, prefix: string, path: Set<string>) => {
    for (const e of mounted.get(file) ?? []) {
      if (path.has(e.file)) continue;
      const p = prefix + e.prefix;
      if (!out.has(e.file)) out.set(e.file, p);
      path.add(e.file);
      walk(e.file, p, path);
      path.delete(e.file);
    }
  };
  for (const r of roots) walk(r, '', new Set([r]));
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

/** First and last line of a Go function "func <name>(": from its line to its closing brace. */
export function goFunctionLines(text: string, name: string): [number, number] | null {
  const clean = stripComments(text, 'slash');
  const at = clean.search(new RegExp(`\\bfunc\\s+${name.replace(/\W/g, '')}\\(`));
  if (at < 0) return null;
  const open = clean.indexOf('{', at);
  if (open < 0) return null;
  const close = braceSpans(clean).get(open);
  if (close === undefined) return null;
  const line = lineIndex(clean);
  return [line(at), line(close)];
}
