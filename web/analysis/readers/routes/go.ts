// Go (gin, echo, chi, gorilla/mux, net/http): routes on routers and their groups, `Route`
// scopes and `Mount`s, and the functions a router is handed to under a prefix, in this file or
// in other packages.

import { braceSpans, matchingClose, scan } from '../../text/scan';
import { lineIndex, stripComments } from '../../text/text';
import {
  joinRoute,
  joinServed,
  normMountPrefix,
  type Raw,
  type RouteFound,
  type RouteMount,
} from './shared';

interface GoEvent {
  at: number;
  kind:
    | 'func'
    | 'group'
    | 'route'
    | 'methodRoute'
    | 'match'
    | 'handle'
    | 'scope'
    | 'chiMount'
    | 'chiMountVar'
    | 'chiRouteFn'
    | 'gorillaRoute'
    | 'gorillaSub'
    | 'groupValue'
    | 'call';
  m: RegExpExecArray;
}

const notAfterWordOrDot = (p: string): boolean => p === '' || !/[\w.]/.test(p);
// A receiver is a name or a chain of fields (`h.Engine`, `s.router.api`).
const chain = String.raw`[A-Za-z_]\w*(?:\.[A-Za-z_]\w*)*`;
// A path is a text, a name, or texts and names joined by "+" (`"/" + apiPrefix`,
// `fmt.Sprintf("/%s/users", version)`): read by `goPathValue`.
const operand = String.raw`(?:"[^"\n]*"|\x60[^\x60\n]*\x60|[A-Za-z_][\w.]*(?:\([^()\n]*\))?)`;
const expr = String.raw`${operand}(?:[ \t]*\+[ \t]*${operand})*`;
const goGroup = new RegExp(String.raw`(${chain})\s*:?=\s*(${chain})\.Group\(\s*(${expr})\s*[,)]`);
// A route may be declared at the end of a chain on its receiver: groups made on the spot and
// middleware (`g.Group("/user").Use(auth).POST("", h)`, chi's `r.With(paginate).Get("/", h)`).
const verbs =
  'GET|POST|PUT|PATCH|DELETE|HEAD|OPTIONS|Any|All|Get|Post|Put|Patch|Delete|Head|Options|Connect|Trace';
const goRoute = new RegExp(
  String.raw`(${chain}(?:\(\s*\))?)((?:\.(?:Group\(\s*"[^"\n]*"[^()\n]*\)|(?:Use|With)\([^()\n]*(?:\([^()\n]*\)[^()\n]*)*\)))*)\.(${verbs})\(\s*(${expr})\s*,`,
);
const goChainGroup = /\.Group\(\s*"([^"\n]*)"/g;
// gin's `Handle("PROPFIND", "/*path", h)`, echo's `Add("GET", …)`, chi's `Method("GET", …)`.
const goMethodRoute = new RegExp(
  String.raw`(${chain})\.(Handle|Add|Method|MethodFunc)\(\s*(?:"([A-Z]+)"|(?:http|fiber)\.Method(\w+))\s*,\s*(${expr})\s*,`,
);
// gin's and echo's `Match([]string{http.MethodGet, "POST"}, "/form", h)`.
const goMatch = new RegExp(
  String.raw`(${chain})\.Match\(\s*\[\]string\{([^{}\n]*)\}\s*,\s*(${expr})\s*,`,
);
// net/http, chi and gorilla/mux: a pattern `[METHOD ][HOST]/path`, or a path and `.Methods(…)`.
const goHandle = new RegExp(String.raw`(${chain})\.(HandleFunc|Handle)\(\s*(${expr})\s*,`);
// gorilla/mux builds a route by a chain of matchers ended by its handler
// (`r.Methods("GET").Path("/x").HandlerFunc(h)`, `r.Path("/x").Methods("GET").Handler(h)`), or a
// sub-router (`s := r.PathPrefix("/api").Subrouter()`, `r.Host("…").Subrouter()`) whose routes are
// under the prefix as texts joined.
const gorillaArgs = String.raw`\([^()\n]*(?:\([^()\n]*\)[^()\n]*)*\)`;
const gorillaMatcher = String.raw`\.\s*(?:Methods|Path|PathPrefix|Host|Schemes|Headers|HeadersRegexp|Queries|Name|MatcherFunc)${gorillaArgs}`;
// The router a chain starts on may be a call: `r.NewRoute()` (a route of `r`), or a method that
// returns a router (`ws.Router()`), read as a router of no known prefix.
const gorillaBase = String.raw`${chain}(?:\(\s*\))?`;
const goGorillaRoute = new RegExp(
  String.raw`(${gorillaBase})((?:${gorillaMatcher})+)\.\s*(?:HandlerFunc|Handler)\(`,
);
const goGorillaSub = new RegExp(
  String.raw`(${chain})\s*:?=\s*(${gorillaBase})((?:${gorillaMatcher})+)\.\s*Subrouter\(\s*\)`,
);
// A sub-router made where it is handed to a function: `a.registerUsers(r.PathPrefix("/u").Subrouter())`.
const goInlineSub = new RegExp(
  String.raw`^(${gorillaBase})((?:${gorillaMatcher})+)\.\s*Subrouter\(\s*\)$`,
);
const gorillaCall = /\.\s*(Methods|Path|PathPrefix)\(([^()\n]*(?:\([^()\n]*\)[^()\n]*)*)\)/g;
// `r.Route("/p", func(r chi.Router) {`: the function's routes are under the receiver's "/p".
// chi's `With(mw)` gives a router of the same prefix: `r.With(auth).Route("/admin", …)`.
const withChain = String.raw`(?:\.With\([^()\n]*(?:\([^()\n]*\)[^()\n]*)*\))*`;
const goScope = new RegExp(
  String.raw`(${chain})${withChain}\.Route\(\s*(${expr})\s*,\s*func\s*\(\s*([A-Za-z_]\w*)\s+[\w.*]+\s*\)\s*\{`,
);
// chi's `r.Group(func(g chi.Router) {`: a scope of no prefix of its own, whatever its router's name.
const goChiGroupScope = new RegExp(
  String.raw`(${chain})${withChain}\.Group\(()\s*func\s*\(\s*([A-Za-z_]\w*)\s+[\w.*]+\s*\)\s*\{`,
);
// `r.Route("/p", h.userRoutes)`: chi's Route given a function value defined elsewhere, whose
// routes are under "/p" as those of a function literal are; or a function that makes it
// (`r.Route("/p", branchRoutes(repo))`, the literal it returns in its body).
const goChiRouteFn = new RegExp(
  String.raw`(${chain})${withChain}\.Route\(\s*(${expr})\s*,\s*(?:(${chain})\.)?([A-Za-z_]\w*)\s*(?:\([^()\n]*\))?\s*\)`,
);
// `r.Mount("/p", sub.Router())`: the routes the function registers are under "/p". The mounted
// router may come from a function, a package's function, a value's method (through a chain of
// fields: `a.Accounts.router()`) or the method of a value made on the spot
// (`usersResource{}.Routes()`, whose type names the method).
const goChiMount = new RegExp(
  String.raw`(${chain})${withChain}\.Mount\(\s*(${expr})\s*,\s*(?:&?(${chain})(\{\s*\})?\.)?([A-Za-z_]\w*)\(`,
);
// `r.Mount("/p", sub)` of a router variable of the same function.
const goChiMountVar = new RegExp(
  String.raw`(${chain})${withChain}\.Mount\(\s*(${expr})\s*,\s*([A-Za-z_]\w*)\s*\)`,
);
// A router a method returns, kept in a variable: `g := s.v1()` (see `goGroupMethod`).
const goGroupValue = new RegExp(
  String.raw`(${chain})[ \t]*:?=[ \t]*(${chain}\([ \t]*\))[ \t]*(?=\n|$)`,
);
// A call that may hand a router to a function: `admin(auth.Group("/admin", mw))`,
// `handles.SetupTaskRoute(task)`, `h.Register(v1)`; its arguments are read by `goCallMounts`.
const goInlineGroup = new RegExp(String.raw`^(${chain})\.Group\(\s*(${expr})\s*[,)]`);
const routerArgument = new RegExp(String.raw`^([A-Za-z_]\w*)${withChain}$`);
const goCall = new RegExp(String.raw`(?:(${chain})\.)?([A-Za-z_]\w*)(?:\[[^\]\n]*\])?\(`);

const goFunc = /^func\b/gm;
const goNameStart = /[A-Za-z_]/g;

