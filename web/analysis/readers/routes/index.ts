// HTTP endpoints read out of source text, one reader per web framework family, and the
// prefixes under which routers are mounted in other files. Purely textual: no code is run or
// parsed; comments are blanked first so commented-out routes do not count, while offsets and
// line numbers stay valid. Every scan is bounded, so hostile text cannot make it backtrack.
// This module picks the readers by a file's language; each family's rules are in its own.

import { isTestPath } from '../fileChoice';
import { type HandlerRef, handlerReader } from '../handlers';
import { languageOf, lineIndex, stripComments } from '../../text/text';
import { callRoutes, expressMounts } from './express';
import { goBuildIgnored, goMounts, goRoutes } from './go';
import { springRoutes } from './jvm';
import { nestRoutes } from './nest';
import { fileRoutes, servesByPlace } from './next';
import { phpRoutes } from './php';
import { blankTripleQuoted, pythonMounts, pythonRoutes } from './python';
import { railsRoutes, type DeviseModel } from './ruby';
import { normRoutePath, type Raw, type RouteFound, type RouteMount } from './shared';

const uiComponent = /\.(tsx|jsx|vue|svelte)$/i;

/** The routes one file serves, in the reader's order, duplicates (method, path, line) dropped. */
export function readRoutes(
  path: string,
  text: string,
  constants?: ReadonlyMap<string, string>,
  deviseModels?: ReadonlyMap<string, DeviseModel>,
  nestConstants?: ReadonlyMap<string, string>,
  railsEngines?: ReadonlyMap<string, string>,
): RouteFound[] {
  const kind = languageOf(path);
  if (kind === null || isTestPath(path)) return [];
  // A component file serves no route, but a route handler may be written as `route.tsx`.
  if (uiComponent.test(path))
    return kind === 'js' && servesByPlace(path)
      ? (fileRoutes(path, stripComments(text, 'slash')) ?? [])
      : [];
  const clean = stripComments(text, kind === 'py' || kind === 'rb' ? 'hash' : 'slash');
  const line = lineIndex(clean);
  let found: RouteFound[] = [];
  const add = (raws: Raw[]) => {
    for (const r of raws)
      found.push({
        method: r.method.toUpperCase(),
        path: normRoutePath(r.path),
        line: line(r.at),
        ...(r.view !== undefined ? { view: r.view } : {}),
        ...(r.viewset !== undefined ? { viewset: r.viewset } : {}),
        ...(r.bare ? { bare: true } : {}),
        ...(r.versions !== undefined ? { versions: r.versions } : {}),
        ...(r.served ? { served: true } : {}),
        ...(r.written !== undefined ? { written: r.written } : {}),
      });
  };
  if (kind === 'py') add(pythonRoutes(path, blankTripleQuoted(clean), constants));
  else if (kind === 'rb')
    found = railsRoutes(path, clean, deviseModels, railsEngines).map((r) => ({
      ...r,
      path: normRoutePath(r.path),
    }));
  else if (kind === 'php') add(phpRoutes(clean));
  else if (kind === 'jvm') add(springRoutes(clean, constants));
  else if (kind === 'go') {
    if (!goBuildIgnored(text)) add(goRoutes(path, clean, constants));
  } else if (kind === 'js') {
    if (clean.includes('@Controller')) add(nestRoutes(clean, nestConstants));
    add(callRoutes(clean));
    const byPath = fileRoutes(path, clean);
    if (byPath) found.push(...byPath);
  }
  if (found.length < 2) return found;
  const seen = new Set<string>();
  return found.filter((r) => {
    const key = `${r.method} ${r.line} ${r.path}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** The routes of one file, each with the handler it names where its form names one. */
export function withHandlers(path: string, text: string, routes: RouteFound[]): RouteFound[] {
  const kind = languageOf(path);
  if (kind === null || routes.length === 0) return routes;
  const clean = stripComments(text, kind === 'py' || kind === 'rb' ? 'hash' : 'slash');
  const named = handlerReader(kind, path, kind === 'py' ? blankTripleQuoted(clean) : clean);
  return routes.map((r) => {
    const handler = named(r.line, r.method, r.path);
    if (!handler) return r;
    if (r.method !== 'ANY') return { ...r, handler };
    const byMethod: Record<string, HandlerRef> = {};
    for (const m of ['GET', 'POST', 'PUT', 'PATCH', 'DELETE']) {
      const own = named(r.line, m, r.path);
      if (own && own.inline !== undefined && own.inline !== handler.inline) byMethod[m] = own;
    }
    return Object.keys(byMethod).length > 0 ? { ...r, handler, byMethod } : { ...r, handler };
  });
}

/** The routers a file mounts under a prefix (Python, JavaScript and Go). */
export function readMounts(
  path: string,
  text: string,
  constants?: ReadonlyMap<string, string>,
): RouteMount[] {
  const kind = languageOf(path);
  if (kind !== 'py' && kind !== 'js' && kind !== 'go') return [];
  const stripped = stripComments(text, kind === 'py' ? 'hash' : 'slash');
  const clean = kind === 'py' ? blankTripleQuoted(stripped) : stripped;
  const line = lineIndex(clean);
  if (kind === 'py') return pythonMounts(clean, line, constants);
  if (kind === 'js') return expressMounts(clean, line);
  return goMounts(clean, line, constants);
}
