// The author's script file: its name, where it is looked for in a repository, and the normal
// forms the reader brings its values into (texts, ids, repository paths). Pure functions.
import type { BilingualText } from '../model';
import { shorten } from '../text/text';

export const scriptFileName = 'brindlecote.json';

/** Public address of the version-1 schema; written into `$schema` of every script we write. */
export const schemaAddress: string =
  typeof __BRINDLECOTE_SCHEMA_URL__ === 'string'
    ? __BRINDLECOTE_SCHEMA_URL__
    : 'https://brindlecote.tarvokine.dev/schema/brindlecote-1.json';

/** Longest script text the reader looks at, in UTF-16 code units. */
export const scriptMaxLength = 204_800;

/** Character limits of the script's texts. */
export const textLimits = {
  about: 300,
  name: 28,
  featureName: 48,
  does: 120,
  why: 120,
  sceneTitle: 60,
  sceneSummary: 160,
  stepText: 120,
  say: 24,
  use: 100,
} as const;

const nestedScript = /^(?:apps|packages)\/[^/]+\/brindlecote\.json$/;

/**
 * The existing script paths of a tree, in the order they are tried: the root file, the
 * `.brindlecote` folder, then one level inside apps/ or packages/ in code-unit order.
 */
export function scriptCandidates(tree: readonly unknown[]): string[] {
  let root = false;
  let hidden = false;
  const nested: string[] = [];
  for (const entry of Array.isArray(tree) ? tree : []) {
    const e = entry as { path?: unknown; type?: unknown } | null;
    if (!e || e.type !== 'blob' || typeof e.path !== 'string') continue;
    const p = e.path;
    // Cheap test first: trees hold tens of thousands of entries.
    if (!p.endsWith(scriptFileName)) continue;
    if (p === scriptFileName) root = true;
    else if (p === '.brindlecote/' + scriptFileName) hidden = true;
    else if (nestedScript.test(p) && !nested.includes(p)) nested.push(p);
  }
  nested.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return [
    ...(root ? [scriptFileName] : []),
    ...(hidden ? ['.brindlecote/' + scriptFileName] : []),
    ...nested,
  ];
}

// Control characters (U+0000–U+001F, U+007F) become blanks before white space is collapsed.
// eslint-disable-next-line no-control-regex
const controlChars = /[\u0000-\u001f\u007f]/g;

function cleanSide(value: unknown, limit: number): string {
  if (typeof value !== 'string') return '';
  return shorten(value.replace(controlChars, ' ').replace(/\s+/g, ' ').trim(), limit);
}

/**
 * A script text (a string for both languages, or {pt, en}) in normal form, or null when it
 * is absent, of another type, or empty on both sides.
 */
export function readBilingual(value: unknown, limit: number): BilingualText | null {
  let pt: string;
  let en: string;
  if (typeof value === 'string') {
    pt = en = cleanSide(value, limit);
  } else if (value !== null && typeof value === 'object' && !Array.isArray(value)) {
    const v = value as { pt?: unknown; en?: unknown };
    pt = cleanSide(v.pt, limit);
    en = cleanSide(v.en, limit);
  } else {
    return null;
  }
  if (!pt && !en) return null;
  return { pt: pt || en, en: en || pt };
}

const idPattern = /^[\w.-]{1,40}$/;

/** A trimmed id of 1 to 40 ASCII word characters, "." or "-", or null. */
export function readId(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const t = value.trim();
  return idPattern.test(t) ? t : null;
}

export type PathReading =
  { kind: 'blank' } | { kind: 'refused'; path: string } | { kind: 'ok'; path: string };

/** A repository path as the script gives it: normalised, or refused when it leaves the repo. */
export function readRepoPath(value: unknown): PathReading {
  if (typeof value !== 'string' || value.trim() === '') return { kind: 'blank' };
  let p = value.trim().replace(/\\/g, '/');
  if (p.startsWith('./')) p = p.slice(2);
  while (p.endsWith('/')) p = p.slice(0, -1);
  if (p === '' || p.startsWith('/') || /^[A-Za-z]:/.test(p) || p.split('/').includes('..'))
    return { kind: 'refused', path: p };
  return { kind: 'ok', path: p };
}
