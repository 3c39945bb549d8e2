// Express and its kin (Fastify, Hono, Koa): route calls on routers and applications, `.route()`
// chains, and the routers a file mounts with `.use()`, a router the same file mounts carrying
// that mount's prefix.

import { matchingClose, scan, stringEnd } from '../../text/scan';
import {
  joinRoute,
  normMountPrefix,
  quotedWords,
  splitTopLevel,
  type Raw,
  type RouteMount,
} from './shared';
import { mayBePath, ownConstant, pathExpression } from './values';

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

const methodCallStart = /\.(?:get|post|put|patch|delete|head|all)[(<]/g;
// A route call has a handler after its path or array of paths: `app.get('title')` reads a
// setting. TypeScript may give the call type arguments (`router.get<{ id: string }>(…)`).
const methodCall =
  /\.(get|post|put|patch|delete|head|all)(?:<[^()]{0,400}?>)?\(\s*(?:(['"`])([^'"`\n]*)\2|(\[\s*(?:(['"`])[^'"`\n]*\5\s*,?\s*)+\]))\s*,/;

// What makes a new application or router, written as the callee of a call.
const routerMaker = /^(?:express\s*\.\s*Router|Router|express|fastify|Fastify|Hono|Koa|KoaRouter)$/;

/** For every ")" of a text, the "(" it closes, quoted texts skipped; one pass. */
function parenOpens(text: string): Map<number, number> {
  const out = new Map<number, number>();
  const open: number[] = [];
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '"' || ch === "'" || ch === '`') i = stringEnd(text, i);
    else if (ch === '(') open.push(i);
    else if (ch === ')' && open.length > 0) out.set(i, open.pop() as number);
  }
  return out;
}

/**
 * What a chain of calls starts from: a name (`app`, `this.router`), or a router made right
 * there (`express.Router()`), with the name that router is bound to ("module.exports" for an
 * export, null when it is bound to none).
 */
type ChainHead = { name: string } | { made: string | null; at?: number };

/** Reads the heads of the chains a text's calls stand in, each chain link looked at once. */
function chainHeads(text: string): (dot: number) => ChainHead | null {
  let opens: Map<number, number> | null = null;
  const memo = new Map<number, ChainHead | null>();
  const skipSpace = (i: number) => {
    while (i >= 0 && /\s/.test(text[i] as string)) i--;
    return i;
  };
  /** The start of the dotted name that ends at `end` (exclusive). */
  const dottedStart = (end: number) => {
    let s = end;
    for (;;) {
      while (s > 0 && /[\w$]/.test(text[s - 1] as string)) s--;
      if (s > 1 && text[s - 1] === '.' && /[\w$]/.test(text[s - 2] as string)) s--;
      else return s;
    }
  };
  /** The name the value starting at `start` is bound to (`const api =`, `api: Router =`). */
  const madeBinding = (start: number): string | null => {
    const i = skipSpace(start - 1);
    if (/\bexport\s+default$/.test(text.slice(Math.max(0, i - 30), i + 1))) return 'module.exports';
    if (text[i] !== '=' || /[=!<>+\-*/%&|^?]/.test(text[i - 1] ?? '')) return null;
    let end = skipSpace(i - 1) + 1;
    let s = dottedStart(end);
    const colon = skipSpace(s - 1);
    // `const api: Router = …`: the bound name stands before the type.
    if (text[colon] === ':') {
      end = skipSpace(colon - 1) + 1;
      s = dottedStart(end);
    }
    const name = text.slice(s, end);
    if (name === '') return null;
    return /^(?:module\.)?exports$/.test(name) ? 'module.exports' : name;
  };
  return (dot) => {
    const visited: number[] = [];
    let at = dot;
    let head: ChainHead | null = null;
    for (let links = 0; links < 200; links++) {
      if (memo.has(at)) {
        head = memo.get(at) ?? null;
        break;
      }
      visited.push(at);
      const j = skipSpace(at - 1);
      if (j < 0) break;
      if (/[\w$]/.test(text[j] as string)) {
        const s = dottedStart(j + 1);
        const before = skipSpace(s - 1);
        // `a().b.get(…)`: a name that is itself read off a call is no plain receiver.
        if (before >= 0 && text[before] === '.') break;
        head = { name: text.slice(s, j + 1) };
        break;
      }
      if (text[j] !== ')') break;
      opens ??= parenOpens(text);
      const open = opens.get(j);
      if (open === undefined) break;
      const s = dottedStart(open);
      const callee = text.slice(s, open).replace(/\s+/g, '');
      if (callee === '') break;
      const before = skipSpace(s - 1);
      const made = /\bnew$/.test(text.slice(Math.max(0, before - 2), before + 1)) ? before - 2 : s;
      if (routerMaker.test(callee)) {
        const start = skipSpace(made - 1) + 1;
        head = { made: madeBinding(start), at: start };
        break;
      }
      if (before >= 0 && text[before] === '.') {
        // The call is a link of the chain: its own receiver is further back.
        at = before;
        continue;
      }
      const dotAt = callee.lastIndexOf('.');
      if (dotAt > 0) head = { name: callee.slice(0, dotAt) };
      break;
    }
    for (const v of visited) memo.set(v, head);
    return head;
  };
}

