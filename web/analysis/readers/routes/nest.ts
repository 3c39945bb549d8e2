// NestJS: controllers' decorators with their versions, and how an application serves them:
// the global prefix and URI versioning its entry file sets up.

import { matchingClose, nextOf, scan, stringEnd } from '../../text/scan';
import { dirOf, languageOf, stripComments } from '../../text/text';
import {
  argumentsAt,
  closeOrLineEnd,
  decoratorStart,
  joinRoute,
  normMountPrefix,
  normRoutePath,
  quotedWords,
  type Raw,
  type RouteFound,
} from './shared';

const nestDecorator = /@(Controller|Get|Post|Put|Patch|Delete|All|Version)\b/;
const nestObjectPath = /\bpath\s*:\s*(['"`])([^'"`\n]*)\1/;
const nestObjectVersion = /\bversion\s*:\s*(\[[^\]\n]*\]|(['"`])[^'"`\n]*\2|VERSION_NEUTRAL\b)/;
// Decorator arguments longer than this are no route's: an object that never closes, say.
const decoratorArgumentsWindow = 2000;

/** The versions a NestJS version value names: its texts, and "" for `VERSION_NEUTRAL`. */
function nestVersions(value: string): string[] {
  const out = quotedWords(value);
  if (/\bVERSION_NEUTRAL\b/.test(value)) out.push('');
  return out;
}

const decoratorName = /@[\w$.]+\s*/y;

/** Whether nothing but decorators and their arguments stands in `text` from `from` to `to`. */
function onlyDecorators(text: string, from: number, to: number): boolean {
  if (to - from > decoratorArgumentsWindow) return false;
  let at = from;
  while (at < to) {
    if (/\s/.test(text[at] as string)) {
      at++;
      continue;
    }
    decoratorName.lastIndex = at;
    const name = decoratorName.exec(text);
    if (!name || at + name[0].length > to) return false;
    at += name[0].length;
    if (text[at] === '(') {
      const close = matchingClose(text, at, to);
      if (close < 0) return false;
      at = close + 1;
    }
  }
  return true;
}

export function nestRoutes(text: string): Raw[] {
  const out: Raw[] = [];
  let prefix = '';
  let controllerVersions: string[] | undefined;
  const stop = nextOf(text, closeOrLineEnd);
  let readTo = 0;
  const versions: { index: number; end: number; versions: string[] }[] = [];
  const routes: { raw: Raw; end: number; controllerVersions: string[] | undefined }[] = [];
  for (const { index, m } of scan(text, decoratorStart, nestDecorator, { window: Infinity })) {
    if (index < readTo) continue;
    const open = index + m[0].length;
    let args = argumentsAt(text, open, stop);
    if (args === null && m[1] === 'Controller' && text[open] === '(') {
      // `@Controller({ path: 'users', version: '1' })` laid out over several lines.
      const close = matchingClose(text, open, open + decoratorArgumentsWindow);
      if (close > 0) args = text.slice(open, close + 1);
    }
    readTo = open + (args?.length ?? 0);
    const inner = args === null ? '' : args.slice(1, -1);
    const first = quotedWords(inner)[0];
    if (m[1] === 'Controller') {
      const object = inner.trimStart().startsWith('{');
      prefix = (object ? nestObjectPath.exec(inner)?.[2] : first) ?? '';
      const version = object ? nestObjectVersion.exec(inner) : null;
      controllerVersions = version ? nestVersions(version[1] as string) : undefined;
      continue;
    }
    if (m[1] === 'Version') {
      if (args !== null) versions.push({ index, end: readTo, versions: nestVersions(inner) });
      continue;
    }
    const method = m[1] === 'All' ? 'ANY' : (m[1] as string).toUpperCase();
    const raw = { method, path: joinRoute(prefix, first ?? ''), at: index };
    routes.push({ raw, end: readTo, controllerVersions });
  }
  let next = 0;
  for (const { raw, end, controllerVersions } of routes) {
    // A method's own `@Version(...)`: the nearest one above or below its route's decorator,
    // with nothing but decorators between them.
    while (next < versions.length && (versions[next] as { index: number }).index < raw.at) next++;
    const before = versions[next - 1];
    const after = versions[next];
    const own =
      before && onlyDecorators(text, before.end, raw.at)
        ? before
        : after && onlyDecorators(text, end, after.index)
          ? after
          : undefined;
    const declared = own?.versions ?? controllerVersions;
    out.push(declared === undefined ? raw : { ...raw, versions: declared });
  }
  return out;
}

/** How a NestJS application serves its controllers' routes, as its entry file sets it up. */
export interface NestServing {
  /** the global prefix, "" when none */
  prefix: string;
  /** the routes the global prefix leaves out: a path, and a method or null for every one */
  exclude: { path: string; method: string | null }[];
  /** URI versioning: the text before a version ("v") and the versions of routes that declare none */
  versioning: { prefix: string; defaults: string[] } | null;
}

const globalPrefixStart = /\.setGlobalPrefix\(/g;
const versioningStart = /\.enableVersioning\(/g;
const quotedText = /^(['"`])([^'"`\n]*)\1$/;
const textFallback = /(?:\|\||\?\?)\s*(['"`])([^'"`\n]*)\1$/;
const configRead =
  /^[\w$.]+\s*\.\s*(?:get|getOrThrow)\s*(?:<[^>\n]*>)?\s*\(\s*(['"`])([^'"`\n]+)\1\s*(?:,\s*([^]*))?\)$/;
const namespaceOf = /\bregisterAs\s*(?:<[^>\n]*>)?\s*\(\s*(['"`])([^'"`\n]+)\1/;
const textConstant = (name: string) =>
  new RegExp(`(?:const|let|var)\\s+${name}\\s*(?::[^=\\n]*)?=\\s*([^;\\n]+)`);
const excludedRoute = /\{[^{}]*\}|(['"`])([^'"`\n]*)\1/g;

/** The text a JavaScript value is when it is a quoted text or ends in a fallback to one. */
function textValue(expression: string): string | null {
  const e = expression.trim();
  const m = quotedText.exec(e) ?? textFallback.exec(e);
  return m && !(m[2] as string).includes('${') ? (m[2] as string) : null;
}

/** The arguments of the call whose "(" is at `open`, without the brackets; null when unclosed. */
function callArguments(text: string, open: number): string | null {
  const close = matchingClose(text, open, open + decoratorArgumentsWindow);
  return close < 0 ? null : text.slice(open + 1, close);
}

/** The first argument of an argument list: up to its first comma outside brackets and texts. */
function firstArgument(args: string): string {
  let depth = 0;
  for (let i = 0; i < args.length; i++) {
    const ch = args[i] as string;
    if (ch === '"' || ch === "'" || ch === '`') i = stringEnd(args, i);
    else if ('([{'.includes(ch)) depth++;
    else if (')]}'.includes(ch)) depth--;
    else if (ch === ',' && depth === 0) return args.slice(0, i);
  }
  return args;
}

/**
 * The text a NestJS global prefix is: a quoted text or a fallback to one
 * (`process.env.API_PREFIX || 'api'`), or one level of names defined in the repository with
 * such a value — a settings key read through the configuration service
 * (`config.get('app.apiPrefix')` with `registerAs('app', () => ({ apiPrefix: … }))`, or the
 * read's own default) and a constant. Null when it cannot be told.
 */
function nestPrefixValue(
  expression: string,
  files: readonly { path: string; text: string }[],
): string | null {
  const direct = textValue(expression);
  if (direct !== null) return direct;
  const e = expression.trim();
  const read = configRead.exec(e);
  if (read) {
    const given = read[3] === undefined ? null : textValue(firstArgument(read[3]));
    if (given !== null) return given;
    const key = read[2] as string;
    const dot = key.indexOf('.');
    if (dot < 0) return null;
    const field = new RegExp(
      `(?:^|[\\s{,])${key.slice(key.lastIndexOf('.') + 1).replace(/[$]/g, '\\$')}\\s*:\\s*([^,\\n]+)`,
    );
    for (const { path, text } of files) {
      if (languageOf(path) !== 'js' || !text.includes('registerAs')) continue;
      const clean = stripComments(text, 'slash');
      if (namespaceOf.exec(clean)?.[2] !== key.slice(0, dot)) continue;
      const value = field.exec(clean);
      return value ? textValue(value[1] as string) : null;
    }
    return null;
  }
  if (!/^[A-Za-z_$][\w$]*$/.test(e)) return null;
  const constant = textConstant(e.replace(/[$]/g, '\\$'));
  let found: string | null = null;
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || !text.includes(e)) continue;
    const m = constant.exec(stripComments(text, 'slash'));
    const value = m ? textValue(m[1] as string) : null;
    if (value === null) continue;
    if (found !== null && found !== value) return null;
    found = value;
  }
  return found;
}

/**
 * How each NestJS controller file is served: by the nearest entry file above it that sets a
 * global prefix (`app.setGlobalPrefix('api', { exclude: ['/'] })`) or turns on versioning in
 * the URI (`app.enableVersioning()`, whose default type that is).
 */
export function nestApplications(
  files: readonly { path: string; text: string }[],
): Map<string, NestServing> {
  const controllers: string[] = [];
  const entries: { dir: string; serving: NestServing }[] = [];
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js') continue;
    if (text.includes('@Controller')) controllers.push(path);
    if (!text.includes('setGlobalPrefix(') && !text.includes('enableVersioning(')) continue;
    const clean = stripComments(text, 'slash');
    const serving: NestServing = { prefix: '', exclude: [], versioning: null };
    for (const m of clean.matchAll(globalPrefixStart)) {
      const args = callArguments(clean, m.index + m[0].length - 1);
      if (args === null) continue;
      const first = firstArgument(args);
      serving.prefix = normMountPrefix(nestPrefixValue(first, files) ?? '');
      const rest = args.slice(first.length);
      const list = /\bexclude\s*:\s*\[/.exec(rest);
      const close = list ? matchingClose(rest, list.index + list[0].length - 1) : -1;
      for (const x of close < 0 ? [] : rest.slice(list!.index, close).matchAll(excludedRoute)) {
        if (x[2] !== undefined) serving.exclude.push({ path: x[2], method: null });
        const path = nestObjectPath.exec(x[0])?.[2];
        const method = /\bRequestMethod\.(\w+)/.exec(x[0])?.[1]?.toUpperCase();
        if (x[2] === undefined && path !== undefined)
          serving.exclude.push({ path, method: method && method !== 'ALL' ? method : null });
      }
    }
    for (const m of clean.matchAll(versioningStart)) {
      const args = callArguments(clean, m.index + m[0].length - 1);
      if (args === null) continue;
      if (args.trim() !== '' && !/\btype\s*:\s*VersioningType\.URI\b/.test(args)) continue;
      const prefix = /\bprefix\s*:\s*(?:false\b|(['"`])([^'"`\n]*)\1)/.exec(args);
      const defaults =
        /\bdefaultVersion\s*:\s*(\[[^\]\n]*\]|(['"`])[^'"`\n]*\2|VERSION_NEUTRAL\b)/.exec(args);
      serving.versioning = {
        prefix: prefix ? (prefix[2] ?? '') : 'v',
        defaults: defaults ? nestVersions(defaults[1] as string) : [],
      };
    }
    entries.push({ dir: dirOf(path), serving });
  }
  const out = new Map<string, NestServing>();
  for (const file of controllers) {
    let best: { dir: string; serving: NestServing } | null = null;
    for (const g of entries) {
      const inside = g.dir === '' || file.startsWith(`${g.dir}/`);
      if (inside && (best === null || g.dir.length > best.dir.length)) best = g;
    }
    if (best) out.set(file, best.serving);
  }
  return out;
}

/** A NestJS route as its application serves it: under the global prefix and its versions. */
export function servedByNest(serving: NestServing, route: RouteFound): RouteFound[] {
  const { versions: declared, ...rest } = route;
  const excluded = serving.exclude.some(
    (x) => normRoutePath(x.path) === route.path && (x.method === null || x.method === route.method),
  );
  const prefix = excluded ? '' : serving.prefix;
  const versions = serving.versioning ? (declared ?? serving.versioning.defaults) : [];
  if (versions.length === 0) return [{ ...rest, path: joinRoute(prefix, route.path) }];
  return versions.map((v) => ({
    ...rest,
    path: joinRoute(
      joinRoute(prefix, v === '' ? '' : `${serving.versioning!.prefix}${v}`),
      route.path,
    ),
  }));
}
