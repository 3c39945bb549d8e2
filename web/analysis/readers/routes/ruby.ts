// Rails: a config/routes.rb (and the files under config/routes/ it draws in) read line by line
// with a stack of its open blocks (resources, scopes, namespaces, collections and members),
// each adding its part to the prefix. An engine of the repository serves its own routes file
// under the path it is mounted at.

import { nextOf } from '../../text/scan';
import { baseName, stripComments } from '../../text/text';
import { joinRoute, type Action, type RouteFound } from './shared';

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

type Frame =
  | { kind: 'resources' | 'resource'; base: string; one: string; param: string }
  | { kind: 'scope'; path: string }
  | { kind: 'collection' | 'member' | 'shallow' | 'other' };

/**
 * An open block: its frame and the prefix of the blocks around it (null: too long to serve).
 * A resource nested shallowly serves its members and what nests in it under `outer`, the
 * prefix outside the resources it nests in, and its collection under `collectionOuter`.
 */
interface OpenBlock {
  frame: Frame;
  outer: string | null;
  collectionOuter?: string | null;
  shallow?: boolean;
}

// No route is read under a prefix longer than this: deeper nesting is nothing a person writes,
// and every route under it would repeat the whole prefix.
const longestRailsPrefix = 1000;

// Options, in both spellings (`only: […]` and `:only => […]`); their values are never names.
const railsOptionName =
  /(?:\b(only|except|param|path|on|module|controller|as|via|to|at|shallow|concerns|skip|path_names|defaults|constraints|format|shallow_path|shallow_prefix|controllers|sign_out_via|action|singular|class_name|module_name):|:(only|except|param|path|on|module|controller|as|via|to|at|shallow|concerns|skip|path_names|defaults|constraints|format|shallow_path|shallow_prefix|controllers|sign_out_via|action)\s*=>)\s*/g;

/**
 * The options of a line, as `(NAME:|:NAME =>)\s*(%[iwIW]\[[^\]]*\]|\[[^\]]*\]|\{[^}]*\}|'[^']*'|"[^"]*"|:\w+|true|false)`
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
      find = nextOf(line, new RegExp(c === ']' ? '\\]' : c === '}' ? '\\}' : c));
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
    if (c === '[' || c === '{' || c === "'" || c === '"') {
      const close = next(c === '[' ? ']' : c === '{' ? '}' : c, at + 1);
      return close < 0 ? -1 : close + 1;
    }
    if (c === ':') {
      let i = at + 1;
      while (i < line.length && /\w/.test(line[i] as string)) i++;
      return i > at + 1 ? i : -1;
    }
    if (line.startsWith('true', at) || line.startsWith('false', at))
      return line[at] === 't' ? at + 4 : at + 5;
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
    options.set((m[1] ?? m[2]) as string, optionWords(line.slice(at, end)));
    pieces.push(line.slice(copied, m.index), ' ');
    copied = end;
    railsOptionName.lastIndex = end;
  }
  if (copied === 0) return { options, bare: line };
  pieces.push(line.slice(copied));
  return { options, bare: pieces.join('') };
}

/** The words of an option's value; a hash's keys and values in turn (`{ a: 'b' }`: a, b). */
function optionWords(value: string): string[] {
  if (value.startsWith('%'))
    return value
      .slice(3, -1)
      .split(/\s+/)
      .filter((w) => w !== '');
  if (value.startsWith('{'))
    return [
      ...value.matchAll(/(?:(\w+):|:(\w+)\s*=>)\s*(?::(\w+)|'([^']*)'|"([^"]*)"|(\w+))/g),
    ].flatMap((m) => [(m[1] ?? m[2]) as string, (m[3] ?? m[4] ?? m[5] ?? m[6]) as string]);
  if (value.startsWith('[')) {
    return [...value.matchAll(/:(\w+)|['"]([^'"]*)['"]/g)].map((m) => (m[1] ?? m[2]) as string);
  }
  if (value.startsWith(':')) return [value.slice(1)];
  if (value === 'true' || value === 'false') return [value];
  return [value.slice(1, -1)];
}

const leadingArgument = /\s*,?\s*(?::(\w+)|'([^'\n]*)'|"([^"\n]*)")/y;
const arrowAfter = /\s*=>/y;

