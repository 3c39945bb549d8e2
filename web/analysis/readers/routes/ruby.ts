// Rails: a config/routes.rb read line by line with a stack of its open blocks (resources,
// scopes, namespaces, collections and members), each adding its part to the prefix.

import { nextOf } from '../../text/scan';
import { baseName } from '../../text/text';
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

/** The routes of a Rails routes.rb (comments blanked); none for any other file. */
export function railsRoutes(path: string, text: string): RouteFound[] {
  if (baseName(path) !== 'routes.rb') return [];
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
