// The pages of a user interface: routes declared in a client-side router or given by a
// file-routing framework's folder layout, each tied to the screen file it shows and named.
// Also the import map of a file (local name to specifier), which the route readers use for
// mounted routers.

import { guard } from '../guard';
import type { PageRecord } from './codeDetails';
import { readScreen, type ScreenInfo } from './screens';
import { attributeValue, tagEnd } from './features';
import { isTestPath } from './fileChoice';
import { type FilesMap, type Resolver, fileText } from './imports';
import type { Page } from '../model';
import { matchingClose, scan, wordStart } from '../text/scan';
import {
  baseName,
  compareCodePoints,
  dirOf,
  lineIndex,
  stripBom,
  stripComments,
} from '../text/text';
import { restoreAccents } from '../text/words';

export interface DeclaredRoute {
  path: string;
  line: number;
  component: string | null;
  spec: string | null;
}

export interface FileRoutingApp {
  kind: 'next' | 'expo' | 'nuxt';
  dir: string;
}

export const routerLibraries = [
  'react-router',
  'react-router-dom',
  'vue-router',
  '@tanstack/react-router',
  'wouter',
];
const wrappers = new Set(['Navigate', 'Redirect', 'Outlet', 'Fragment', 'Suspense']);
const routerFile = /\.(js|jsx|ts|tsx|mjs|vue)$/i;
const namesRouter = new RegExp(
  `['"](?:${routerLibraries.map((l) => l.replace(/[/]/g, '\\/')).join('|')})['"]`,
);

const lastScreenTag = (markup: string): string | null => {
  let last: string | null = null;
  for (const m of markup.matchAll(/<([A-Z][\w.]*)/g))
    if (!wrappers.has(m[1] as string)) last = m[1] as string;
  return last;
};

// Every router library's name holds these letters: a file without them names none.
const inEveryRouterName = 'outer';

