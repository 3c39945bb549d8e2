// Details the request and journey scenes act out, read from source text: the HTTP calls of the
// interface and the endpoints they reach, the data they send, the data models, the screens
// with their title, buttons and fields, the buttons wired to requests, mail subjects and
// background workers. Every reader is guarded by its caller; every scan is bounded.

import { isTestPath } from './fileChoice';
import { attributeValue, tagEnd } from './features';
import { type FilesMap, fileEntries, fileText } from './imports';
import type { Endpoint } from '../model';
import {
  matchingClose,
  matchingCloses,
  scan,
  stringEnd,
  wordStart,
  type ScanMatch,
} from '../text/scan';
import { collapseSpace, languageOf, lineFrom, lineIndex, stripComments } from '../text/text';
import { fieldLabel, splitIdentifier } from '../text/words';
import { guard } from '../guard';

export interface HttpCall {
  method: string;
  url: string;
  line: number;
}

export interface DataModel {
  name: string;
  fields: string[];
  line: number;
}

export interface ScreenInfo {
  title: string | null;
  buttons: string[];
  fields: string[];
}

export interface UiAction {
  button: string;
  line: number;
  method: string;
  url: string;
  confirm: boolean;
}

export interface CallRecord {
  file: string;
  sent: string[];
}

export interface ActionRecord {
  file: string;
  button: string;
  method: string;
  path: string;
  confirm: boolean;
}

export interface PageRecord {
  path: string;
  name: string;
  file: string | null;
}

export interface CodeDetails {
  models: DataModel[];
  calls: Map<string, CallRecord>;
  screens: Map<string, ScreenInfo>;
  subjects: Map<string, string[]>;
  tasks: string[];
  actions: ActionRecord[];
  pages: Map<string, PageRecord>;
}

export const maxFields = 6;
export const maxScreenItems = 6;
export const maxLabel = 40;
export const maxSubject = 80;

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

const objectWindow = 20_000;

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

const fetchNames =
  /(fetch|\$fetch|useFetch|apiFetch|apiRequest|api|request|http|fetcher|callApi|fetchApi)\(\s*(?:'([^'\n]*)'|"([^"\n]*)"|`([^`]*)`)\s*(\+)?/;
const methodCall =
  /\.(get|post|put|patch|delete|del)\(\s*(?:'([^'\n]*)'|"([^"\n]*)"|`([^`]*)`)\s*(\+)?/;
const clientReceiver =
  /^(?:axios|api|http|apiClient|httpClient|client|request|requests|\w+Api|\w+Client|\w+Http|\w+Service)$/;

/** A call's address as a path beginning with "/", or null when it is not one. */
function callAddress(raw: string, plus: boolean, relative: boolean): string | null {
  let s = raw.replace(/\$\{[^{}]*\}/g, '{param}').replace(/^https?:\/\/[^/]*/, '');
  if (s.startsWith('{param}/')) s = s.slice('{param}'.length);
  if (/^[A-Za-z]/.test(s)) {
    if (!relative) return null;
    s = '/' + s;
  }
  if (!s.startsWith('/')) return null;
  if (plus) s += s.endsWith('/') ? '{param}' : '/{param}';
  return s;
}

const isJsWord = (c: string | undefined): boolean => c !== undefined && /[\w$]/.test(c);

// The pipeline and the readers of screens and actions all ask for a file's calls; the answer
// depends on its text only. Bounded by the characters held, about one analysis worth.
const callsOf = new Map<string, readonly HttpCall[]>();
let callsHeld = 0;

/** The outgoing HTTP calls of a script file, in text order (shared: never changed by callers). */
export function readCalls(path: string, text: string): readonly HttpCall[] {
  if (languageOf(path) !== 'js') return [];
  const known = callsOf.get(text);
  if (known !== undefined) return known;
  const calls = readCallsOnce(text);
  callsHeld += text.length;
  if (callsHeld > 16_000_000) {
    callsOf.clear();
    callsHeld = text.length;
  }
  callsOf.set(text, calls);
  return calls;
}

