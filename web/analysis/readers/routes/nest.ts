// NestJS: controllers' decorators with their versions, and how an application serves them:
// the global prefix and URI versioning its entry file sets up.

import { matchingClose, nextOf, scan } from '../../text/scan';
import { baseName, dirOf, languageOf, stripComments } from '../../text/text';
import { isTestPath } from '../fileChoice';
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
  splitTopLevel,
} from './shared';

const nestDecorator = /@(Controller|Get|Post|Put|Patch|Delete|Head|Options|All|Version)\b/;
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

const memberName = /^[A-Za-z_$][\w$]*(?:\s*\.\s*[A-Za-z_$][\w$]*)*$/;
const pathDecorator = /@(?:Controller|Get|Post|Put|Patch|Delete|Head|Options|All)\s*\(/g;

/**
 * The paths a NestJS path value names: a quoted text, a name the repository binds to one
 * (`ERoutes.Auth`, `ROUTES.users.list`, `USERS_PATH`), or an array of those. A name of no
 * known text gives nothing.
 */
function nestPaths(value: string, constants: ReadonlyMap<string, string> | undefined): string[] {
  const v = value.trim();
  const one = (part: string): string | null => {
    const p = part.trim();
    const text = quotedText.exec(p);
    if (text) return (text[2] as string).includes('${') ? null : (text[2] as string);
    return memberName.test(p) ? (constants?.get(p.replace(/\s+/g, '')) ?? null) : null;
  };
  if (v.startsWith('[') && v.endsWith(']'))
    return topLevelParts(v.slice(1, -1)).flatMap((p) => one(p) ?? []);
  const first = v === '' ? null : one(firstArgument(v));
  return first === null ? [] : [first];
}

/**
 * The texts the repository binds names to where NestJS decorators take their path from a name:
 * members of string enums (`enum ERoutes { Auth = 'auth' }` as `ERoutes.Auth`), constants
 * (`const USERS = 'users'`) and the text members of constant objects, nested ones included
 * (`const ROUTES = { users: { list: 'list' } } as const` as `ROUTES.users.list`). A name two
 * files bind to different texts is left out (`nestPathBindings` keeps each file's).
 */
export function nestPathConstants(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  return nestPathBindings(files).texts;
}

/** The texts of `nestPathConstants`, and each file's own texts of the names files disagree on. */
export interface NestPathBindings {
  texts: Map<string, string>;
  /** name (`ROUTES.users.base`) to the file binding it and its text there */
  byFile: Map<string, Map<string, string>>;
}

export function nestPathBindings(
  files: readonly { path: string; text: string }[],
): NestPathBindings {
  const roots = new Set<string>();
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || !text.includes('@Controller')) continue;
    for (const m of text.matchAll(pathDecorator)) {
      const after = text.slice(m.index + m[0].length, m.index + m[0].length + 200);
      for (const name of after.matchAll(/(?:^|[[,:{]\s*)([A-Za-z_$][\w$]*)\s*[.,)\]}]/g))
        roots.add(name[1] as string);
    }
  }
  const out = new Map<string, string>();
  const byFile = new Map<string, Map<string, string>>();
  const conflicting = new Set<string>();
  let file = '';
  const put = (name: string, value: string | null) => {
    if (value === null) return;
    if (out.has(name) && out.get(name) !== value) conflicting.add(name);
    out.set(name, value);
    let where = byFile.get(name);
    if (where === undefined) byFile.set(name, (where = new Map()));
    where.set(file, value);
  };
  const objectMembers = (name: string, body: string, depth: number) => {
    if (depth > 4) return;
    for (const part of topLevelParts(body)) {
      const m = /^(['"]?)([A-Za-z_$][\w$]*)\1\s*:\s*([^]*)$/.exec(part);
      if (!m) continue;
      const key = `${name}.${m[2] as string}`;
      const value = (m[3] as string).trim();
      if (value.startsWith('{') && value.endsWith('}'))
        objectMembers(key, value.slice(1, -1), depth + 1);
      else put(key, textValue(value));
    }
  };
  if (roots.size === 0) return { texts: out, byFile: new Map() };
  const declaration =
    /\b(?:(?:const\s+)?enum\s+([A-Za-z_$][\w$]*)\s*\{|(?:const|let|var)\s+([A-Za-z_$][\w$]*)\s*(?::[^=\n]*)?=\s*)/g;
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || ![...roots].some((r) => text.includes(r))) continue;
    const clean = stripComments(text, 'slash');
    file = path;
    for (const m of clean.matchAll(declaration)) {
      const name = (m[1] ?? m[2]) as string;
      if (!roots.has(name)) continue;
      const end = m.index + m[0].length;
      if (m[1] !== undefined) {
        const close = matchingClose(clean, end - 1, end + 20_000);
        if (close < 0) continue;
        for (const part of topLevelParts(clean.slice(end, close))) {
          const member = /^([A-Za-z_$][\w$]*)\s*=\s*([^]*)$/.exec(part);
          if (member) put(`${name}.${member[1] as string}`, textValue(member[2] as string));
        }
      } else if (clean[end] === '{') {
        const close = matchingClose(clean, end, end + 20_000);
        if (close > 0) objectMembers(name, clean.slice(end + 1, close), 0);
      } else {
        const value = /^[^;\n]+/.exec(clean.slice(end))?.[0] ?? '';
        put(name, textValue(value.replace(/\s+as\s+const\s*$/, '')));
      }
    }
  }
  for (const name of conflicting) out.delete(name);
  for (const name of [...byFile.keys()]) if (!conflicting.has(name)) byFile.delete(name);
  return { texts: out, byFile };
}