function goEvents(text: string, withCalls: boolean): GoEvent[] {
  const events: GoEvent[] = [];
  for (const m of text.matchAll(goFunc)) {
    events.push({ at: m.index, kind: 'func', m: m as RegExpExecArray });
  }
  // These patterns may begin at any name: a file without their call is not tried name by name.
  const opts = { before: notAfterWordOrDot, window: Infinity };
  const tries: [GoEvent['kind'], RegExp, string | null][] = [
    ['group', goGroup, '.Group('],
    ['route', goRoute, null],
    ['methodRoute', goMethodRoute, null],
    ['match', goMatch, '.Match('],
    ['handle', goHandle, '.Handle'],
    ['scope', goScope, '.Route('],
    ['scope', goChiGroupScope, '.Group('],
    ['chiMount', goChiMount, '.Mount('],
    ['chiMountVar', goChiMountVar, '.Mount('],
    ['chiRouteFn', goChiRouteFn, '.Route('],
    ['gorillaRoute', goGorillaRoute, 'Handler'],
    ['gorillaSub', goGorillaSub, '.Subrouter('],
    ['groupValue', goGroupValue, '()'],
  ];
  for (const [kind, re, needs] of tries) {
    if (needs !== null && !text.includes(needs)) continue;
    for (const { index, m } of scan(text, goNameStart, re, opts))
      events.push({ at: index, kind, m });
  }
  if (withCalls) {
    for (const { index, m } of scan(text, goNameStart, goCall, opts))
      events.push({ at: index, kind: 'call', m });
  }
  return events.sort((a, b) => a.at - b.at);
}

/** A Go text's string constants and variables set to a text: `const apiPrefix = "api"`. */
export function goTextConstants(clean: string): Map<string, string> {
  const out = new Map<string, string>();
  const one =
    /^[ \t]*(?:(?:const|var)[ \t]+)?([A-Za-z_]\w*)(?:[ \t]+string)?[ \t]*=[ \t]*"([^"\n]*)"[ \t]*$/gm;
  for (const m of clean.matchAll(one)) {
    if (!declaredAt(clean, m.index)) continue;
    out.set(m[1] as string, m[2] as string);
  }
  // A constant made of others and texts (`usersPath = apiBase + "/users"`, `fmt.Sprintf(…)`):
  // kept as its expression, read one level deep where it is used (see `goNameValue`).
  for (const m of clean.matchAll(goExpressionConstant)) {
    const source = m[2] as string;
    if (!/\+|^(?:fmt\.Sprintf|path\.Join)\(/.test(source)) continue;
    if (!declaredAt(clean, m.index)) continue;
    out.set(m[1] as string, EXPRESSION + source);
  }
  // A function or method that builds a path from its argument (`func route(p string) string {
  // return "/api/v1" + p }`): kept under its name and "(" with the argument written as "\0",
  // for `goPathValue` to read `route("/x")` or `s.route("/x")` one level deep.
  for (const m of clean.matchAll(goBuilderFunc)) {
    const body = builderBody(m[2] as string, m[3] as string);
    if (body !== null) out.set(`${m[1] as string}(`, body);
  }
  return out;
}

const builderSignature = String.raw`\([ \t]*([A-Za-z_]\w*)[ \t]+string[ \t]*\)[ \t]*string[ \t]*\{\s*return[ \t]+((?:"[^"\n]*"|[^\n;{}"]|\[\]string\{[^{}\n]*\})+?)\s*\}`;
const goBuilderFunc = new RegExp(
  String.raw`^func[ \t]+(?:\([ \t]*(?:\w+[ \t]+)?\*?[ \t]*\w+[ \t]*\)[ \t]*)?([A-Za-z_]\w*)[ \t]*${builderSignature}`,
  'gm',
);
// The same kept in a function's variable: `v1 := func(p string) string { return base + p }`.
const goBuilderLocal = new RegExp(
  String.raw`^[ \t]*([A-Za-z_]\w*)[ \t]*:=[ \t]*func[ \t]*${builderSignature}`,
  'gm',
);

/**
 * A path builder's body with its parameter written as "\0", or null when the body is not
 * texts, names and the parameter joined (a body that calls anything else is not read).
 */
function builderBody(param: string, source: string): string | null {
  const name = new RegExp(String.raw`\b${param}\b`, 'g');
  const body = source.trim();
  const calls = [...body.matchAll(/([A-Za-z_][\w.]*)\(/g)].map((c) => c[1] as string);
  if (!name.test(body) || calls.some((c) => !builderCalls.has(c))) return null;
  return body.replace(name, '\0');
}

const builderCalls = new Set(['path.Join', 'fmt.Sprintf', 'strings.Join']);

const goExpressionConstant = new RegExp(
  String.raw`^[ \t]*(?:(?:const|var)[ \t]+)?([A-Za-z_]\w*)(?:[ \t]+string)?[ \t]*=[ \t]*(${expr})[ \t]*$`,
  'gm',
);
// Marks a constant kept as the expression that gives it.
const EXPRESSION = '\u0001';

/** Whether a line at `at` declares a constant or variable of the file, not a function's local. */
function declaredAt(clean: string, at: number): boolean {
  // Only at the top of the file or inside a `const (`/`var (` block.
  const start = clean.lastIndexOf('\n', at - 1) + 1;
  const end = clean.indexOf('\n', at);
  const line = clean.slice(start, end < 0 ? clean.length : end);
  return /^(?:const|var)\b/.test(line.trimStart()) || inDeclarationBlock(clean, at);
}

function inDeclarationBlock(clean: string, at: number): boolean {
  const open = Math.max(clean.lastIndexOf('\nconst (', at), clean.lastIndexOf('\nvar (', at));
  if (open < 0) return false;
  const close = clean.indexOf('\n)', open);
  return close < 0 || close > at;
}

/**
 * The path a Go expression gives: texts, and names resolved through `constants` one level
 * deep, joined by "+" or written through `fmt.Sprintf`; null when a name cannot be resolved,
 * so no wrong path is made. For a router's prefix (`basePath`), names that cannot be resolved
 * before every text (a base path read from the settings at run time, empty by default) are
 * left out; a route's own path is never read so, as a client's call on a base address looks
 * the same.
 */
export function goPathValue(
  source: string,
  constants: Names | undefined,
  basePath = false,
  nested = false,
): string | null {
  const s = source.trim();
  const sprintf = /^fmt\.Sprintf\(\s*"([^"\n]*)"\s*((?:,[^()\n]*)?)\)$/.exec(s);
  if (sprintf) {
    const args = (sprintf[2] as string)
      .split(',')
      .slice(1)
      .map((a) => a.trim());
    let i = 0;
    let failed = false;
    const out = (sprintf[1] as string).replace(/%[sdv]/g, () => {
      const arg = args[i++] ?? '';
      const text = /^"([^"\n]*)"$/.exec(arg);
      const v = text ? (text[1] as string) : goNameValue(arg, constants, nested);
      if (v === null) failed = true;
      return v ?? '';
    });
    return failed ? null : out;
  }
  const parts = [...s.matchAll(goOperand)].map((m) => m[0]);
  if (parts.join('+') !== s.replace(/[ \t]*\+[ \t]*/g, '+') && parts.length > 1) return null;
  let out = '';
  let known = false;
  for (const part of parts) {
    const joined = /^path\.Join\(([^()\n]*)\)$/.exec(part);
    if (joined) {
      // `path.Join(uriAdmin, "/login")`: the parts joined by "/" and cleaned, as Go does.
      const args = splitArguments(joined[1] as string).map((a) =>
        goPathValue(a, constants, false, nested),
      );
      if (args.some((a) => a === null)) return null;
      const text = args.filter((a) => a !== '').join('/');
      const clean = text.replace(/\/{2,}/g, '/').replace(/(.)\/$/, '$1');
      out += clean;
      known = true;
      continue;
    }
    const listed = /^strings\.Join\(\s*\[\]string\{([^{}\n]*)\}\s*,\s*"([^"\n]*)"\s*\)$/.exec(part);
    if (listed) {
      // `strings.Join([]string{"/api", p}, "/")`: the parts joined by the separator as written.
      const args = splitArguments(listed[1] as string).map((a) =>
        goPathValue(a, constants, false, nested),
      );
      if (args.some((a) => a === null)) return null;
      out += args.join(listed[2] as string);
      known = true;
      continue;
    }
    const literal = /^(?:"([^"\n]*)"|`([^`\n]*)`)$/.exec(part);
    if (literal) {
      out += literal[1] ?? literal[2] ?? '';
      known = true;
      continue;
    }
    const v =
      goNameValue(part, constants, nested) ?? (nested ? null : goBuiltPath(part, constants));
    if (v !== null) {
      out += v;
      known = true;
    } else if (known || !basePath) return null;
  }
  return known || basePath ? out : null;
}

