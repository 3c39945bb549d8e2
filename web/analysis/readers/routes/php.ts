// Laravel: `Route::` calls and resources in route files under the prefixes of their groups, and
// the prefix under which the application serves each whole route file.

import { normalizePath } from '../imports';
import { braceSpans, scan, wordStart } from '../../text/scan';
import { dirOf, languageOf, stripComments } from '../../text/text';
import { singular } from '../../text/words';
import { joinRoute, normMountPrefix, quotedWords, type Action, type Raw } from './shared';

export const laravelResourceActions: readonly Action[] = [
  ['index', ['GET'], false, ''],
  ['create', ['GET'], false, '/create'],
  ['store', ['POST'], false, ''],
  ['show', ['GET'], true, ''],
  ['edit', ['GET'], true, '/edit'],
  ['update', ['PUT', 'PATCH'], true, ''],
  ['destroy', ['DELETE'], true, ''],
];

const phpStart = /Route::/g;
const phpRoute = /Route::(get|post|put|patch|delete|options|any)\(\s*(['"])([^'"\n]*)\2/;
// `Route::view('/welcome', 'welcome')` serves GET; `Route::redirect` and `permanentRedirect`
// answer every method; `Route::fallback` serves GET for any path no other route takes.
const phpView = /Route::(view|redirect|permanentRedirect)\(\s*(['"])([^'"\n]*)\2/;
const phpFallback = /Route::fallback\(/;
const phpMatchStart = /Route::match/g;
const phpMatch = /Route::match\(\s*\[([^\]\n]*)\]\s*,\s*(['"])([^'"\n]*)\2/;
// The controller is named by a text or by its class (`TagController::class`).
const phpResource =
  /Route::(resource|apiResource)\(\s*(['"])([^'"\n]*)\2\s*,\s*(?:(['"])[^'"\n]*\4|[\w\\]+::class)([^;]*)/;
const phpResources = /Route::(resources|apiResources)\(\s*\[([^\]]*)\]([^;]*)/;
// A group's callback: `function () {`, `static function () use ($x): void {`.
const groupCallback =
  '(?:static\\s+)?function\\s*\\([^)]*\\)\\s*(?:use\\s*\\([^)]*\\)\\s*)?(?::\\s*\\??\\w+\\s*)?\\{';
// The arguments of an attribute in a group's chain, calls one level deep among them
// (`middleware(config('admin.middleware'))`).
const chainArguments = '(?:[^()\\n]|\\([^()\\n]*\\))*';
const phpGroupStart = /Route::group/g;
const phpGroup = new RegExp(`Route::group\\(\\s*\\[([^;]*?)\\]\\s*,\\s*${groupCallback}`);
const phpPrefixGroup = new RegExp(
  `Route::(?:\\w+\\(${chainArguments}\\)\\s*->\\s*)*prefix\\(\\s*(['"])([^'"\\n]*)\\1\\s*\\)(?:\\s*->\\s*\\w+\\(${chainArguments}\\))*\\s*->\\s*group\\(\\s*${groupCallback}`,
);

const resourceOptions = {
  only: /['"]only['"]\s*=>\s*\[([^\]]*)\]|->\s*only\(\s*\[?([^\])]*)/,
  except: /['"]except['"]\s*=>\s*\[([^\]]*)\]|->\s*except\(\s*\[?([^\])]*)/,
};

/** The actions an option of a resource names: `'only' => [...]`, `->only([...])`, `->only('a', 'b')`. */
function resourceOption(tail: string, name: keyof typeof resourceOptions): string[] | null {
  const m = resourceOptions[name].exec(tail);
  return m ? quotedWords((m[1] ?? m[2]) as string) : null;
}

/**
 * The routes of `Route::resource('photos.comments', …)`: each name of a dotted one nests under
 * the one before it (`photos/{photo}/comments`), a shallow one serves its members unnested, and
 * `parameters` renames a segment's parameter (`['photos' => 'image']`).
 */
function resourceRoutes(kind: string, given: string, tail: string, at: number): Raw[] {
  const names = given
    .replace(/^\/+|\/+$/g, '')
    .split('.')
    .filter((n) => n !== '');
  const renamed = new Map<string, string>();
  const parameters = /['"]parameters['"]\s*=>\s*\[([^\]]*)\]|->\s*parameters\(\s*\[([^\]]*)\]/.exec(
    tail,
  );
  if (parameters)
    for (const m of ((parameters[1] ?? parameters[2]) as string).matchAll(
      /['"]([^'"]+)['"]\s*=>\s*['"]([^'"]+)['"]/g,
    ))
      renamed.set(m[1] as string, m[2] as string);
  const param = (name: string) => {
    const last = name.split('/').pop() ?? name;
    return `{${renamed.get(name) ?? singular(last).replace(/-/g, '_')}}`;
  };
  const last = names[names.length - 1] ?? '';
  const outer = names
    .slice(0, -1)
    .map((n) => `${n}/${param(n)}`)
    .join('/');
  const collection = outer === '' ? last : `${outer}/${last}`;
  const shallow = /->\s*shallow\(/.test(tail);
  const memberBase = `${shallow ? last : collection}/${param(last)}`;
  const only = resourceOption(tail, 'only');
  const except = resourceOption(tail, 'except') ?? [];
  const out: Raw[] = [];
  for (const [action, methods, member, suffix] of laravelResourceActions) {
    if (kind.startsWith('api') && (action === 'create' || action === 'edit')) continue;
    if (only && !only.includes(action)) continue;
    if (except.includes(action)) continue;
    const p = member ? `${memberBase}${suffix}` : `${collection}${suffix}`;
    for (const method of methods) out.push({ method, path: p, at });
  }
  return out;
}

export function phpRoutes(text: string): Raw[] {
  const found: Raw[] = [];
  const opts = { before: wordStart, window: 2000 };
  for (const { index, m } of scan(text, phpStart, phpRoute, opts)) {
    found.push({ method: m[1] as string, path: m[3] as string, at: index });
  }
  for (const { index, m } of scan(text, phpStart, phpView, opts)) {
    found.push({ method: m[1] === 'view' ? 'GET' : 'ANY', path: m[3] as string, at: index });
  }
  for (const { index } of scan(text, phpStart, phpFallback, opts)) {
    found.push({ method: 'GET', path: '{fallbackPlaceholder}', at: index });
  }
  for (const { index, m } of scan(text, phpMatchStart, phpMatch, opts)) {
    for (const method of quotedWords(m[1] as string))
      found.push({ method, path: m[3] as string, at: index });
  }
  for (const { index, m } of scan(text, phpStart, phpResource, opts)) {
    found.push(...resourceRoutes(m[1] as string, m[3] as string, m[5] as string, index));
  }
  for (const { index, m } of scan(text, phpStart, phpResources, opts)) {
    const kind = m[1] === 'resources' ? 'resource' : 'apiResource';
    for (const r of (m[2] as string).matchAll(/(['"])([^'"\n]+)\1\s*=>/g))
      found.push(...resourceRoutes(kind, r[2] as string, m[3] as string, index));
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

const routeFileGroup =
  /->\s*group\(\s*(?:base_path\(\s*(['"])([^'"\n]+)\1\s*\)|__DIR__\s*\.\s*(['"])([^'"\n]+)\3)\s*\)/g;
const statementPrefix = /(?:\bprefix\(|['"]prefix['"]\s*=>)\s*(['"])([^'"\n]*)\1/;
const withRouting = /->\s*withRouting\(/;
const routingApiFile = /\bapi\s*:\s*__DIR__\s*\.\s*(['"])([^'"\n]+)\1/;
const routingApiPrefix = /\bapiPrefix\s*:\s*(['"])([^'"\n]*)\1/;

/** The folder a Laravel application's `base_path()` names: the one above its app/ or bootstrap/. */
function laravelRoot(path: string): string {
  const parts = path.split('/');
  const at =
    parts.lastIndexOf('app') >= 0 ? parts.lastIndexOf('app') : parts.lastIndexOf('bootstrap');
  return at < 0 ? dirOf(path) : parts.slice(0, at).join('/');
}

/**
 * The prefixes a framework puts in front of every route of whole files, where the route files
 * themselves do not say so: the prefix under which Laravel serves a route file (`Route::prefix('api')->group(base_path('routes/api.php'))`
 * in a provider, `apiPrefix:` in bootstrap/app.php, else "/api" for routes/api.php by default).
 */
export function filePrefixes(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  const out = new Map<string, string>();
  const laravel = new Map<string, string>();
  for (const { path, text } of files) {
    if (languageOf(path) === 'php' && (text.includes('->group(') || withRouting.test(text))) {
      const clean = stripComments(text, 'slash');
      const root = laravelRoot(path);
      for (const m of clean.matchAll(routeFileGroup)) {
        const target =
          m[2] !== undefined
            ? normalizePath(`${root}/${m[2]}`)
            : normalizePath(`${dirOf(path)}/${m[4] as string}`);
        // The statement the group ends: back to the previous ";", "{" or "}".
        let start = m.index;
        const floor = Math.max(0, m.index - 600);
        while (start > floor && !';{}'.includes(clean[start - 1] as string)) start--;
        const prefix = statementPrefix.exec(clean.slice(start, m.index));
        laravel.set(target, normMountPrefix(prefix ? (prefix[2] as string) : ''));
      }
      if (withRouting.test(clean)) {
        const api = routingApiFile.exec(clean);
        if (api) {
          const given = routingApiPrefix.exec(clean);
          laravel.set(
            normalizePath(`${dirOf(path)}/${api[2] as string}`),
            normMountPrefix(given ? (given[2] as string) : 'api'),
          );
        }
      }
    }
  }
  for (const { path } of files) {
    if (laravel.has(path)) {
      if (laravel.get(path) !== '') out.set(path, laravel.get(path) as string);
    } else if (/(^|\/)routes\/api\.php$/.test(path)) out.set(path, '/api');
  }
  return out;
}