const inlineMountBefore = /\.use\(\s*(['"`])([^'"`\n$]*)\1\s*,\s*$/;

/** The mount a router made at `at` is an argument of (`app.use('/api', Router()…)`), or null. */
function inlineMount(text: string, at: number): { dot: number; prefix: string } | null {
  const from = Math.max(0, at - 300);
  const m = inlineMountBefore.exec(text.slice(from, at));
  return m ? { dot: from + m.index, prefix: normMountPrefix(m[2] as string) } : null;
}

// `.use()` mounts on Express and Koa; `.route(path, app)` on Hono; `.register(plugin, { prefix })`
// on Fastify.
const mountStart = /\.(?:use|route|register)\(/g;
const mountOpen = /\.(use|route|register)\(/;
const prefixOption = /^\{[^{}]*\bprefix\s*:\s*(['"`])([^'"`\n$]*)\1[^{}]*\}$/;
const importArgument = /^import\(\s*['"]([^'"\n]+)['"]\s*\)$/;

/**
 * A Hono `app.route('/book', book)` or a Fastify `fastify.register(plugin, { prefix: '/v1' })`
 * (the plugin a name, a `require()` or an `import()`): its prefix and what it mounts, or null.
 */
function pluginMount(
  kind: string,
  args: readonly string[],
): Pick<MountCall, 'prefix' | 'args'> | null {
  if (args.length !== 2) return null;
  const [first, second] = args as [string, string];
  if (kind === 'route') {
    const path = quotedPath.exec(first);
    const mounted = mountedBy(second);
    if (!path || (path[2] as string).includes('${') || mounted === null) return null;
    return { prefix: normMountPrefix(path[2] as string), args: [mounted] };
  }
  const prefix = prefixOption.exec(second);
  const imported = importArgument.exec(first);
  const mounted = imported ? { name: null, spec: imported[1] as string } : mountedBy(first);
  if (!prefix || mounted === null) return null;
  return { prefix: normMountPrefix(prefix[2] as string), args: [mounted] };
}
// What a `.use()` argument mounts: a `require()` or a name, either of them called to make the
// router (`require('./users')(db)`, `makeUsers(db)`), or a Koa router's `routes()`.
const requiredArgument = /^require\(\s*['"]([^'"\n]+)['"]\s*\)(?:\s*\([^()]*\))?$/;
const namedArgument = /^([\w$]+(?:\s*\.\s*[\w$]+)*)\s*(\([^()]*\))?$/;
const quotedPath = /^(['"`])([^'"`\n]*)\1$/;
const pathArray = /^\[[^\]\n]*\]$/;

/** What one argument of a `.use()` mounts, or null for anything else (middleware among them). */
function mountedBy(argument: string): { name: string | null; spec: string | null } | null {
  const required = requiredArgument.exec(argument);
  if (required) return { name: null, spec: required[1] as string };
  const named = namedArgument.exec(argument);
  if (!named) return null;
  let name = (named[1] as string).replace(/\s+/g, '');
  if (named[2] !== undefined) {
    // A plain call makes a router (`routes()`); a method call makes middleware (`express.json()`).
    if (name.endsWith('.routes')) name = name.slice(0, -'.routes'.length);
    else if (name.includes('.')) return null;
  }
  return { name, spec: null };
}

// A name bound to a new application or router: `const api = express.Router()`, `= express()`,
// and the properties `this.router = Router()`, `exports.api = Router()`.
const boundRouter =
  /(?:const|let|var)\s+([\w$]+)\s*(?::[^=\n]*)?=\s*(?:new\s+)?(?:express\s*\.\s*Router|Router|express|fastify|Fastify|Hono|Koa|KoaRouter)\s*\(/g;
const boundProperty =
  /\b(this|exports|module\.exports)\s*\.\s*([\w$]+)\s*=\s*(?:new\s+)?(?:express\s*\.\s*Router|Router|express|fastify|Fastify|Hono|Koa|KoaRouter)\s*\(/g;
const boundField =
  /\b(?:private|public|protected|readonly)\s+(?:readonly\s+)?([\w$]+)\s*(?::[^=\n]*)?=\s*(?:new\s+)?(?:express\s*\.\s*Router|Router|express)\s*\(/g;

/** The names a text binds to a new application or router. */
function boundRouters(text: string): Set<string> {
  const out = new Set<string>();
  if (!text.includes('(')) return out;
  for (const m of text.matchAll(boundRouter)) out.add(m[1] as string);
  if (text.includes('.')) for (const m of text.matchAll(boundProperty)) out.add(`${m[1]}.${m[2]}`);
  for (const m of text.matchAll(boundField)) out.add(`this.${m[1]}`);
  return out;
}

// A Koa router's own prefix: `new Router({ prefix: '/api' })`, or `router.prefix('/api')`.
const koaMade =
  /(?:const|let|var)\s+([\w$]+)\s*(?::[^=\n]*)?=\s*new\s+(?:Router|KoaRouter)\s*\(\s*\{([^{}]*)\}/g;
const koaPrefixOption = /\bprefix\s*:\s*(['"`])([^'"`\n$]*)\1/;
const koaPrefixCall = /(?<![\w$.])([\w$]+)\s*\.\s*prefix\(\s*(['"`])([^'"`\n$]*)\2\s*\)/g;

// A Hono application bound with its base path: `const api = new Hono().basePath('/api')`.
const honoBasePath =
  /(?:const|let|var)\s+([\w$]+)\s*(?::[^=\n]*)?=\s*new\s+Hono\s*(?:<[^()\n]{0,200}>)?\(\s*(?:\{[^{}()]*\})?\s*\)\s*\.\s*basePath\(\s*(['"`])([^'"`\n$]*)\2\s*\)/g;

/** The prefixes Koa routers and Hono applications of a text are made with, by name. */
function ownPrefixes(text: string): Map<string, string> {
  const out = new Map<string, string>();
  if (!text.includes('prefix') && !text.includes('.basePath(')) return out;
  for (const m of text.matchAll(koaMade)) {
    const p = koaPrefixOption.exec(m[2] as string);
    if (p) out.set(m[1] as string, normMountPrefix(p[2] as string));
  }
  for (const m of text.matchAll(koaPrefixCall))
    out.set(m[1] as string, normMountPrefix(m[3] as string));
  if (text.includes('.basePath('))
    for (const m of text.matchAll(honoBasePath))
      out.set(m[1] as string, normMountPrefix(m[3] as string));
  return out;
}

interface MountCall {
  at: number;
  receiver: string | null;
  prefix: string;
  /** the path expression the prefix is given by, when this text alone cannot tell its text */
  prefixExpr?: string;
  args: { name: string | null; spec: string | null }[];
}

/** The identity of a chain's router: its name, "module.exports" for an export, or null. */
function identityOf(head: ChainHead | null): string | null {
  if (head === null) return null;
  return 'name' in head ? head.name : head.made;
}

/** The `.use(…)` calls of a JavaScript text that may mount routers, with their receivers. */
function mountCalls(text: string, heads = chainHeads(text)): MountCall[] {
  if (!text.includes('.use(') && !text.includes('.route(') && !text.includes('.register('))
    return [];
  const out: MountCall[] = [];
  // Where each table of mounts is bound, looked for once per name.
  const tables = new Map<string, RegExpExecArray | null>();
  // A mount may be written on a name or on a call's result (`express.Router().use(…)`), the
  // chain laid out over several lines.
  for (const { index, m: found } of scan(text, mountStart, mountOpen, {
    before: (p) => /[\w$)\s]/.test(p),
    window: 12,
  })) {
    const open = index + found[0].length - 1;
    const close = matchingClose(text, open, open + 2000);
    if (close < 0) continue;
    const all = splitTopLevel(text.slice(open + 1, close))
      .map((a) => a.trim())
      .filter((a) => a !== '');
    const receiver = identityOf(heads(index));
    if (found[1] !== 'use') {
      const mounted = pluginMount(found[1] as string, all);
      if (mounted !== null) out.push({ at: index, receiver, ...mounted });
      continue;
    }
    const [first, ...rest] = all;
    if (first === undefined) continue;
    // An argument may also be an array of routers (`app.use('/api', [users, posts])`).
    const mounts = (list: readonly string[]) =>
      list
        .flatMap((a) =>
          pathArray.test(a) ? splitTopLevel(a.slice(1, -1)).map((x) => x.trim()) : [a],
        )
        .map(mountedBy)
        .filter((a): a is NonNullable<typeof a> => a !== null);
    const quoted = quotedPath.exec(first);
    if (quoted && !(quoted[1] === '`' && first.includes('${'))) {
      out.push({
        at: index,
        receiver,
        prefix: normMountPrefix(quoted[2] as string),
        args: mounts(rest),
      });
      continue;
    }
    if (pathArray.test(first) && quotedWords(first).length > 0) {
      // Every path of an array serves the mounted routers.
      const args = mounts(rest);
      for (const path of quotedWords(first))
        out.push({ at: index, receiver, prefix: normMountPrefix(path), args });
      continue;
    }
    const call = { at: index, receiver, prefix: '', args: mounts(all) };
    if (rest.length === 0 || !mayBePath(first)) {
      out.push({ ...call, args: mounts(all.filter((a) => !quotedPath.test(a))) });
      continue;
    }
    let s = index;
    while (s > 0 && /[\w$]/.test(text[s - 1] as string)) s--;
    const table = all.length === 2 ? tableMounts(text, s, all, call, tables) : null;
    if (table !== null) {
      out.push(...table);
      continue;
    }
    // `app.use(API_PREFIX, api)`, `app.use(paths.users, users)`, `` app.use(`${API}/x`, x) ``:
    // a path given by names, read from this file's constants where it can be, else left for
    // the names' own modules to tell.
    let missing = false;
    const known = pathExpression(first, (n) => {
      const value = ownConstant(text, n);
      if (value === null) missing = true;
      return value;
    });
    const args = mounts(rest);
    if (!missing && known !== null) {
      out.push({ at: index, receiver, prefix: normMountPrefix(known), args });
      continue;
    }
    out.push({ at: index, receiver, prefix: '', prefixExpr: first, args });
    // A plain name may be a router rather than a path (`app.use(auth, api)`).
    if (namedArgument.test(first)) out.push({ ...call, args: mounts([first]) });
  }
  return out;
}

// The loop a mount stands in, ending right before it: `table.forEach((item) => …`,
// `table.forEach(([path, router]) => …`, `for (const { path, router } of table) …`.
const forEachBefore =
  /([\w$]+)\s*\.\s*forEach\s*\(\s*(?:function\s*)?\(?\s*([\w$]+|\[[^[\]]*\]|\{[^{}]*\})\s*\)?\s*(?:=>)?\s*\{?\s*$/;
const forOfBefore =
  /\bfor\s*\(\s*(?:const|let|var)\s+([\w$]+|\[[^[\]]*\]|\{[^{}]*\})\s+of\s+([\w$]+)\s*\)\s*\{?\s*$/;
const mountTableEntry = /\{[^{}]*\}|\[[^[\]]*\]/g;

/**
 * The mounts of a `.use(path, router)` inside a loop over a table of the same text, one for
 * each entry whose path is a quoted text and whose router a name: entries that are objects
 * (`{ path: '/auth', route: authRoute }` for `.use(r.path, r.route)` or a destructured `{ path,
 * route }`) or pairs (`['/auth', authRoute]` for a destructured `[path, router]`). Null when
 * the use is no such one.
 */
function tableMounts(
  text: string,
  start: number,
  args: readonly string[],
  call: MountCall,
  tables: Map<string, RegExpExecArray | null>,
): MountCall[] | null {
  const [path, router] = args as [string, string];
  const before = text.slice(Math.max(0, start - 200), start);
  const each = forEachBefore.exec(before);
  const loop = each
    ? { table: each[1] as string, item: each[2] as string }
    : ((m) => (m ? { table: m[2] as string, item: m[1] as string } : null))(
        forOfBefore.exec(before),
      );
  if (!loop) return null;
  // Where the path and the router stand in an entry: a key of an object or a place in a pair.
  let pathAt: string | number;
  let routerAt: string | number;
  const item = loop.item.replace(/\s+/g, '');
  if (item.startsWith('[')) {
    const names = item.slice(1, -1).split(',');
    pathAt = names.indexOf(path);
    routerAt = names.indexOf(router);
    if (pathAt < 0 || routerAt < 0) return null;
  } else if (item.startsWith('{')) {
    const keyOf = new Map<string, string>();
    for (const part of item.slice(1, -1).split(',')) {
      const [key, local] = part.split(':');
      if (key) keyOf.set(local || key, key);
    }
    const p = keyOf.get(path);
    const r = keyOf.get(router);
    if (p === undefined || r === undefined) return null;
    pathAt = p;
    routerAt = r;
  } else {
    const [a, p, extraA] = path.split('.');
    const [b, r, extraB] = router.split('.');
    if (a !== item || b !== item || !p || !r || extraA || extraB) return null;
    pathAt = p;
    routerAt = r;
  }
  const name = loop.table;
  if (!tables.has(name))
    tables.set(
      name,
      new RegExp(
        `(?:const|let|var)\\s+${name.replace(/[$]/g, '\\$')}\\s*(?::[^=\\n]*)?=\\s*\\[`,
      ).exec(text),
    );
  const table = tables.get(name);
  if (!table) return null;
  const open = table.index + table[0].length - 1;
  const close = matchingClose(text, open, open + 4000);
  if (close < 0) return null;
  const key = (field: string, value: string) =>
    new RegExp(`(?:^|[\\s{,])${field.replace(/[$]/g, '\\$')}\\s*:\\s*${value}`);
  // Object entries are read by their keys, the patterns made once for the whole table.
  const byKey =
    typeof pathAt === 'string' && typeof routerAt === 'string'
      ? { path: key(pathAt, `(['"\`])([^'"\`\\n]*)\\1`), router: key(routerAt, '([\\w$.]+)') }
      : null;
  const out: MountCall[] = [];
  for (const entry of text.slice(open + 1, close).matchAll(mountTableEntry)) {
    const e = entry[0];
    let prefix: string | undefined;
    let target: string | undefined;
    if (typeof pathAt === 'number' && typeof routerAt === 'number') {
      if (!e.startsWith('[')) continue;
      const items = splitTopLevel(e.slice(1, -1)).map((x) => x.trim());
      prefix = quotedPath.exec(items[pathAt] ?? '')?.[2];
      target = /^[\w$.]+$/.test(items[routerAt] ?? '') ? items[routerAt] : undefined;
    } else if (byKey !== null) {
      if (!e.startsWith('{')) continue;
      prefix = byKey.path.exec(e)?.[2];
      target = byKey.router.exec(e)?.[1];
    }
    if (prefix === undefined || target === undefined || prefix.includes('${')) continue;
    out.push({
      at: open + 1 + entry.index,
      receiver: call.receiver,
      prefix: normMountPrefix(prefix),
      args: [{ name: target, spec: null }],
    });
  }
  return out;
}

// A prefix of this file's routers that a name of another module gives (`app.use(API_PREFIX,
// api)` with `api` made here) is kept as a `${name}` placeholder: the routes carry it as written
// for the name to be looked up where it is exported, and say only what follows it until then.
const placeholderName = /^[\w$]+(?:\.[\w$]+)*$/;
const throughPlaceholder = /^.*\$\{[\w$.]+\}/;
const placeholder = (expr: string | undefined): string =>
  expr !== undefined && placeholderName.test(expr.trim()) ? `\${${expr.trim()}}` : '';

/**
 * A route path under a router's prefix: the path, and where the prefix or the path holds a
 * name this file cannot tell, the path as written with it. A prefix placeholder is left out of
 * the path itself (what is certain is what follows it).
 */
function placed(prefix: string, path: string): { path: string; written?: string } {
  const certain = prefix.replace(throughPlaceholder, '');
  const joined = certain ? joinRoute(certain, path) : path;
  if (!path.includes('${') && certain === prefix) return { path: joined };
  const written = prefix ? `${prefix.replace(/\/+$/, '')}/${path.replace(/^\/+/, '')}` : path;
  return { path: joined, written };
}

/** A prefix holding placeholders written as a sum of names and texts (`API + '/users'`). */
function prefixSum(prefix: string): string {
  return prefix
    .split(/(\$\{[\w$.]+\})/)
    .filter((part) => part !== '')
    .map((part) => (part.startsWith('${') ? part.slice(2, -1) : `'${part}'`))
    .join(' + ');
}

/**
 * The prefix under which each router made in a text is mounted by that same text
 * (`const api = Router(); … module.exports = Router().use('/api', api)`), through any chain
 * of such mounts inside the file.
 */
function localRouterPrefixes(
  calls: readonly MountCall[],
  bound: ReadonlySet<string>,
  own: ReadonlyMap<string, string>,
): Map<string, string> {
  const out = new Map<string, string>();
  if (bound.size === 0) return out;
  // Where each router of the file is mounted by it first: the receiver and the prefix.
  const mountedAt = new Map<string, { receiver: string | null; prefix: string }>();
  for (const c of calls)
    for (const a of c.args)
      if (a.name !== null && bound.has(a.name) && a.name !== c.receiver && !mountedAt.has(a.name))
        mountedAt.set(a.name, {
          receiver: c.receiver,
          prefix: c.prefix + placeholder(c.prefixExpr),
        });
  // A router's own prefix (Koa's) comes after the prefix it is mounted under.
  for (const [name, prefix] of own) if (!mountedAt.has(name)) out.set(name, prefix);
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
      prefix += mountedAt.get(n)!.prefix + (own.get(n) ?? '');
      out.set(n, prefix);
    }
  }
  return out;
}

const routeChainStart = /\.route\(/g;
const routeObject = /\.route\(\s*\{/;
const routeUrl = /[{,]\s*(?:url|path)\s*:\s*(['"`])([^'"`\n]*)\1/;
const routeMethod = /[{,]\s*method\s*:\s*(?:(\[[^\]\n]*\])|(['"])([A-Za-z]+)\2)/;
const routeChain = /\.route\(\s*(['"`])([^'"`\n]*)\1\s*\)/;
const chainedMethod = /\s*\.(get|post|put|patch|delete|head|all)\(/y;

export function callRoutes(text: string): Raw[] {
  // Whether an "...Api" receiver counts depends on server hints in the file: looked for only
  // when such a receiver turns up, as most files call no route method at all.
  let hints: boolean | null = null;
  let bound: Set<string> | null = null;
  let local: Map<string, string> | null = null;
  const heads = chainHeads(text);
  /** The router a call is made on and the prefix this file mounts it under, or null. */
  const router = (dot: number): { prefix: string } | null => {
    const head = heads(dot);
    if (head === null) return null;
    bound ??= boundRouters(text);
    const identity = identityOf(head);
    if ('made' in head) {
      // A router made inline and bound to nothing serves under the mount it is made in
      // (`app.use('/api', Router().get(…))`), or where this file cannot tell.
      if (identity === null) {
        const mount = head.at !== undefined ? inlineMount(text, head.at) : null;
        if (mount === null) return null;
        return { prefix: prefixOf(identityOf(heads(mount.dot))) + mount.prefix };
      }
    } else {
      const last = head.name.slice(head.name.lastIndexOf('.') + 1);
      if (!receives(last) && !bound.has(head.name)) return null;
    }
    return { prefix: prefixOf(identity) };
  };
  /** The prefix this file mounts a router under. */
  const prefixOf = (identity: string | null): string => {
    bound ??= boundRouters(text);
    if (local === null) {
      const own = ownPrefixes(text);
      local =
        bound.size > 0 || text.includes('.use(')
          ? localRouterPrefixes(mountCalls(text, heads), bound, own)
          : new Map(own);
    }
    return (identity !== null ? local.get(identity) : undefined) ?? '';
  };
  const receives = (name: string): boolean => {
    if (receiverPlain.test(name)) return true;
    bound ??= boundRouters(text);
    if (bound.has(name)) return true;
    if (!receiverWithApi.test(name)) return false;
    hints ??= serverHints.some((h) => text.includes(h));
    return hints;
  };
  // `` `${API_PREFIX}/health` ``: a constant of this file stands for its text; any other name
  // stays a parameter.
  const constants = new Map<string, string | null>();
  const withConstants = (path: string): string =>
    path.replace(/\$\{\s*([\w$]+(?:\.[\w$]+)*)\s*\}/g, (whole, name: string) => {
      if (!constants.has(name)) constants.set(name, ownConstant(text, name));
      return constants.get(name) ?? whole;
    });
  const out: Raw[] = [];
  for (const { index, m } of scan(text, methodCallStart, methodCall, {
    window: Infinity,
  })) {
    const on = router(index);
    if (on === null) continue;
    const method = m[1] === 'all' ? 'ANY' : (m[1] as string);
    // A router mounted by this same file serves its routes under that mount's prefix.
    for (const written of m[4] !== undefined ? quotedWords(m[4]) : [m[3] as string]) {
      const path = m[2] === '`' ? withConstants(written) : written;
      // A name this file does not bind may be a constant of another module: the path as
      // written goes along for the names to be looked up there.
      out.push({ method, ...placed(on.prefix, path), at: index });
    }
  }
  if (!text.includes('.route(')) return out;
  const calls = out.length;
  // Fastify's full declaration: `fastify.route({ method: 'GET', url: '/items', handler })`.
  for (const { index, m } of scan(text, routeChainStart, routeObject, { window: 20 })) {
    const on = router(index);
    if (on === null) continue;
    const open = index + m[0].length - 1;
    const close = matchingClose(text, open, open + 4000);
    if (close < 0) continue;
    const body = text.slice(open, close + 1);
    const url = routeUrl.exec(body);
    const method = routeMethod.exec(body);
    if (!url || !method || (url[2] as string).includes('${')) continue;
    const where = placed(on.prefix, url[2] as string);
    const methods = method[1] !== undefined ? quotedWords(method[1]) : [method[3] as string];
    for (const verb of methods) out.push({ method: verb.toLowerCase(), ...where, at: index });
  }
  // `router.route('/users').post(create).get(list)`: each method of the chain serves the path.
  for (const { index, m } of scan(text, routeChainStart, routeChain, { window: 400 })) {
    const on = router(index);
    if (on === null) continue;
    const where = placed(on.prefix, m[2] as string);
    let at = index + m[0].length;
    for (;;) {
      chainedMethod.lastIndex = at;
      const verb = chainedMethod.exec(text);
      if (!verb) break;
      const close = matchingClose(text, at + verb[0].length - 1, at + 4000);
      if (close < 0) break;
      const dot = text.indexOf('.', at);
      out.push({ method: verb[1] === 'all' ? 'ANY' : (verb[1] as string), ...where, at: dot });
      at = close + 1;
    }
  }
  return out.length === calls ? out : out.sort((a, b) => a.at - b.at);
}

/** The routers a JavaScript text (comments blanked) mounts with `.use()`. */
export function expressMounts(clean: string, line: (at: number) => number): RouteMount[] {
  const out: RouteMount[] = [];
  const calls = mountCalls(clean);
  const bound = boundRouters(clean);
  const local = localRouterPrefixes(calls, bound, ownPrefixes(clean));
  const outerOf = (receiver: string | null) =>
    (receiver !== null ? local.get(receiver) : undefined) ?? '';
  for (const c of calls) {
    const outer = outerOf(c.receiver);
    // Under a prefix a name of another module gives, the whole prefix is an expression.
    const given = outer.includes('${')
      ? {
          prefix: '',
          prefixExpr: [prefixSum(outer + c.prefix), c.prefixExpr]
            .filter((e) => e !== undefined && e !== '')
            .join(' + '),
        }
      : {
          prefix: outer + c.prefix,
          ...(c.prefixExpr !== undefined ? { prefixExpr: c.prefixExpr } : {}),
        };
    for (const a of c.args) {
      // A router of this same file is no file to mount: its own mounts carry its prefix.
      if (a.name !== null && bound.has(a.name)) continue;
      out.push({ ...given, line: line(c.at), name: a.name, spec: a.spec, func: '' });
    }
  }
  // A router or application handed to a function of another module (`users(router)`,
  // `require('./users')(app)`) has that function's routes served under its own prefix.
  for (const h of handedRouters(clean, bound)) {
    const outer = outerOf(h.router);
    const given = outer.includes('${')
      ? { prefix: '', prefixExpr: prefixSum(outer) }
      : { prefix: outer };
    out.push({ ...given, line: line(h.at), name: h.name, spec: h.spec, func: '' });
  }
  return out.sort((a, b) => a.line - b.line);
}

// `name(args)` or `require('…')(args)` as a call of its own, not a method, definition or `new`.
const handedCall =
  /(?<![\w$.])(?:require\(\s*['"]([^'"\n]+)['"]\s*\)|([\w$]+))\s*\(\s*([\w$]+(?:\s*,\s*[\w$.]+)*)\s*\)(?!\s*(?:[\w$.{]|=>))/g;
const notCallee =
  /^(?:if|for|while|switch|catch|function|return|typeof|await|new|super|import|require)$/;

/** The calls of a text that hand one of its routers (or a router parameter) to a function. */
function handedRouters(
  text: string,
  bound: ReadonlySet<string>,
): { at: number; router: string; name: string | null; spec: string | null }[] {
  const out: { at: number; router: string; name: string | null; spec: string | null }[] = [];
  if (!text.includes('(')) return out;
  for (const m of text.matchAll(handedCall)) {
    const name = m[2] ?? null;
    if (name !== null && notCallee.test(name)) continue;
    const before = text.slice(Math.max(0, m.index - 12), m.index);
    if (/\b(?:function|new|class)\s*$/.test(before)) continue;
    const router = (m[3] as string)
      .split(',')
      .map((a) => a.trim())
      .find((a) => bound.has(a) || receiverPlain.test(a));
    if (router === undefined) continue;
    out.push({ at: m.index, router, name, spec: m[1] ?? null });
  }
  return out;
}
