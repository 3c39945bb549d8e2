// Spring: `@…Mapping` annotations, a class's own mapping the prefix of its methods'.

import { nextOf, scan } from '../../text/scan';
import {
  argumentsAt,
  decoratorStart,
  joinServed,
  normMountPrefix,
  splitTopLevel,
  type Raw,
} from './shared';

const springMethods = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS', 'TRACE'];

/** A text constant's value given its name, as the file or the repository declares it. */
type ConstantOf = (name: string) => string | undefined;

/**
 * A text with each `${name:default}` placeholder replaced by the setting it names, else by its
 * default; undefined when one has neither.
 */
function placeholdersIn(text: string, named: ConstantOf): string | undefined {
  if (!text.includes('${')) return text;
  let known = true;
  // Kotlin writes a placeholder as "\${name}"; there "${NAME}" is the text of the constant NAME.
  const out = text.replace(
    /(\\?)\$\{([^{}:]+)(?::([^{}]*))?\}/g,
    (_m, escaped: string, key: string, fallback?: string) => {
      const constant = escaped === '' && /^\w+$/.test(key) ? named(key) : undefined;
      const value = named(`\${${key}}`) ?? constant ?? fallback;
      if (value === undefined) known = false;
      return value ?? '';
    },
  );
  return known ? out : undefined;
}

/** A path as far as it is known: all of it, or only the texts after its last unknown part. */
interface KnownPath {
  path: string;
  whole: boolean;
}

/**
 * The text an expression of texts and text constants joined by "+" gives (`"/api"`,
 * `ApiPaths.USERS`, `BASE + "/{id}"`). Where a part is not known, only what follows the last
 * such part is kept, and only when it starts a segment.
 */
function textOf(expression: string, named: ConstantOf): KnownPath {
  let out = '';
  let whole = true;
  for (const part of splitTopLevel(expression, '+')) {
    const t = part.trim();
    const literal = /^"((?:[^"\\]|\\.)*)"$/.exec(t);
    const value = literal
      ? placeholdersIn(literal[1] as string, named)
      : /^[A-Za-z_$][\w$.]*$/.test(t)
        ? named(t)
        : undefined;
    if (value === undefined) {
      out = '';
      whole = false;
    } else out += value;
  }
  return { path: whole || out.startsWith('/') ? out : '', whole };
}

/**
 * The paths an annotation's arguments give: its `path` or `value`, or its first argument when
 * that is no named one, each a text, a text constant or a sum of them, alone or in an array
 * (`{"/a", "/b"}`, Kotlin's `["/a"]` and `arrayOf("/a")`); "" when none is given. Texts of
 * other arguments (`produces`, `params`, `headers`) are never paths.
 */
function annotationPaths(args: string, named: ConstantOf): KnownPath[] {
  const parts = splitTopLevel(args.replace(/^\(|\)$/g, ''));
  let value: string | undefined;
  for (const part of parts) {
    const m = /^\s*(?:path|value)\s*=\s*([\s\S]*)$/.exec(part);
    if (m) {
      value = m[1] as string;
      break;
    }
  }
  if (value === undefined && parts[0] !== undefined && !/^\s*\w+\s*=(?!=)/.test(parts[0]))
    value = parts[0];
  const v = (value ?? '').trim();
  const list = /^(?:\{|\[|arrayOf\()([\s\S]*?)[}\])]?$/.exec(v);
  const paths = (list ? splitTopLevel(list[1] as string) : [v])
    .filter((item) => item.trim() !== '')
    .map((item) => textOf(item, named));
  return paths.length > 0 ? paths : [{ path: '', whole: true }];
}

// A text constant: Java's `static final String NAME = …;` (either order of the two words),
// Kotlin's `const val NAME = …` (a type given or not).
const textConstant =
  /\b(?:(?:static\s+final|final\s+static)\s+String|const\s+val)\s+(\w+)\s*(?::\s*String\s*)?=\s*([^;\n]+)/g;
// A field of an interface: implicitly static and final.
const interfaceConstant = /^[ \t]*(?:public\s+)?String\s+(\w+)\s*=\s*([^;\n]+);/gm;
const typeDeclaration = /\b(?:class|interface|enum|object)\s+(\w+)/g;

/**
 * The text constants one file declares, as written: each by its own name and by its type's
 * (`ApiPaths.USERS`), the type being the nearest one declared before it.
 */
