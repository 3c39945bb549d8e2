// The texts JavaScript names hold where a mount path is given by a name rather than a quoted
// text: a constant of the file, a member of a constant object (`paths.users`,
// `config.api.prefix`), a fallback (`process.env.API_PREFIX || '/api'`), an export of another
// module, and expressions joining such names with literals (`API + '/auth'`, `` `${API}/auth` ``).
// Each look-up is a bounded search of one text; nothing here follows imports (mounts.ts does).

import { matchingClose, stringEnd } from '../../text/scan';
import { splitTopLevel } from './shared';

const escapeName = (name: string) => name.replace(/[$]/g, '\\$');

/** Where the value bound to a constant of the text begins (just after its "="), or -1. */
function boundValueAt(text: string, name: string): number {
  const m = new RegExp(
    `(?:^|[^\\w$.])(?:const|let|var)\\s+${escapeName(name)}\\s*(?::[^=\\n]*)?=(?![=>])`,
  ).exec(text);
  return m ? m.index + m[0].length : -1;
}

const space = /\s/;
const keyChar = /[\w$]/;

/**
 * Where the value of `key` begins in the object literal whose "{" stands at `open` (just after
 * its ":"), looking only at the object's own members; -1 when it has none of that name.
 */
function memberAt(text: string, open: number, key: string): number {
  const close = matchingClose(text, open, open + 20_000);
  if (close < 0) return -1;
  let depth = 0;
  let atKey = true;
  for (let i = open + 1; i < close; i++) {
    const ch = text[i] as string;
    if (space.test(ch)) continue;
    if (depth === 0 && atKey && (keyChar.test(ch) || ch === '"' || ch === "'")) {
      let end: number;
      let name: string;
      if (ch === '"' || ch === "'") {
        end = stringEnd(text, i, close);
        name = text.slice(i + 1, end);
      } else {
        end = i;
        while (end + 1 < close && keyChar.test(text[end + 1] as string)) end++;
        name = text.slice(i, end + 1);
      }
      let j = end + 1;
      while (j < close && space.test(text[j] as string)) j++;
      atKey = false;
      if (text[j] === ':') {
        if (name === key) return j + 1;
        i = j;
      } else i = end;
      continue;
    }
    atKey = false;
    if (ch === '"' || ch === "'" || ch === '`') i = stringEnd(text, i, close);
    else if (ch === '{' || ch === '[' || ch === '(') depth++;
    else if (ch === '}' || ch === ']' || ch === ')') depth--;
    else if (ch === ',' && depth === 0) atKey = true;
  }
  return -1;
}

// A quoted text, alone or as the fallback of a setting (`process.env.X || '/api'`, `?? '/api'`).
const literalValue =
  /\s*(?:[\w$.]+\s*(?:\|\||\?\?)\s*)?(['"`])([^'"`\n$]*)\1\s*(?:as\s+const\s*)?(?=[,;)}\]\n]|$)/y;

/** The text of the value beginning at `at`, after its members `members`, or null. */
function valueAt(text: string, at: number, members: readonly string[]): string | null {
  let from = at;
  for (const key of members) {
    while (from < text.length && space.test(text[from] as string)) from++;
    if (text[from] !== '{') return null;
    from = memberAt(text, from, key);
    if (from < 0) return null;
  }
  literalValue.lastIndex = from;
  const m = literalValue.exec(text);
  return m ? (m[2] as string) : null;
}

/** The text a dotted name of the text's own constants (`API`, `paths.users`) holds, or null. */
export function ownConstant(text: string, name: string): string | null {
  const [first, ...members] = name.split('.');
  if (!first) return null;
  const at = boundValueAt(text, first);
  return at < 0 ? null : valueAt(text, at, members);
}

/**
 * The text a module's export holds, after its members: `export const N = …`, `exports.N = …`,
 * a member N of `module.exports = {…}`, or a constant N the module exports by name; for
 * "default", the object or constant of `export default` or `module.exports =`. Null when the
 * export is no text this reading can see.
 */
export function exportedConstant(
  text: string,
  exported: string,
  members: readonly string[],
): string | null {
  if (exported === 'default') {
    const d = /\bexport\s+default\s+|\bmodule\.exports\s*=\s*/.exec(text);
    if (!d) return null;
    const at = d.index + d[0].length;
    const named = /^([\w$]+)\s*;?\s*(?:\n|$)/.exec(text.slice(at, at + 200));
    if (named) return ownConstant(text, [named[1] as string, ...members].join('.'));
    return valueAt(text, at, members);
  }
  const n = escapeName(exported);
  const direct = new RegExp(
    `(?:\\bexport\\s+(?:const|let|var)\\s+${n}\\s*(?::[^=\\n]*)?|\\b(?:module\\.)?exports\\.${n}\\s*)=(?![=>])`,
  ).exec(text);
  if (direct) return valueAt(text, direct.index + direct[0].length, members);
  const whole = /\bmodule\.exports\s*=\s*(?=\{)/.exec(text);
  if (whole) {
    const v = valueAt(text, whole.index + whole[0].length, [exported, ...members]);
    if (v !== null) return v;
  }
  return ownConstant(text, [exported, ...members].join('.'));
}

const quoted = /^(['"])([^'"\n]*)\1$/;
const template = /^`([^`]*)`$/;
const dottedName = /^[\w$]+(?:\s*\.\s*[\w$]+)*$/;

/** Whether a mount's first argument may be a path written as an expression of names. */
export function mayBePath(expr: string): boolean {
  const t = expr.trim();
  return dottedName.test(t) || template.test(t) || splitTopLevel(t, '+').length > 1;
}

/**
 * The path an expression of names and literals gives (`API + '/auth'`, `` `${API}/auth` ``,
 * `paths.users`), each dotted name looked up. Where a name has no known text, only the literal
 * tail after the last such name is kept, and only when it begins with "/" (it is then the true
 * path's end); null when nothing certain remains.
 */
export function pathExpression(
  expr: string,
  lookup: (name: string) => string | null,
): string | null {
  const parts: (string | null)[] = [];
  const nameText = (t: string) =>
    dottedName.test(t.trim()) ? lookup(t.replace(/\s+/g, '')) : null;
  for (const term of splitTopLevel(expr, '+')) {
    const t = term.trim();
    const q = quoted.exec(t);
    if (q) {
      parts.push(q[2] as string);
      continue;
    }
    const tpl = template.exec(t);
    if (tpl) {
      for (const piece of (tpl[1] as string).split(/(\$\{[^{}]*\})/))
        parts.push(piece.startsWith('${') ? nameText(piece.slice(2, -1)) : piece);
      continue;
    }
    parts.push(nameText(t));
  }
  const unknown = parts.lastIndexOf(null);
  const tail = parts.slice(unknown + 1).join('');
  if (unknown >= 0 && !tail.startsWith('/')) return null;
  return tail;
}
