// Spring: `@…Mapping` annotations, a class's own mapping the prefix of its methods'.

import { nextOf, scan } from '../../text/scan';
import { argumentsAt, decoratorStart, joinServed, normMountPrefix, type Raw } from './shared';

const springMethods = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS', 'TRACE'];

const quotedText = /"([^"]*)"/g;

/**
 * The paths an annotation's arguments give: its `path` or `value`, or its first argument when
 * that is no named one, each a text or an array of texts (`{"/a", "/b"}`, Kotlin's `["/a"]`
 * and `arrayOf("/a")`); "" when none. Texts of other arguments (`produces`, `params`,
 * `headers`) are never paths.
 */
function annotationPaths(args: string): string[] {
  const inner = args.replace(/^\(|\)$/g, '');
  const named = /\b(?:path|value)\s*=\s*/.exec(inner);
  let at: number;
  if (named) at = named.index + named[0].length;
  else if (/^\s*(?:"|\{|\[|arrayOf\()/.test(inner)) at = 0;
  else return [''];
  const rest = inner.slice(at).replace(/^\s*arrayOf\(/, '[');
  const open = /^\s*([{[])/.exec(rest);
  if (open) {
    const close = rest.indexOf(open[1] === '{' ? '}' : ']');
    const list = rest.slice(0, close < 0 ? rest.length : close);
    const paths = [...list.matchAll(quotedText)].map((m) => m[1] as string);
    return paths.length > 0 ? paths : [''];
  }
  const one = /^\s*"([^"]*)"/.exec(rest);
  return [one ? (one[1] as string) : ''];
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

export function springRoutes(text: string): Raw[] {
  if (!/Mapping\b/.test(text)) return [];
  const out: Raw[] = [];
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
    const paths = annotationPaths(args);
    // Spring joins the class's path and the method's as texts: "/pets" and "/" serve "/pets/".
    const full = prefixes.flatMap((prefix) => paths.map((path) => joinServed(prefix, path)));
    const kind = m[1] as string;
    if (kind === 'RequestMapping') {
      if (beginsType(text.slice(readTo, readTo + 300))) {
        prefixes = paths;
        continue;
      }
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
  return out;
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
 * The path under which each Spring Boot application of the repository serves its mappings: its
 * `server.servlet.context-path` and then `spring.mvc.servlet.path`, by the folder the
 * application's source lives in (the one above src/main/resources). The settings of the
 * application's own application.properties/yml count, then those of the profiles they make
 * active (`spring.profiles.active`), each in turn replacing what the last set; a profile that
 * is activated only at run time is not known, so its settings do not count. A path whose value
 * is an environment placeholder without a default is not known: none is given.
 */
export function springServedPaths(
  files: readonly { path: string; text: string }[],
): Map<string, string> {
  // By application folder: the settings of each profile ('' the application's own).
  const apps = new Map<string, Map<string, Map<string, string>>>();
  const settingsOf = (root: string, profile: string) => {
    let app = apps.get(root);
    if (app === undefined) apps.set(root, (app = new Map()));
    let settings = app.get(profile);
    if (settings === undefined) app.set(profile, (settings = new Map()));
    return settings;
  };
  // Properties files take precedence over YAML ones of the same place and profile.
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
  const out = new Map<string, string>();
  for (const [root, app] of apps) {
    const own = app.get('') ?? new Map<string, string>();
    const active = (settingValue(own.get('spring.profiles.active')) ?? '')
      .split(',')
      .map((p) => p.trim())
      .filter((p) => p !== '');
    const values = new Map<string, string | undefined>();
    for (const settings of [own, ...active.map((p) => app.get(p))])
      for (const key of springServedKeys)
        if (settings?.has(key)) values.set(key, settingValue(settings.get(key)));
    if (springServedKeys.some((k) => values.has(k) && values.get(k) === undefined)) continue;
    const served = springServedKeys.reduce((p, k) => p + normMountPrefix(values.get(k) ?? ''), '');
    if (served !== '') out.set(root, served);
  }
  return out;
}
