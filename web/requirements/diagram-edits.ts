// What the user's hands do to a requirement's diagrams, as pure functions the diagrams section
// calls: which kind shows, whether a drawing was arranged by hand, a node dragged, a text
// reworded, the sequence's lanes reordered, and the way back to the automatic arrangement. Each
// answers the next layout; the section stores it and draws.
import type { Offset } from './activity';
import type { DiagramLayout } from './diagram-store';
import type { DiagramKind } from './export';

/** The kind shown: the chosen one while the requirement has it, else its first, or none. */
export function shownKind(
  chosen: DiagramKind | null,
  kinds: readonly DiagramKind[],
): DiagramKind | null {
  return chosen && kinds.includes(chosen) ? chosen : (kinds[0] ?? null);
}

/** The drawing of `kind` was arranged by hand: lanes reordered, or nodes moved. */
export function isArranged(layout: DiagramLayout, kind: DiagramKind): boolean {
  if (kind === 'sequence') return layout.order.length > 0;
  if (kind === 'usecase' || kind === 'activity')
    return Object.keys(layout.moved[kind] ?? {}).length > 0;
  return false;
}

/** The layout with `node` of a movable drawing at `base` moved by (dx, dy). */
export function movedLayout(
  layout: DiagramLayout,
  kind: 'usecase' | 'activity',
  node: string,
  base: Offset,
  dx: number,
  dy: number,
): DiagramLayout {
  return {
    ...layout,
    moved: {
      ...layout.moved,
      [kind]: { ...(layout.moved[kind] ?? {}), [node]: { x: base.x + dx, y: base.y + dy } },
    },
  };
}

/**
 * The layout with a node's text reworded to `text` (trimmed) from its own text `own`: back to
 * its own text drops the rewording. Null when nothing changes: a blank text, or a node without a
 * text of its own.
 */
export function rewordedLayout(
  layout: DiagramLayout,
  node: string,
  own: string | null,
  text: string,
): DiagramLayout | null {
  const to = text.trim();
  if (to === '' || own === null) return null;
  const texts = { ...layout.texts };
  if (to === own) delete texts[node];
  else texts[node] = { from: own, to };
  return { ...layout, texts };
}

/** The sequence's lanes in the user's order; those it does not name keep theirs, after them. */
export function orderedLanes<T extends { id: string }>(
  lanes: readonly T[],
  order: readonly string[],
): T[] {
  const at = new Map(order.map((k, i) => [k, i]));
  return [...lanes].sort((a, b) => (at.get(a.id) ?? Infinity) - (at.get(b.id) ?? Infinity));
}

/** The lane order with lane `id` one place left or right; null at an end or for no such lane. */
export function shiftedLanes(ids: readonly string[], id: string, by: -1 | 1): string[] | null {
  const i = ids.indexOf(id);
  const j = i + by;
  if (i < 0 || j < 0 || j >= ids.length) return null;
  const out = [...ids];
  [out[i], out[j]] = [out[j]!, out[i]!];
  return out;
}

/** The layout with the drawing of `kind` back to its automatic arrangement. */
export function automaticLayout(layout: DiagramLayout, kind: DiagramKind): DiagramLayout {
  const next = { ...layout, moved: { ...layout.moved } };
  if (kind === 'sequence') next.order = [];
  else if (kind === 'usecase' || kind === 'activity') delete next.moved[kind];
  return next;
}
