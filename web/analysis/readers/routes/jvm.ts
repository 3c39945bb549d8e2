// Spring: `@…Mapping` annotations, a class's own mapping the prefix of its methods'.

import { nextOf, scan } from '../../text/scan';
import { argumentsAt, closeOrLineEnd, decoratorStart, joinRoute, type Raw } from './shared';

const springMethods = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'HEAD', 'OPTIONS', 'TRACE'];

function annotationPath(args: string): string {
  const named = /\b(?:path|value)\s*=\s*\{?\s*"([^"]*)"/.exec(args);
  if (named) return named[1] as string;
  const first = /"([^"]*)"/.exec(args);
  return first ? (first[1] as string) : '';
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

const springMapping =
  /@(RequestMapping|GetMapping|PostMapping|PutMapping|PatchMapping|DeleteMapping)/;

export function springRoutes(text: string): Raw[] {
  if (!/Mapping\b/.test(text)) return [];
  const out: Raw[] = [];
  let prefix = '';
  const stop = nextOf(text, closeOrLineEnd);
  let readTo = 0;
  for (const { index, m } of scan(text, decoratorStart, springMapping, { window: Infinity })) {
    if (index < readTo) continue;
    const args = argumentsAt(text, index + m[0].length, stop) ?? '';
    readTo = index + m[0].length + args.length;
    const path = annotationPath(args);
    const kind = m[1] as string;
    if (kind === 'RequestMapping') {
      if (beginsType(text.slice(readTo, readTo + 300))) {
        prefix = path;
        continue;
      }
      const methodArg = /\bmethod\s*=\s*(.*)$/.exec(args);
      const methods = methodArg
        ? springMethods.filter((x) => new RegExp(`\\b${x}\\b`).test(methodArg[1] as string))
        : [];
      for (const method of methods.length > 0 ? methods : ['ANY']) {
        out.push({ method, path: joinRoute(prefix, path), at: index });
      }
      continue;
    }
    out.push({
      method: kind.replace('Mapping', '').toUpperCase(),
      path: joinRoute(prefix, path),
      at: index,
    });
  }
  return out;
}
