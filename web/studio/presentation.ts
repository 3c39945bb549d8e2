// The presentation file: the project model, the studio's edits and the commits that were on
// screen, everything needed to show a project again without reading its code. This module
// writes it and reads it back, checking the same rules as the back end and normalising the rest.
import type { BilingualText, ProjectModel, RequirementSet } from '../analysis/model';
import { emptyEdits, type Naming, type StudioEdits } from '../analysis/edits';
import { normalizeModel } from './normalize';
import {
  commitFileStatuses,
  type CommitDetail,
  type CommitFile,
  type CommitFileStatus,
} from './records';
import type { Lang } from '../analysis/bilingual';

export const presentationKind = 'brindlecote-presentation';
/** Texts longer than this (in UTF-16 code units) are refused before they are parsed. */
export const maxPresentationLength = 8_000_000;
/** No file of more bytes can hold a text within that length: it is refused unread. */
export const maxPresentationBytes = maxPresentationLength * 3;
/** Commits a reader keeps of a file. */
export const maxStoredCommits = 60;
/** Nesting deeper than this is refused: the page never walks untrusted depth. */
export const maxJsonDepth = 256;

export interface PresentationFile {
  kind: typeof presentationKind;
  version: 1;
  model: ProjectModel;
  edits: StudioEdits;
  commits: CommitDetail[];
  [other: string]: unknown;
}

/** The code-hosting service's web address, without a trailing slash. */
export const githubWebUrl: string = __BRINDLECOTE_GITHUB_WEB__.replace(/\/+$/, '');

/** The name a presentation of `repoName` is saved under. */
export const presentationFileName = (repoName: string) => `${repoName}-apresentacao.json`;

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const isBilingual = (v: unknown): v is BilingualText =>
  isObject(v) && typeof v.pt === 'string' && typeof v.en === 'string';

// --------------------------------------------------------------------------------------------
// Sound models

function isSoundFlow(value: unknown): boolean {
  if (!isObject(value) || typeof value.id !== 'string') return false;
  if (!isBilingual(value.title) || !isBilingual(value.summary)) return false;
  if (!Array.isArray(value.actors) || !Array.isArray(value.steps)) return false;
  for (const a of value.actors as unknown[]) {
    if (!isObject(a) || typeof a.id !== 'string' || !isBilingual(a.name)) return false;
  }
  for (const s of value.steps as unknown[]) {
    if (!isObject(s) || typeof s.from !== 'string' || typeof s.to !== 'string') return false;
    if (!isBilingual(s.text)) return false;
  }
  return true;
}

const modelLists = ['components', 'dependencies', 'externals', 'endpoints', 'agents', 'flows'];

/** True for a sound project model: the rules the back end checks too. */
export function isProjectModel(value: unknown): value is ProjectModel {
  if (!isObject(value) || value.version !== 1) return false;
  const repo = value.repo;
  if (!isObject(repo) || typeof repo.owner !== 'string' || typeof repo.name !== 'string') {
    return false;
  }
  if (!isBilingual(value.summary)) return false;
  if (!modelLists.every((key) => Array.isArray(value[key]))) return false;
  for (const c of value.components as unknown[]) {
    if (!isObject(c) || typeof c.id !== 'string' || typeof c.name !== 'string') return false;
    if (!isBilingual(c.summary)) return false;
  }
  if (!(value.flows as unknown[]).every(isSoundFlow)) return false;
  if ('automatic' in value && value.automatic !== undefined) {
    if (!Array.isArray(value.automatic) || !value.automatic.every(isSoundFlow)) return false;
  }
  if ('authored' in value && value.authored !== undefined) {
    const a = value.authored;
    if (!isObject(a) || !Array.isArray(a.problems)) return false;
    for (const p of a.problems as unknown[]) {
      if (!isObject(p) || typeof p.where !== 'string' || !isBilingual(p.message)) return false;
    }
  }
  return true;
}

const isTextList = (v: unknown) =>
  Array.isArray(v) && v.every((s) => isObject(s) && typeof s.text === 'string');

