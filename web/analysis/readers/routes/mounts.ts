// Mount resolution: the file a mount names, the prefix each mounted file receives through the
// chain of mounts above it, and its routes under that prefix.

import type { Resolver } from '../imports';
import { importMap } from '../pages';
import { languageOf, stripComments } from '../../text/text';
import { normRoutePath, type RouteMount } from './shared';

/** Python names a file imports: local name to the dotted candidates it stands for. */
function pythonImportedNames(text: string): Map<string, string[]> {
  const names = new Map<string, string[]>();
  for (const line of stripComments(text, 'hash').split(/\r?\n/)) {
    const from = /^\s*from\s+([\w.]+)\s+import\s+\(?([^)]*)\)?/.exec(line);
    if (from) {
      for (const part of (from[2] as string).split(',')) {
        const [name, alias] = part.trim().split(/\s+as\s+/);
        if (!name || !/^\w+$/.test(name)) continue;
        const local = alias?.trim() || name;
        // `from . import views` names the module ".views", not "..views".
        const module = from[1] as string;
        const joined = module.endsWith('.') ? module + name : `${module}.${name}`;
        if (!names.has(local)) names.set(local, [joined, module]);
      }
      continue;
    }
    const plain = /^\s*import\s+(.+)$/.exec(line);
    if (plain) {
      for (const part of (plain[1] as string).split(',')) {
        const [name, alias] = part.trim().split(/\s+as\s+/);
        if (!name || !/^[\w.]+$/.test(name)) continue;
        const local = alias?.trim() || name;
        if (!names.has(local)) names.set(local, [name]);
      }
    }
  }
  return names;
}

/** The file a mount names, or null when it resolves to nothing or to the mounting file itself. */
export function resolveMountFile(
  file: string,
  text: string,
  mount: RouteMount,
  resolver: Resolver,
): string | null {
  const found = (r: ReturnType<Resolver>): string | null =>
    r && 'file' in r && r.file !== file ? r.file : null;
  if (mount.spec !== null) return found(resolver(file, mount.spec));
  if (mount.name === null) return null;
  const parts = mount.name.split('.');
  const first = parts[0] as string;
  const kind = languageOf(file);
  if (kind === 'py') {
    const middle = parts.slice(1, -1);
    for (const candidate of pythonImportedNames(text).get(first) ?? []) {
      const f = found(resolver(file, [candidate, ...middle].join('.')));
      if (f) return f;
    }
    return null;
  }
  if (kind === 'js') {
    const clean = stripComments(text, 'slash');
    let spec: string | undefined = importMap(clean).get(first);
    if (spec === undefined) {
      const name = first.replace(/[^\w$]/g, '').replace(/\$/g, '\\$');
      const req = new RegExp(`(?:const|let|var)\\s+${name}\\s*=\\s*require\\(\\s*['"]([^'"]+)['"]`);
      spec = req.exec(clean)?.[1];
    }
    return spec === undefined ? null : found(resolver(file, spec));
  }
  return null;
}

export interface MountEdge {
  file: string;
  prefix: string;
}

/**
 * The prefix each mounted file receives: the prefixes along the first path that reaches it
 * from a file that mounts others but is not mounted itself. Roots are taken in code-point
 * order, so the answer does not depend on the order files arrive in.
 *
 * A file keeps the first prefix it receives, and everything it mounts has been reached once
 * the walk leaves it, so the walk stops at files already reached: each mount is followed once
 * (walking every path through the graph instead takes time exponential in its files). The
 * walk keeps its own stack, as the chain of mounts may be as long as the repository.
 */
export function mountPrefixes(
  mounted: ReadonlyMap<string, readonly MountEdge[]>,
): Map<string, string> {
  const targets = new Set<string>();
  for (const edges of mounted.values()) for (const e of edges) targets.add(e.file);
  const roots = [...mounted.keys()]
    .filter((f) => !targets.has(f))
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const out = new Map<string, string>();
  const noEdges: readonly MountEdge[] = [];
  for (const root of roots) {
    const stack: { edges: readonly MountEdge[]; next: number; prefix: string }[] = [
      { edges: mounted.get(root) ?? noEdges, next: 0, prefix: '' },
    ];
    while (stack.length > 0) {
      const top = stack[stack.length - 1]!;
      const e = top.edges[top.next++];
      if (e === undefined) {
        stack.pop();
        continue;
      }
      if (out.has(e.file)) continue;
      const p = top.prefix + e.prefix;
      out.set(e.file, p);
      stack.push({ edges: mounted.get(e.file) ?? noEdges, next: 0, prefix: p });
    }
  }
  return out;
}

/** Routes of a mounted file under its prefix; a path "/" adds nothing to the prefix. */
export function prefixRoutes<R extends { path: string }>(
  prefix: string,
  routes: readonly R[],
): R[] {
  if (prefix === '') return [...routes];
  return routes.map((r) => ({
    ...r,
    path: normRoutePath(r.path === '/' ? prefix : prefix + r.path),
  }));
}