export function readUiRoutes(path: string, text: string): DeclaredRoute[] {
  if (!routerFile.test(path) || !text.includes(inEveryRouterName) || !namesRouter.test(text))
    return [];
  const clean = stripComments(text, 'slash');
  const line = lineIndex(clean);
  const found: { at: number; route: DeclaredRoute }[] = [];
  const add = (
    at: number,
    rawPath: string | null,
    component: string | null,
    spec: string | null,
  ) => {
    if (rawPath === null || rawPath === '' || rawPath.includes('*')) return;
    if (component === null && spec === null) return;
    const p = rawPath.startsWith('/') ? rawPath : '/' + rawPath;
    found.push({ at, route: { path: p, line: line(at), component, spec } });
  };
  for (const m of clean.matchAll(/<Route(?=[\s>/])/g)) {
    const end = tagEnd(clean, m.index);
    if (end < 0) break;
    const attrs = clean.slice(m.index + 6, end - 1);
    const element = /(?:^|\s)element=\{/.exec(attrs);
    let component: string | null = null;
    if (element) {
      const open = element.index + element[0].length - 1;
      const close = matchingClose(attrs, open);
      component = lastScreenTag(attrs.slice(open + 1, close < 0 ? attrs.length : close));
    }
    component ??= /(?:^|\s)component=\{\s*([A-Za-z_$][\w$.]*)\s*\}/.exec(attrs)?.[1] ?? null;
    add(m.index, attributeValue(attrs, 'path'), component, null);
  }
  for (const { index, m } of scan(clean, /path\s*:/g, /path\s*:\s*(['"`])([^'"`\n]*)\1/, {
    before: wordStart,
    window: 2000,
  })) {
    const after = clean.slice(index + m[0].length, index + m[0].length + 240);
    const next = after.search(/path\s*:/);
    const window = next < 0 ? after : after.slice(0, next);
    const element = /element\s*:\s*</.exec(window);
    let component = element ? lastScreenTag(window.slice(element.index)) : null;
    const lazy = /[Cc]omponent\s*:\s*\(\s*\)\s*=>\s*import\(\s*(['"`])([^'"`]+)\1\s*\)/.exec(
      window,
    );
    component ??= lazy
      ? null
      : (/[Cc]omponent\s*:\s*([A-Za-z_$][\w$.]*)/.exec(window)?.[1] ?? null);
    add(index, m[2] as string, component, lazy ? (lazy[2] as string) : null);
  }
  return found.sort((a, b) => a.at - b.at).map((f) => f.route);
}

/** Local names a file imports (default, named, lazy) to their specifiers. */
export function importMap(text: string): Map<string, string> {
  const map = new Map<string, string>();
  const put = (name: string, spec: string) => {
    if (name !== '' && !map.has(name)) map.set(name, spec);
  };
  const statement =
    /import\s+(?:type\s+)?(?:([\w$]+)(?:\s*,)?\s*)?(?:\{([^}]*)\}\s*)?from\s*['"]([^'"\n]+)['"]/;
  for (const { m } of scan(text, /import/g, statement, { before: wordStart, window: 1000 })) {
    const spec = m[3] as string;
    if (m[1] !== undefined && m[1] !== 'type') put(m[1], spec);
    for (const part of (m[2] ?? '').split(',')) {
      const names = part
        .trim()
        .replace(/^type\s+/, '')
        .split(/\s+as\s+/);
      const local = (names[1] ?? names[0] ?? '').trim();
      if (/^[\w$]+$/.test(local)) put(local, spec);
    }
  }
  const lazy =
    /(?:const|let|var)\s+([\w$]+)\s*=\s*(?:React\.)?(?:lazy|defineAsyncComponent|dynamic)\(\s*\(\s*\)\s*=>\s*import\(\s*['"`]([^'"`\n]+)['"`]/;
  for (const { m } of scan(text, /const|let|var/g, lazy, { before: wordStart, window: 500 }))
    put(m[1] as string, m[2] as string);
  return map;
}

const has = (o: unknown, key: string): boolean =>
  o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, key);

/** The file-routing applications, nearest folder first, so a file is matched by its own app. */
export function fileRoutingApps(files: FilesMap): FileRoutingApp[] {
  const apps: FileRoutingApp[] = [];
  // Only the paths first: a text is looked up for a package.json alone.
  const paths = files instanceof Map ? [...files.keys()] : Object.keys(files);
  for (const path of paths) {
    if (!path.endsWith('package.json') || baseName(path) !== 'package.json') continue;
    const text = fileText(files, path);
    if (text === undefined) continue;
    let pkg: unknown;
    try {
      pkg = JSON.parse(stripBom(text));
    } catch {
      continue;
    }
    if (pkg === null || typeof pkg !== 'object') continue;
    const deps = [
      (pkg as Record<string, unknown>).dependencies,
      (pkg as Record<string, unknown>).devDependencies,
    ];
    const uses = (name: string) => deps.some((d) => has(d, name));
    const kind = uses('next')
      ? 'next'
      : uses('expo-router')
        ? 'expo'
        : uses('nuxt')
          ? 'nuxt'
          : null;
    if (kind) apps.push({ kind, dir: dirOf(path) });
  }
  const depth = (d: string) => (d === '' ? 0 : d.split('/').length);
  return apps.sort((a, b) => depth(b.dir) - depth(a.dir) || compareCodePoints(a.dir, b.dir));
}

function routeOf(parts: readonly string[]): string {
  const kept: string[] = [];
  for (const p of parts) {
    if (/^\(.*\)$/.test(p) || p.startsWith('@') || p === 'index') continue;
    const param = /^\[{1,2}(?:\.\.\.)?([^\]]+)\]{1,2}$/.exec(p);
    kept.push(param ? `:${param[1] as string}` : p);
  }
  return '/' + kept.join('/');
}

function routeIn(app: FileRoutingApp, path: string): string | null {
  const ext = /\.(tsx|jsx|ts|js|vue)$/.exec(path);
  if (!ext) return null;
  const rel = app.dir === '' ? path : path.slice(app.dir.length + 1);
  let parts = rel.slice(0, -ext[0].length).split('/');
  const vue = ext[1] === 'vue';
  const name = parts[parts.length - 1] as string;
  if (app.kind === 'next') {
    if (parts[0] === 'src') parts = parts.slice(1);
    if (
      parts[0] === 'pages' &&
      parts[1] !== 'api' &&
      !name.startsWith('_') &&
      !vue &&
      parts.length > 1
    ) {
      return routeOf(parts.slice(1));
    }
    if (parts[0] === 'app' && name === 'page' && parts.length > 1)
      return routeOf(parts.slice(1, -1));
  }
  if (
    app.kind === 'expo' &&
    parts[0] === 'app' &&
    parts.length > 1 &&
    !/^[_+]/.test(name) &&
    !vue
  ) {
    return routeOf(parts.slice(1));
  }
  if (vue && parts[0] === 'pages' && parts.length > 1) return routeOf(parts.slice(1));
  return null;
}

export function fileRoute(path: string, apps: readonly FileRoutingApp[]): string | null {
  for (const app of apps) {
    if (app.dir !== '' && !path.startsWith(app.dir + '/')) continue;
    const r = routeIn(app, path);
    if (r !== null) return r;
  }
  return null;
}

const screenWords = new Set(['page', 'screen', 'view', 'pagina', 'tela']);

function readable(name: string): string {
  const words = name
    .replace(/([a-z\u00e0-\u00ff0-9])([A-Z])/g, '$1 $2')
    .replace(/[-_]+/g, ' ')
    .split(/\s+/)
    .filter((w) => w !== '' && !screenWords.has(w.toLowerCase()));
  const t = words.join(' ').toLowerCase();
  return t === '' ? '' : restoreAccents(t.charAt(0).toUpperCase() + t.slice(1));
}

export function pageName(page: {
  path: string;
  title: string | null;
  component: string | null;
}): string {
  const title = (page.title ?? '').replace(/^[^\p{L}\p{N}]+/u, '').trim();
  if (title !== '' && title.split(/\s+/).length <= 4) return title;
  const fromComponent = page.component ? readable(page.component) : '';
  if (fromComponent !== '') return fromComponent;
  const parts = page.path.split('/').filter((p) => p !== '' && !p.startsWith(':'));
  const last = parts[parts.length - 1];
  const fromPath = last ? readable(last) : '';
  return fromPath !== '' ? fromPath : 'Início';
}

export function readPages(
  sourceFiles: readonly string[],
  files: FilesMap,
  resolver: Resolver,
): Page[] {
  const apps = fileRoutingApps(files);
  const pages: Page[] = [];
  const seen = new Set<string>();
  const titleOf = (file: string | null): string | null => {
    if (file === null) return null;
    const text = fileText(files, file);
    return text === undefined ? null : readScreen(file, text).title;
  };
  const push = (page: Page) => {
    if (seen.has(page.path)) return;
    seen.add(page.path);
    pages.push(page);
  };
  const read = (r: ReturnType<Resolver>): string | null =>
    r !== null && 'file' in r && fileText(files, r.file) !== undefined ? r.file : null;
  for (const file of [...sourceFiles].sort(compareCodePoints)) {
    if (isTestPath(file)) continue;
    const text = fileText(files, file);
    if (text === undefined) continue;
    // A file that cannot be read for pages adds none.
    guard(() => {
      const routes = readUiRoutes(file, text);
      const imports =
        routes.length > 0 ? importMap(stripComments(text, 'slash')) : new Map<string, string>();
      for (const r of routes) {
        let screen: string | null = null;
        if (r.spec !== null) screen = read(resolver(file, r.spec));
        else if (r.component !== null) {
          const spec = imports.get(r.component.split('.')[0] as string);
          if (spec !== undefined) screen = read(resolver(file, spec));
          if (screen === null) {
            const name = r.component.replace(/[^\w$]/g, '').replace(/\$/g, '\\$');
            if (new RegExp(`(?:function|const|class)\\s+${name}\\b`).test(text)) screen = file;
          }
        }
        push({
          path: r.path,
          name: pageName({ path: r.path, title: titleOf(screen), component: r.component }),
          file: screen,
          source: { file, line: r.line },
        });
      }
      const own = fileRoute(file, apps);
      if (own !== null) {
        push({
          path: own,
          name: pageName({ path: own, title: titleOf(file), component: null }),
          file,
          source: { file, line: 1 },
        });
      }
    }, undefined);
  }
  return pages;
}

/**
 * Pages by screen file (the first page of a file wins), with the page name as title of a
 * screen that has none, then every file a page's screen imports mapped to that page too.
 */
export function pageRecords(
  pages: readonly Page[],
  screens: Map<string, ScreenInfo>,
  targetsOf: (file: string) => readonly string[],
): Map<string, PageRecord> {
  const out = new Map<string, PageRecord>();
  for (const p of pages) {
    if (p.file === null || out.has(p.file)) continue;
    out.set(p.file, { path: p.path, name: p.name, file: p.file });
    const s = screens.get(p.file);
    if (s && s.title === null) s.title = p.name;
  }
  for (const p of pages) {
    if (p.file === null) continue;
    const record: PageRecord = { path: p.path, name: p.name, file: p.file };
    for (const t of targetsOf(p.file)) if (!out.has(t)) out.set(t, record);
  }
  return out;
}
