// Mount resolution: the file a mount names, the prefix each mounted file receives through the
// chain of mounts above it, and its routes under that prefix.

import type { Resolver } from '../imports';
import { scan, wordStart } from '../../text/scan';
import { languageOf, stripComments } from '../../text/text';
import { normRoutePath, type RouteMount } from './shared';
import { exportedConstant, ownConstant, pathExpression } from './values';

const bracketedImport = /^[ \t]*from[ \t]+[\w.]+[ \t]+import[ \t]*\([^)]{0,4000}\)/gm;

/** Python names a file imports: local name to the dotted candidates it stands for. */
function pythonImportedNames(text: string): Map<string, string[]> {
  const names = new Map<string, string[]>();
  // An import list in brackets may run over several lines (`from .apis import (\n  ItemApi,\n)`):
  // it is read as the one line it stands for.
  const joined = stripComments(text, 'hash').replace(bracketedImport, (m) =>
    m.replace(/\s+/g, ' '),
  );
  for (const line of joined.split(/\r?\n/)) {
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

/** What a JavaScript file binds a local name to: the module and the name it exports there. */
interface ScriptImport {
  spec: string;
  /** "default", "*" for the whole namespace, or the exported name */
  name: string;
}

const importStatement =
  /import\s+(?:type\s+)?(?:([\w$]+)\s*,?\s*)?(?:\{([^{}]*)\}|\*\s*as\s+([\w$]+))?\s*from\s*['"]([^'"\n]+)['"]/;
const requireStatement =
  /(?:const|let|var)\s+(?:([\w$]+)|\{([^{}]*)\})\s*=\s*require\(\s*['"]([^'"\n]+)['"]\s*\)(?:\s*\.\s*([\w$]+))?/;

/** The names a JavaScript text (comments blanked) imports, with what each stands for. */
function scriptImports(clean: string): Map<string, ScriptImport> {
  const out = new Map<string, ScriptImport>();
  const put = (local: string, spec: string, name: string) => {
    if (/^[\w$]+$/.test(local) && !out.has(local)) out.set(local, { spec, name });
  };
  // `{ a, b as c }` in an import, `{ a, b: c }` in a destructured require.
  const listed = (list: string, spec: string, separator: RegExp) => {
    for (const part of list.split(',')) {
      const [name, alias] = part
        .trim()
        .replace(/^type\s+/, '')
        .split(separator)
        .map((w) => w.trim());
      if (name) put(alias || name, spec, name);
    }
  };
  if (clean.includes('import'))
    for (const { m } of scan(clean, /import/g, importStatement, {
      before: wordStart,
      window: 1000,
    })) {
      const spec = m[4] as string;
      if (m[1] !== undefined && m[1] !== 'type') put(m[1], spec, 'default');
      if (m[2] !== undefined) listed(m[2], spec, /\s+as\s+/);
      if (m[3] !== undefined) put(m[3], spec, '*');
    }
  if (clean.includes('require('))
    for (const { m } of scan(clean, /const|let|var/g, requireStatement, {
      before: wordStart,
      window: 1000,
    })) {
      const spec = m[3] as string;
      if (m[1] !== undefined) put(m[1], spec, m[4] ?? 'default');
      else listed(m[2] as string, spec, /\s*:\s*/);
    }
  return out;
}

const escapeName = (name: string) => name.replace(/[$]/g, '\\$');

/**
 * Where a file that only passes a name on says it comes from: `export { a as name } from
 * './x'`, `export { default } from './x'`, or a name it imports and exports again
 * (`export { a as name }`, `export default a`, `module.exports = a`, `module.exports = { name }`,
 * `exports.name = a`). Null when the name is the file's own.
 */
function reexported(clean: string, name: string): ScriptImport | null {
  for (const m of clean.matchAll(/\bexport\s*\{([^{}]*)\}\s*from\s*['"]([^'"\n]+)['"]/g))
    for (const part of (m[1] as string).split(',')) {
      const [from, as] = part
        .trim()
        .split(/\s+as\s+/)
        .map((w) => w.trim());
      if (from && (as ?? from) === name) return { spec: m[2] as string, name: from };
    }
  const whole = /\bmodule\.exports\s*=\s*require\(\s*['"]([^'"\n]+)['"]\s*\)/.exec(clean);
  if (whole) return { spec: whole[1] as string, name };
  let local: string | undefined;
  const n = escapeName(name);
  if (name === 'default')
    local = (/\bexport\s+default\s+([\w$]+)\s*;?\s*(?:$|\n)/.exec(clean) ??
      /\bmodule\.exports\s*=\s*([\w$]+)\s*;?\s*(?:$|\n)/.exec(clean))?.[1];
  else {
    for (const m of clean.matchAll(/\bexport\s*\{([^{}]*)\}(?!\s*from)/g))
      for (const part of (m[1] as string).split(',')) {
        const [from, as] = part
          .trim()
          .split(/\s+as\s+/)
          .map((w) => w.trim());
        if (from && (as ?? from) === name) local ??= from;
      }
    const object = /\bmodule\.exports\s*=\s*\{([^{}]*)\}/.exec(clean);
    for (const part of object ? (object[1] as string).split(',') : []) {
      const [key, value] = part.split(':').map((w) => w.trim());
      if (key !== name) continue;
      // `{ users: require('./users') }` names the module itself.
      const required = /^require\(\s*['"]([^'"\n]+)['"]\s*\)$/.exec(value ?? '');
      if (required) return { spec: required[1] as string, name: 'default' };
      local ??= value || key;
    }
    local ??= new RegExp(`\\b(?:module\\.)?exports\\.${n}\\s*=\\s*([\\w$]+)\\s*[;\\n]`).exec(
      clean,
    )?.[1];
  }
  if (local === undefined) return null;
  const imported = scriptImports(clean).get(local);
  return imported && imported.name !== '*' ? imported : null;
}

/**
 * The name a Python file's `local` stands for in the module it imports it from (`from .apis
 * import ItemApi as Item`: "ItemApi" for "Item"), or `local` itself.
 */
export function pythonOriginalName(text: string, local: string): string {
  const dotted = pythonImportedNames(text).get(local)?.[0];
  return dotted === undefined ? local : (dotted.split('.').pop() ?? local);
}

/**
 * The file a mount names, or null when it resolves to nothing or to the mounting file itself.
 * With the texts of the repository's files (`read`), a JavaScript router is followed through
 * the files that only pass it on (an `index.js` of re-exports) to the one that makes it.
 */
export function resolveMountFile(
  file: string,
  text: string,
  mount: RouteMount,
  resolver: Resolver,
  read?: (path: string) => string | undefined,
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
    const imports = scriptImports(clean);
    const imported = imports.get(first);
    if (imported === undefined && parts.length > 1) {
      // `auth.Router` of `const auth = new AuthRouter(…)`: the router an instance of an imported
      // class holds is made in that class's file.
      const made = new RegExp(
        `(?:const|let|var)\\s+${escapeName(first)}\\s*=\\s*new\\s+([\\w$]+)\\s*\\(`,
      ).exec(clean);
      const type = made ? imports.get(made[1] as string) : undefined;
      if (type === undefined || type.name === '*') return null;
      return followReexports(file, type, resolver, read);
    }
    if (imported === undefined) return null;
    // `sync.handlers` of `import * as sync` is the module's export "handlers"; `users.router`
    // of a default import or a whole `require()` is its property "router".
    let name = imported.name;
    if (parts.length > 1 && (name === '*' || name === 'default')) name = parts[1] as string;
    else if (name === '*') name = 'default';
    return followReexports(file, { spec: imported.spec, name }, resolver, read);
  }
  return null;
}

// A file's routes and mounts ask for their path names one after another: its text is cleaned
// and its imports read once for all of them.
let lastScript: { text: string; clean: string; imports: Map<string, ScriptImport> | null } | null =
  null;

function scriptOf(text: string): NonNullable<typeof lastScript> {
  if (lastScript?.text !== text)
    lastScript = { text, clean: stripComments(text, 'slash'), imports: null };
  return lastScript;
}

/**
 * The path a JavaScript mount's path expression gives (`API_PREFIX`, `paths.users`,
 * `config.api.prefix`, `` `${API}/auth` ``), each name read from the file's own constants or
 * from the module it is imported from (`import { API_PREFIX } from './config'`, `const config =
 * require('./config')`, `import * as paths from './paths'`). Null when nothing certain remains.
 */
export function scriptMountPath(
  file: string,
  text: string,
  expr: string,
  resolver: Resolver,
  read: (path: string) => string | undefined,
): string | null {
  const script = scriptOf(text);
  const { clean } = script;
  return pathExpression(expr, (name) => {
    const own = ownConstant(clean, name);
    if (own !== null) return own;
    const [first, ...members] = name.split('.');
    script.imports ??= scriptImports(clean);
    const imported = script.imports.get(first as string);
    if (imported === undefined) return null;
    // `paths.users` of `import * as paths` is the export "users".
    let exported = imported.name;
    let rest = members;
    if (exported === '*') {
      if (members.length === 0) return null;
      exported = members[0] as string;
      rest = members.slice(1);
    }
    const at = followReexports(file, { spec: imported.spec, name: exported }, resolver, read);
    const source = at !== null ? read(at) : undefined;
    if (source === undefined || languageOf(at as string) !== 'js') return null;
    return exportedConstant(stripComments(source, 'slash'), exported, rest);
  });
}

/** The file an import names, followed through the files that only pass the name on. */
function followReexports(
  file: string,
  imported: ScriptImport,
  resolver: Resolver,
  read: ((path: string) => string | undefined) | undefined,
): string | null {
  const first = resolver(file, imported.spec);
  let at = first && 'file' in first && first.file !== file ? first.file : null;
  let name = imported.name;
  const seen = new Set<string>([file]);
  for (let hops = 0; at !== null && read !== undefined && hops < 8; hops++) {
    seen.add(at);
    const source = read(at);
    if (source === undefined || !languageOf(at)) break;
    const next = reexported(stripComments(source, 'slash'), name);
    if (next === null) break;
    const r = resolver(at, next.spec);
    const target = r && 'file' in r ? r.file : null;
    if (target === null || seen.has(target)) break;
    at = target;
    name = next.name;
  }
  return at;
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