const goOperand = new RegExp(operand, 'g');

/** `route("/x")` of a path-building function (see `goTextConstants`), its argument a text or name. */
function goBuiltPath(call: string, constants: Names | undefined) {
  const m = /^([A-Za-z_][\w.]*)\(\s*("[^"\n]*"|[A-Za-z_][\w.]*)\s*\)$/.exec(call);
  if (!m) return null;
  const name = m[1] as string;
  const body = constants?.get(`${name.slice(name.lastIndexOf('.') + 1)}(`);
  if (body === undefined) return null;
  const arg = m[2] as string;
  // The argument is read first, so the function's body is the only level followed.
  const argValue = arg.startsWith('"') ? arg : goNameValue(arg, constants);
  if (argValue === null) return null;
  const text = arg.startsWith('"') ? arg : JSON.stringify(argValue);
  return goPathValue(body.split('\0').join(text), constants, false, true);
}

/**
 * The text a name stands for; a constant kept as an expression is read with texts and plain
 * constants only, so one level of names is followed (`nested`: already inside one).
 */
function goNameValue(name: string, constants: Names | undefined, nested = false): string | null {
  if (!/^[A-Za-z_][\w.]*$/.test(name)) return null;
  const v = constants?.get(name.slice(name.lastIndexOf('.') + 1));
  if (v === undefined || !v.startsWith(EXPRESSION)) return v ?? null;
  return nested ? null : goPathValue(v.slice(EXPRESSION.length), constants, false, true);
}

/** The texts names stand for, as `goPathValue` reads them. */
interface Names {
  get(name: string): string | undefined;
}

const goLocalText = /^[ \t]*([A-Za-z_]\w*)[ \t]*:=[ \t]*"([^"\n]*)"[ \t]*$/gm;

/**
 * A file's and the repository's names, and the texts the function being read sets its own
 * variables to (`prefix := "/api/v1"`) where it sets them once: those stand for the text in
 * the function, ahead of the constants.
 */
class FunctionNames implements Names {
  private locals = new Map<string, string>();
  private within: GoFunction | null = null;
  constructor(
    private readonly outer: ReadonlyMap<string, string>,
    private readonly clean: string,
  ) {}
  get(name: string): string | undefined {
    return this.locals.get(name) ?? this.outer.get(name);
  }
  /** Reads the variables of the function at an offset (null: outside every function). */
  enter(fn: GoFunction | null): void {
    if (fn === this.within) return;
    this.within = fn;
    this.locals = new Map();
    if (fn === null) return;
    const body = this.clean.slice(fn.start, fn.end);
    if (!body.includes(':=')) return;
    const setOnce = (n: string) =>
      body.match(new RegExp(String.raw`(?:^|[^\w.])${n}\s*(?::=|\+=|=(?!=))`, 'g'))?.length === 1;
    for (const m of body.matchAll(goLocalText))
      if (setOnce(m[1] as string)) this.locals.set(m[1] as string, m[2] as string);
    // A path builder the function keeps in a variable, read as one of the file's functions.
    if (!body.includes('func')) return;
    for (const m of body.matchAll(goBuilderLocal)) {
      const built = builderBody(m[2] as string, m[3] as string);
      if (built !== null && setOnce(m[1] as string)) this.locals.set(`${m[1] as string}(`, built);
    }
  }
}

/** Method and path of a net/http pattern `[METHOD ][HOST]/path`, or null when none. */
export function goPattern(pattern: string): { method: string | null; path: string } | null {
  const m = /^(?:([A-Z]+)[ \t]+)?([^/\s]*)(\/\S*)$/.exec(pattern.trim());
  if (!m) return null;
  // "{$}" matches the path exactly as written up to it: "/posts/{$}" is "/posts/" alone.
  const path = (m[3] as string).replace(/\{\$\}$/, '');
  return { method: m[1] ?? null, path };
}

const validGoPath = (p: string): boolean => p === '' || p.startsWith('/');
const ginRelativePath = /^[\w.:*{}-][\w./:*{}-]*$/;
const httpMethods = /"(\w+)"|(?:http|fiber)\.Method(\w+)/g;

interface Scope {
  end: number;
  name: string;
  prefix: string | null;
}

/** The prefixes of a Go function's router names, the `Route` functions open around each call. */
class GoPrefixes {
  private names = new Map<string, string | null>();
  private scopes: Scope[] = [];
  constructor(private spans: Map<number, number> | null) {}
  /** Called at each event, in text order: leaves the scopes that end before it. */
  at(offset: number, func: boolean): void {
    if (func) this.names.clear();
    while (this.scopes.length > 0 && this.scopes[this.scopes.length - 1]!.end < offset)
      this.scopes.pop();
  }
  /** The prefix of a router name: "" when none is known, null when it cannot be read. */
  of(name: string): string | null {
    for (let i = this.scopes.length - 1; i >= 0; i--)
      if (this.scopes[i]!.name === name) return this.scopes[i]!.prefix;
    const known = this.names.get(name);
    return known === undefined ? '' : known;
  }
  known(name: string): boolean {
    return this.names.has(name) || this.scopes.some((s) => s.name === name);
  }
  set(name: string, prefix: string | null): void {
    this.names.set(name, prefix);
  }
  open(e: GoEvent, text: string, own: string | null): void {
    const brace = e.at + e.m[0].length - 1;
    this.spans ??= braceSpans(text);
    const end = this.spans.get(brace) ?? text.length;
    const base = this.of(e.m[1] as string);
    const prefix = base === null || own === null ? null : joinRoute(base, own);
    this.scopes.push({ end, name: e.m[3] as string, prefix });
  }
}

/** A function or method of a Go text: its name, its receiver's type, its span and parameters. */
export interface GoFunction {
  name: string;
  receiver: string | null;
  start: number;
  end: number;
  params: string;
}

const goSignature =
  /^func\s*(?:\(\s*(?:\w+\s+)?\*?\s*([A-Za-z_]\w*)(?:\[[^\]\n]*\])?\s*\)\s*)?([A-Za-z_]\w*)\s*(?:\[[^\]\n]*\])?\(([^)]*)\)/;