/**
 * The path texts one controller file's names stand for: the repository's agreed ones, and
 * for a name files disagree on, the text of the file that binds it itself or that its import
 * of the name's first part reaches (`import { ROUTES } from './users.routes'`).
 */
export function nestFilePathConstants(
  path: string,
  bindings: NestPathBindings,
  follow: ImportFollower,
): ReadonlyMap<string, string> {
  if (bindings.byFile.size === 0) return bindings.texts;
  let out: Map<string, string> | null = null;
  for (const [name, where] of bindings.byFile) {
    const root = name.slice(0, name.includes('.') ? name.indexOf('.') : undefined);
    const file = where.has(path) ? path : follow(path, root, (f) => where.has(f));
    const value = file === null ? undefined : where.get(file);
    if (value === undefined) continue;
    out ??= new Map(bindings.texts);
    out.set(name, value);
  }
  return out ?? bindings.texts;
}

export function nestRoutes(text: string, constants?: ReadonlyMap<string, string>): Raw[] {
  const out: Raw[] = [];
  let prefixes = [''];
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
    // A path or an array of paths (`@Get(['a', 'b'])`), each served by the one handler.
    const paths = (value: string) => nestPaths(value, constants);
    if (m[1] === 'Controller') {
      const object = inner.trimStart().startsWith('{');
      const declared = object ? (topLevelValue(inner.trim().slice(1, -1), 'path') ?? '') : inner;
      prefixes = paths(declared);
      if (prefixes.length === 0) prefixes = [''];
      const version = object ? nestObjectVersion.exec(inner) : null;
      controllerVersions = version ? nestVersions(version[1] as string) : undefined;
      continue;
    }
    if (m[1] === 'Version') {
      if (args !== null) versions.push({ index, end: readTo, versions: nestVersions(inner) });
      continue;
    }
    const method = m[1] === 'All' ? 'ANY' : (m[1] as string).toUpperCase();
    const declared = paths(inner);
    for (const prefix of prefixes)
      for (const path of declared.length === 0 ? [''] : declared)
        routes.push({
          // Nest serves a path without the "/" it ends in (`@Post('items/')` is `/items`).
          raw: { method, path: joinRoute(prefix, path).replace(/(.)\/+$/, '$1'), at: index },
          end: readTo,
          controllerVersions,
        });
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
  /^[\w$.]+(?:\s*\(\s*[\w$.]*\s*\))?(?:\s*\.\s*[\w$]+)*?\s*\.\s*(?:get|getOrThrow)\s*(?:<[^>\n]*>)?\s*\(\s*(['"`])([^'"`\n]+)\1\s*(?:,\s*([^]*))?\)$/;
const envRead = /^process\s*\.\s*env\s*(?:\.\s*([A-Za-z_$][\w$]*)|\[\s*(['"`])([^'"`\n]+)\2\s*\])$/;
const namespaceOf = /\bregisterAs\s*(?:<[^>\n]*>)?\s*\(\s*(['"`])([^'"`\n]+)\1/;
const textConstant = (name: string) =>
  new RegExp(`(?:const|let|var)\\s+${name}\\s*(?::[^=\\n]*)?=\\s*([^;\\n]+)`);
// Bounded parts: a file of open braces or of getters that never return costs a bounded look-ahead.
const destructuring =
  /(?:const|let|var)\s*\{([^{}]{0,500})\}\s*(?::[^=\n]{0,200})?=\s*([^;\n]{1,300})/g;
const excludedRoute = /\{[^{}]*\}|(['"`])([^'"`\n]*)\1/g;

/**
 * The text a JavaScript value is when it is a quoted text or ends in a fallback to one; the
 * fallback only where `fallbacks` holds (where nothing the analysis cannot read may override it).
 */
function textValue(expression: string, fallbacks = true): string | null {
  const e = expression.trim();
  const m = quotedText.exec(e) ?? (fallbacks ? textFallback.exec(e) : null);
  return m && !(m[2] as string).includes('${') ? (m[2] as string) : null;
}

/** The arguments of the call whose "(" is at `open`, without the brackets; null when unclosed. */
function callArguments(text: string, open: number): string | null {
  const close = matchingClose(text, open, open + decoratorArgumentsWindow);
  return close < 0 ? null : text.slice(open + 1, close);
}

/** The first argument of an argument list: up to its first comma outside brackets and texts. */
const firstArgument = (args: string): string => splitTopLevel(args)[0] as string;

/** The parts of a list or object body, trimmed, empty ones left out. */
const topLevelParts = (body: string): string[] =>
  splitTopLevel(body)
    .map((p) => p.trim())
    .filter((p) => p !== '');

/**
 * What a NestJS prefix value is read against: the repository's files, and whether a default
 * written in code is the value served (false where an environment file the application loads is
 * in the repository: the analysis never reads such files, and one of them may set the key).
 */
interface SettingsScope {
  files: readonly { path: string; text: string }[];
  defaults: boolean;
  /** values already worked out, by file, depth and expression: an entry file may set many */
  known: Map<string, string | null>;
  /** each file's text without comments, made once however many values are read in it */
  cleaned: Map<string, string>;
}

/** A file's text without comments, cleaned once per scope. */
function cleanIn(scope: SettingsScope, path: string, text: string): string {
  let clean = scope.cleaned.get(path);
  if (clean === undefined) scope.cleaned.set(path, (clean = stripComments(text, 'slash')));
  return clean;
}

// Names followed from one value to the next: a constant bound to a settings read, a getter
// returning one; deeper chains are not followed.
const valueDepth = 3;

/**
 * The text a NestJS global prefix is: a quoted text or a fallback to one
 * (`process.env.API_PREFIX || 'api'`), or a few levels of names defined in the repository with
 * such a value — a settings key read through the configuration service
 * (`config.get('app.apiPrefix')` with `registerAs('app', () => ({ apiPrefix: … }))`, or the
 * read's own default), a constant (the file `from`'s own binding of a name first, a
 * destructuring of a settings read or of the environment included) and a getter of a settings
 * class (`appConfig.apiPrefix` with `get apiPrefix() { return this.config.get(…) }`). Null when
 * it cannot be told.
 */
function nestPrefixValue(
  expression: string,
  files: readonly { path: string; text: string }[] | SettingsScope,
  from?: string,
  depth = 0,
): string | null {
  const scope =
    'defaults' in files ? files : { files, defaults: true, known: new Map(), cleaned: new Map() };
  if (depth > valueDepth) return null;
  const key = `${from ?? ''}\n${depth}\n${expression}`;
  if (scope.known.has(key)) return scope.known.get(key) as string | null;
  const value = prefixValueOf(expression, scope, from, depth);
  scope.known.set(key, value);
  return value;
}

function prefixValueOf(
  expression: string,
  scope: SettingsScope,
  from: string | undefined,
  depth: number,
): string | null {
  const direct = textValue(expression, scope.defaults);
  if (direct !== null) return direct;
  const e = expression.trim();
  const fallback = textFallback.exec(e);
  if (fallback) return null;
  const read = configRead.exec(e);
  if (read) return settingsRead(read[2] as string, read[3], scope);
  if (envRead.test(e)) return null;
  const member = /^(?:[A-Za-z_$][\w$]*\s*(?:\(\s*[\w$.]*\s*\))?\s*\.\s*)+([A-Za-z_$][\w$]*)$/.exec(
    e,
  );
  if (member) return getterValue(member[1] as string, scope, depth);
  if (!/^[A-Za-z_$][\w$]*$/.test(e)) return null;
  const constant = textConstant(e.replace(/[$]/g, '\\$'));
  // A name the file itself binds is that binding, whatever other files bind it to.
  const own = from === undefined ? undefined : scope.files.find((f) => f.path === from);
  const ownText = own === undefined ? null : cleanIn(scope, own.path, own.text);
  const local = ownText === null ? null : constant.exec(ownText);
  if (local) return nestPrefixValue(local[1] as string, scope, from, depth + 1);
  const unpacked = ownText === null ? null : destructuredValue(e, ownText);
  if (unpacked !== null) return nestPrefixValue(unpacked, scope, from, depth + 1);
  let found: string | null = null;
  for (const { path, text } of scope.files) {
    if (languageOf(path) !== 'js' || !text.includes(e)) continue;
    const m = constant.exec(cleanIn(scope, path, text));
    const value = m ? textValue(m[1] as string, scope.defaults) : null;
    if (value === null) continue;
    if (found !== null && found !== value) return null;
    found = value;
  }
  return found;
}

/**
 * The expression a destructured name stands for, written as the read it is: `const { prefix =
 * 'api' } = config.get('http')` is `config.get('http.prefix', 'api')`, `const { API_PREFIX } =
 * process.env` is `process.env.API_PREFIX`; null where the file destructures no such name.
 */
function destructuredValue(name: string, text: string): string | null {
  for (const m of text.matchAll(destructuring)) {
    for (const part of (m[1] as string).split(',')) {
      const [left, ...given] = part.split('=');
      const words = (left as string).split(':').map((w) => w.trim());
      if (words[words.length - 1] !== name) continue;
      const key = words[0] as string;
      const fallback = given.length > 0 ? given.join('=').trim() : null;
      const source = (m[2] as string).trim();
      if (/^process\s*\.\s*env$/.test(source))
        return fallback === null ? `process.env.${key}` : `process.env.${key} || ${fallback}`;
      const read = configRead.exec(source);
      if (!read || read[3] !== undefined) return null;
      const q = read[1] as string;
      const at = `${q}${read[2] as string}.${key}${q}`;
      return `config.get(${fallback === null ? at : `${at}, ${fallback}`})`;
    }
  }
  return null;
}

// A getter of a class: `get apiPrefix(): string { return …; }`.
const getterOf = (name: string) =>
  new RegExp(
    `(?:^|[\\s;{}])get\\s+${name.replace(/[$]/g, '\\$')}\\s*\\(\\s*\\)\\s*(?::[^{\\n]{0,200})?\\{\\s*return\\s+([^;\\n]{1,300}?)\\s*;?\\s*\\}`,
  );

/** The text a getter of that name returns, where every class of the repository having one agrees. */
function getterValue(name: string, scope: SettingsScope, depth: number): string | null {
  const getter = getterOf(name);
  let found: string | null = null;
  for (const { path, text } of scope.files) {
    if (languageOf(path) !== 'js' || !text.includes(`get ${name}`)) continue;
    const m = getter.exec(cleanIn(scope, path, text));
    if (!m) continue;
    const value = nestPrefixValue(m[1] as string, scope, path, depth + 1);
    if (value === null || (found !== null && found !== value)) return null;
    found = value;
  }
  return found;
}

/**
 * The text a settings read gives (`config.get('http.prefix')`, `config.get('PREFIX', 'api')`):
 * a key of the settings factories the configuration module loads or of a `registerAs`
 * namespace, else the read's own default where defaults are certain.
 */
function settingsRead(key: string, rest: string | undefined, scope: SettingsScope): string | null {
  const given =
    rest === undefined || !scope.defaults ? null : textValue(firstArgument(rest), false);
  const loaded = loadedSetting(key, scope);
  if (loaded !== undefined) return loaded ?? given;
  const dot = key.indexOf('.');
  if (dot < 0) return given;
  const field = new RegExp(
    `(?:^|[\\s{,])${key.slice(key.lastIndexOf('.') + 1).replace(/[$]/g, '\\$')}\\s*:\\s*([^,\\n}]+)`,
  );
  for (const { path, text } of scope.files) {
    if (languageOf(path) !== 'js' || !text.includes('registerAs')) continue;
    const clean = cleanIn(scope, path, text);
    if (namespaceOf.exec(clean)?.[2] !== key.slice(0, dot)) continue;
    const value = field.exec(clean);
    return (value ? textValue(value[1] as string, scope.defaults) : null) ?? given;
  }
  return given;
}

const settingsFactory =
  /\bexport\s+(?:default\s+|(?:const|let)\s+([A-Za-z_$][\w$]*)\s*(?::[^=\n]*)?=\s*)(?:async\s+)?\(\s*\)\s*(?::[^=\n]*)?=>\s*\(\s*\{/g;

/**
 * The text a key names in the settings factories a configuration module loads
 * (`export default () => ({ http: { prefix: process.env.PREFIX ?? 'api' } })`, read as
 * `config.get('http.prefix')`, or a named one listed in `load: [configuration]`): undefined
 * where no factory has the key, null where its value is no text or two factories disagree.
 */
function loadedSetting(key: string, scope: SettingsScope): string | null | undefined {
  let found: string | null | undefined;
  const loads = (name: string) =>
    scope.files.some(
      (f) =>
        f.text.includes('load') &&
        new RegExp(
          `\\bload\\s*:\\s*\\[[^\\]]*(?<![\\w$])${name.replace(/[$]/g, '\\$')}(?![\\w$])`,
        ).test(f.text),
    );
  for (const { path, text } of scope.files) {
    if (languageOf(path) !== 'js' || !text.includes('export')) continue;
    const clean = cleanIn(scope, path, text);
    for (const m of clean.matchAll(settingsFactory)) {
      if (m[1] !== undefined && !loads(m[1])) continue;
      const open = m.index + m[0].length - 1;
      const close = matchingClose(clean, open, open + 20_000);
      let value: string | null = close < 0 ? null : clean.slice(open, close + 1);
      for (const part of key.split('.')) {
        value = value?.startsWith('{') ? topLevelValue(value.slice(1, -1), part) : null;
        if (value === null) break;
      }
      if (value === null) continue;
      const given = textValue(value, scope.defaults);
      if (found !== undefined && found !== given) return null;
      found = given;
    }
  }
  return found;
}

/** The scope prefix values are read in; without the tree every default written in code holds. */
const settingsScope = (
  files: readonly { path: string; text: string }[],
  tree: readonly string[] | undefined,
): SettingsScope => ({
  files,
  defaults: tree === undefined || !envFileCommitted(files, tree),
  known: new Map(),
  cleaned: new Map(),
});

const configModuleRoot = /\bConfigModule\s*\.\s*forRoot\s*\(/g;

/**
 * Whether an environment file the configuration module loads is in the repository's tree:
 * `envFilePath`'s files (a text, a list, templates of the environment such as
 * `.env.${process.env.NODE_ENV}` matching any stage), or `.env` where it names none, in the
 * project folder (the nearest one above the module's file holding a package.json); none with
 * `ignoreEnvFile: true`. Such files are never read, so where one is committed a key it may set
 * has no certain value.
 */
function envFileCommitted(
  files: readonly { path: string; text: string }[],
  tree: readonly string[],
): boolean {
  const projects = new Set(tree.filter((p) => baseName(p) === 'package.json').map(dirOf));
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || !text.includes('ConfigModule')) continue;
    const clean = stripComments(text, 'slash');
    for (const m of clean.matchAll(configModuleRoot)) {
      const args = (callArguments(clean, m.index + m[0].length - 1) ?? '').trim();
      const body = args.startsWith('{') && args.endsWith('}') ? args.slice(1, -1) : '';
      if (/\bignoreEnvFile\s*:\s*true\b/.test(body)) continue;
      let root = dirOf(path);
      while (root !== '' && !projects.has(root)) root = dirOf(root);
      const value = topLevelValue(body, 'envFilePath');
      const list =
        value === null
          ? ["'.env'"]
          : value.startsWith('[')
            ? topLevelParts(value.slice(1, -1))
            : [value];
      for (const entry of list) {
        const name = /^(['"`])([^'"`\n]+)\1$/.exec(entry)?.[2];
        // A path built at run time may name any environment file of the project.
        const pattern =
          name === undefined
            ? '(?:.*/)?\\.env[^/]*'
            : name
                .replace(/^\.\//, '')
                .split(/\$\{[^}]*\}/)
                .map((s) => s.replace(/[.*+?^$()|[\]{}\\]/g, '\\$&'))
                .join('[^/]*');
        const at = new RegExp(
          `^${root === '' ? '' : `${root.replace(/[.*+?^$()|[\]{}\\]/g, '\\$&')}/`}${pattern}$`,
        );
        if (tree.some((p) => at.test(p))) return true;
      }
    }
  }
  return false;
}

/**
 * How each NestJS controller file is served: by the nearest entry file above it that sets a
 * global prefix (`app.setGlobalPrefix('api', { exclude: ['/'] })`) or turns on versioning in
 * the URI (`app.enableVersioning()`, whose default type that is).
 */
export function nestApplications(
  files: readonly { path: string; text: string }[],
  tree?: readonly string[],
): Map<string, NestServing> {
  const scope = settingsScope(files, tree);
  const controllers: string[] = [];
  const entries: { dir: string; serving: NestServing }[] = [];
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js') continue;
    if (text.includes('@Controller')) controllers.push(path);
    if (!text.includes('setGlobalPrefix(') && !text.includes('enableVersioning(')) continue;
    const clean = cleanIn(scope, path, text);
    const serving: NestServing = { prefix: '', exclude: [], versioning: null };
    for (const m of clean.matchAll(globalPrefixStart)) {
      const args = callArguments(clean, m.index + m[0].length - 1);
      if (args === null) continue;
      const first = firstArgument(args);
      serving.prefix = normMountPrefix(nestPrefixValue(first, scope, path) ?? '');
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
      // A default version given by a name is read as a global prefix's is (`const version =
      // config.get('API_VERSION') || '1'`); one of no known text gives no default.
      const named = defaults ? null : topLevelValue(args.trim().slice(1, -1), 'defaultVersion');
      const version = named ? nestPrefixValue(named, scope, path) : null;
      serving.versioning = {
        prefix: prefix ? (prefix[2] ?? '') : 'v',
        defaults: defaults ? nestVersions(defaults[1] as string) : version ? [version] : [],
      };
    }
    for (const dir of servedDirs(path, clean, files)) entries.push({ dir, serving });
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

const exportedFunction =
  /\bexport\s+(?:default\s+)?(?:async\s+)?(?:function\s+([A-Za-z_$][\w$]*)|(?:const|let)\s+([A-Za-z_$][\w$]*)\s*(?::[^=\n]*)?=)/g;

/**
 * The folders whose controllers a file setting up the application serves: its own, or where it
 * is a setup function of its own (`export function setup(app: INestApplication)`), the folders
 * of the entry files that create the application and name that function.
 */
function servedDirs(
  path: string,
  clean: string,
  files: readonly { path: string; text: string }[],
): string[] {
  if (clean.includes('NestFactory')) return [dirOf(path)];
  const names = [...clean.matchAll(exportedFunction)].map((m) => (m[1] ?? m[2]) as string);
  if (names.length === 0) return [dirOf(path)];
  const named = (text: string) =>
    names.some((n) => new RegExp(`(?<![\\w$])${n.replace(/[$]/g, '\\$')}(?![\\w$])`).test(text));
  const entries = files.filter(
    (f) =>
      f.path !== path &&
      languageOf(f.path) === 'js' &&
      f.text.includes('NestFactory') &&
      named(f.text),
  );
  return entries.length === 0 ? [dirOf(path)] : [...new Set(entries.map((f) => dirOf(f.path)))];
}

// Longer excluded paths are no route's: a text that never ends, say.
const excludedPathLimit = 300;

/**
 * Whether an excluded path covers a route's path, as the router's path patterns match them:
 * parameters (`:id`) stand for one segment, named wildcards (`*rest`) and `(.*)` for any
 * number, braces for an optional part (`health{/*rest}`); letters in any case, a "/" at the
 * end free.
 */
function excludes(excluded: string, path: string): boolean {
  const p = normRoutePath(excluded).replace(/\/$/, '');
  if (p.length > excludedPathLimit) return false;
  let pattern = '';
  for (let i = 0; i < p.length; i++) {
    const c = p[i] as string;
    const name = /^[:*][A-Za-z_$][\w$]*/.exec(p.slice(i, i + 80));
    if (name) {
      pattern += c === ':' ? '[^/]+' : '.+';
      i += name[0].length - 1;
    } else if (p.startsWith('(.*)', i)) {
      pattern += '.*';
      i += 3;
    } else if (c === '*') pattern += '.*';
    else if (c === '{') pattern += '(?:';
    else if (c === '}') pattern += ')?';
    else pattern += c.replace(/[.+?^$()|[\]\\]/g, '\\$&');
  }
  try {
    const served = new RegExp(`^${pattern}/?$`, 'i');
    return served.test(path) || served.test(`${path}/`);
  } catch {
    // Unbalanced braces: the path is compared as it is written.
    return normRoutePath(excluded) === path;
  }
}

/** A NestJS route as its application serves it: under the global prefix and its versions. */
export function servedByNest(serving: NestServing, route: RouteFound): RouteFound[] {
  const { versions: declared, ...rest } = route;
  const excluded = serving.exclude.some(
    (x) => (x.method === null || x.method === route.method) && excludes(x.path, route.path),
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

/** The value of a key at the top level of an object literal's body, or null. */
function topLevelValue(body: string, key: string): string | null {
  for (const part of topLevelParts(body)) {
    const m = new RegExp(`^${key}\\s*:\\s*`).exec(part);
    if (m) return part.slice(m[0].length).trim();
  }
  return null;
}

const registerStart = /RouterModule\s*\.\s*(?:register|forRoutes)\s*\(/g;
const routerAlias = /\bRouterModule\s+as\s+([A-Za-z_$][\w$]*)/g;

/** Where a file calls the router module's register, under its own name or an import's alias. */
function registerCalls(clean: string): RegExpMatchArray[] {
  const aliases = [...clean.matchAll(routerAlias)].map((m) => m[1] as string);
  if (aliases.length === 0) return [...clean.matchAll(registerStart)];
  const names = ['RouterModule', ...aliases].map((n) => n.replace(/[$]/g, '\\$')).join('|');
  return [
    ...clean.matchAll(new RegExp(`(?:${names})\\s*\\.\\s*(?:register|forRoutes)\\s*\\(`, 'g')),
  ];
}

/** A module a routes tree names, the prefix it gives it, and the file the name is written in. */
interface TreeModule {
  module: string;
  prefix: string;
  from: string;
}

/**
 * The prefix each module is given by a routes tree (`RouterModule.register([{ path: 'admin',
 * module: AdminModule, children: [...] }])`): its own path after its parents', a child written
 * as a bare module taking its parent's. A tree, a list of children or a spread part of a list
 * (`...adminRoutes`) given by a name is looked up among the repository's constants (`const
 * routes: Routes = [...]`); the router module may be imported under another name (`import {
 * RouterModule as NestRouter } from '@nestjs/core'`).
 */
function nestRouteTree(
  files: readonly { path: string; text: string }[],
  scope: SettingsScope,
): TreeModule[] {
  const out: TreeModule[] = [];
  const seen = new Set<string>();
  const put = (module: string, prefix: string, from: string) => {
    if (seen.has(`${from}\n${module}`)) return;
    seen.add(`${from}\n${module}`);
    out.push({ module, prefix, from });
  };
  const named = (value: string, from: string) =>
    /^[A-Za-z_$][\w$]*$/.test(value) ? namedList(value, from, files) : { list: value, path: from };
  const walk = (list: string, parent: string, from: string, depth: number) => {
    if (depth > 20) return;
    for (const entry of topLevelParts(list)) {
      if (/^[A-Za-z_$][\w$]*$/.test(entry)) {
        put(entry, parent, from);
        continue;
      }
      if (entry.startsWith('...')) {
        const spread = named(entry.slice(3).trim(), from);
        if (spread?.list.startsWith('[') && spread.list.endsWith(']'))
          walk(spread.list.slice(1, -1), parent, spread.path, depth + 1);
        continue;
      }
      if (!entry.startsWith('{') || !entry.endsWith('}')) continue;
      const body = entry.slice(1, -1);
      const path = topLevelValue(body, 'path');
      // A path given by a name is read as a global prefix's is; one given by an expression
      // leaves the subtree's prefix unknown: it says nothing.
      const text = path === null ? '' : nestPrefixValue(path, scope, from);
      if (text === null) continue;
      const prefix = parent + normMountPrefix(text);
      const module = topLevelValue(body, 'module');
      if (module !== null && /^[A-Za-z_$][\w$]*$/.test(module)) put(module, prefix, from);
      const value = topLevelValue(body, 'children');
      const children = value === null ? null : named(value, from);
      if (children?.list.startsWith('[') && children.list.endsWith(']'))
        walk(children.list.slice(1, -1), prefix, children.path, depth + 1);
    }
  };
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || !text.includes('RouterModule')) continue;
    const clean = stripComments(text, 'slash');
    for (const m of registerCalls(clean)) {
      const args = callArguments(clean, m.index! + m[0].length - 1);
      if (args === null) continue;
      const tree = named(firstArgument(args).trim(), path);
      if (tree?.list.startsWith('[') && tree.list.endsWith(']'))
        walk(tree.list.slice(1, -1), '', tree.path, 0);
    }
  }
  return out;
}

/**
 * The array literal a constant is bound to, and the file binding it: the file `from`, or else
 * the one other file of the repository that binds that name to an array.
 */
function namedList(
  name: string,
  from: string,
  files: readonly { path: string; text: string }[],
): { list: string; path: string } | null {
  const binding = new RegExp(
    `(?:const|let|var)\\s+${name.replace(/[$]/g, '\\$')}\\s*(?::[^=\\n]*)?=\\s*\\[`,
  );
  const read = (text: string) => {
    const m = binding.exec(text);
    if (!m) return null;
    const open = m.index + m[0].length - 1;
    const close = matchingClose(text, open, open + 20_000);
    return close < 0 ? null : text.slice(open, close + 1);
  };
  const own = files.find((f) => f.path === from);
  const here = own === undefined ? null : read(stripComments(own.text, 'slash'));
  if (here !== null) return { list: here, path: from };
  const found: { list: string; path: string }[] = [];
  for (const { path, text } of files) {
    if (path === from || languageOf(path) !== 'js' || !text.includes(name)) continue;
    if (!binding.test(text)) continue;
    const list = read(stripComments(text, 'slash'));
    if (list !== null) found.push({ list, path });
  }
  return found.length === 1 ? (found[0] as { list: string; path: string }) : null;
}

/** The file an import specifier names, as the repository's import rules resolve it. */
export type NestResolve = (importer: string, spec: string) => string | null;

// Braced lists stop at any brace, so an unclosed one is read once, not once per import.
const importClause =
  /\bimport\s+(?:type\s+)?(?:([A-Za-z_$][\w$]*)\s*,?\s*)?(?:\{([^{}]*)\})?\s*from\s*(['"])([^'"\n]+)\3/g;
const reExport = /\bexport\s+(?:\*|\{([^{}]*)\})\s*from\s*(['"])([^'"\n]+)\2/g;

/** Whether a braced import or export list binds `name` (`{ A, B as name }`). */
const bindsName = (list: string, name: string): boolean =>
  list.split(',').some((part) => {
    const words = part.trim().split(/\s+as\s+/);
    return (words[words.length - 1] as string).trim() === name;
  });

/**
 * The file holding what `from` imports under `name`: the file its import of the name reaches,
 * through a few re-exports (`export * from './users'`, `export { default as A } from './a'`),
 * where `holds` says the name is declared; null where no import of it is read or followed.
 */
export type ImportFollower = (
  from: string,
  name: string,
  holds: (file: string) => boolean,
) => string | null;

/** An `ImportFollower` over these files, reading each file's imports once. */
export function importFollower(
  files: readonly { path: string; text: string }[],
  resolve: NestResolve | undefined,
): ImportFollower {
  const byPath = new Map(files.map((f) => [f.path, f.text]));
  const cleaned = new Map<string, string>();
  const clean = (path: string) => {
    let text = cleaned.get(path);
    if (text === undefined)
      cleaned.set(path, (text = stripComments(byPath.get(path) ?? '', 'slash')));
    return text;
  };
  const imports = new Map<string, RegExpMatchArray[]>();
  const importsOf = (path: string) => {
    let found = imports.get(path);
    if (found === undefined) imports.set(path, (found = [...clean(path).matchAll(importClause)]));
    return found;
  };
  return (from, name, holds) => {
    if (resolve === undefined || !byPath.has(from)) return null;
    const m = importsOf(from).find(
      (m) => m[1] === name || (m[2] !== undefined && bindsName(m[2], name)),
    );
    let file = m === undefined ? null : resolve(from, m[4] as string);
    for (let depth = 0; file !== null && depth < 4; depth++) {
      if (holds(file)) return file;
      let next: string | null = null;
      for (const x of clean(file).matchAll(reExport)) {
        if (x[1] !== undefined && !bindsName(x[1], name)) continue;
        const target = resolve(file, x[3] as string);
        if (target !== null && (x[1] !== undefined || holds(target))) {
          next = target;
          break;
        }
      }
      file = next;
    }
    return null;
  };
}

/** Finds the file declaring a class as a file sees it; see `classFinder`. */
type ClassFinder = (from: string, name: string, decorator: string) => string | null;

/**
 * The file declaring the class `name` under the decorator as `from` sees it: `from` itself, or
 * the file its import of that name reaches (`importFollower`). Where no import of the name is
 * read or followed to a declaration, the one file of the repository declaring a class of that
 * name; null when there is none or more than one. Each answer is found once.
 */
function classFinder(
  files: readonly { path: string; text: string }[],
  resolve: NestResolve | undefined,
): ClassFinder {
  const byPath = new Map(files.map((f) => [f.path, f.text]));
  const follow = importFollower(files, resolve);
  const known = new Map<string, string | null>();
  return (from, name, decorator) => {
    const key = `${from}\n${name}\n${decorator}`;
    if (!known.has(key)) known.set(key, find(from, name, decorator));
    return known.get(key) as string | null;
  };
  function find(from: string, name: string, decorator: string): string | null {
    const declared = new RegExp(`\\bclass\\s+${name.replace(/[$]/g, '\\$')}\\b`);
    const declares = (path: string) => {
      const text = byPath.get(path);
      return text !== undefined && text.includes(decorator) && declared.test(text);
    };
    if (declares(from)) return from;
    return follow(from, name, declares) ?? classFile(files, name, decorator);
  }
}

/** The one file of the list that declares a class of this name under the decorator, or null. */
function classFile(
  files: readonly { path: string; text: string }[],
  name: string,
  decorator: string,
): string | null {
  const declared = new RegExp(`\\bclass\\s+${name.replace(/[$]/g, '\\$')}\\b`);
  let found: string | null = null;
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || !text.includes(decorator) || !declared.test(text)) continue;
    if (found !== null) return null;
    found = path;
  }
  return found;
}

/**
 * The prefix the routes tree gives each controller file: the prefix of the module whose
 * `@Module({ controllers: [...] })` lists it. Each class is the one the naming file imports
 * under that name, or else the one class of that name in the repository; a class that cannot
 * be told that way, or a file two modules give different prefixes, is left as it is.
 */
export function nestModulePrefixes(
  files: readonly { path: string; text: string }[],
  resolve?: NestResolve,
  paths?: readonly string[],
): Map<string, string> {
  const out = new Map<string, string>();
  if (!files.some((f) => f.text.includes('RouterModule'))) return out;
  const tree = nestRouteTree(files, settingsScope(files, paths));
  const byPath = new Map(files.map((f) => [f.path, f.text]));
  const classFileFrom = classFinder(files, resolve);
  const conflicting = new Set<string>();
  const given = new Set<string>();
  for (const { module, prefix, from } of tree) {
    if (prefix === '') continue;
    const file = classFileFrom(from, module, '@Module');
    // A module the tree names twice keeps the first prefix, as the router module does.
    if (file === null || given.has(`${file}\n${module}`)) continue;
    given.add(`${file}\n${module}`);
    for (const controller of moduleControllers(
      stripComments(byPath.get(file) ?? '', 'slash'),
      module,
    )) {
      const target = classFileFrom(file, controller, '@Controller');
      if (target === null) continue;
      if (out.has(target) && out.get(target) !== prefix) conflicting.add(target);
      out.set(target, prefix);
    }
  }
  for (const file of conflicting) out.delete(file);
  return out;
}

/** The controller names the `@Module({ controllers: [...] })` right before a class lists. */
function moduleControllers(clean: string, module: string): string[] {
  const declared = new RegExp(`\\bclass\\s+${module.replace(/[$]/g, '\\$')}\\b`).exec(clean);
  const at = declared ? clean.lastIndexOf('@Module', declared.index) : -1;
  const open = at < 0 ? -1 : clean.indexOf('(', at);
  const close = open < 0 ? -1 : matchingClose(clean, open, open + 20_000);
  const args = close < 0 ? null : clean.slice(open + 1, close);
  const body = args?.trim().startsWith('{') ? args.trim().slice(1, -1) : null;
  const listed = body === null ? null : topLevelValue(body, 'controllers');
  if (listed === null || !listed.startsWith('[') || !listed.endsWith(']')) return [];
  return topLevelParts(listed.slice(1, -1)).filter((c) => /^[A-Za-z_$][\w$]*$/.test(c));
}

const moduleStart = /@Module\s*\(/g;
const identifier = /[A-Za-z_$][\w$]*/g;

/**
 * The controller files Nest never serves: each controller they declare is listed only by
 * modules no application reaches. A module is reached when a file that declares no module
 * names it (an entry, a list of modules), when the file of a reached module names it (its
 * imports), or when its own file names it again (an application started where it is
 * declared); a name stands for the class the naming file imports under it, or for every
 * class of that name where that cannot be told. Tests reach nothing. A controller that no
 * module lists is left alone, as a list may be built in ways not read here.
 */
export function nestUnservedControllers(
  files: readonly { path: string; text: string }[],
  resolve?: NestResolve,
): Set<string> {
  const out = new Set<string>();
  // Each module class, the file declaring it, and the controllers its decorator lists.
  const modules: { name: string; file: string; controllers: string[] }[] = [];
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || !text.includes('@Module')) continue;
    const clean = stripComments(text, 'slash');
    for (const m of clean.matchAll(moduleStart)) {
      const open = m.index + m[0].length - 1;
      const close = matchingClose(clean, open, open + 20_000);
      if (close < 0) continue;
      const declared = /^\s*(?:export\s+)?(?:default\s+)?class\s+([\w$]+)/.exec(
        clean.slice(close + 1, close + 400),
      );
      const args = clean.slice(open + 1, close).trim();
      if (!declared || !args.startsWith('{')) continue;
      const listed = topLevelValue(args.slice(1, -1), 'controllers');
      const controllers =
        listed?.startsWith('[') && listed.endsWith(']')
          ? topLevelParts(listed.slice(1, -1)).filter((c) => /^[A-Za-z_$][\w$]*$/.test(c))
          : [];
      modules.push({ name: declared[1] as string, file: path, controllers });
    }
  }
  if (!modules.some((m) => m.controllers.length > 0)) return out;
  const classFileFrom = classFinder(files, resolve);
  const byName = new Map<string, number[]>();
  modules.forEach((m, i) => byName.set(m.name, [...(byName.get(m.name) ?? []), i]));
  // The files naming each module, and the modules started in their own files.
  const namers = modules.map(() => new Set<string>());
  const reached = new Set<number>();
  for (const { path, text } of files) {
    if (languageOf(path) !== 'js' || isTestPath(path)) continue;
    const counts = new Map<string, number>();
    for (const w of stripComments(text, 'slash').matchAll(identifier))
      if (byName.has(w[0])) counts.set(w[0], (counts.get(w[0]) ?? 0) + 1);
    for (const [name, n] of counts) {
      const all = byName.get(name) as number[];
      const own = all.find((i) => modules[i]!.file === path);
      if (own !== undefined) {
        if (n > 1) reached.add(own);
        continue;
      }
      const file = all.length === 1 ? null : classFileFrom(path, name, '@Module');
      const named = file === null ? all : all.filter((i) => modules[i]!.file === file);
      for (const i of named.length === 0 ? all : named) namers[i]!.add(path);
    }
  }
  const moduleFiles = new Set(modules.map((m) => m.file));
  const reachedFiles = new Set([...reached].map((i) => modules[i]!.file));
  for (let grew = true; grew;) {
    grew = false;
    modules.forEach((m, i) => {
      if (reached.has(i)) return;
      if (![...namers[i]!].some((f) => !moduleFiles.has(f) || reachedFiles.has(f))) return;
      reached.add(i);
      reachedFiles.add(m.file);
      grew = true;
    });
  }
  const served = new Set<string>();
  const unserved = new Set<string>();
  modules.forEach((m, i) => {
    for (const c of m.controllers) {
      const file = classFileFrom(m.file, c, '@Controller');
      if (file !== null) (reached.has(i) ? served : unserved).add(file);
    }
  });
  // A file that also declares a served controller still serves.
  for (const file of unserved) if (!served.has(file)) out.add(file);
  return out;
}
