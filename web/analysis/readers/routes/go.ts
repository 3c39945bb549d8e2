// Go (gin, echo, chi, gorilla/mux): routes on routers and their groups, `Route` scopes and
// `Mount`s, and the functions of other packages a router is handed to under a prefix.

import { braceSpans, scan, wordStart } from '../../text/scan';
import { lineIndex, stripComments } from '../../text/text';
import { joinRoute, joinServed, normMountPrefix, type Raw, type RouteMount } from './shared';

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

// A Go program of its own in a folder of examples (`_examples/rest/main.go`, an example
// plugin built apart): what it serves is not the application's.
const exampleFolder = /(^|\/)_?examples?\//;
const goProgram = /^\s*package\s+main\b/m;

/** The routes of a Go text (comments blanked); none for an example program of its own. */
export function goRoutes(path: string, text: string): Raw[] {
  if (exampleFolder.test(path) && goProgram.test(text)) return [];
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

/** The functions of other packages a Go text (comments blanked) hands a router to, by prefix. */
export function goMounts(clean: string, line: (at: number) => number): RouteMount[] {
  const out: RouteMount[] = [];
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
  return out;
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