/** True for a sound requirement set; a file whose set is not sound opens without it. */
export function isRequirementSet(value: unknown): value is RequirementSet {
  if (!isObject(value) || !Array.isArray(value.items) || value.items.length > 300) return false;
  for (const item of value.items as unknown[]) {
    if (!isObject(item)) return false;
    if (typeof item.file !== 'string' || typeof item.line !== 'number') return false;
    if (typeof item.id !== 'string' || typeof item.name !== 'string') return false;
    if (!isTextList(item.main)) return false;
    if (!Array.isArray(item.alternatives)) return false;
    if (!item.alternatives.every((alt: unknown) => isObject(alt) && isTextList(alt.steps))) {
      return false;
    }
    if (!Array.isArray(item.warnings)) return false;
    const q = item.quality;
    if (!isObject(q) || !['good', 'improve', 'incomplete'].includes(q.level as string)) {
      return false;
    }
    if (!Array.isArray(q.reasons)) return false;
  }
  return ['links', 'unwritten', 'skipped'].every((key) => Array.isArray(value[key]));
}

const namingStyles = new Set(['plain', 'code']);

/** A stored naming style when all three groups hold "plain" or "code", else nothing. */
export function parseNaming(value: unknown): Naming | undefined {
  if (!isObject(value)) return undefined;
  const { parts, tools, services } = value;
  if (![parts, tools, services].every((v) => typeof v === 'string' && namingStyles.has(v))) {
    return undefined;
  }
  return { parts, tools, services } as Naming;
}

/** Edits as a reader leaves them: each part kept when it has the right shape, else empty. */
export function normalizeEdits(value: unknown): StudioEdits {
  const source: Obj = isObject(value) ? value : {};
  const part = (v: unknown) =>
    (typeof v === 'object' && v !== null ? v : {}) as Record<string, Record<string, string>>;
  const naming = parseNaming(source.naming);
  return {
    actors: part(source.actors),
    steps: part(source.steps),
    titles: part(source.titles),
    hidden: Array.isArray(source.hidden)
      ? source.hidden.filter((h): h is string => typeof h === 'string')
      : [],
    ...(naming ? { naming } : {}),
  };
}

// --------------------------------------------------------------------------------------------
// Commits as a file keeps them

const text = (v: unknown, limit: number) => (typeof v === 'string' ? v : '').slice(0, limit);

/** A count: rounded, halves upwards; negative, non-finite or not a number gives 0. */
export function count(v: unknown): number {
  if (typeof v !== 'number' || !Number.isFinite(v)) return 0;
  return Math.max(0, Math.round(v));
}

function commitUrl(v: unknown): string {
  const url = text(v, 2000);
  return url.startsWith(`${githubWebUrl}/`) ? url.slice(0, 300) : githubWebUrl;
}

const statusSet = new Set<string>(commitFileStatuses);

function storedFile(f: Obj): CommitFile {
  return {
    path: text(f.path, 500),
    previousPath: null,
    status: (statusSet.has(f.status as string) ? f.status : 'changed') as CommitFileStatus,
    additions: count(f.additions),
    deletions: count(f.deletions),
    patch: null,
    truncated: false,
  };
}

/**
 * The commits of a file as a reader keeps them: the first 60 elements, then every one that is
 * not an object with a text `sha` and a list `files` dropped, each rebuilt field by field.
 */
export function sanitizeCommits(value: unknown): CommitDetail[] {
  if (!Array.isArray(value)) return [];
  const out: CommitDetail[] = [];
  for (const c of value.slice(0, maxStoredCommits) as unknown[]) {
    if (!isObject(c) || typeof c.sha !== 'string' || !Array.isArray(c.files)) continue;
    const author: Obj = isObject(c.author) ? c.author : {};
    const stats: Obj = isObject(c.stats) ? c.stats : {};
    out.push({
      sha: text(c.sha, 40),
      headline: text(c.headline, 300),
      body: text(c.body, 2000),
      author: {
        name: text(author.name, 100),
        login: author.login ? text(author.login, 40) : null,
        avatarUrl: null,
      },
      date: text(c.date, 40),
      parents: count(c.parents),
      url: commitUrl(c.url),
      stats: {
        additions: count(stats.additions),
        deletions: count(stats.deletions),
        total: count(stats.total),
      },
      files: (c.files as unknown[]).filter(isObject).slice(0, 300).map(storedFile),
      filesTruncated: Boolean(c.filesTruncated),
    });
  }
  return out;
}

