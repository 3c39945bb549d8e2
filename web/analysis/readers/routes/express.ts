// Express and its kin (Fastify, Hono, Koa): route calls on routers and applications, `.route()`
// chains, and the routers a file mounts with `.use()`, a router the same file mounts carrying
// that mount's prefix.

import { matchingClose, scan, stringEnd } from '../../text/scan';
import { joinRoute, normMountPrefix, quotedWords, type Raw, type RouteMount } from './shared';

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
// A route call has a handler after its path or array of paths: `app.get('title')` reads a
// setting.
const methodCall =
  /\.(get|post|put|patch|delete|all)\(\s*(?:(['"`])([^'"`\n]*)\2|(\[\s*(?:(['"`])[^'"`\n]*\5\s*,?\s*)+\]))\s*,/;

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
type ChainHead = { name: string } | { made: string | null };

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
        head = { made: madeBinding(skipSpace(made - 1) + 1) };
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

const useStart = /\.use\(/g;
// `.use([path,] a, b, …)` where every argument after the path (or array of paths) is a name or
// a `require(…)`: a call among them (`express.json()`) makes it a use of middleware, not a mount.
const useMount =
  /\.use\(\s*(?:(?:(['"`])([^'"`]+)\1|(\[[^\]\n]*\]))\s*,\s*)?((?:(?:require\(\s*['"][^'"]+['"]\s*\)|[\w$.]+)\s*,\s*)*(?:require\(\s*['"][^'"]+['"]\s*\)|[\w$.]+))\s*,?\s*\)/;
const useArgument = /require\(\s*['"]([^'"]+)['"]\s*\)|([\w$.]+)/g;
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

interface MountCall {
  at: number;
  receiver: string | null;
  prefix: string;
  args: { name: string | null; spec: string | null }[];
}

/** The text a constant of this file holds, directly or as the fallback of an expression. */
function constantText(text: string, name: string): string | null {
  const m = new RegExp(
    `(?:const|let|var)\\s+${name.replace(/[$]/g, '\\$')}\\s*(?::[^=\\n]*)?=\\s*(?:[\\w$.]+\\s*(?:\\|\\||\\?\\?)\\s*)?(['"\`])([^'"\`\\n$]*)\\1\\s*[;\\n]`,
  ).exec(text);
  return m ? (m[2] as string) : null;
}

/** The identity of a chain's router: its name, "module.exports" for an export, or null. */
function identityOf(head: ChainHead | null): string | null {
  if (head === null) return null;
  return 'name' in head ? head.name : head.made;
}

/** The `.use(…)` calls of a JavaScript text that may mount routers, with their receivers. */
function mountCalls(text: string, heads = chainHeads(text)): MountCall[] {
  if (!text.includes('.use(')) return [];
  const out: MountCall[] = [];
  // Where each table of mounts is bound, looked for once per name; the same for constants.
  const tables = new Map<string, RegExpExecArray | null>();
  const constants = new Map<string, string | null>();
  // A mount may be written on a name or on a call's result (`express.Router().use(…)`), the
  // chain laid out over several lines.
  for (const { index, m } of scan(text, useStart, useMount, {
    before: (p) => /[\w$)\s]/.test(p),
    window: 2000,
  })) {
    const receiver = identityOf(heads(index));
    const args = [...(m[4] as string).matchAll(useArgument)].map((a) => ({
      name: a[2] ?? null,
      spec: a[1] ?? null,
    }));
    let paths = m[3] !== undefined ? quotedWords(m[3]) : m[2] !== undefined ? [m[2]] : null;
    const named = args[0]?.name;
    if (paths === null && args.length > 1 && named && !named.includes('.')) {
      // `app.use(API_PREFIX, api)`: a path held by a constant of this file, looked for once.
      if (!constants.has(named)) constants.set(named, constantText(text, named));
      const value = constants.get(named);
      if (value !== null && value !== undefined) {
        paths = [value];
        args.shift();
      }
    }
    if (paths === null) {
      const call = { at: index, receiver, prefix: '', args };
      let s = index;
      while (s > 0 && /[\w$]/.test(text[s - 1] as string)) s--;
      out.push(...(tableMounts(text, s, call, tables) ?? [call]));
      continue;
    }
    // Every path of an array serves the mounted routers.
    for (const path of paths)
      out.push({ at: index, receiver, prefix: normMountPrefix(path), args });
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

const routeChainStart = /\.route\(/g;
const routeChain = /\.route\(\s*(['"`])([^'"`\n]*)\1\s*\)/;
const chainedMethod = /\s*\.(get|post|put|patch|delete|all)\(/y;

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
      // A router made inline and bound to nothing is mounted where this file cannot tell.
      if (identity === null) return null;
    } else {
      const last = head.name.slice(head.name.lastIndexOf('.') + 1);
      if (!receives(last) && !bound.has(head.name)) return null;
    }
    local ??=
      bound.size > 0 || text.includes('.use(')
        ? localRouterPrefixes(mountCalls(text, heads), bound)
        : new Map<string, string>();
    return { prefix: (identity !== null ? local.get(identity) : undefined) ?? '' };
  };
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
    const on = router(index);
    if (on === null) continue;
    const method = m[1] === 'all' ? 'ANY' : (m[1] as string);
    // A router mounted by this same file serves its routes under that mount's prefix.
    for (const path of m[4] !== undefined ? quotedWords(m[4]) : [m[3] as string])
      out.push({ method, path: on.prefix ? joinRoute(on.prefix, path) : path, at: index });
  }
  if (!text.includes('.route(')) return out;
  const calls = out.length;
  // `router.route('/users').post(create).get(list)`: each method of the chain serves the path.
  for (const { index, m } of scan(text, routeChainStart, routeChain, { window: 400 })) {
    const on = router(index);
    if (on === null) continue;
    const path = on.prefix ? joinRoute(on.prefix, m[2] as string) : (m[2] as string);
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

/** The routers a JavaScript text (comments blanked) mounts with `.use()`. */
export function expressMounts(clean: string, line: (at: number) => number): RouteMount[] {
  const out: RouteMount[] = [];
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
  return out;
}