function declaredConstants(text: string): { name: string; type: string | null; value: string }[] {
  if (!text.includes('String') && !text.includes('const')) return [];
  const types = [...text.matchAll(typeDeclaration)];
  const found = [...text.matchAll(textConstant)];
  if (/\binterface\s+\w+/.test(text) && !/\bclass\s+\w+/.test(text))
    found.push(...text.matchAll(interfaceConstant));
  found.sort((a, b) => a.index - b.index);
  // Both lists are in the text's order: one walk pairs each constant with its type.
  const out: { name: string; type: string | null; value: string }[] = [];
  let t = -1;
  for (const m of found) {
    while (t + 1 < types.length && (types[t + 1] as RegExpExecArray).index < m.index) t++;
    const type = t >= 0 ? ((types[t] as RegExpExecArray)[1] as string) : null;
    out.push({ name: m[1] as string, type, value: (m[2] as string).trim() });
  }
  return out;
}

// Constants defined by other constants are followed this many steps at most.
const constantSteps = 4;

/**
 * The text constants of the repository's Java and Kotlin files, each by `Type.NAME` and, where
 * no two of them disagree, by its bare name (a static import): values written as sums of
 * texts and other constants are worked out; a name that two types give different texts is
 * known only with its type.
 */
export function springPathConstants(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  const raw = new Map<string, string>();
  const clash = new Set<string>();
  const put = (key: string, value: string) => {
    if (raw.has(key) && raw.get(key) !== value) clash.add(key);
    else raw.set(key, value);
  };
  for (const { text } of files)
    for (const c of declaredConstants(text)) {
      put(c.name, c.value);
      if (c.type !== null) put(`${c.type}.${c.name}`, c.value);
    }
  for (const key of clash) raw.delete(key);
  const out = new Map<string, string>();
  const lookup = (name: string) => out.get(name) ?? out.get(name.split('.').slice(-2).join('.'));
  for (let step = 0; step < constantSteps; step++) {
    let added = false;
    for (const [key, value] of raw) {
      if (out.has(key)) continue;
      const known = textOf(value, lookup);
      if (known.whole) {
        out.set(key, known.path);
        added = true;
      }
    }
    if (!added) break;
  }
  return out;
}

function beginsType(text: string): boolean {
  let rest = text;
  for (;;) {
    const next = rest
      .replace(/^\s+/, '')
      .replace(/^@[\w.]+(?:\([^)]*\))?/, '')
      .replace(/^(?:public|abstract|final)\b/, '');
    if (next === rest) break;
    rest = next;
  }
  return /^(?:class|interface)\b/.test(rest);
}

// Arguments longer than this are no annotation's.
const longestArguments = 2000;

const springMapping =
  /@(RequestMapping|GetMapping|PostMapping|PutMapping|PatchMapping|DeleteMapping)/;

export function springRoutes(text: string, constants?: ReadonlyMap<string, string>): Raw[] {
  return readSpring(text, constants).routes;
}

/** The paths of a file's first class-level `@RequestMapping`, or null when it has none. */
export function springTypePaths(
  text: string,
  constants?: ReadonlyMap<string, string>,
): string[] | null {
  return readSpring(text, constants).typePaths;
}

function readSpring(
  text: string,
  constants?: ReadonlyMap<string, string>,
): { routes: Raw[]; typePaths: string[] | null } {
  const out: Raw[] = [];
  let typePaths: string[] | null = null;
  if (!/Mapping\b/.test(text)) return { routes: out, typePaths };
  // A name is the file's own constant first, then the repository's (by type, then bare).
  let own: Map<string, string> | null = null;
  const named: ConstantOf = (name) => {
    own ??= springPathConstants([{ path: '', text }]);
    const last = name.split('.').slice(-2).join('.');
    return own.get(name) ?? constants?.get(name) ?? constants?.get(last) ?? own.get(last);
  };
  let prefixes = [''];
  // An annotation's arguments may run over lines (`@RequestMapping(\n  value = …,\n  method = …)`).
  const close = nextOf(text, /\)/);
  const stop = (from: number) => {
    const at = close(from);
    return at - from > longestArguments ? -1 : at;
  };
  let readTo = 0;
  for (const { index, m } of scan(text, decoratorStart, springMapping, { window: Infinity })) {
    if (index < readTo) continue;
    const args = argumentsAt(text, index + m[0].length, stop) ?? '';
    readTo = index + m[0].length + args.length;
    const given = annotationPaths(args, named);
    const kind = m[1] as string;
    if (kind === 'RequestMapping' && beginsType(text.slice(readTo, readTo + 300))) {
      // A class path not wholly known keeps its known tail: shorter than the true one.
      prefixes = given.map((p) => p.path);
      typePaths ??= prefixes;
      continue;
    }
    // A method's path not wholly known is no route: under its class it would be another path.
    const paths = given.filter((p) => p.whole).map((p) => p.path);
    // Spring joins the class's path and the method's as texts: "/pets" and "/" serve "/pets/".
    const full = prefixes.flatMap((prefix) => paths.map((path) => joinServed(prefix, path)));
    if (kind === 'RequestMapping') {
      const methodArg = /\bmethod\s*=\s*([\s\S]*)$/.exec(args);
      const methods = methodArg
        ? springMethods.filter((x) => new RegExp(`\\b${x}\\b`).test(methodArg[1] as string))
        : [];
      for (const path of full)
        for (const method of methods.length > 0 ? methods : ['ANY'])
          out.push({ method, path, at: index });
      continue;
    }
    const method = kind.replace('Mapping', '').toUpperCase();
    for (const path of full) out.push({ method, path, at: index });
  }
  return { routes: out, typePaths };
}

