// The outgoing HTTP calls of the interface's scripts, the endpoint each reaches, and the field
// names a call sends.

import type { Endpoint } from '../model';
import { keptByText, matchingClose, scan } from '../text/scan';
import { languageOf, lineIndex, stripComments } from '../text/text';
import { pickFields, objectKeys } from './fields';

export interface HttpCall {
  method: string;
  url: string;
  line: number;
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
// depends on its text only.
const callsOf = keptByText(readCallsOnce);

/** The outgoing HTTP calls of a script file, in text order (shared: never changed by callers). */
export function readCalls(path: string, text: string): readonly HttpCall[] {
  return languageOf(path) === 'js' ? callsOf(text) : [];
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
