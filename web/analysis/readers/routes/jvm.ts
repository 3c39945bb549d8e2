// Spring: `@…Mapping` annotations, a class's own mapping the prefix of its methods'.

import { nextOf, scan } from '../../text/scan';
import { argumentsAt, decoratorStart, joinServed, type Raw } from './shared';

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