/** A Spring Boot settings file: application.properties or application.yml, or a profile's. */
const springSettingsFile = /(?:^|\/)application(?:-([\w.-]+))?\.(properties|ya?ml)$/;

/**
 * The settings of one properties text (`key=value`, `key: value`), or of one YAML document,
 * its nested keys joined with dots (`server:` / `servlet:` / `context-path: /api` is
 * `server.servlet.context-path`). Only plain values are read: lists, block texts and flow
 * maps are skipped.
 */
function propertiesSettings(text: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (line === '' || line.startsWith('#') || line.startsWith('!')) continue;
    const m = /^([\w.[\]-]+)\s*[=:]\s*(.*)$/.exec(line);
    if (m) out.set(m[1] as string, (m[2] as string).trim());
  }
  return out;
}

function yamlSettings(lines: readonly string[]): Map<string, string> {
  const out = new Map<string, string>();
  const open: { indent: number; key: string }[] = [];
  for (const raw of lines) {
    if (raw.trim() === '' || raw.trimStart().startsWith('#')) continue;
    const indent = raw.length - raw.trimStart().length;
    const m = /^([\w.-]+|'[^']*'|"[^"]*")\s*:(?:\s+(.*))?$/.exec(raw.trim());
    while (open.length > 0 && (open[open.length - 1] as { indent: number }).indent >= indent)
      open.pop();
    if (m === null) continue;
    const name = (m[1] as string).replace(/^['"]|['"]$/g, '');
    const outer = open[open.length - 1]?.key;
    const key = outer === undefined ? name : `${outer}.${name}`;
    const value = (m[2] ?? '').replace(/\s+#.*$/, '').trim();
    if (value === '') open.push({ indent, key });
    else if (!/^[|>[{&*!]/.test(value)) out.set(key, value.replace(/^(['"])(.*)\1$/, '$2'));
  }
  return out;
}

/** A setting's value: a `${NAME:default}` placeholder gives its default; one without, nothing. */
function settingValue(value: string | undefined): string | undefined {
  if (value === undefined || !value.includes('${')) return value;
  const placeholder = /^\$\{[\w.-]+:([^}$]*)\}$/.exec(value);
  return placeholder ? placeholder[1] : undefined;
}

const springServedKeys = ['server.servlet.context-path', 'spring.mvc.servlet.path'];

/**
 * The settings in force in each Spring Boot application of the repository, by the folder its
 * source lives in (the one above src/main/resources): those of its own application.properties
 * or .yml (a properties file winning over a YAML one), then those of the profiles they make
 * active (`spring.profiles.active`), each in turn replacing what the last set. A profile that
 * is activated only at run time is not known, so its settings do not count.
 */
function springSettings(
  files: readonly { path: string; text: string }[],
): Map<string, Map<string, string>> {
  // By application folder: the settings of each profile ('' the application's own).
  const apps = new Map<string, Map<string, Map<string, string>>>();
  const settingsOf = (root: string, profile: string) => {
    let app = apps.get(root);
    if (app === undefined) apps.set(root, (app = new Map()));
    let settings = app.get(profile);
    if (settings === undefined) app.set(profile, (settings = new Map()));
    return settings;
  };
  const ordered = [...files].sort(
    (a, b) => Number(a.path.endsWith('.properties')) - Number(b.path.endsWith('.properties')),
  );
  for (const { path, text } of ordered) {
    const name = springSettingsFile.exec(path);
    if (name === null) continue;
    const cut = path.lastIndexOf('src/main/resources/');
    const dir = path.slice(0, Math.max(0, path.lastIndexOf('/')));
    const root = cut >= 0 ? path.slice(0, cut) : dir.replace(/(?:^|\/)config$/, '');
    const profile = name[1] ?? '';
    if (name[2] === 'properties') {
      const settings = settingsOf(root, profile);
      for (const [k, v] of propertiesSettings(text)) settings.set(k, v);
      continue;
    }
    // YAML: each document of the file; one activated on a profile is that profile's.
    for (const doc of text.split(/^---.*$/m)) {
      const read = yamlSettings(doc.split('\n'));
      const on = read.get('spring.config.activate.on-profile') ?? read.get('spring.profiles');
      const settings = settingsOf(root, on ?? profile);
      for (const [k, v] of read) settings.set(k, v);
    }
  }
  const out = new Map<string, Map<string, string>>();
  for (const [root, app] of apps) {
    const own = app.get('') ?? new Map<string, string>();
    const active = (settingValue(own.get('spring.profiles.active')) ?? '')
      .split(',')
      .map((p) => p.trim())
      .filter((p) => p !== '');
    const merged = new Map<string, string>();
    for (const settings of [own, ...active.map((p) => app.get(p))])
      for (const [k, v] of settings ?? []) merged.set(k, v);
    out.set(root, merged);
  }
  return out;
}

/**
 * The path under which each Spring Boot application of the repository serves its mappings: its
 * `server.servlet.context-path` and then `spring.mvc.servlet.path`, by the application's
 * folder. A path whose value is an environment placeholder without a default is not known:
 * none is given.
 */
export function springServedPaths(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  const out = new Map<string, string>();
  for (const [root, settings] of springSettings(files)) {
    const values = springServedKeys.map((k) =>
      settings.has(k) ? settingValue(settings.get(k)) : '',
    );
    if (values.some((v) => v === undefined)) continue;
    const served = values.reduce((p: string, v) => p + normMountPrefix(v ?? ''), '');
    if (served !== '') out.set(root, served);
  }
  return out;
}

/**
 * The settings a mapping's `${name}` placeholder reads, as `${name}` keys beside the text
 * constants: each application's settings in force, where no two applications disagree.
 */
export function springPlaceholders(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  const out = new Map<string, string>();
  const clash = new Set<string>();
  for (const settings of springSettings(files).values())
    for (const [k, raw] of settings) {
      const v = settingValue(raw);
      if (v === undefined) continue;
      const key = `\${${k}}`;
      if (out.has(key) && out.get(key) !== v) clash.add(key);
      else out.set(key, v);
    }
  for (const key of clash) out.delete(key);
  return out;
}

// The types a class implements: Java's `implements A, B`, Kotlin's `class C(…) : A, B`.
// Each part is bounded, so a class head left open costs a bounded look-ahead.
const javaImplements =
  /\bclass\s+\w+(?:<[^<>{]{0,200}>)?(?:\s+extends\s+[\w.]{1,200}(?:<[^<>{]{0,200}>)?)?\s+implements\s+([\w\s,.<>]{1,300}?)\s*\{/g;
const kotlinSupertypes =
  /\bclass\s+\w+(?:\s*\([^(){}]{0,500}\))?\s*:\s*([\w\s,.<>()]{1,300}?)\s*\{/g;
const mappedInterface = /\binterface\s+(\w+)/;

/**
 * The path each interface of mappings serves under in the class that implements it, as Spring
 * reads the mappings of both together: a controller's class-level mapping
 * (`@RequestMapping("/api") class PetController implements PetApi`) comes before the
 * interface's method mappings, in place of the interface's own class-level mapping (`own`)
 * where it has one. With several such controllers, the first one's first path.
 */
export function springInterfacePrefixes(
  files: readonly { path: string; text: string }[],
  constants?: ReadonlyMap<string, string>,
): Map<string, { prefix: string; own: string }> {
  const interfaces = new Map<string, { file: string; own: string }>();
  const implementedUnder = new Map<string, string>();
  for (const { path, text } of files) {
    if (!/Mapping\b/.test(text)) continue;
    const declared = mappedInterface.exec(text);
    const read = readSpring(text, constants);
    if (declared && !/\bclass\s+\w+/.test(text)) {
      // An interface at two paths of its own is left with them.
      const own = read.typePaths ?? [''];
      if (read.routes.length > 0 && own.length === 1)
        interfaces.set(declared[1] as string, { file: path, own: own[0] as string });
      continue;
    }
    const paths = read.typePaths;
    if (paths === null || paths[0] === undefined || paths[0] === '') continue;
    const supertypes = [...text.matchAll(javaImplements), ...text.matchAll(kotlinSupertypes)];
    for (const m of supertypes)
      for (const part of splitTopLevel((m[1] as string).replace(/<[^<>]*>/g, ''))) {
        const name = part.trim().replace(/\(.*$/, '').split('.').pop() ?? '';
        if (name !== '' && !implementedUnder.has(name)) implementedUnder.set(name, paths[0]);
      }
  }
  const out = new Map<string, { prefix: string; own: string }>();
  for (const [name, { file, own }] of interfaces) {
    const prefix = implementedUnder.get(name);
    if (prefix !== undefined) out.set(file, { prefix, own });
  }
  return out;
}
