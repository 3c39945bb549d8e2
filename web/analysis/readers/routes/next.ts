// Next.js and folder-routed APIs: the route a file serves by where it stands (pages/api/,
// app/…/route.*, a top api/ folder), with the methods it exports.

import { scan, wordStart } from '../../text/scan';
import { lineIndex } from '../../text/text';
import { normRoutePath, type Raw, type RouteFound } from './shared';

const exportStart = /export/g;
const exportedName =
  /export\s+(?:async\s+)?(?:function\s*\*?\s*|const\s+|let\s+|var\s+)(?:([A-Z]+)\b|\{([^{}]*)\}\s*=)/;
// `export { handler as GET, POST } [from '…']`: the names a list exports.
const exportList = /export\s*\{([^{}]*)\}/;

const fileRouteMethods = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS'];

/** The names an export list or a destructuring export gives, each as it is exported. */
function listedNames(list: string): string[] {
  return list.split(',').map((part) => {
    const names = part.trim().split(/\s+as\s+|\s*:\s*/);
    // `{ a as GET }` exports GET; `const { GET: a } = …` exports a.
    return (part.includes(':') ? names[1] : (names[1] ?? names[0]))?.trim() ?? '';
  });
}

function exportedMethods(text: string, allowed: readonly string[]): Raw[] {
  const out: Raw[] = [];
  const add = (name: string, at: number) => {
    if (allowed.includes(name) && !out.some((r) => r.method === name))
      out.push({ method: name, path: '', at });
  };
  for (const { index, m } of scan(text, exportStart, exportedName, {
    before: wordStart,
    window: 400,
  })) {
    if (m[1] !== undefined) add(m[1], index);
    else for (const name of listedNames(m[2] as string)) add(name, index);
  }
  for (const { index, m } of scan(text, exportStart, exportList, {
    before: wordStart,
    window: 400,
  }))
    for (const name of listedNames(m[1] as string)) add(name, index);
  return out.sort((a, b) => a.at - b.at);
}

/**
 * The URL segments of an App Router folder path: route groups `(x)` and parallel slots `@x`
 * add nothing, an intercepting folder (`(.)x`, `(..)x`, `(..)(..)x`, `(...)x`) stands for `x`
 * at the level it names, and dynamic segments keep their spelling. Null for a private folder
 * (`_x`), which is no route.
 */
function appSegments(folders: readonly string[]): string[] | null {
  const out: string[] = [];
  for (const folder of folders) {
    if (folder.startsWith('_')) return null;
    if (folder.startsWith('@') || /^\([^()]*\)$/.test(folder)) continue;
    const intercept = /^((?:\(\.\.\))+|\(\.\)|\(\.\.\.\))(.+)$/.exec(folder);
    if (!intercept) {
      out.push(folder);
      continue;
    }
    const marker = intercept[1] as string;
    if (marker === '(...)') out.length = 0;
    else if (marker !== '(.)') out.length = Math.max(0, out.length - marker.length / 4);
    out.push(intercept[2] as string);
  }
  return out;
}

const routeFile = /\.(ts|tsx|js|jsx|mjs)$/;

/** Whether a file may serve a route by where it stands: a UI file only as such a route file. */
export function servesByPlace(path: string): boolean {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return (
    (/^route\.(tsx|jsx)$/.test(name) && /(^|\/)app\//.test(path)) ||
    (path.includes('pages/api/') && routeFile.test(name))
  );
}

export function fileRoutes(path: string, text: string): RouteFound[] | null {
  // Only files under "pages/api/", files named "route.*" in a folder, and files under a top
  // "api/" folder serve routes by where they are.
  if (!path.includes('pages/api/') && !path.includes('/route.') && !path.startsWith('api/'))
    return null;
  const line = lineIndex(text);
  const parts = path.split('/');
  const name = parts[parts.length - 1] as string;
  const ext = routeFile.exec(name);
  const dropIndex = (p: string) => p.replace(/(^|\/)index$/, '');
  // An index file serves its folder's path: `pages/api/index.ts` serves /api, not /api/.
  const underApi = (rest: string) => normRoutePath(rest === '' ? '/api' : `/api/${rest}`);
  const apiAt = parts.findIndex(
    (p, i) => p === 'pages' && parts[i + 1] === 'api' && i + 2 < parts.length,
  );
  if (ext && apiAt >= 0) {
    const rest = parts
      .slice(apiAt + 2)
      .join('/')
      .slice(0, -ext[0].length);
    // Files and folders starting with "_" are no pages (`_app`, `_middleware`).
    if (rest.split('/').some((p) => p.startsWith('_'))) return [];
    return [{ method: 'ANY', path: underApi(dropIndex(rest)), line: 1 }];
  }
  const appAt = parts.indexOf('app');
  if (ext && appAt >= 0 && appAt < parts.length - 1 && name.slice(0, -ext[0].length) === 'route') {
    const segments = appSegments(parts.slice(appAt + 1, -1));
    if (segments === null) return [];
    const found = exportedMethods(text, fileRouteMethods);
    const route = normRoutePath('/' + segments.join('/'));
    if (found.length === 0) return [{ method: 'ANY', path: route, line: 1 }];
    return found.map((f) => ({ method: f.method, path: route, line: line(f.at) }));
  }
  if (parts[0] === 'api' && parts.length > 1 && /\.(ts|js|mjs)$/.test(name)) {
    const rest = dropIndex(
      parts
        .slice(1)
        .join('/')
        .replace(/\.(ts|js|mjs)$/, ''),
    );
    const route = underApi(rest);
    const found = exportedMethods(text, ['GET', 'POST', 'PUT', 'PATCH', 'DELETE']);
    if (found.length === 0) return [{ method: 'ANY', path: route, line: 1 }];
    return found.map((f) => ({ method: f.method, path: route, line: line(f.at) }));
  }
  return null;
}