/** The functions of a Go text (comments blanked), in text order. */
export function goFunctions(clean: string): GoFunction[] {
  const out: GoFunction[] = [];
  let spans: Map<number, number> | null = null;
  for (const m of clean.matchAll(goFunc)) {
    const sig = goSignature.exec(clean.slice(m.index, m.index + 1000));
    if (!sig) continue;
    spans ??= braceSpans(clean);
    // The body opens with the "{" that ends the signature's last line, or is written on the
    // signature's line whole (`func New() *T { return &T{} }`).
    const after = m.index + sig[0].length;
    const lineEnd = clean.indexOf('\n', after);
    const rest = clean.slice(after, lineEnd < 0 ? clean.length : lineEnd);
    const inline = /^[^{]*?(?<!\b(?:interface|struct))\{/.exec(rest);
    const inlineEnd = inline === null ? undefined : spans.get(after + inline[0].length - 1);
    let end: number | undefined;
    if (inlineEnd !== undefined && (lineEnd < 0 || inlineEnd < lineEnd)) end = inlineEnd;
    else {
      const open = /\{[ \t]*\n/g;
      open.lastIndex = after;
      const o = open.exec(clean);
      if (o === null) continue;
      end = spans.get(o.index);
    }
    if (end === undefined) continue;
    out.push({
      name: sig[2] as string,
      receiver: sig[1] ?? null,
      start: m.index,
      end,
      params: sig[3] as string,
    });
  }
  return out;
}

/** Where the Go function or method `name` begins and where its body's brace closes. */
function goFunctionSpan(clean: string, name: string, receiver?: string): [number, number] | null {
  if (!clean.includes(name)) return null;
  for (const f of goFunctions(clean))
    if (f.name === name && (receiver === undefined || f.receiver === receiver))
      return [f.start, f.end];
  return null;
}

/** Whether a Go text defines a function or method named `name` (of the type `receiver`). */
export function definesGoFunction(text: string, name: string, receiver?: string): boolean {
  return (
    text.includes(name) && goFunctionSpan(stripComments(text, 'slash'), name, receiver) !== null
  );
}

/** Whether a Go file is left out of every build (`//go:build ignore`): read before comments go. */
export function goBuildIgnored(text: string): boolean {
  return /^\/\/go:build ignore\b|^\/\/ \+build ignore\b/m.test(text.slice(0, 4000));
}

// A Go program of its own in a folder of examples (`_examples/rest/main.go`, an example
// plugin built apart): what it serves is not the application's.
const exampleFolder = /(^|\/)_?examples?\//;
const goProgram = /^\s*package\s+main\b/m;

/** Whether a route verb is gin's or echo's, which join group and path as texts. */
const servedVerb = (verb: string): boolean => verb === verb.toUpperCase() || verb === 'Any';

/**
 * The routes of a Go text (comments blanked); none for an example program of its own.
 * `constants` gives the repository's string constants, for paths written with them.
 */
export function goRoutes(
  path: string,
  text: string,
  constants?: ReadonlyMap<string, string>,
): Raw[] {
  if (exampleFolder.test(path) && goProgram.test(text)) return [];
  const own = goTextConstants(text);
  const names = new FunctionNames(
    constants === undefined ? own : new Map([...constants, ...own]),
    text,
  );
  const value = (source: string) => goPathValue(source, names);
  const prefixValue = (source: string) => goPathValue(source, names, true);
  const out: Raw[] = [];
  const prefixes = new GoPrefixes(null);
  // gorilla/mux sub-routers of the function: they join their prefix and a path as texts, so
  // "/" under "/api" is "/api/" and "" is "/api".
  const gorillaSubs = new Set<string>();
  // The methods a gorilla/mux sub-router's own matchers allow (`r.Methods("GET").Subrouter()`):
  // its routes match them as well as their own.
  const subMethods = new Map<string, string[]>();
  const allowed = (router: string, own: string[]): string[] | null => {
    const outer = subMethods.get(router);
    if (outer === undefined) return own.length > 0 ? own : ['ANY'];
    if (own.length === 0) return outer;
    const both = own.filter((x) => outer.includes(x));
    return both.length > 0 ? both : null;
  };
  const add = (
    receiver: string,
    methods: string[],
    p: string,
    at: number,
    served: boolean,
    chainText = '',
  ) => {
    let prefix = prefixes.of(receiver);
    if (prefix === null) return;
    const join = served ? joinServed : joinRoute;
    for (const g of chainText.matchAll(goChainGroup)) prefix = join(prefix, g[1] as string);
    const full = join(prefix, p);
    for (const method of methods)
      out.push({
        method,
        path: full,
        at,
        ...(served && p === '' ? { bare: true } : {}),
        ...(served ? { served: true } : {}),
      });
  };
  // Router variables that their function mounts under a prefix (`r.Mount("/api", api)`,
  // `mux.Handle("/api/", http.StripPrefix("/api", api))`): their routes, before the mount or
  // after it, are under that prefix, and the mount itself serves nothing of its own.
  const events = goEvents(text, false);
  const functions = goFunctions(text);
  let next = 0;
  // Events come in text order, so the function around each is found by walking on.
  const fnAt = (at: number) => {
    while (next < functions.length && functions[next]!.end < at) next++;
    const f = functions[next];
    return f !== undefined && f.start <= at ? f : null;
  };
  const functionAt = new Map(functions.map((f) => [f.start, f]));
  const fields = fieldRouters(events, prefixValue);
  let ownGroups: [string, string, string | null][] | undefined;
  const mountedVars = new Map<number, Map<string, string>>();
  const mountLines = new Set<number>();
  const routersOf = new Map<GoFunction, Set<string>>();
  for (const e of events) {
    if (e.kind !== 'handle' && e.kind !== 'chiMountVar') continue;
    const fn = fnAt(e.at);
    if (fn === null) continue;
    names.enter(fn);
    let routers = routersOf.get(fn);
    if (routers === undefined) routersOf.set(fn, (routers = functionRouters(text, fn)));
    let found: { prefix: string; router?: string } | null = null;
    if (e.kind === 'chiMountVar') {
      const p = prefixValue(e.m[2] as string);
      if (p !== null && routers.has(e.m[3] as string))
        found = { prefix: p, router: e.m[3] as string };
    } else {
      const arg = handlerArgument(text, e);
      if (arg !== null)
        found = mountedHandler(arg, text.slice(fn.start, fn.end), routers, prefixValue);
    }
    if (found?.router === undefined) continue;
    const vars = mountedVars.get(fn.start) ?? new Map<string, string>();
    vars.set(found.router, found.prefix);
    mountedVars.set(fn.start, vars);
    if (e.kind === 'handle') mountLines.add(e.at);
  }
  for (const e of events) {
    const m = e.m;
    prefixes.at(e.at, e.kind === 'func');
    if (e.kind === 'func') {
      gorillaSubs.clear();
      subMethods.clear();
      // A gorilla/mux router the function is given or makes joins as texts too.
      const fn = functionAt.get(e.at);
      names.enter(fn ?? null);
      if (fn !== undefined) for (const r of gorillaRouters(text, fn)) gorillaSubs.add(r);
      for (const [name, prefix] of fields) prefixes.set(name, prefix);
      // Fields and group methods of the method's type, set in other files of its package or
      // in this one.
      const receiver = fn?.receiver;
      const self = fn && goReceiverName.exec(text.slice(fn.start, fn.start + 200))?.[1];
      if (receiver && self) {
        const own = (ownGroups ??= groupMethods(text, fields, prefixValue));
        const typed: [string, string | null][] = [
          ...repositoryFieldRouters(constants, folderOf(path), receiver),
          ...own
            .filter(([type]) => type === receiver)
            .map(([, f, p]): [string, string | null] => [f, p]),
        ];
        for (const [field, prefix] of typed)
          if (!fields.has(`${self}.${field}`)) prefixes.set(`${self}.${field}`, prefix);
      }
      for (const [name, prefix] of mountedVars.get(e.at) ?? []) prefixes.set(name, prefix);
      continue;
    }
    if (mountLines.has(e.at)) continue;
    if (e.kind === 'scope') {
      const p = prefixValue(m[2] as string);
      prefixes.open(e, text, p !== null && validGoPath(p) ? p : null);
    } else if (e.kind === 'group') {
      const p = prefixValue(m[3] as string);
      const base = prefixes.of(m[2] as string);
      prefixes.set(
        m[1] as string,
        p === null || base === null || !(validGoPath(p) || ginRelativePath.test(p))
          ? null
          : joinServed(base, p),
      );
    } else if (e.kind === 'route') {
      // gin and echo (GET, POST, …, Any) join group and path as texts, a path without its
      // leading "/" too; chi (Get, Post, …) serves a sub-router's "/" at the mount's own path.
      const p = value(m[4] as string);
      const verb = m[3] as string;
      const served = servedVerb(verb);
      // A path without its "/" only on the upper-case helpers: `Any` is also a common name of
      // other packages' functions (`slog.Any("error", err)`).
      const relative = served && verb !== 'Any' && ginRelativePath.test(p ?? '');
      if (p === null || !(validGoPath(p) || relative)) continue;
      // chi refuses a pattern without its "/": `Get("", …)` is another package's getter
      // (`st.Users.Get("", false, id)`).
      if (!served && p === '') continue;
      // A router a method returns (`s.v1().GET`) only where the method is known.
      if ((m[1] as string).endsWith(')') && !prefixes.known(m[1] as string)) continue;
      // gin's and echo's `Any` and fiber's `All` serve every method.
      const method = verb === 'Any' || verb === 'All' ? 'ANY' : verb.toUpperCase();
      add(m[1] as string, [method], p, e.at, served, m[2] as string);
    } else if (e.kind === 'methodRoute') {
      const p = value(m[5] as string);
      if (p === null || !validGoPath(p)) continue;
      const method = ((m[3] ?? m[4]) as string).toUpperCase();
      add(m[1] as string, [method], p, e.at, m[2] === 'Handle' || m[2] === 'Add');
    } else if (e.kind === 'match') {
      const p = value(m[3] as string);
      if (p === null || !validGoPath(p)) continue;
      const methods = [...(m[2] as string).matchAll(httpMethods)].map((x) =>
        ((x[1] ?? x[2]) as string).toUpperCase(),
      );
      if (methods.length > 0) add(m[1] as string, methods, p, e.at, true);
    } else if (e.kind === 'handle') {
      const source = m[3] as string;
      // gin's `Handle("GET", "/x", h)` is read as a method route.
      if (/^"[A-Z]+"$/.test(source.trim())) continue;
      const pattern = value(source);
      const gorilla = gorillaSubs.has(m[1] as string);
      const parsed =
        pattern === null
          ? null
          : gorilla && pattern === ''
            ? { method: null, path: '' }
            : goPattern(pattern);
      if (parsed === null) continue;
      const end = e.at + m[0].length;
      // gorilla/mux: `.Methods(…)` after the handler, other matchers (`.Name("x")`) between,
      // on the same line or the next ones.
      const after =
        /^[^;\n]*?\)((?:\s*\.\s*(?:Name|Schemes|Host|Headers|Queries)\([^()\n]*\))*)\s*\.\s*Methods\(([^)]*)\)/.exec(
          text.slice(end, end + 300),
        );
      const listed = after
        ? [...(after[2] as string).matchAll(httpMethods)].map((x) =>
            ((x[1] ?? x[2]) as string).toUpperCase(),
          )
        : [];
      const methods = allowed(m[1] as string, parsed.method !== null ? [parsed.method] : listed);
      if (methods !== null) add(m[1] as string, methods, parsed.path, e.at, gorilla);
    } else if (e.kind === 'groupValue') {
      if (prefixes.known(m[2] as string)) prefixes.set(m[1] as string, prefixes.of(m[2] as string));
    } else if (e.kind === 'gorillaSub') {
      gorillaSubs.add(m[1] as string);
      const router = gorillaRouter(m[2] as string);
      const base = prefixes.of(router);
      prefixes.set(m[1] as string, gorillaSubPrefix(m[3] as string, base, prefixValue));
      const methods = allowed(router, matcherMethods(m[3] as string));
      if (methods === null) prefixes.set(m[1] as string, null);
      else if (!methods.includes('ANY')) subMethods.set(m[1] as string, methods);
      else subMethods.delete(m[1] as string);
    } else if (e.kind === 'gorillaRoute') {
      const path = matcherPath(m[2] as string, value);
      const methods = matcherMethods(m[2] as string);
      if (path !== null && path !== '') {
        // `.Methods(…)` may also follow the handler (`r.PathPrefix("/x").Handler(h).Methods("GET")`).
        const close = matchingClose(text, e.at + m[0].length - 1, e.at + m[0].length + 2000);
        const after =
          close < 0
            ? null
            : /^\s*\.\s*Methods\(([^()\n]*)\)/.exec(text.slice(close + 1, close + 300));
        for (const x of (after?.[1] ?? '').matchAll(httpMethods))
          methods.push(((x[1] ?? x[2]) as string).toUpperCase());
        const router = gorillaRouter(m[1] as string);
        const served = allowed(router, methods);
        if (served !== null) add(router, served, path, e.at, true);
      }
    }
  }
  return out;
}

/**
 * Groups and sub-routers the file keeps in a field (`s.api = s.router.Group("/api")`,
 * `s.v2 = s.router.PathPrefix("/v2").Subrouter()`), set once in the file on a field router
 * (itself such a field, one level, or the root): their prefixes, for the routes other methods
 * declare on them. A field set twice, or on a router of a function's own, is left unknown.
 */
function fieldRouters(
  events: readonly GoEvent[],
  prefixValue: (source: string) => string | null,
): Map<string, string | null> {
  const sets = new Map<string, { base: string; prefix: string | null }[]>();
  for (const e of events) {
    if (e.kind !== 'group' && e.kind !== 'gorillaSub') continue;
    const target = e.m[1] as string;
    if (!target.includes('.')) continue;
    const group = e.kind === 'group';
    const base = group ? (e.m[2] as string) : gorillaRouter(e.m[2] as string);
    const p = group
      ? prefixValue(e.m[3] as string)
      : gorillaSubPrefix(e.m[3] as string, '', prefixValue);
    const own = p !== null && (validGoPath(p) || ginRelativePath.test(p)) ? p : null;
    sets.set(target, [...(sets.get(target) ?? []), { base, prefix: own }]);
  }
  const out = new Map<string, string | null>();
  for (const [target, list] of sets) {
    const only = list.length === 1 ? list[0]! : null;
    if (only === null || !only.base.includes('.')) {
      out.set(target, null);
      continue;
    }
    const outer = sets.get(only.base);
    const base =
      outer === undefined
        ? ''
        : outer.length === 1 && !sets.has(outer[0]!.base)
          ? outer[0]!.prefix
          : null;
    out.set(target, base === null || only.prefix === null ? null : joinServed(base, only.prefix));
  }
  return out;
}

/** The methods a gorilla/mux chain of matchers lists in its `Methods(…)`. */
function matcherMethods(matchers: string): string[] {
  const out: string[] = [];
  for (const c of matchers.matchAll(gorillaCall))
    if (c[1] === 'Methods')
      for (const x of (c[2] as string).matchAll(httpMethods))
        out.push(((x[1] ?? x[2]) as string).toUpperCase());
  return out;
}

/** The router a gorilla/mux chain starts on: `r` for `r.NewRoute()`. */
const gorillaRouter = (base: string): string => base.replace(/\.NewRoute\(\s*\)$/, '');

/**
 * The prefix of a gorilla/mux sub-router made by `matchers` on a router of prefix `base`: the
 * path matcher joined as a text; host, scheme or header matchers alone keep the router's
 * prefix, and a path that cannot be read (or two of them) gives none.
 */
function gorillaSubPrefix(
  matchers: string,
  base: string | null,
  prefixValue: (source: string) => string | null,
): string | null {
  if (base === null) return null;
  if (!/\.\s*Path(?:Prefix)?\(/.test(matchers)) return base;
  // A sub-router's prefix may be read at run time (a base path of the settings).
  const path = matcherPath(matchers, prefixValue);
  return path === null ? null : path === '' ? base : joinServed(base, path);
}

/** The one path a gorilla/mux chain of matchers gives, or null (none, two, or one not read). */
function matcherPath(matchers: string, value: (source: string) => string | null): string | null {
  let path: string | null = null;
  for (const c of matchers.matchAll(gorillaCall)) {
    if (c[1] === 'Methods') continue;
    const v = value(c[2] as string);
    if (v === null || !validGoPath(v) || path !== null) return null;
    path = v;
  }
  return path;
}

/** The imports of a Go text: alias (or the last part of the path) to the import path. */
function goImports(clean: string): Map<string, string> {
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
  return imports;
}

// The types a router is passed as, and the calls that make one.
const routerType =
  /\*?\s*(?:gin\.(?:RouterGroup|Engine|IRouter|IRoutes)|chi\.(?:Router|Mux)|echo\.(?:Group|Echo)|mux\.Router|http\.ServeMux)\b/;
const routerMade =
  /([A-Za-z_]\w*)\s*:?=\s*(?:gin\.(?:New|Default)|chi\.NewRouter|chi\.NewMux|echo\.New|mux\.NewRouter|http\.NewServeMux)\(\)/g;

/** The parameters of a signature that are routers. */
function routerParams(params: string): string[] {
  const out: string[] = [];
  let pending: string[] = [];
  for (const part of params.split(',')) {
    const m = /^\s*([A-Za-z_]\w*)(?:\s+(.+))?$/.exec(part);
    if (!m) {
      pending = [];
      continue;
    }
    if (m[2] === undefined) {
      pending.push(m[1] as string);
      continue;
    }
    if (routerType.test(m[2])) out.push(...pending, m[1] as string);
    pending = [];
  }
  return out;
}

/** The type a value of a Go function is known by: `x := &pkg.T{…}`, `x := NewT(…)`, a parameter. */
function goValueType(
  clean: string,
  fn: GoFunction | null,
  name: string,
  imports: Map<string, string>,
): { type?: string; maker?: string; spec: string | null } | null {
  if (fn === null) return null;
  const body = clean.slice(fn.start, fn.end);
  const n = name.replace(/\W/g, '');
  const made = new RegExp(
    String.raw`(?:^|[^\w.])(?:var\s+)?${n}(?:\s*,\s*[A-Za-z_]\w*)*\s*:?=\s*&?(?:([A-Za-z_]\w*)\.)?([A-Za-z_]\w*)\s*([({])`,
  ).exec(body);
  const spec = (pkg: string | undefined) => (pkg === undefined ? null : (imports.get(pkg) ?? null));
  if (made) {
    const pkg = made[1];
    return made[3] === '{'
      ? { type: made[2] as string, spec: spec(pkg) }
      : { maker: made[2] as string, spec: spec(pkg) };
  }
  const param = new RegExp(
    String.raw`(?:^|,)\s*${n}\s+\*?\s*(?:([A-Za-z_]\w*)\.)?([A-Za-z_]\w*)\s*(?:,|$)`,
  ).exec(fn.params);
  if (param) return { type: param[2] as string, spec: spec(param[1]) };
  return null;
}

/** The functions of other packages a Go text (comments blanked) hands a router to, by prefix. */
export function goMounts(
  clean: string,
  line: (at: number) => number,
  constants?: ReadonlyMap<string, string>,
): RouteMount[] {
  const out: RouteMount[] = [];
  const imports = goImports(clean);
  const own = goTextConstants(clean);
  const names = new FunctionNames(
    constants === undefined ? own : new Map([...constants, ...own]),
    clean,
  );
  const value = (source: string) => goPathValue(source, names, true);
  const functions = goFunctions(clean);
  let fi = -1;
  let fn: GoFunction | null = null;
  const prefixes = new GoPrefixes(null);
  const routers = new Set<string>();
  // A mount of `callee`: a function of this package, of an imported one (`via` a package), the
  // method of a value made on the spot (`literal`: `usersResource{}.Routes()`) or of a value
  // whose type is looked up where it is made, or, for a field (`a.Accounts.router()`), from
  // the field's declaration by `applyGoMounts`.
  const push = (
    prefix: string,
    at: number,
    callee: string,
    via?: string,
    literal = false,
    replaces = false,
  ) => {
    const mount: RouteMount = {
      prefix: normMountPrefix(prefix),
      line: line(at),
      name: null,
      spec: null,
      func: callee,
      ...(fn === null ? {} : { caller: fn.name, callerReceiver: fn.receiver ?? '' }),
      ...(replaces ? { replaces: true } : {}),
    };
    if (via === undefined) out.push(mount);
    else if (literal) out.push({ ...mount, receiver: via });
    else if (!via.includes('.') && imports.has(via))
      out.push({ ...mount, spec: imports.get(via) as string });
    else if (via.includes('.')) out.push({ ...mount, value: via });
    else {
      const known = goValueType(clean, fn, via, imports);
      out.push({
        ...mount,
        value: via,
        spec: known?.spec ?? null,
        ...(known?.type !== undefined ? { receiver: known.type } : {}),
        ...(known?.maker !== undefined ? { maker: known.maker } : {}),
      });
    }
  };
  for (const e of goEvents(clean, true)) {
    const m = e.m;
    prefixes.at(e.at, e.kind === 'func');
    if (e.kind === 'func') {
      while (fi + 1 < functions.length && functions[fi + 1]!.start <= e.at) fi++;
      fn = fi >= 0 && functions[fi]!.start === e.at ? functions[fi]! : null;
      names.enter(fn);
      routers.clear();
      if (fn !== null) {
        for (const p of routerParams(fn.params)) routers.add(p);
        // A router made in the function (`r := chi.NewRouter()`) is one it may hand on.
        for (const r of clean.slice(fn.start, fn.end).matchAll(routerMade))
          routers.add(r[1] as string);
        // A function that returns the router another makes (`return sceneRoutes{…}.Routes()`)
        // serves that one's routes wherever it is itself mounted.
        for (const r of returnedRouters(clean, fn)) push('', r.at, r.func, r.via, r.literal);
      }
      continue;
    }
    if (e.kind === 'scope') {
      const p = value(m[2] as string);
      prefixes.open(e, clean, p);
      routers.add(m[3] as string);
    } else if (e.kind === 'group') {
      const p = value(m[3] as string);
      const base = prefixes.of(m[2] as string);
      prefixes.set(m[1] as string, p === null || base === null ? null : joinRoute(base, p));
      routers.add(m[1] as string);
    } else if (e.kind === 'chiMount') {
      const p = value(m[2] as string);
      const base = prefixes.of(m[1] as string);
      if (p === null || base === null || !validGoPath(p)) continue;
      push(joinRoute(base, p), e.at, m[5] as string, m[3], m[4] !== undefined);
    } else if (e.kind === 'chiRouteFn') {
      const p = value(m[2] as string);
      const base = prefixes.of(m[1] as string);
      if (p === null || base === null || !validGoPath(p)) continue;
      push(joinRoute(base, p), e.at, m[4] as string, m[3]);
    } else if (e.kind === 'groupValue') {
      if (prefixes.known(m[2] as string)) prefixes.set(m[1] as string, prefixes.of(m[2] as string));
    } else if (e.kind === 'gorillaSub') {
      const base = prefixes.of(gorillaRouter(m[2] as string));
      prefixes.set(m[1] as string, gorillaSubPrefix(m[3] as string, base, value));
      routers.add(m[1] as string);
    } else if (e.kind === 'handle') {
      // `mux.Handle("/v1/", api.NewHandler(store))`: the routes the function's mux serves.
      if (fn === null) continue;
      const arg = handlerArgument(clean, e);
      const found =
        arg === null ? null : mountedHandler(arg, clean.slice(fn.start, fn.end), routers, value);
      const base = prefixes.of(m[1] as string);
      if (found?.call === undefined || base === null) continue;
      const call = found.call;
      push(joinRoute(base, found.prefix), e.at, call[2] as string, call[1], false, true);
    } else if (e.kind === 'call') {
      if (fn === null) continue;
      const name = m[2] as string;
      if (
        /^(?:Group|Route|Mount|Use|With|Handle|HandleFunc|GET|POST|PUT|PATCH|DELETE|Get|Post|Put|Patch|Delete|Any)$/.test(
          name,
        )
      )
        continue;
      const open = e.at + m[0].length - 1;
      const close = matchingClose(clean, open, open + 400);
      if (close < 0) continue;
      for (const arg of splitArguments(clean.slice(open + 1, close))) {
        const a = arg.trim();
        const inline = goInlineGroup.exec(a);
        const sub = goInlineSub.exec(a);
        let prefix: string | null;
        if (sub) {
          const base = prefixes.of(gorillaRouter(sub[1] as string));
          prefix = gorillaSubPrefix(sub[2] as string, base, value);
        } else if (inline) {
          const p = value(inline[2] as string);
          const base = prefixes.of(inline[1] as string);
          prefix = p === null || base === null ? null : joinRoute(base, p);
        } else {
          // A router, or one with middleware added (`users.Admin(r.With(auth))`).
          const r = routerArgument.exec(a)?.[1];
          if (r === undefined || !(routers.has(r) || prefixes.known(r))) continue;
          prefix = prefixes.of(r);
        }
        if (prefix !== null) push(prefix, e.at, name, m[1]);
        break;
      }
    }
  }
  return out;
}

/** The handler argument of a `Handle(pattern, handler)` event, or null. */
function handlerArgument(text: string, e: GoEvent): string | null {
  const open = e.at + e.m[0].indexOf('(', (e.m[1] as string).length);
  const close = matchingClose(text, open, open + 400);
  if (close < 0) return null;
  return splitArguments(text.slice(open + 1, close))[1]?.trim() ?? null;
}

const stripPrefix = /^http\.StripPrefix\(\s*((?:[^(),]|\([^()]*\))+?)\s*,\s*([\s\S]+)\)$/;
const handlerCall = new RegExp(String.raw`^(?:(${chain})\.)?([A-Za-z_]\w*)\(`);

/**
 * What a handler expression mounts: the prefix `http.StripPrefix` takes off in front of it (the
 * routes behind it are served under it; none strips, and they see the whole path), and either
 * a call that makes the handler or a router variable of the function `body`, reached directly
 * or through the one variable it is assigned to (`var h http.Handler = mux`).
 */
function mountedHandler(
  source: string,
  body: string,
  routers: ReadonlySet<string>,
  value: (s: string) => string | null,
): { prefix: string; call?: RegExpExecArray; router?: string } | null {
  let h = source;
  let prefix = '';
  const strip = stripPrefix.exec(h);
  if (strip) {
    const p = value(strip[1] as string);
    if (p === null) return null;
    prefix = p;
    h = (strip[2] as string).trim();
  }
  for (let depth = 0; depth < 2; depth++) {
    if (/^[A-Za-z_]\w*$/.test(h)) {
      if (routers.has(h)) return { prefix, router: h };
      const made = new RegExp(
        String.raw`(?:^|\n)[ \t]*(?:var[ \t]+)?${h}(?:[ \t]+[\w.*]+)?[ \t]*:?=[ \t]*([^\n]+)`,
      ).exec(body);
      if (!made) return null;
      h = (made[1] as string).trim();
      continue;
    }
    const call = handlerCall.exec(h);
    return call && call[2] !== 'HandlerFunc' && !/^http$/.test(call[1] ?? '')
      ? { prefix, call }
      : null;
  }
  return null;
}

const gorillaParam = /(?:^|,)\s*([A-Za-z_]\w*)\s+\*\s*mux\.Router\s*(?=,|$)/g;
const gorillaMade = /([A-Za-z_]\w*)\s*:?=\s*mux\.NewRouter\(\)/g;

/** The gorilla/mux routers a Go function is given (`r *mux.Router`) or makes. */
function gorillaRouters(clean: string, fn: GoFunction): string[] {
  if (!fn.params.includes('mux.Router') && !clean.slice(fn.start, fn.end).includes('mux.NewRouter'))
    return [];
  return [
    ...[...fn.params.matchAll(gorillaParam)].map((m) => m[1] as string),
    ...[...clean.slice(fn.start, fn.end).matchAll(gorillaMade)].map((m) => m[1] as string),
  ];
}

// A signature whose result is a router or a handler (`) chi.Router {`, `) (http.Handler, error) {`).
const routerResult =
  /\)\s*\(?\s*\*?\s*(?:chi\.(?:Router|Mux)|http\.Handler|mux\.Router|gin\.(?:Engine|RouterGroup|IRouter)|echo\.(?:Echo|Group))\b[^{\n]*\{/;
const goReturn = /\breturn[ \t]+/g;

/**
 * The calls a Go function that returns a router returns: a method of a value made on the spot
 * (`return sceneRoutes{…}.Routes()`, the literal over several lines), a function of the package
 * or of another (`return users.NewRouter(db)`), a value's method (`return h.Routes()`).
 */
function returnedRouters(
  clean: string,
  fn: GoFunction,
): { at: number; func: string; via?: string; literal: boolean }[] {
  const lineEnd = clean.indexOf('\n', fn.start);
  if (!routerResult.test(clean.slice(fn.start, lineEnd < 0 ? fn.end : lineEnd + 1))) return [];
  const out: { at: number; func: string; via?: string; literal: boolean }[] = [];
  const body = clean.slice(fn.start, fn.end);
  for (const r of body.matchAll(goReturn)) {
    const from = fn.start + r.index + r[0].length;
    const rest = clean.slice(from, Math.min(fn.end, from + 200));
    const literal = /^&?([A-Za-z_]\w*)\{/.exec(rest);
    if (literal) {
      const close = matchingClose(clean, from + literal[0].length - 1, fn.end);
      const method =
        close < 0 ? null : /^\s*\.\s*([A-Za-z_]\w*)\(/.exec(clean.slice(close + 1, close + 200));
      if (method)
        out.push({ at: from, func: method[1] as string, via: literal[1] as string, literal: true });
      continue;
    }
    const call = new RegExp(String.raw`^(?:(${chain})\.)?([A-Za-z_]\w*)\(`).exec(rest);
    if (call)
      out.push({
        at: from,
        func: call[2] as string,
        ...(call[1] === undefined ? {} : { via: call[1] }),
        literal: false,
      });
  }
  return out;
}

/** The router variables a Go function makes (`r := chi.NewRouter()`) or is given. */
function functionRouters(clean: string, fn: GoFunction): Set<string> {
  const out = new Set(routerParams(fn.params));
  for (const r of clean.slice(fn.start, fn.end).matchAll(routerMade)) out.add(r[1] as string);
  return out;
}

/** The arguments of a call's text, split at the commas outside brackets and texts. */
function splitArguments(text: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let from = 0;
  let quote = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i] as string;
    if (quote !== '') {
      if (c === quote) quote = '';
      else if (c === '\\' && quote === '"') i++;
      continue;
    }
    if (c === '"' || c === '`' || c === "'") quote = c;
    else if (c === '(' || c === '[' || c === '{') depth++;
    else if (c === ')' || c === ']' || c === '}') depth--;
    else if (c === ',' && depth === 0) {
      out.push(text.slice(from, i));
      from = i + 1;
    }
  }
  out.push(text.slice(from));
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

/**
 * The repository's Go string constants: a name given two different texts is left out. Also,
 * under `fieldRoutersKey(folder, type)`, the groups and sub-routers each type of a package keeps
 * in its fields (see `goFieldRouters`), for the methods of other files that use them.
 */
export function goRepositoryConstants(files: ReadonlyMap<string, string>): Map<string, string> {
  const out = new Map<string, string>();
  const doubtful = new Set<string>();
  const fieldsOf = new Map<string, Map<string, string | null>>();
  for (const [path, text] of files) {
    if (!text.includes('"')) continue;
    const clean = stripComments(text, 'slash');
    const own = goTextConstants(clean);
    for (const [name, value] of own) {
      if (doubtful.has(name)) continue;
      const had = out.get(name);
      if (had === undefined) out.set(name, value);
      else if (had !== value) {
        out.delete(name);
        doubtful.add(name);
      }
    }
    for (const [type, fields] of goFieldRouters(clean, own)) {
      const key = fieldRoutersKey(folderOf(path), type);
      const known = fieldsOf.get(key) ?? new Map<string, string | null>();
      // A field set in two files is known to be a router whose prefix cannot be told.
      for (const [field, prefix] of fields) keepPrefix(known, field, prefix);
      fieldsOf.set(key, known);
    }
  }
  for (const [key, fields] of fieldsOf) out.set(key, JSON.stringify([...fields]));
  return out;
}

/** Keeps a field's prefix; a field given two different prefixes is left unknown (null). */
function keepPrefix(
  fields: Map<string, string | null>,
  field: string,
  prefix: string | null,
): void {
  fields.set(field, fields.has(field) && fields.get(field) !== prefix ? null : prefix);
}

const fieldRoutersKey = (folder: string, type: string): string => `\u0002${folder}${type}`;

/** The field routers of a type that `goRepositoryConstants` keeps: field to prefix (null: unknown). */
function repositoryFieldRouters(
  constants: ReadonlyMap<string, string> | undefined,
  folder: string,
  type: string,
): [string, string | null][] {
  const kept = constants?.get(fieldRoutersKey(folder, type));
  return kept === undefined ? [] : (JSON.parse(kept) as [string, string | null][]);
}

const goReceiverName = /^func\s*\(\s*([A-Za-z_]\w*)\s+\*?\s*[A-Za-z_]/;
// A method that returns a group it makes on one of its value's routers:
// `func (s *Server) v1() *gin.RouterGroup { return s.engine.Group("/api/v1") }`.
const goGroupMethod = new RegExp(
  String.raw`^func\s*\(\s*([A-Za-z_]\w*)\s+\*?\s*([A-Za-z_]\w*)\s*\)\s*([A-Za-z_]\w*)\s*\(\s*\)\s*\*?\s*(?:gin\.RouterGroup|echo\.Group|gin\.IRouter)\s*\{\s*return\s+(${chain})\.Group\(\s*(${expr})\s*(?:,[^()\n]*(?:\([^()\n]*\)[^()\n]*)*)?\)\s*\}`,
  'gm',
);

/** The group methods of a Go text (see `goGroupMethod`): type, `name()` and prefix. */
function groupMethods(
  clean: string,
  fields: ReadonlyMap<string, string | null>,
  prefixValue: (source: string) => string | null,
): [string, string, string | null][] {
  const out: [string, string, string | null][] = [];
  if (!clean.includes('.Group(')) return out;
  for (const m of clean.matchAll(goGroupMethod)) {
    const [, receiver, type, method, base, source] = m as unknown as string[];
    if (!(base as string).startsWith(`${receiver as string}.`)) continue;
    const own = prefixValue(source as string);
    const outer = fields.has(base as string) ? fields.get(base as string)! : '';
    const valid = own !== null && (validGoPath(own) || ginRelativePath.test(own));
    out.push([
      type as string,
      `${method as string}()`,
      outer === null || !valid ? null : joinServed(outer, own),
    ]);
  }
  return out;
}

/**
 * The groups and sub-routers a Go text keeps in fields of a type, by type: the fields a method
 * sets on its receiver or a function on a value of the type it makes (`s := &Server{…};
 * s.api = s.router.Group("/api/v1")`), and methods that return a group of one of the value's
 * routers (`func (s *Server) v1() *gin.RouterGroup`), kept as the field `v1()`. Prefixes are
 * read with the file's own constants, `names`; what cannot be read is null.
 */
function goFieldRouters(
  clean: string,
  names: ReadonlyMap<string, string>,
): Map<string, Map<string, string | null>> {
  const out = new Map<string, Map<string, string | null>>();
  const keep = (type: string, field: string, prefix: string | null) => {
    const fields = out.get(type) ?? new Map<string, string | null>();
    keepPrefix(fields, field, prefix);
    out.set(type, fields);
  };
  const hasGroup = clean.includes('.Group(');
  if (!hasGroup && !clean.includes('.Subrouter(')) return out;
  const prefixValue = (source: string) => goPathValue(source, names, true);
  const events = goEvents(clean, false).filter(
    (e) => (e.kind === 'group' || e.kind === 'gorillaSub') && (e.m[1] as string).includes('.'),
  );
  const fields = fieldRouters(events, prefixValue);
  const functions = goFunctions(clean);
  const imports = goImports(clean);
  for (const e of events) {
    const target = e.m[1] as string;
    const fn = functions.find((f) => f.start <= e.at && e.at <= f.end) ?? null;
    if (fn === null) continue;
    const root = target.slice(0, target.indexOf('.'));
    const receiver = goReceiverName.exec(clean.slice(fn.start, fn.start + 200))?.[1];
    const made = receiver === root ? null : goValueType(clean, fn, root, imports);
    const type = receiver === root ? fn.receiver : made?.spec === null ? made.type : undefined;
    if (type === undefined || type === null) continue;
    keep(type, target.slice(root.length + 1), fields.get(target) ?? null);
  }
  if (!hasGroup) return out;
  for (const [type, method, prefix] of groupMethods(clean, fields, prefixValue))
    keep(type, method, prefix);
  return out;
}

interface GoFileInfo {
  clean: string;
  functions: GoFunction[];
  line: (at: number) => number;
}

const folderOf = (path: string): string => path.slice(0, path.lastIndexOf('/') + 1);
const MAX_PREFIXES = 16;

/**
 * Go routes under the prefixes of the routers handed to the functions that declare them:
 * `mounts` are each Go file's `goMounts`. A mount names a function of a package (by import),
 * of the mounting file's own package, or a method, whose type is found from the value it is
 * called on (a type made on the spot, a variable made by a composite literal or a constructor,
 * a parameter, a field); among several functions alike, the one in a package the mounting file
 * imports, or in its own, is taken, and a mount that still names more than one is dropped.
 * Mounts chain (a group handed on from a mounted function), and a function mounted under several
 * prefixes serves its routes under each.
 */
export function applyGoMounts(
  texts: ReadonlyMap<string, string>,
  mounts: ReadonlyMap<string, readonly RouteMount[]>,
  routes: Map<string, RouteFound[]>,
  resolve: (file: string, spec: string) => string | null,
): void {
  const info = new Map<string, GoFileInfo>();
  const of = (path: string): GoFileInfo => {
    let i = info.get(path);
    if (i === undefined) {
      const clean = stripComments(texts.get(path) ?? '', 'slash');
      i = { clean, functions: goFunctions(clean), line: lineIndex(clean) };
      info.set(path, i);
    }
    return i;
  };
  const files = [...texts.keys()].filter((p) => p.endsWith('.go'));
  const definers = (
    name: string,
    receiver: string | null | undefined,
    folders: Set<string> | null,
  ) =>
    files
      .filter(
        (f) =>
          (folders === null || folders.has(folderOf(f))) && (texts.get(f) ?? '').includes(name),
      )
      .flatMap((f) =>
        of(f)
          .functions.filter(
            (fn) =>
              fn.name === name && (receiver === undefined || (fn.receiver ?? null) === receiver),
          )
          .map((fn) => ({ file: f, fn })),
      );
  const specFolder = (file: string, spec: string): string | null => {
    const r = resolve(file, spec);
    return r === null ? null : folderOf(r);
  };
  const importedFolders = (file: string): Set<string> => {
    const out = new Set<string>([folderOf(file)]);
    for (const spec of goImports(of(file).clean).values()) {
      const f = specFolder(file, spec);
      if (f !== null) out.add(f);
    }
    return out;
  };
  const fieldType = (field: string): string | undefined => {
    const types = new Set<string>();
    const re = new RegExp(
      String.raw`^[ \t]+${field.replace(/\W/g, '')}[ \t]+\*?(?:[A-Za-z_]\w*\.)?([A-Za-z_]\w*)[ \t]*(?:\x60[^\x60\n]*\x60)?[ \t]*$`,
      'gm',
    );
    for (const f of files) {
      if (!(texts.get(f) ?? '').includes(field)) continue;
      for (const m of of(f).clean.matchAll(re)) types.add(m[1] as string);
    }
    return types.size === 1 ? [...types][0] : undefined;
  };
  const resultType = (fn: GoFunction, clean: string): string | undefined => {
    const after = clean.slice(fn.start, fn.end);
    const m = /\)\s*\(?\s*\*?\s*(?:[A-Za-z_]\w*\.)?([A-Za-z_]\w*)[^{\n]*\{[ \t]*\n/.exec(
      after.slice(after.indexOf('(' + fn.params + ')')),
    );
    return m?.[1];
  };
  type Key = string;
  const keyOf = (file: string, name: string, receiver: string | null): Key =>
    `${file}\n${receiver ?? ''}\n${name}`;
  const incoming = new Map<Key, { from: Key | null; prefix: string }[]>();
  const replacing: { file: string; line: number; target: { file: string; fn: GoFunction } }[] = [];
  const targets = new Map<Key, { file: string; fn: GoFunction }>();
  for (const [file, list] of mounts) {
    for (const mount of list) {
      let folders: Set<string> | null = null;
      if (mount.spec !== null) {
        const f = specFolder(file, mount.spec);
        if (f === null) continue;
        folders = new Set([f]);
      } else if (mount.receiver === undefined && mount.value === undefined)
        folders = new Set([folderOf(file)]);
      let receiver: string | null | undefined = mount.receiver;
      if (receiver === undefined && mount.maker !== undefined) {
        const makers = definers(mount.maker, null, folders ?? new Set([folderOf(file)]));
        const found = makers.length === 1 ? makers[0]! : null;
        receiver = found === null ? undefined : resultType(found.fn, of(found.file).clean);
      }
      if (receiver === undefined && mount.value?.includes('.'))
        receiver = fieldType(mount.value.slice(mount.value.lastIndexOf('.') + 1));
      let found = definers(mount.func, receiver, folders);
      if (found.length > 1) {
        const near = importedFolders(file);
        found = found.filter((d) => near.has(folderOf(d.file)));
      }
      if (found.length !== 1) continue;
      const target = found[0]!;
      const key = keyOf(target.file, target.fn.name, target.fn.receiver);
      if (mount.replaces) replacing.push({ file, line: mount.line, target });
      targets.set(key, target);
      const from =
        mount.caller === undefined
          ? null
          : keyOf(
              file,
              mount.caller,
              mount.callerReceiver === '' ? null : (mount.callerReceiver ?? null),
            );
      incoming.set(key, [...(incoming.get(key) ?? []), { from, prefix: mount.prefix }]);
    }
  }
  // A handler mounted under a pattern is no route of its own when the function that makes it
  // serves routes: the pattern only hands requests on to them.
  for (const { file, line, target } of replacing) {
    const i = of(target.file);
    const [first, last] = [i.line(target.fn.start), i.line(target.fn.end)];
    if (!(routes.get(target.file) ?? []).some((r) => r.line >= first && r.line <= last)) continue;
    routes.set(
      file,
      (routes.get(file) ?? []).filter((r) => r.line !== line),
    );
  }
  // The prefixes a function's routes are served under: those of every path of mounts into it.
  const memo = new Map<Key, string[]>();
  const open = new Set<Key>();
  const prefixesOf = (key: Key | null): string[] => {
    if (key === null) return [''];
    const known = memo.get(key);
    if (known !== undefined) return known;
    const into = incoming.get(key);
    if (into === undefined) return [''];
    if (open.has(key)) return [];
    open.add(key);
    const out = new Set<string>();
    for (const { from, prefix } of into)
      for (const p of prefixesOf(from)) if (out.size < MAX_PREFIXES) out.add(p + prefix);
    open.delete(key);
    const list = [...out];
    memo.set(key, list);
    return list;
  };
  for (const [key, { file, fn }] of targets) {
    const prefixes = prefixesOf(key);
    if (prefixes.length === 1 && prefixes[0] === '') continue;
    const i = of(file);
    const first = i.line(fn.start);
    const last = i.line(fn.end);
    const list = routes.get(file) ?? [];
    routes.set(
      file,
      list.flatMap((r) => {
        if (r.line < first || r.line > last) return [r];
        return prefixes.map((p) => ({
          ...r,
          path:
            p === '' ? r.path : r.served && !r.bare ? joinServed(p, r.path) : joinRoute(p, r.path),
        }));
      }),
    );
  }
}
