// Next.js and folder-routed APIs: the route a file serves by where it stands (pages/api/,
// app/…/route.*, a top api/ folder), with the methods it exports.

import { scan, wordStart } from '../../text/scan';
import { lineIndex } from '../../text/text';
import { normRoutePath, type Raw, type RouteFound } from './shared';

const exportStart = /export/g;
const exportedName = /export\s+(?:async\s+)?(?:function\s*\*?\s*|const\s+|let\s+|var\s+)([A-Z]+)\b/;

const fileRouteMethods = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS'];

function exportedMethods(text: string, allowed: readonly string[]): Raw[] {
  const out: Raw[] = [];
  for (const { index, m } of scan(text, exportStart, exportedName, {
    before: wordStart,
    window: 200,
  })) {
    if (allowed.includes(m[1] as string)) out.push({ method: m[1] as string, path: '', at: index });
  }
  return out;
}

export function fileRoutes(path: string, text: string): RouteFound[] | null {
  // Only files under "pages/api/", files named "route.*" in a folder, and files under a top
  // "api/" folder serve routes by where they are.
  if (!path.includes('pages/api/') && !path.includes('/route.') && !path.startsWith('api/'))
    return null;
  const line = lineIndex(text);
  const parts = path.split('/');
  const name = parts[parts.length - 1] as string;
  const ext = /\.(ts|tsx|js|jsx|mjs)$/.exec(name);
  const dropIndex = (p: string) => p.replace(/(^|\/)index$/, '');
  const apiAt = parts.findIndex(
    (p, i) => p === 'pages' && parts[i + 1] === 'api' && i + 2 < parts.length,
  );
  if (ext && apiAt >= 0) {
    const rest = parts
      .slice(apiAt + 2)
      .join('/')
      .slice(0, -ext[0].length);
    return [{ method: 'ANY', path: normRoutePath(`/api/${dropIndex(rest)}`), line: 1 }];
  }
  const appAt = parts.indexOf('app');
  if (ext && appAt >= 0 && appAt < parts.length - 1 && name.slice(0, -ext[0].length) === 'route') {
    const folders = parts.slice(appAt + 1, -1).filter((p) => !/^\(.*\)$/.test(p));
    const found = exportedMethods(text, fileRouteMethods);
    const route = normRoutePath('/' + folders.join('/'));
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
    const route = normRoutePath(`/api/${rest}`);
    const found = exportedMethods(text, ['GET', 'POST', 'PUT', 'PATCH', 'DELETE']);
    if (found.length === 0) return [{ method: 'ANY', path: route, line: 1 }];
    return found.map((f) => ({ method: f.method, path: route, line: line(f.at) }));
  }
  return null;
}
