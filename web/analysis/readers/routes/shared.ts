// What the route readers of every framework family share: the shapes of a route and of a mount,
// the joining and normalising of paths and prefixes, and the scanning steps more than one
// family takes.

import { stringEnd } from '../../text/scan';
import type { HandlerRef } from '../handlers';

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
  /** joined to a mount's prefix as a text, so a path "/" serves the prefix and "/" (gin, echo) */
  served?: boolean;
  /** a viewset registered on a router: `view` names it, and it decides the routes served */
  viewset?: { slash: boolean };
  /** JavaScript: the path as written, where a `${name}` in it may be a constant of another module */
  written?: string;
  /** the handler the route names (function, method or controller action), where it names one */
  handler?: HandlerRef;
  /** a route of any method whose class answers some methods with their own (`def post`) */
  byMethod?: Record<string, HandlerRef>;
}

export interface RouteMount {
  prefix: string;
  line: number;
  name: string | null;
  spec: string | null;
  func: string;
  /** the expression the prefix is given by, when it is no quoted text (Python, JavaScript) */
  prefixExpr?: string;
  /** Python: the prefix given replaces the mounted router's own (Flask blueprints, namespaces) */
  replacesOwn?: boolean;
  /**
   * Python: the router, named in the mounting file and made in another module, whose prefix
   * goes before this mount's: an Api bound to a blueprint of another module (`Api(bp)`,
   * `api.init_app(bp)`). With no `name`, the mounting file itself is what it serves.
   */
  servedUnder?: string;
  /** the type whose method `func` is (Go) */
  receiver?: string;
  /** Go: the function that makes the value whose method `func` is (`h := NewUsers(db)`) */
  maker?: string;
  /** Go: the value whose method `func` is (`h`, or a field: `a.Accounts`) */
  value?: string;
  /** Go: the route the mounting call declares is the mount itself, when `func` serves routes */
  replaces?: boolean;
  /** Go: the function (and its receiver's type, or "") that makes the call */
  caller?: string;
  callerReceiver?: string;
}

/** A row of a resource's action table: the action, its methods, member or not, its suffix. */
export type Action = readonly [
  name: string,
  methods: readonly string[],
  member: boolean,
  suffix: string,
];

/** A route as a reader finds it, at an offset of the text; `readRoutes` gives it its line. */
export interface Raw {
  method: string;
  path: string;
  at: number;
  view?: string;
  bare?: boolean;
  versions?: string[];
  served?: boolean;
  viewset?: { slash: boolean };
  written?: string;
}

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

/** A mount prefix: "^" and "$" removed, "/?" at the end as "/", then "/<text>" or empty. */
export function normMountPrefix(text: string): string {
  const t = text
    .replace(/^\^/, '')
    .replace(/\$$/, '')
    .replace(/\/\?$/, '/')
    .replace(/^\/+|\/+$/g, '');
  return t === '' ? '' : `/${t}`;
}

export const quotedWords = (text: string): string[] =>
  [...text.matchAll(/['"`]([^'"`\n]*)['"`]/g)].map((m) => m[1] as string);

// The patterns of the readers, written once: a pattern written inside a function is a new
// object at every call, and each new object costs `scan` a look-up of its twins.
export const decoratorStart = /@/g;

/**
 * The "(…)" that follows an annotation or decorator name ending at `at` on the same line, as
 * `(\([^)\n]*\))?` would match it there, or null. `stop` finds the next ")" or line break, so
 * a long line of unclosed "(" is read once, not once for every one of them. The readers skip
 * names that stand inside the arguments read, as a match of the whole pattern would.
 */
export function argumentsAt(
  text: string,
  at: number,
  stop: (from: number) => number,
): string | null {
  if (text[at] !== '(') return null;
  const close = stop(at + 1);
  return close >= 0 && text[close] === ')' ? text.slice(at, close + 1) : null;
}

export const closeOrLineEnd = /[)\n]/;

/**
 * The parts of a list, an object body or a sum, as written, split at each `separator` outside
 * brackets and quoted texts.
 */
export function splitTopLevel(text: string, separator = ','): string[] {
  const out: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i] as string;
    if (c === '"' || c === "'" || c === '`') i = stringEnd(text, i);
    else if (c === '(' || c === '[' || c === '{') depth++;
    else if (c === ')' || c === ']' || c === '}') depth--;
    else if (c === separator && depth === 0) {
      out.push(text.slice(from, i));
      from = i + 1;
    }
  }
  out.push(text.slice(from));
  return out;
}
