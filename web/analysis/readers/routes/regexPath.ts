// Django's regular-expression URL patterns (`re_path()`, the older `url()`) written as the
// paths they serve: literal text kept, each group a parameter segment.

/** Index just past the group opened at `open` (a "("), skipping escapes and classes. */
function groupEnd(p: string, open: number): number {
  let depth = 0;
  for (let i = open; i < p.length; i++) {
    const c = p[i];
    if (c === '\\') i++;
    else if (c === '[') i = classEnd(p, i) - 1;
    else if (c === '(') depth++;
    else if (c === ')' && --depth === 0) return i + 1;
  }
  return p.length;
}

/** Index just past the character class opened at `open` (a "["). */
function classEnd(p: string, open: number): number {
  let i = open + 1;
  if (p[i] === '^') i++;
  if (p[i] === ']') i++;
  for (; i < p.length; i++) {
    if (p[i] === '\\') i++;
    else if (p[i] === ']') return i + 1;
  }
  return p.length;
}

/** Index just past a quantifier at `at` (`?`, `*`, `+`, `{m,n}`, lazy or not), or `at`. */
function quantifierEnd(p: string, at: number): number {
  let i = at;
  if (p[i] === '?' || p[i] === '*' || p[i] === '+') i++;
  else if (p[i] === '{') {
    const close = p.indexOf('}', i);
    if (close < 0 || !/^\{\d*,?\d*\}$/.test(p.slice(i, close + 1))) return at;
    i = close + 1;
  } else return at;
  if (p[i] === '?' || p[i] === '+') i++;
  return i;
}

// Escapes that stand for a kind of character rather than one character.
const classEscapes = new Set(['d', 'D', 'w', 'W', 's', 'S']);
// Escapes that match no character at all.
const zeroWidth = new Set(['b', 'B', 'A', 'Z', 'z']);

/** The first of a pattern's alternatives at its top level (each one is a path it serves). */
function firstAlternative(p: string): string {
  for (let i = 0; i < p.length; i++) {
    const c = p[i];
    if (c === '\\') i++;
    else if (c === '[') i = classEnd(p, i) - 1;
    else if (c === '(') i = groupEnd(p, i) - 1;
    else if (c === '|') return p.slice(0, i);
  }
  return p;
}

/**
 * The path a regular expression of a URL pattern serves, as written elsewhere in the corpus:
 * "^" and "$" dropped, a named group `(?P<pk>\d+)` as `<pk>`, an unnamed one as `<arg1>`,
 * `<arg2>`… (Django hands them to the view by position), escaped characters as themselves, a
 * run of classes and quantified wildcards outside groups as one parameter, a lone "." as a dot. An optional group or
 * literal character is left out, except an optional "/", which is kept: both paths are served, and a
 * slash at the end is how Django's own patterns are called. Of alternatives at the top level
 * the first is taken.
 */
export function regexRoutePath(pattern: string): string {
  const p = firstAlternative(pattern);
  let out = '';
  let unnamed = 0;
  // Whether the last thing written is a parameter, so that a run of wildcards is one.
  let inParam = false;
  const param = (name: string | null) => {
    if (name === null && inParam) return;
    out += `<${name ?? `arg${++unnamed}`}>`;
    inParam = name === null;
  };
  for (let i = 0; i < p.length;) {
    const c = p[i] as string;
    if (c === '^' && i === 0) {
      i++;
      continue;
    }
    if (c === '$' && i === p.length - 1) break;
    if (c === '(') {
      const end = groupEnd(p, i);
      const after = quantifierEnd(p, end);
      const optional = after > end && (p[end] === '?' || p[end] === '*');
      const body = p.slice(i + 1, end - 1);
      i = after;
      if (optional || /^\?(?:[=!]|<[=!]|P=|#)/.test(body)) continue;
      const named = /^\?P?<([A-Za-z_]\w*)>/.exec(body);
      if (named) {
        out += `<${named[1] as string}>`;
        inParam = false;
      } else if (body.startsWith('?:')) {
        const inner = body.slice(2);
        if (firstAlternative(inner) !== inner) param(null);
        else {
          out += regexRoutePath(inner);
          inParam = false;
        }
      } else {
        out += `<arg${++unnamed}>`;
        inParam = false;
      }
      continue;
    }
    // One character or class, then what quantifies it.
    let end = i + 1;
    let literal: string | null = c;
    if (c === '\\') {
      const e = p[i + 1] ?? '';
      end = i + 2;
      if (zeroWidth.has(e)) {
        i = end;
        continue;
      }
      literal = classEscapes.has(e) || /[0-9]/.test(e) ? null : e;
    } else if (c === '[') {
      end = classEnd(p, i);
      literal = null;
    } else if (c === '$' || c === '^') literal = null;
    const after = quantifierEnd(p, end);
    const q = p[end];
    // A lone "." stands for any one character, and so for a dot too (`^favicon.ico$`, as
    // patterns are often written); a quantified one is a wildcard.
    if (c === '.' && after > end) literal = null;
    i = after;
    if (literal === null) {
      param(null);
      continue;
    }
    if (after > end && (q === '?' || q === '*') && literal !== '/') continue;
    out += literal;
    inParam = false;
  }
  return out;
}