const fetchStarts =
  /\$?fetch\(|useFetch\(|apiFetch\(|apiRequest\(|api\(|request\(|http\(|fetcher\(|callApi\(|fetchApi\(/g;
const methodCallStart = /\.(?:get|post|put|patch|delete|del)\(/g;

function readCallsOnce(text: string): HttpCall[] {
  const clean = stripComments(text, 'slash');
  const line = lineIndex(clean);
  const out: { at: number; call: HttpCall }[] = [];
  for (const { index, m } of scan(clean, fetchStarts, fetchNames, {
    before: (p) => p === '' || !/[\w$.]/.test(p),
    window: 4000,
  })) {
    const name = m[1] as string;
    const url = callAddress(
      (m[2] ?? m[3] ?? m[4]) as string,
      m[5] !== undefined,
      !name.toLowerCase().includes('fetch'),
    );
    if (url === null) continue;
    const method = /method\s*:\s*['"`](\w+)['"`]/.exec(clean.slice(index, index + 300));
    out.push({
      at: index,
      call: {
        method: method ? (method[1] as string).toUpperCase() : 'GET',
        url,
        line: line(index),
      },
    });
  }
  for (const { index, m } of scan(clean, methodCallStart, methodCall, {
    window: 4000,
  })) {
    let s = index;
    while (s > 0 && isJsWord(clean[s - 1])) s--;
    if (!clientReceiver.test(clean.slice(s, index))) continue;
    const url = callAddress((m[2] ?? m[3] ?? m[4]) as string, m[5] !== undefined, true);
    if (url === null) continue;
    const verb = m[1] === 'del' ? 'DELETE' : (m[1] as string).toUpperCase();
    out.push({ at: s, call: { method: verb, url, line: line(s) } });
  }
  return out.sort((a, b) => a.at - b.at).map((c) => c.call);
}

// Endpoint paths are normalised again for every call matched against them.
const normalised = new Map<string, string>();

function normalizeEndpointPath(p: string): string {
  const known = normalised.get(p);
  if (known !== undefined) return known;
  const s = normalizeEndpointPathOnce(p);
  if (normalised.size > 10_000) normalised.clear();
  normalised.set(p, s);
  return s;
}

function normalizeEndpointPathOnce(p: string): string {
  let s = p.replace(/^https?:\/\/[^/]*/, '');
  const cut = s.search(/[?#]/);
  if (cut >= 0) s = s.slice(0, cut);
  while (s.endsWith('/')) s = s.slice(0, -1);
  s = s.replace(/^\/api(?=\/|$)/, '');
  s = s
    .replace(/\$\{[^{}]*\}/g, '{}')
    .replace(/\{[^{}]*\}/g, '{}')
    .replace(/<[^<>]*>/g, '{}')
    .replace(/\[[^[\]]*\]/g, '{}')
    .replace(/:\w+/g, '{}');
  if (s === '') s = '/';
  return s.toLowerCase();
}

export function matchEndpoint<E extends Pick<Endpoint, 'method' | 'path'>>(
  url: string,
  endpoints: readonly E[],
  method: string,
): E | null {
  const want = normalizeEndpointPath(url);
  const same = endpoints.filter((e) => normalizeEndpointPath(e.path) === want);
  return (
    same.find((e) => e.method === method) ?? same.find((e) => e.method === 'ANY') ?? same[0] ?? null
  );
}

// Where each line of the text last asked about begins, and one past its end: the calls of a
// file are asked about one after another, and splitting the whole text again for each of them
// made a file of many calls take time quadratic in its length.
let knownStarts: { text: string; starts: number[] } | null = null;
function lineStarts(text: string): number[] {
  if (knownStarts?.text !== text) {
    const starts = [0];
    for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
    starts.push(text.length + 1);
    knownStarts = { text, starts };
  }
  return knownStarts.starts;
}

/** Field names sent by the call at `line`: the first object body within the next 14 lines. */
export function sentFields(text: string, line: number): string[] {
  if (line < 1) return [];
  const starts = lineStarts(text);
  const at = (l: number) => starts[Math.min(l, starts.length - 1)] as number;
  const offset = at(line - 1);
  const endOffset = at(line + 14);
  const region = text.slice(offset, endOffset);
  const stringify = /JSON\.stringify\(\s*\{/.exec(region);
  let best: number | null = stringify ? offset + stringify.index + stringify[0].length - 1 : null;
  for (const { index, m } of scan(
    region,
    /(?:axios|api|http)\.(?:post|put|patch)\(/g,
    /(?:axios|api|http)\.(?:post|put|patch)\(/,
    {
      before: (p) => p === '' || !/[\w$.]/.test(p),
      window: Infinity,
    },
  )) {
    const at = offset + index;
    if (best !== null && at > best) break;
    const open = at + m[0].length - 1;
    const close = matchingClose(text, open, open + 20_000);
    const args = text.slice(open + 1, close < 0 ? Math.min(text.length, open + 20_000) : close);
    const comma = topLevelComma(args);
    if (comma < 0) continue;
    const second = /^\s*\{/.exec(args.slice(comma + 1));
    if (second) {
      best = open + 1 + comma + 1 + second[0].length - 1;
      break;
    }
  }
  return best === null ? [] : pickFields(objectKeys(text, best));
}

function topLevelComma(args: string): number {
  let depth = 0;
  for (let i = 0; i < args.length; i++) {
    const c = args[i];
    if (c === '"' || c === "'" || c === '`') {
      const end = args.indexOf(c, i + 1);
      if (end < 0) return -1;
      i = end;
    } else if (c === '{' || c === '[' || c === '(') depth++;
    else if (c === '}' || c === ']' || c === ')') depth--;
    else if (c === ',' && depth === 0) return i;
  }
  return -1;
}

const pythonBases = /\b(?:models\.Model|db\.Model|DeclarativeBase|Base|Model)\b/;
const prismaTypes = /^\s*(\w+)\s+(String|Int|Float|Boolean|DateTime|Decimal|BigInt|Json|Bytes)\b/;

function pythonModels(text: string): DataModel[] {
  const out: DataModel[] = [];
  const line = lineIndex(text);
  // A class statement starts a line: only the word at the start or after a line break is read.
  const nextClass = (from: number): number => {
    const i = text.indexOf('\nclass', from);
    return i < 0 ? -1 : i + 1;
  };
  for (let at = text.startsWith('class') ? 0 : nextClass(0); at >= 0; at = nextClass(at)) {
    const { line: first, end } = lineFrom(text, at);
    const head = /^class\s+(\w+)\s*\(([^)]*)\)\s*:/.exec(first);
    if (!head || !pythonBases.test(head[2] as string)) continue;
    const fields: string[] = [];
    // The lines after it, while they are blank or indented.
    for (let lineEnd = end; lineEnd < text.length;) {
      const next = lineFrom(text, lineEnd + 1);
      const l = next.line;
      lineEnd = next.end;
      if (l.trim() === '') continue;
      if (!/^\s/.test(l)) break;
      const django = /^\s+(\w+)\s*=\s*models\.(\w+)/.exec(l);
      const alchemy =
        /^\s+(\w+)\s*(?::[^=]*)?=\s*(?:(?:sa|sqlalchemy)\.)?(?:Column|mapped_column)\(/.exec(l);
      const m = django ?? alchemy;
      if (!m) continue;
      if (django && /^(ForeignKey|OneToOneField|ManyToManyField)$/.test(django[2] as string))
        continue;
      fields.push(m[1] as string);
    }
    out.push({ name: head[1] as string, fields: pickFields(fields), line: line(at) });
  }
  return out;
}

// Where each kind of declaration may start, and the whole declaration from there.
const mongooseModel = [
  /model\(/g,
  /model\(\s*['"](\w+)['"]\s*,\s*new\s+(?:mongoose\.)?Schema\(\s*\{/,
] as const;
const mongooseSchema = [
  /const|let|var/g,
  /(?:const|let|var)\s+(\w+)Schema\s*=\s*new\s+(?:mongoose\.)?Schema\(\s*\{/,
] as const;
const sequelizeDefine = [/\.define\(/g, /\.define\(\s*['"](\w+)['"]\s*,\s*\{/] as const;
const entityClass = [
  /@Entity/g,
  /@Entity\b(?:\([^)]*\))?\s*(?:export\s+)?(?:default\s+)?(?:abstract\s+)?class\s+(\w+)[^{]*\{/,
] as const;
const entityColumn = [
  /@(?:Column|PrimaryColumn|PrimaryGeneratedColumn)\b/g,
  /@(?:Column|PrimaryColumn|PrimaryGeneratedColumn)\b(?:\([^)]*\))?\s*(?:@\w+(?:\([^)]*\))?\s*)*(?:readonly\s+|public\s+|private\s+)?(\w+)[?!]?\s*:/,
] as const;
const mailSubject = [
  /subject/g,
  /subject\s*(?::|=)\s*(?:'([^'\n]*)'|"([^"\n]*)"|`([^`\n]*)`)/,
] as const;
const newWorker = [/new\s+Worker\(/g, /new\s+Worker\(\s*(['"`])([^'"`\n]+)\1/] as const;

const modelWindow = 50_000;

/**
 * The fields of the schema blocks "model <Name> {" whose "{" stand at `opens` (closes as
 * `matchingCloses` gives them): the first 6 allowed names, each once, of the block's lines that
 * declare a field of a schema type. Each line of the text is read once, however many blocks
 * hold it; a block then looks only at the names its lines were found to give.
 */
function schemaFields(
  text: string,
  opens: readonly number[],
  closes: readonly number[],
): string[][] {
  if (opens.length === 0) return [];
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  const lineAt = (offset: number): number => {
    let lo = 0;
    let hi = starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if ((starts[mid] as number) <= offset) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  const allowed = new Map<string, boolean>();
  const allowedName = (from: number, to: number): string | null => {
    const name = prismaTypes.exec(text.slice(from, to))?.[1];
    if (name === undefined) return null;
    let ok = allowed.get(name);
    if (ok === undefined) {
      ok = fieldAllowed(name);
      allowed.set(name, ok);
    }
    return ok ? name : null;
  };
  const lineEnd = (l: number) =>
    l + 1 < starts.length ? (starts[l + 1] as number) - 1 : text.length;
  const names = starts.map((start, l) => allowedName(start, lineEnd(l)));
  return opens.map((open, k) => {
    const close = closes[k] as number;
    if (close < 0) return [];
    const first = lineAt(open);
    const last = lineAt(close);
    // The block's first and last lines are cut at its braces; a field line never holds "}", so
    // its last line reads as the whole line does.
    const head = allowedName(open + 1, first === last ? close : lineEnd(first));
    const fields = head === null ? [] : [head];
    for (let l = first + 1; l <= last && fields.length < maxFields; l++) {
      const name = names[l] as string | null;
      if (name !== null && !fields.includes(name)) fields.push(name);
    }
    return fields;
  });
}

function otherModels(text: string): DataModel[] {
  // Every declaration first, with where it starts: only the first of each name is kept (as
  // `readModels` keeps it), so the fields of the others are never read.
  const schemas = [...text.matchAll(/^model\s+(\w+)\s*\{/gm)];
  const objects: { index: number; open: number; name: string }[] = [];
  for (const { index, m } of scan(text, mongooseModel[0], mongooseModel[1], {
    window: 500,
  })) {
    objects.push({ index, open: index + m[0].length - 1, name: m[1] as string });
  }
  // Every declaration is a possible start; only a text that builds a schema can match.
  const withSchemas = text.includes('Schema(');
  for (const { index, m } of scan(withSchemas ? text : '', mongooseSchema[0], mongooseSchema[1], {
    before: wordStart,
    window: 500,
  })) {
    const n = m[1] as string;
    objects.push({
      index,
      open: index + m[0].length - 1,
      name: n.charAt(0).toUpperCase() + n.slice(1),
    });
  }
  for (const { index, m } of scan(text, sequelizeDefine[0], sequelizeDefine[1], {
    window: 500,
  })) {
    objects.push({ index, open: index + m[0].length - 1, name: m[1] as string });
  }
  const entities = scan(text, entityClass[0], entityClass[1], { window: 1000 });
  const firstAt = new Map<string, number>();
  const note = (name: string, at: number) => {
    const known = firstAt.get(name);
    if (known === undefined || at < known) firstAt.set(name, at);
  };
  for (const m of schemas) note(m[1] as string, m.index);
  for (const o of objects) note(o.name, o.index);
  for (const { index, m } of entities) note(m[1] as string, index);
  const kept = (name: string, at: number) => firstAt.get(name) === at;

  const out: { at: number; model: DataModel }[] = [];
  const line = lineIndex(text);
  const add = (at: number, name: string, fields: string[]) =>
    out.push({ at, model: { name, fields, line: line(at) } });
  // Blocks are often nested in hostile text: their closes are found together, in one pass.
  const schemaOpens = schemas.map((m) => m.index + m[0].length - 1);
  const schemaCloses = matchingCloses(text, schemaOpens, modelWindow);
  const keptSchemas = schemas.flatMap((m, k) => (kept(m[1] as string, m.index) ? [k] : []));
  const fields = schemaFields(
    text,
    keptSchemas.map((k) => schemaOpens[k] as number),
    keptSchemas.map((k) => schemaCloses[k] as number),
  );
  keptSchemas.forEach((k, i) => {
    const m = schemas[k] as RegExpExecArray;
    add(m.index, m[1] as string, fields[i] as string[]);
  });
  const objectCloses = matchingCloses(
    text,
    objects.map((o) => o.open),
    objectWindow,
  );
  objects.forEach((o, k) => {
    if (!kept(o.name, o.index)) return;
    add(o.index, o.name, pickFields(objectKeys(text, o.open, objectCloses[k] as number)));
  });
  const entityCloses = matchingCloses(
    text,
    entities.map(({ index, m }) => index + m[0].length - 1),
    modelWindow,
  );
  // The columns of the whole text, found once: a class's columns are those within its braces,
  // as a scan of its body alone finds them, unless a column read over the whole text runs
  // across one of its braces; only such a class is scanned on its own.
  const columns =
    entities.length > 0 && text.includes('Column')
      ? scan(text, entityColumn[0], entityColumn[1], { window: 1000 })
      : [];
  const columnAt = (offset: number): number => {
    let lo = 0;
    let hi = columns.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if ((columns[mid] as ScanMatch).index < offset) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  const ends = (c: ScanMatch | undefined) => (c === undefined ? -1 : c.index + c.m[0].length);
  entities.forEach(({ index, m }, k) => {
    if (!kept(m[1] as string, index)) return;
    const open = index + m[0].length - 1;
    const close = entityCloses[k] as number;
    let names: string[] = [];
    if (close >= 0) {
      const from = columnAt(open + 1);
      const to = columnAt(close);
      if (ends(columns[from - 1]) > open + 1 || ends(columns[to - 1]) > close) {
        const body = text.slice(open + 1, close);
        names = scan(body, entityColumn[0], entityColumn[1], { window: 1000 }).map(
          (f) => f.m[1] as string,
        );
      } else {
        for (let c = from; c < to; c++) names.push((columns[c] as ScanMatch).m[1] as string);
      }
    }
    add(index, m[1] as string, pickFields(names));
  });
  return out.sort((a, b) => a.at - b.at).map((x) => x.model);
}

/**
 * Whether a text holds a word every declaration of a model holds (none has a space, so blanking
 * comments cannot make one): a file without them has no model, and its comments need not be
 * blanked.
 */
const mayDeclareModel = (kind: string | null, text: string): boolean =>
  kind === 'py'
    ? text.includes('class')
    : text.includes('model') ||
      text.includes('Schema(') ||
      text.includes('.define(') ||
      text.includes('@Entity');

export function readModels(path: string, text: string): DataModel[] {
  const kind = languageOf(path);
  if (!mayDeclareModel(kind, text)) return [];
  const found =
    kind === 'py'
      ? pythonModels(stripComments(text, 'hash'))
      : otherModels(stripComments(text, 'slash'));
  if (found.length === 0) return found;
  const seen = new Set<string>();
  return found.filter((m) => {
    if (seen.has(m.name)) return false;
    seen.add(m.name);
    return true;
  });
}

const markupPath = /\.(tsx|jsx|vue|svelte|html)$/i;
const plainScriptPath = /\.(js|mjs)$/i;

export function isUiFile(path: string, text: string): boolean {
  if (markupPath.test(path)) return true;
  if (!plainScriptPath.test(path)) return false;
  const react = /['"]react(?:-native)?['"]/.test(text) || text.includes('React.');
  return react && /<[A-Za-z][\w.]*[\s>/]/.test(text);
}

const noOffsets: readonly number[] = [];

interface Element {
  name: string;
  start: number;
  attrs: string;
  /** Offset after the opening tag. */
  end: number;
  /** Markup between the tag and its closing tag, or null when it closes itself or has none. */
  inner: string | null;
  /** The lower-cased type attribute, read on the first question. */
  type: string | null;
}

const typeOf = (e: Element): string =>
  (e.type ??= (attributeValue(e.attrs, 'type') ?? '').toLowerCase());

// The tags a screen is read from, in any letter case: a case-blind search of ASCII names
// finds the same places as a search of a lower-cased copy, without making that copy. Both
// are run with exec from offset 0 by one reader at a time.
const screenTags = /<(h1|h2|button|input|select|textarea|label)(?=[\s>/])/gi;
const screenCloses = /<\/(h1|h2|button|input|select|textarea|label)/gi;

/** Offsets of the closing tags of every screen tag name, each list in text order. */
function closingTags(text: string): Map<string, number[]> {
  const closes = new Map<string, number[]>();
  screenCloses.lastIndex = 0;
  for (let m = screenCloses.exec(text); m !== null; m = screenCloses.exec(text)) {
    const name = (m[1] as string).toLowerCase();
    const list = closes.get(name);
    if (list === undefined) closes.set(name, [m.index]);
    else list.push(m.index);
  }
  return closes;
}

/** Screen elements in text order, each with its markup up to the closing tag. */
function elements(text: string): Element[] {
  // Found on the first element that has markup after it: most files have none.
  let closes: Map<string, number[]> | null = null;
  const out: Element[] = [];
  screenTags.lastIndex = 0;
  for (let m = screenTags.exec(text); m !== null; m = screenTags.exec(text)) {
    const name = (m[1] as string).toLowerCase();
    const end = tagEnd(text, m.index);
    // A tag without an end leaves nothing readable after it.
    if (end < 0) break;
    const attrs = text.slice(m.index + 1 + name.length, end - 1);
    let inner: string | null = null;
    if (!attrs.trimEnd().endsWith('/')) {
      closes ??= closingTags(text);
      const list = closes.get(name) ?? noOffsets;
      let lo = 0;
      let hi = list.length;
      while (lo < hi) {
        const mid = (lo + hi) >>> 1;
        if ((list[mid] as number) < end) lo = mid + 1;
        else hi = mid;
      }
      const close = list[lo];
      if (close !== undefined) inner = text.slice(end, close);
    }
    out.push({ name, start: m.index, attrs, end, inner, type: null });
  }
  return out;
}

const wordCount = (t: string): number => t.split(' ').filter((w) => w !== '').length;

function headingLike(text: string): string | null {
  const t = cleanLabel(text);
  if (t === null || wordCount(t) > 5) return null;
  if (/[.!?…:]$/.test(t) || /^\d+[.)]?\s/.test(t)) return null;
  return t;
}

function addOnce(list: string[], value: string | null): void {
  if (value !== null && value !== '' && list.length < maxScreenItems && !list.includes(value))
    list.push(value);
}

const namesTabOrder = /tabindex/i;
const skippedInputTypes = new Set(['submit', 'button', 'reset', 'hidden', 'image']);

// The component labels, the code details and the pages all read a screen file; the answer
// depends on its path and text only. Bounded by the characters held, about one analysis worth.
const screensOf = new Map<string, { path: string; screen: ScreenInfo }>();
let screensHeld = 0;

// What a file that cannot be a screen shows, one for all of them.
const noScreen: ScreenInfo = { title: null, buttons: [], fields: [] };

/** The title, buttons and fields of a screen file (shared: never changed by callers). */
export function readScreen(path: string, text: string): ScreenInfo {
  // Most files are no screen by their name alone: nothing to read or remember for them.
  if (!markupPath.test(path) && !plainScriptPath.test(path)) return noScreen;
  const known = screensOf.get(text);
  if (known !== undefined && known.path === path) return known.screen;
  const screen = readScreenOnce(path, text);
  screensHeld += text.length;
  if (screensHeld > 16_000_000) {
    screensOf.clear();
    screensHeld = text.length;
  }
  screensOf.set(text, { path, screen });
  return screen;
}

function readScreenOnce(path: string, text: string): ScreenInfo {
  const screen: ScreenInfo = { title: null, buttons: [], fields: [] };
  if (!isUiFile(path, text)) return screen;
  const clean = stripComments(text, 'slash');
  const els = elements(clean);
  let stop = false;
  for (const e of els) {
    if (e.name !== 'h1' || e.inner === null) continue;
    if (/[{}]/.test(e.inner)) {
      stop = true;
      break;
    }
    screen.title = headingLike(e.inner);
    if (screen.title !== null) break;
  }
  if (screen.title === null && !stop) {
    for (const e of els) {
      if (e.name !== 'h2' || e.inner === null || /[{}]/.test(e.inner)) continue;
      screen.title = headingLike(e.inner);
      if (screen.title !== null) break;
    }
  }
  if (screen.title === null) {
    const assigned = /document\.title\s*=\s*(['"`])([^'"`\n]*)\1/.exec(clean);
    if (assigned) screen.title = cleanLabel(assigned[2] as string);
  }
  // A full list takes nothing more, so no label is cleaned for it.
  const full = (list: string[]) => list.length >= maxScreenItems;
  for (const e of els) {
    if (full(screen.buttons)) break;
    if (e.name === 'button' && e.inner !== null) addOnce(screen.buttons, cleanLabel(e.inner));
  }
  for (const e of els) {
    if (full(screen.buttons)) break;
    if (e.name === 'input' && typeOf(e) === 'submit')
      addOnce(screen.buttons, cleanLabel(attributeValue(e.attrs, 'value') ?? ''));
  }
  for (const e of els) {
    if (full(screen.fields)) return screen;
    if (e.name !== 'label' || e.inner === null) continue;
    const firstTag = e.inner.indexOf('<');
    const before = firstTag > 0 ? e.inner.slice(0, firstTag) : '';
    addOnce(screen.fields, cleanLabel(before.trim() !== '' ? before : e.inner));
  }
  if (full(screen.fields)) return screen;
  const fields = els.filter((e) => {
    if (e.name !== 'input' && e.name !== 'select' && e.name !== 'textarea') return false;
    if (skippedInputTypes.has(typeOf(e))) return false;
    // Most fields have no tab order of their own: two patterns spared for each.
    if (!namesTabOrder.test(e.attrs)) return true;
    const tab =
      attributeValue(e.attrs, 'tabIndex') ?? /tabindex\s*=\s*\{\s*(-1)\s*\}/i.exec(e.attrs)?.[1];
    return tab !== '-1';
  });
  for (const e of fields) {
    if (full(screen.fields)) break;
    addOnce(screen.fields, cleanLabel(attributeValue(e.attrs, 'placeholder') ?? ''));
    addOnce(screen.fields, cleanLabel(attributeValue(e.attrs, 'aria-label') ?? ''));
  }
  if (screen.fields.length === 0) {
    for (const e of fields) {
      const name = attributeValue(e.attrs, 'name');
      if (name !== null && fieldAllowed(name)) addOnce(screen.fields, fieldLabel(name, 'pt'));
    }
  }
  return screen;
}

const isBlank = (s: ScreenInfo): boolean =>
  s.title === null && s.buttons.length === 0 && s.fields.length === 0;

export function mergeScreens(list: readonly ScreenInfo[]): ScreenInfo {
  const merged: ScreenInfo = { title: null, buttons: [], fields: [] };
  for (const s of list) {
    merged.title ??= s.title;
    for (const b of s.buttons) addOnce(merged.buttons, b);
    for (const f of s.fields) addOnce(merged.fields, f);
  }
  return merged;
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

export function mailSubjects(text: string): string[] {
  const out: string[] = [];
  if (!text.includes('subject')) return out;
  for (const { m } of scan(text, mailSubject[0], mailSubject[1], {
    window: 500,
  })) {
    const s = collapseSpace((m[1] ?? m[2] ?? m[3]) as string);
    if (s === '' || s.length > maxSubject || s.includes('${') || out.includes(s)) continue;
    out.push(s);
  }
  return out;
}

export function workerNames(text: string): string[] {
  const out: string[] = [];
  // Blanking comments only removes text, so a file without the words has no worker.
  if (!text.includes('Worker(')) return out;
  const clean = stripComments(text, 'slash');
  for (const { m } of scan(clean, newWorker[0], newWorker[1], {
    window: 500,
  })) {
    const name = m[2] as string;
    if (!out.includes(name)) out.push(name);
  }
  return out;
}

export interface CodeDetailsInput {
  files: FilesMap;
  targetsOf: (file: string) => readonly string[];
  compOf: (file: string) => string | null;
  endpoints: readonly Endpoint[];
}

export function readCodeDetails(input: CodeDetailsInput): Omit<CodeDetails, 'pages'> {
  const entries = fileEntries(input.files);
  const details: Omit<CodeDetails, 'pages'> = {
    models: [],
    calls: new Map(),
    screens: new Map(),
    subjects: new Map(),
    tasks: [],
    actions: [],
  };
  const screenCache = new Map<string, ScreenInfo>();
  const screenOf = (file: string): ScreenInfo => {
    let s = screenCache.get(file);
    if (s === undefined) {
      const text = fileText(input.files, file);
      s = text === undefined ? noScreen : guard(() => readScreen(file, text), noScreen);
      screenCache.set(file, s);
    }
    return s;
  };
  for (const [file, text] of entries) {
    details.models.push(...guard(() => readModels(file, text), []));
    for (const w of guard(() => workerNames(text), []))
      if (!details.tasks.includes(w)) details.tasks.push(w);
    const test = isTestPath(file);
    if (!test) {
      // Merged only when something shows: most files and all they import show nothing.
      const own = screenOf(file);
      const targets = input.targetsOf(file);
      if (!isBlank(own) || targets.some((t) => !isBlank(screenOf(t)))) {
        const merged = mergeScreens([own, ...targets.map(screenOf)]);
        if (!isBlank(merged)) details.screens.set(file, merged);
      }
    }
    if (test || languageOf(file) === null) continue;
    const component = input.compOf(file);
    const subjects = component === null ? [] : guard(() => mailSubjects(text), []);
    if (component !== null && subjects.length > 0) {
      const list = details.subjects.get(component) ?? [];
      for (const s of subjects) if (!list.includes(s)) list.push(s);
      details.subjects.set(component, list);
    }
    for (const call of guard(() => readCalls(file, text), [])) {
      const e = matchEndpoint(call.url, input.endpoints, call.method);
      if (e === null) continue;
      const method = e.method === 'ANY' ? call.method : e.method;
      const key = `${method} ${e.path}`;
      const sent =
        call.method === 'GET'
          ? []
          : guard(() => sentFields(stripComments(text, 'slash'), call.line), []);
      const known = details.calls.get(key);
      if (known === undefined || (known.sent.length === 0 && sent.length > 0))
        details.calls.set(key, { file, sent });
    }
    for (const a of guard(() => readActions(file, text), [])) {
      const e = matchEndpoint(a.url, input.endpoints, a.method);
      if (e === null) continue;
      const method = e.method === 'ANY' ? a.method : e.method;
      details.actions.push({ file, button: a.button, method, path: e.path, confirm: a.confirm });
    }
  }
  return details;
}
