// The field names and labels the code detail readers show: which names may be shown (no
// identifiers, no secrets), how many, and the keys of an object literal.

import { matchingClose, stringEnd } from '../text/scan';
import { collapseSpace } from '../text/text';
import { splitIdentifier } from '../text/words';

export const maxFields = 6;
export const maxScreenItems = 6;
export const maxLabel = 40;

const ignoredFields = new Set([
  'id',
  'createdat',
  'updatedat',
  'deletedat',
  'website',
  'honeypot',
  'turnstile',
  'captcha',
  'recaptcha',
  'hcaptcha',
  'grecaptcharesponse',
  'cftoken',
  'csrf',
  'csrftoken',
  'csrfmiddlewaretoken',
]);
const sensitiveWords = new Set([
  'password',
  'passwd',
  'hash',
  'salt',
  'token',
  'secret',
  'otp',
  'cpf',
  'ssn',
  'card',
]);

export function fieldAllowed(identifier: string): boolean {
  const words = splitIdentifier(identifier);
  const joined = words.join('');
  if (joined === '' || ignoredFields.has(joined)) return false;
  if (words.some((w) => sensitiveWords.has(w))) return false;
  return !joined.includes('apikey');
}

export function pickFields(names: Iterable<string>): string[] {
  const out: string[] = [];
  // Names are often repeated (hostile text repeats one thousands of times): each is judged once.
  let refused: Set<string> | null = null;
  for (const n of names) {
    if (out.length >= maxFields) break;
    if (out.includes(n) || refused?.has(n)) continue;
    if (fieldAllowed(n)) out.push(n);
    else (refused ??= new Set()).add(n);
  }
  return out;
}

export function cleanLabel(text: string): string | null {
  const t = collapseSpace(text.replace(/<[^<>]*>/g, ' ').replace(/&nbsp;/g, ' '));
  if (t === '' || t.length > maxLabel || /[{}<>]/.test(t)) return null;
  return t;
}

export const objectWindow = 20_000;

/**
 * Keys of the object literal whose "{" is at `offset`: quoted keys, "key:" and shorthand
 * entries. An object that does not close within 20,000 characters has none. `close` is the
 * offset of its "}" when the caller knows it (-1: it does not close).
 */
export function objectKeys(
  text: string,
  offset: number,
  close = matchingClose(text, offset, offset + objectWindow),
): string[] {
  if (close < 0) return [];
  const end = close;
  const entries: string[] = [];
  let depth = 0;
  let start = offset + 1;
  for (let i = offset + 1; i < end; i++) {
    const c = text[i];
    if (c === '"' || c === "'" || c === '`') {
      i = stringEnd(text, i, end);
      continue;
    }
    if (c === '{' || c === '[' || c === '(') depth++;
    else if (c === '}' || c === ']' || c === ')') depth--;
    else if (c === ',' && depth === 0) {
      entries.push(text.slice(start, i));
      start = i + 1;
    }
  }
  entries.push(text.slice(start, end));
  const keys: string[] = [];
  for (const e of entries) {
    const t = e.trim();
    const m = /^(?:"([^"]+)"|'([^']+)'|([A-Za-z_$][\w$]*))\s*(:|$)/.exec(t);
    if (m) keys.push((m[1] ?? m[2] ?? m[3]) as string);
  }
  return keys;
}