/**
 * The leading arguments of a call: the symbols and texts before its first option. A text
 * followed by "=>" is the path of `get 'photos' => 'photos#index'` and ends them; a symbol
 * followed by "=>" is an option's name (`:to => …`) and is none of them.
 */
function leadingArguments(rest: string): { words: string[]; symbol: boolean[] } {
  const words: string[] = [];
  const symbol: boolean[] = [];
  let at = /^\s*\(/.test(rest) ? rest.indexOf('(') + 1 : 0;
  for (;;) {
    leadingArgument.lastIndex = at;
    const m = leadingArgument.exec(rest);
    if (m === null) break;
    at = leadingArgument.lastIndex;
    arrowAfter.lastIndex = at;
    const arrow = arrowAfter.test(rest);
    if (m[1] !== undefined && (arrow || rest[at] === ':')) break;
    words.push((m[1] ?? m[2] ?? m[3]) as string);
    symbol.push(m[1] !== undefined);
    if (arrow || rest[at] === ':') break;
  }
  return { words, symbol };
}

const singularOf = (name: string): string =>
  name.endsWith('ies') ? name.slice(0, -3) + 'y' : name.replace(/s$/, '');

/** What a block adds to the prefix, given the kind of the block opened right inside it. */
function framePart(f: Frame, next: Frame['kind'] | undefined): string | null {
  if (f.kind === 'scope') return f.path;
  if (f.kind === 'resource') return f.base;
  if (f.kind !== 'resources') return null;
  if (next === 'collection') return f.base;
  if (next === 'member') return `${f.base}/:${f.param}`;
  return `${f.base}/:${f.one}_${f.param}`;
}

/**
 * The prefix of the open blocks, every block adding its part from the outermost in, where the
 * innermost one is followed by a block of kind `next` (none: the line itself); null when it is
 * too long to read routes under. Each block keeps the prefix around it, so this is one join.
 */
function prefixUnder(stack: readonly OpenBlock[], next: Frame['kind'] | undefined): string | null {
  const top = stack[stack.length - 1];
  if (top === undefined) return '';
  const outer =
    next === 'collection' && top.collectionOuter !== undefined ? top.collectionOuter : top.outer;
  if (outer === null) return null;
  const part = framePart(top.frame, next);
  if (part === null) return outer;
  const prefix = joinRoute(outer, part);
  return prefix.length > longestRailsPrefix ? null : prefix;
}

const isResource = (f: Frame | undefined): boolean =>
  f?.kind === 'resources' || f?.kind === 'resource';

/**
 * Where a resource nested shallowly serves its members: the prefix outside the resources it
 * nests in (blocks of members and collections between them count as theirs).
 */
function shallowPrefix(stack: readonly OpenBlock[]): string | null {
  let i = stack.length - 1;
  while (i > 0) {
    const below = stack[i - 1] as OpenBlock;
    if (
      !isResource(below.frame) &&
      below.frame.kind !== 'collection' &&
      below.frame.kind !== 'member'
    )
      break;
    i--;
  }
  while (i < stack.length - 1 && !isResource((stack[i] as OpenBlock).frame)) i++;
  return (stack[i] as OpenBlock).outer;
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

const railsVerbs = new Set(['get', 'post', 'put', 'patch', 'delete']);

/** A Rails routes file: config/routes.rb, or one of config/routes/ that it draws in (`draw(:admin)`). */
const railsRoutesFile = /(?:^|\/)config\/routes(?:\.rb|\/.+\.rb)$/;

/** An engine mounted in a routes file: `mount Blog::Engine => "/blog"` (or `at: "/blog"`). */
export interface EngineMount {
  engine: string;
  at: string;
}

const engineRoutesDraw = /^([A-Z][\w:]*)::Engine\.routes\.draw\b/;
const engineMount = /^mount\s*\(?\s*([A-Z][\w:]*)\s*(?:=>\s*(?:'([^'\n]*)'|"([^"\n]*)"))?/;

/** The routes of a Rails routes file (comments blanked); none for any other file. */
export function railsRoutes(
  path: string,
  text: string,
  models?: ReadonlyMap<string, DeviseModel>,
  engines?: ReadonlyMap<string, string>,
): RouteFound[] {
  return readRailsRoutes(path, text, models, engines).routes;
}

/** The engines a Rails routes file (comments blanked) mounts, each at its full path. */
export function railsEngineMounts(path: string, text: string): EngineMount[] {
  return text.includes('mount') ? readRailsRoutes(path, text).mounts : [];
}

function readRailsRoutes(
  path: string,
  text: string,
  models?: ReadonlyMap<string, DeviseModel>,
  engines?: ReadonlyMap<string, string>,
): { routes: RouteFound[]; mounts: EngineMount[]; draws: EngineMount[] } {
  const out: RouteFound[] = [];
  const mounts: EngineMount[] = [];
  // `draw(:admin)`: config/routes/admin.rb read in at this point, under the prefix here.
  const draws: EngineMount[] = [];
  if (baseName(path) !== 'routes.rb' && !railsRoutesFile.test(path))
    return { routes: out, mounts, draws };
  const stack: OpenBlock[] = [];
  // `concern :name do … end`: its lines, read again wherever a resource takes the concern.
  const concerns = new Map<string, { raw: string; n: number }[]>();
  let recording: { name: string; depth: number; lines: { raw: string; n: number }[] } | null = null;

  const readConcerns = (names: readonly string[] | undefined) => {
    for (const name of names ?? []) {
      const body = concerns.get(name);
      if (body === undefined) continue;
      concerns.delete(name); // a concern that takes itself is read once
      for (const l of body) readLine(l.raw, l.n);
      concerns.set(name, body);
    }
  };

  const readLine = (raw: string, n: number): void => {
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
    // An engine's own routes (`Blog::Engine.routes.draw do`) serve under the path it is mounted at.
    const drawn = engineRoutesDraw.exec(bare);
    if (drawn) frame = { kind: 'scope', path: engines?.get(`${drawn[1] as string}::Engine`) ?? '' };
    let shallow = false;
    const head =
      /^(resources|resource|scope|namespace|collection|member|shallow|root|get|post|put|patch|delete|match|devise_for|concerns|mount|draw)\b(.*)$/.exec(
        bare,
      );
    if (head) {
      const word = head[1] as string;
      const rest = line.slice(line.indexOf(word) + word.length);
      const { words: args, symbol } = leadingArguments(rest);
      const top = stack[stack.length - 1];
      if (word === 'resources' || word === 'resource') {
        const param = options.get('param')?.[0] ?? 'id';
        const only = options.get('only');
        const except = options.get('except');
        const given = args.length === 1 ? options.get('path')?.[0] : undefined;
        const table = word === 'resources' ? railsPluralActions : railsSingularActions;
        const prefix = prefixUnder(stack, undefined);
        shallow =
          options.get('shallow')?.[0] === 'true' ||
          stack.some((b) => b.shallow === true || b.frame.kind === 'shallow');
        const nested = shallow && isResource(top?.frame);
        const memberPrefix = nested ? shallowPrefix(stack) : prefix;
        for (const name of args) {
          if (prefix === null || memberPrefix === null) break;
          const base = given ?? name;
          for (const [action, methods, member, suffix] of table) {
            if (only && !only.includes(action)) continue;
            if (except && except.includes(action)) continue;
            const p = member ? `${base}/:${param}${suffix}` : `${base}${suffix}`;
            const under = member && word === 'resources' ? memberPrefix : prefix;
            for (const method of methods)
              out.push({ method, path: joinRoute(under, p), line: n + 1 });
          }
        }
        if (args.length === 1) {
          const name = args[0] as string;
          frame = { kind: word, base: given ?? name, one: singularOf(name), param };
          if (nested) {
            const opened = { frame, outer: memberPrefix, collectionOuter: prefix, shallow };
            stack.push(opened);
            readConcerns(options.get('concerns'));
            if (!hasDo) stack.pop();
            return;
          }
        }
      } else if (word === 'scope' || word === 'namespace') {
        frame = { kind: 'scope', path: options.get('path')?.[0] ?? args[0] ?? '' };
      } else if (word === 'collection' || word === 'member' || word === 'shallow') {
        frame = { kind: word };
      } else if (word === 'concerns') {
        readConcerns(args);
      } else if (word === 'root') {
        // `root to: "pages#index"`: the page at the path of the scope it stands in.
        const prefix = prefixUnder(stack, undefined);
        if (prefix !== null) out.push({ method: 'GET', path: joinRoute(prefix, ''), line: n + 1 });
      } else if (word === 'draw') {
        const prefix = prefixUnder(stack, undefined);
        if (args[0] !== undefined && prefix !== null && prefix !== '/' && prefix !== '')
          draws.push({ engine: args[0], at: prefix });
      } else if (word === 'mount') {
        // An engine's own routes serve under the path it is mounted at; a Rack application
        // (`mount Sidekiq::Web`) or an engine kept in a gem has no routes file here to read.
        const m = engineMount.exec(line);
        const at = m?.[2] ?? m?.[3] ?? options.get('at')?.[0];
        const prefix = prefixUnder(stack, undefined);
        if (m && at !== undefined && prefix !== null)
          mounts.push({ engine: m[1] as string, at: joinRoute(prefix, at) });
      } else if (word === 'devise_for') {
        const prefix = prefixUnder(stack, undefined);
        if (prefix !== null)
          for (const name of args) out.push(...deviseRoutes(name, options, prefix, n + 1, models));
      } else {
        const target = args[0];
        const on = options.get('on')?.[0];
        const below = stack[stack.length - 2]?.frame;
        let prefix: string | null = null;
        if (target === undefined) prefix = null;
        else if (on !== undefined) {
          if ((on === 'collection' || on === 'member') && isResource(top?.frame))
            prefix = prefixUnder(stack, on);
        } else if (symbol[0] === true) {
          // A bare action name serves under the resource it stands in, else where `to:` sends it.
          if (
            isResource(top?.frame) ||
            ((top?.frame.kind === 'collection' || top?.frame.kind === 'member') &&
              isResource(below)) ||
            options.has('to')
          )
            prefix = prefixUnder(stack, undefined);
        } else prefix = prefixUnder(stack, undefined);
        let methods = [word.toUpperCase()];
        if (word === 'match') {
          // `match` serves the methods of its `via:`, all of them for `via: :all`; none without.
          const via = options.get('via') ?? [];
          methods = via.includes('all')
            ? ['ANY']
            : via.filter((v) => railsVerbs.has(v)).map((v) => v.toUpperCase());
        }
        if (prefix !== null)
          for (const method of methods)
            out.push({ method, path: joinRoute(prefix, target as string), line: n + 1 });
      }
    }
    if (hasDo) {
      const open = frame ?? { kind: 'other' };
      stack.push({
        frame: open,
        outer: prefixUnder(stack, open.kind),
        ...(shallow ? { shallow } : {}),
      });
      if (head?.[1] === 'resources' || head?.[1] === 'resource')
        readConcerns(options.get('concerns'));
    } else if (frame !== null && options.has('concerns')) {
      stack.push({ frame, outer: prefixUnder(stack, frame.kind) });
      readConcerns(options.get('concerns'));
      stack.pop();
    }
  };

  text.split('\n').forEach((raw, n) => {
    if (recording !== null) {
      const t = raw.trim();
      if (/^end\b/.test(t)) recording.depth--;
      else if (trailingDo(t) >= 0) recording.depth++;
      if (recording.depth === 0) {
        concerns.set(recording.name, recording.lines);
        recording = null;
      } else recording.lines.push({ raw, n });
      return;
    }
    const concern = /^\s*concern\s*\(?\s*:(\w+)\s*\)?\s+do\s*(?:\|[^|]*\|)?\s*$/.exec(raw);
    if (concern) {
      recording = { name: concern[1] as string, depth: 1, lines: [] };
      return;
    }
    readLine(raw, n);
  });
  return { routes: out, mounts, draws };
}

/**
 * The prefix each routes file drawn in from inside a block serves under (`namespace :admin do
 * draw(:admin) end` serves config/routes/admin.rb under /admin), prefixes of files drawn in by
 * drawn files added in front. A file drawn in at two places serves under the first.
 */
export function railsDrawnPrefixes(
  files: readonly { path: string; text: string }[],
  engines?: ReadonlyMap<string, string>,
): Map<string, string> {
  const parent = new Map<string, { from: string; at: string }>();
  for (const { path, text } of files) {
    if (!text.includes('draw')) continue;
    const config = path.lastIndexOf('config/');
    if (config < 0) continue;
    const folder = `${path.slice(0, config)}config/routes/`;
    for (const d of readRailsRoutes(path, stripComments(text, 'hash'), undefined, engines).draws) {
      const file = `${folder}${d.engine}.rb`;
      if (!parent.has(file) && file !== path) parent.set(file, { from: path, at: d.at });
    }
  }
  const out = new Map<string, string>();
  for (const file of parent.keys()) {
    let prefix = '';
    const seen = new Set<string>();
    for (let at = parent.get(file); at !== undefined && !seen.has(at.from);) {
      seen.add(at.from);
      prefix = joinRoute(at.at, prefix);
      at = parent.get(at.from);
    }
    out.set(file, prefix);
  }
  return out;
}

/**
 * The path each engine is mounted at in the repository's routes files (`mount Blog::Engine =>
 * "/blog"`, `mount Blog::Engine, at: "blog"` inside a scope): an engine mounted at two paths
 * serves under the first. An engine mounted nowhere here serves its routes as they are written.
 */
export function railsMountedEngines(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  const mounted = new Map<string, string>();
  for (const { path, text } of files) {
    if (!path.endsWith('.rb') || !text.includes('mount')) continue;
    for (const m of railsEngineMounts(path, stripComments(text, 'hash')))
      if (!mounted.has(m.engine)) mounted.set(m.engine, m.at);
  }
  return mounted;
}

/** What a Devise model declares: its modules, and the OmniAuth providers it signs in with. */
export interface DeviseModel {
  modules: string[];
  providers: string[];
}

const deviseCall = /^[ \t]*devise[ \t(]+((?::\w+[ \t]*,?\s*)+)/m;
const deviseProviders =
  /^(?:omniauth_providers:|:omniauth_providers\s*=>)\s*(%[iI]\[[^\]]*\]|\[[^\]]*\])/;
// `config.omniauth :github, …` in Devise's initializer: a provider of every omniauthable model
// that names none of its own.
const deviseInitializerProvider = /^[ \t]*config\.omniauth[ \t(]+:(\w+)/gm;

/**
 * The Devise modules each model declares (`devise :database_authenticatable, :registerable`),
 * by the model's file name (app/models/user.rb: "user"), for the routes `devise_for` gives,
 * with the OmniAuth providers of an omniauthable model (`omniauth_providers: %i[github]`, else
 * those config/initializers/devise.rb configures).
 */
export function deviseModules(
  files: readonly { path: string; text: string }[],
): Map<string, DeviseModel> {
  const out = new Map<string, DeviseModel>();
  const configured: string[] = [];
  const own = new Set<string>();
  for (const { path, text } of files) {
    if (/(?:^|\/)config\/initializers\/devise\.rb$/.test(path))
      for (const m of stripComments(text, 'hash').matchAll(deviseInitializerProvider))
        configured.push(m[1] as string);
    if (!/(?:^|\/)app\/models\/.+\.rb$/.test(path) || !text.includes('devise')) continue;
    const clean = stripComments(text, 'hash');
    const call = deviseCall.exec(clean);
    if (call === null) continue;
    const name = baseName(path).replace(/\.rb$/, '');
    const modules = [...(call[1] as string).matchAll(/:(\w+)/g)].map((m) => m[1] as string);
    const listed = deviseProviders.exec(clean.slice(call.index + call[0].length));
    if (listed) own.add(name);
    out.set(name, { modules, providers: listed ? optionWords(listed[1] as string) : [] });
  }
  for (const [name, model] of out)
    if (!own.has(name) && model.modules.includes('omniauthable')) model.providers = configured;
  return out;
}

// The routes of each Devise module: the part of the path it serves under (named by
// `path_names:` with the module's own name), then each route's method and path.
const deviseModuleRoutes: readonly (readonly [
  module: string,
  part: string,
  routes: readonly (readonly [string, string])[],
])[] = [
  [
    'database_authenticatable',
    '',
    [
      ['GET', 'sign_in'],
      ['POST', 'sign_in'],
      ['DELETE', 'sign_out'],
    ],
  ],
  [
    'recoverable',
    'password',
    [
      ['POST', ''],
      ['GET', 'new'],
      ['GET', 'edit'],
      ['PATCH', ''],
      ['PUT', ''],
    ],
  ],
  [
    'registerable',
    'registration',
    [
      ['GET', 'cancel'],
      ['POST', ''],
      ['GET', 'sign_up'],
      ['GET', 'edit'],
      ['PATCH', ''],
      ['PUT', ''],
      ['DELETE', ''],
    ],
  ],
  [
    'confirmable',
    'confirmation',
    [
      ['POST', ''],
      ['GET', 'new'],
      ['GET', ''],
    ],
  ],
  [
    'lockable',
    'unlock',
    [
      ['POST', ''],
      ['GET', 'new'],
      ['GET', ''],
    ],
  ],
];

// What `skip:` and `only:` name each module by (either spelling: `:registration`, `:registrations`).
const deviseRouteNames: Record<string, string> = {
  database_authenticatable: 'session',
  recoverable: 'password',
  registerable: 'registration',
  confirmable: 'confirmation',
  lockable: 'unlock',
};

/**
 * The routes `devise_for :users` gives for the Devise modules the model declares (unknown:
 * sessions and registrations), under the resource's path (`path:`), with `path_names:`,
 * `skip:`, `only:`, `class_name:` and `sign_out_via:` read, and the OmniAuth routes of an
 * omniauthable model's providers.
 */
function deviseRoutes(
  name: string,
  options: ReadonlyMap<string, string[]>,
  prefix: string,
  line: number,
  models: ReadonlyMap<string, DeviseModel> | undefined,
): RouteFound[] {
  const base = joinRoute(prefix, options.get('path')?.[0] ?? name);
  const names = new Map<string, string>();
  const pairs = options.get('path_names') ?? [];
  for (let i = 0; i + 1 < pairs.length; i += 2)
    names.set(pairs[i] as string, pairs[i + 1] as string);
  const named = (key: string) => names.get(key) ?? key;
  const one = (w: string) => w.replace(/s$/, '');
  const skip = (options.get('skip') ?? []).map(one);
  const only = options.get('only')?.map(one);
  const className = options.get('class_name')?.[0];
  const model =
    className !== undefined
      ? className
          .replace(/([a-z\d])([A-Z])/g, '$1_$2')
          .replace(/::/g, '/')
          .split('/')
          .pop()!
          .toLowerCase()
      : singularOf(name);
  const found = models?.get(model);
  const declared = found?.modules ?? ['database_authenticatable', 'registerable'];
  const out: RouteFound[] = [];
  for (const [module, part, routes] of deviseModuleRoutes) {
    const route = deviseRouteNames[module] as string;
    if (!declared.includes(module) || skip.includes('all') || skip.includes(route)) continue;
    if (only !== undefined && !only.includes(route)) continue;
    // Registrations serve at the resource's own path unless `path_names:` gives them one.
    const fallback = part === 'registration' ? '' : part;
    const under = joinRoute(base, part === '' ? '' : (names.get(part) ?? fallback));
    for (const [method, tail] of routes) {
      if (tail === 'sign_out') {
        const via = (options.get('sign_out_via') ?? ['delete']).filter((v) => railsVerbs.has(v));
        for (const m of via)
          out.push({ method: m.toUpperCase(), path: joinRoute(under, named(tail)), line });
      } else out.push({ method, path: joinRoute(under, tail === '' ? '' : named(tail)), line });
    }
  }
  // OmniAuth: for each provider a request phase (POST only, OmniAuth's default since 2.0) and
  // a callback answering GET and POST, under the resource's path and "auth".
  const omniauth = 'omniauth_callback';
  if (
    declared.includes('omniauthable') &&
    !skip.includes('all') &&
    !skip.includes(omniauth) &&
    (only === undefined || only.includes(omniauth))
  )
    for (const provider of found?.providers ?? []) {
      const at = joinRoute(base, `auth/${provider}`);
      out.push({ method: 'POST', path: at, line });
      out.push({ method: 'GET', path: `${at}/callback`, line });
      out.push({ method: 'POST', path: `${at}/callback`, line });
    }
  return out;
}
