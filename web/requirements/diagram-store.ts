// The user's arrangement of one requirement's diagrams, kept in the page's local storage per
// project and requirement: moved boxes, the sequence's column order and reworded boxes. What
// is stored is read defensively: anything malformed counts as no arrangement, never a crash,
// and a write that fails is ignored.
import type { Requirement } from '../analysis/model';
import type { DiagramKind } from './export';
import type { Offset } from './activity';
import { readStored, writeStored } from '../shell/storage';

export interface DiagramLayout {
  moved: { usecase?: Record<string, Offset>; activity?: Record<string, Offset> };
  order: string[];
  texts: Record<string, { from: string; to: string }>;
}

export const emptyLayout = (): DiagramLayout => ({ moved: {}, order: [], texts: {} });

export const kindKey = 'requisito-diagrama';
export const guideKey = 'requisito-diagrama-guia';

export function layoutKey(
  owner: string,
  repo: string,
  r: Pick<Requirement, 'id' | 'name'>,
): string {
  return `diagrama:${owner}/${repo}:${r.id !== '' ? r.id : r.name}`;
}

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

function offsets(v: unknown): Record<string, Offset> | undefined {
  if (!isObject(v)) return undefined;
  const out: Record<string, Offset> = Object.create(null) as Record<string, Offset>;
  for (const [id, o] of Object.entries(v)) {
    if (isObject(o) && Number.isFinite(o.x) && Number.isFinite(o.y)) {
      out[id] = { x: o.x as number, y: o.y as number };
    }
  }
  return out;
}

/** A stored layout as the diagrams use it; every part that is not well formed is dropped. */
export function parseLayout(text: string | null): DiagramLayout {
  if (text === null) return emptyLayout();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return emptyLayout();
  }
  if (!isObject(value)) return emptyLayout();
  const layout = emptyLayout();
  if (isObject(value.moved)) {
    const usecase = offsets(value.moved.usecase);
    const activity = offsets(value.moved.activity);
    if (usecase) layout.moved.usecase = usecase;
    if (activity) layout.moved.activity = activity;
  }
  if (Array.isArray(value.order)) layout.order = value.order.filter((k) => typeof k === 'string');
  if (isObject(value.texts)) {
    const texts: DiagramLayout['texts'] = Object.create(null) as DiagramLayout['texts'];
    for (const [id, t] of Object.entries(value.texts)) {
      if (isObject(t) && typeof t.from === 'string' && typeof t.to === 'string') {
        texts[id] = { from: t.from, to: t.to };
      }
    }
    layout.texts = texts;
  }
  return layout;
}

export const loadLayout = (key: string): DiagramLayout => parseLayout(readStored(key));
/** A full or refused storage leaves the arrangement unsaved. */
export function saveLayout(key: string, layout: DiagramLayout): void {
  writeStored(key, JSON.stringify(layout));
}

export function storedKind(): DiagramKind | null {
  const v = readStored(kindKey);
  return v === 'sequence' || v === 'usecase' || v === 'expanded' || v === 'activity' ? v : null;
}

/** The text a rewordable box has in the requirement: "name", "m{i}" or "a{a}_{r}". */
export function ownText(r: Requirement, node: string): string | null {
  if (node === 'name') return r.name;
  const main = /^m(\d+)$/.exec(node);
  if (main) return r.main[Number(main[1])]?.text ?? null;
  const alt = /^a(\d+)_(\d+)$/.exec(node);
  if (alt) return r.alternatives[Number(alt[1])]?.steps[Number(alt[2])]?.text ?? null;
  return null;
}

/**
 * The requirement with the user's rewordings in place: each stored text replaces the box's
 * text only while the requirement still has the text it was written over.
 */
export function reworded(
  r: Requirement,
  texts: DiagramLayout['texts'],
): { req: Requirement; active: string[] } {
  const active: string[] = [];
  const pick = (node: string, own: string) => {
    const edit = Object.hasOwn(texts, node) ? texts[node] : undefined;
    if (edit && edit.from === own) {
      active.push(node);
      return edit.to;
    }
    return own;
  };
  const req: Requirement = {
    ...r,
    name: pick('name', r.name),
    main: r.main.map((s, i) => ({ ...s, text: pick(`m${i}`, s.text) })),
    alternatives: r.alternatives.map((a, ai) => ({
      ...a,
      steps: a.steps.map((s, k) => ({ ...s, text: pick(`a${ai}_${k}`, s.text) })),
    })),
  };
  return { req, active };
}