// A line with an e-mail address in angle brackets: sign-offs and co-authors.
const mailLine = /^.*<[^<>\s]+@[^<>\s]+>.*$(?:\r?\n)?/gm;

function withoutMailLines(value: unknown): string {
  return (typeof value === 'string' ? value : '').replace(mailLine, '');
}

/** The commits with their authors numbered ("Author 1", "Autor 2") and e-mail lines removed. */
export function anonymizeCommits(commits: readonly CommitDetail[], lang: Lang): CommitDetail[] {
  const word = lang === 'pt' ? 'Autor' : 'Author';
  const numbers = new Map<string, number>();
  return commits.map((commit) => {
    const author: Obj = isObject(commit.author) ? (commit.author as unknown as Obj) : {};
    const who = typeof author.login === 'string' ? author.login : author.name;
    const key = (typeof who === 'string' ? who : '').toLowerCase();
    if (!numbers.has(key)) numbers.set(key, numbers.size + 1);
    return {
      ...commit,
      author: { name: `${word} ${numbers.get(key)}`, login: null, avatarUrl: null },
      headline: withoutMailLines(commit.headline).trim(),
      body: withoutMailLines(commit.body)
        .replace(/\n{3,}/g, '\n\n')
        .trim(),
    };
  });
}

// --------------------------------------------------------------------------------------------
// Writing and reading

/** A presentation file of the model, the edits and the commits, patches always removed. */
export function buildPresentation(
  model: ProjectModel,
  edits: StudioEdits,
  commits: readonly CommitDetail[],
  anonymize: { lang: Lang } | null = null,
): PresentationFile {
  let copies: CommitDetail[] = commits.map((c) => ({
    ...c,
    files: Array.isArray(c.files) ? c.files.map((f) => ({ ...f, patch: null })) : [],
  }));
  if (anonymize) copies = anonymizeCommits(copies, anonymize.lang);
  return { kind: presentationKind, version: 1, model, edits, commits: copies };
}

/** True when no value in `root` is nested deeper than the cap; walked without recursion. */
export function withinDepth(root: unknown, limit = maxJsonDepth): boolean {
  const stack: [unknown, number][] = [[root, 1]];
  while (stack.length > 0) {
    const [value, depth] = stack.pop() as [unknown, number];
    if (typeof value !== 'object' || value === null) continue;
    if (depth > limit) return false;
    for (const child of Object.values(value)) {
      if (typeof child === 'object' && child !== null) stack.push([child, depth + 1]);
    }
  }
  return true;
}

/**
 * The presentation file in `text`, or null when it is not one (too long, not JSON, too deep,
 * another kind or version, an unsound model). Never throws. The model's list elements are
 * normalised so that no view meets a null or half-built part.
 */
export function parsePresentation(text: string): PresentationFile | null {
  try {
    if (typeof text !== 'string' || text.length > maxPresentationLength) return null;
    const value: unknown = JSON.parse(text);
    if (!isObject(value) || !withinDepth(value)) return null;
    if (value.kind !== presentationKind || value.version !== 1) return null;
    if (!isProjectModel(value.model)) return null;
    const model: Obj = { ...(value.model as unknown as Obj) };
    if ('requirements' in model && !isRequirementSet(model.requirements)) {
      delete model.requirements;
    }
    return {
      ...value,
      kind: presentationKind,
      version: 1,
      model: normalizeModel(model as unknown as ProjectModel),
      edits: normalizeEdits(value.edits ?? emptyEdits),
      commits: sanitizeCommits(value.commits),
    };
  } catch {
    return null;
  }
}

/** Why a text that `parsePresentation` refused is not a presentation this page can open. */
export type PresentationRefusal = 'newer' | 'invalid';

/**
 * Tells a presentation file of a later format version (kind right, version a whole number
 * above 1) from anything else. Never throws; a text too long to read is "invalid".
 */
export function presentationRefusal(text: string): PresentationRefusal {
  try {
    if (typeof text !== 'string' || text.length > maxPresentationLength) return 'invalid';
    const value: unknown = JSON.parse(text);
    if (!isObject(value) || value.kind !== presentationKind) return 'invalid';
    const version = value.version;
    return typeof version === 'number' && Number.isInteger(version) && version > 1
      ? 'newer'
      : 'invalid';
  } catch {
    return 'invalid';
  }
}
