// Details the request and journey scenes act out, read from source text: the HTTP calls of the
// interface and the endpoints they reach, the data they send (calls), the data models
// (dataModels), the screens with their title, buttons and fields (screens), the buttons wired
// to requests (actions), and here the mail subjects and background workers. Every reader is
// guarded by its caller; every scan is bounded.

import { isTestPath } from './fileChoice';
import { type FilesMap, fileEntries, fileText } from './imports';
import type { Endpoint } from '../model';
import { scan } from '../text/scan';
import { collapseSpace, languageOf, stripComments } from '../text/text';
import { guard } from '../guard';
import { readCalls, matchEndpoint, sentFields } from './calls';
import { type DataModel, readModels } from './dataModels';
import { type ScreenInfo, readScreen, mergeScreens, noScreen, isBlank } from './screens';
import { readActions } from './actions';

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

export const maxSubject = 80;

const mailSubject = [
  /subject/g,
  /subject\s*(?::|=)\s*(?:'([^'\n]*)'|"([^"\n]*)"|`([^`\n]*)`)/,
] as const;
const newWorker = [/new\s+Worker\(/g, /new\s+Worker\(\s*(['"`])([^'"`\n]+)\1/] as const;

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
