// The buttons of a screen wired to requests: the call each one's handler makes, directly or
// through a function of the same file, and whether it asks the user first.

import { attributeValue, tagEnd } from './features';
import { matchingClose, scan } from '../text/scan';
import { lineIndex, stripComments } from '../text/text';
import { cleanLabel } from './fields';
import { readCalls } from './calls';
import { isUiFile } from './screens';

export interface UiAction {
  button: string;
  line: number;
  method: string;
  url: string;
  confirm: boolean;
}

interface Span {
  name: string;
  from: number;
  to: number;
  text: string;
}

const notFunctions = new Set(['if', 'for', 'while', 'switch', 'catch', 'return']);

function functionSpans(text: string): Span[] {
  const lines = text.split('\n');
  const starts: number[] = [];
  let offset = 0;
  for (const l of lines) {
    starts.push(offset);
    offset += l.length + 1;
  }
  const line = lineIndex(text);
  const spans: Span[] = [];
  lines.forEach((l, i) => {
    const m =
      /(?:const|let|var)\s+([A-Za-z_$][\w$]*)\s*=/.exec(l) ??
      /function\s+([A-Za-z_$][\w$]*)\s*\(/.exec(l) ??
      /^\s*(?:async\s+)?([A-Za-z_$][\w$]*)\s*\([^)]*\)\s*\{/.exec(l);
    if (!m || notFunctions.has(m[1] as string)) return;
    const brace = l.indexOf('{', m.index + m[0].length - (m[0].endsWith('{') ? 1 : 0));
    let to = i + 1;
    if (brace >= 0) {
      const close = matchingClose(text, (starts[i] as number) + brace);
      if (close >= 0) to = line(close);
    }
    const from = i + 1;
    // Lines i to to-1: a slice of the text, not a copy joined line by line.
    const stop = to < lines.length ? (starts[to] as number) - 1 : text.length;
    spans.push({ name: m[1] as string, from, to, text: text.slice(starts[i] as number, stop) });
  });
  return spans;
}

const confirmCall =
  /(?:window\.)?confirm\(|Alert\.alert\(|confirmar\(|perguntar\(|askConfirm\(|confirmAction\(/;
const isNameChar = (c: number): boolean =>
  (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95 || c === 36;
const identifier = /^[A-Za-z_$][\w$]*$/;

/** Whether `text` holds `name` as a whole word (letters, digits, "_" and "$" make words). */
function mentions(text: string, name: string): boolean {
  // Names are identifiers; they are asked about for every function of a file, so a plain
  // search stands in for a pattern built each time.
  if (!identifier.test(name))
    return new RegExp(`(?<![\\w$])${name.replace(/\$/g, '\\$')}(?![\\w$])`).test(text);
  for (let i = text.indexOf(name); i >= 0; i = text.indexOf(name, i + 1)) {
    const end = i + name.length;
    if ((i === 0 || !isNameChar(text.charCodeAt(i - 1))) && !isNameChar(text.charCodeAt(end)))
      return true;
  }
  return false;
}

/** The expression of an onClick or onPress handler, or the quoted "@click" value; null without one. */
function handlerOf(attrs: string): string | null {
  const jsx = /(?:^|\s)(?:onClick|onPress)=\{/.exec(attrs);
  if (jsx) {
    const open = jsx.index + jsx[0].length - 1;
    const close = matchingClose(attrs, open);
    return attrs.slice(open + 1, close < 0 ? attrs.length : close);
  }
  const vue = /(?:^|\s)@click(?:\.\w+)*=["']([^"']*)["']/.exec(attrs);
  return vue ? (vue[1] as string) : null;
}

export function readActions(path: string, text: string): UiAction[] {
  if (!isUiFile(path, text)) return [];
  const calls = readCalls(path, text);
  if (calls.length === 0) return [];
  const clean = stripComments(text, 'slash');
  const line = lineIndex(clean);
  const spans = functionSpans(clean);
  const innermost = (n: number): Span | null => {
    let best: Span | null = null;
    for (const s of spans) {
      if (s.from <= n && n <= s.to && (best === null || s.to - s.from < best.to - best.from))
        best = s;
    }
    return best;
  };
  const submits: { at: number; handler: string }[] = [];
  for (const { index, m } of scan(
    clean,
    /onSubmit|@submit/g,
    /(?:onSubmit=\{([^{}]*)\}|@submit(?:\.\w+)*=["']([^"']*)["'])/,
    {
      window: 500,
    },
  )) {
    submits.push({ at: index, handler: (m[1] ?? m[2]) as string });
  }
  const out: UiAction[] = [];
  const opening = /<([A-Za-z][\w.]*)/g;
  for (let m = opening.exec(clean); m !== null; m = opening.exec(clean)) {
    const name = m[1] as string;
    const end = tagEnd(clean, m.index);
    if (end < 0) break;
    const attrs = clean.slice(m.index + 1 + name.length, end - 1);
    let handler = handlerOf(attrs);
    const submit = (attributeValue(attrs, 'type') ?? '').toLowerCase() === 'submit';
    if (handler === null && !submit) continue;
    let label: string | null = null;
    for (const a of [
      'title',
      'label',
      'titulo',
      'rotulo',
      'texto',
      'text',
      'aria-label',
      'accessibilityLabel',
    ]) {
      label = cleanLabel(attributeValue(attrs, a) ?? '');
      if (label !== null) break;
    }
    if (label === null && !attrs.trimEnd().endsWith('/')) {
      const close = clean.slice(end, end + 2000).indexOf(`</${name}`);
      if (close >= 0) label = cleanLabel(clean.slice(end, end + close));
    }
    if (label === null || !/\p{L}/u.test(label)) continue;
    if (handler === null) {
      const before = submits.filter((s) => s.at < m.index);
      handler = before[before.length - 1]?.handler ?? null;
    }
    if (handler === null) continue;
    const h = handler;
    for (const call of calls) {
      const fn = innermost(call.line);
      if (fn === null) continue;
      let via: Span | null = null;
      let belongs = mentions(h, fn.name);
      if (!belongs) {
        via =
          spans.find((s) => s !== fn && mentions(h, s.name) && mentions(s.text, fn.name)) ?? null;
        belongs = via !== null;
      }
      if (!belongs) continue;
      const confirm =
        confirmCall.test(h) ||
        confirmCall.test(fn.text) ||
        (via !== null && confirmCall.test(via.text));
      out.push({ button: label, line: line(m.index), method: call.method, url: call.url, confirm });
    }
  }
  return out;
}
