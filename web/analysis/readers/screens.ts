// The screens of the interface: a screen file's title, buttons and fields, read from its markup.

import { attributeValue, tagEnd } from './features';
import { stripComments } from '../text/text';
import { fieldLabel } from '../text/words';
import { maxScreenItems, fieldAllowed, cleanLabel } from './fields';

export interface ScreenInfo {
  title: string | null;
  buttons: string[];
  fields: string[];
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
export const noScreen: ScreenInfo = { title: null, buttons: [], fields: [] };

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

export const isBlank = (s: ScreenInfo): boolean =>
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
