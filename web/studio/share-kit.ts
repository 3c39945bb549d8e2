// The call to action and link that end every social export of a feature, stored per project in
// local storage, and the share kit: everything the social exports of one feature need.
import { useCallback, useMemo, useSyncExternalStore } from 'react';
import type { Guide } from '../analysis/model';
import type { ActorRole, Flow } from '../analysis/scene';
import type { Lang } from '../analysis/bilingual';
import type { ShareKit } from '../exports/requests';
import { readStored } from '../shell/storage';

export interface CallToAction {
  cta: string;
  link: string;
}

export const maxCta = 80;
export const maxLink = 120;
export const ctaEvent = 'brindlecote:cta';

const ctaKey = (project: string) => `social:cta:${project.toLowerCase()}`;

/** The stored pair; empty texts for a missing key, unreadable JSON or non-text members. */
export function loadCallToAction(project: string): CallToAction {
  return readPair(readStored(ctaKey(project)));
}

function readPair(raw: string | null): CallToAction {
  try {
    const value: unknown = raw === null ? null : JSON.parse(raw);
    const obj =
      typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
    return {
      cta: typeof obj.cta === 'string' ? obj.cta : '',
      link: typeof obj.link === 'string' ? obj.link : '',
    };
  } catch {
    return { cta: '', link: '' };
  }
}

/**
 * Stores the pair and tells every open view. A storage error reaches the caller (the AI runner
 * reports it), so this write goes to the storage itself and not through the tolerant helpers.
 */
export function saveCallToAction(project: string, pair: CallToAction): void {
  localStorage.setItem(ctaKey(project), JSON.stringify({ cta: pair.cta, link: pair.link }));
  window.dispatchEvent(new CustomEvent(ctaEvent));
}

// What the hook shows when storage refuses a write: the pair lives on screen only.
const unstored = new Map<string, string>();

function storedRaw(project: string): string | null {
  const key = ctaKey(project);
  return unstored.get(key) ?? readStored(key);
}

function subscribe(onChange: () => void): () => void {
  window.addEventListener(ctaEvent, onChange);
  return () => window.removeEventListener(ctaEvent, onChange);
}

/** The pair of a project and its setter, kept in step with every other view and the AI. */
export function useCallToAction(project: string): [CallToAction, (pair: CallToAction) => void] {
  const raw = useSyncExternalStore(subscribe, () => storedRaw(project));
  const pair = useMemo(() => readPair(raw), [raw]);
  const set = useCallback(
    (next: CallToAction) => {
      try {
        unstored.delete(ctaKey(project));
        saveCallToAction(project, next);
      } catch {
        unstored.set(ctaKey(project), JSON.stringify({ cta: next.cta, link: next.link }));
        window.dispatchEvent(new CustomEvent(ctaEvent));
      }
    },
    [project],
  );
  return [pair, set];
}

/** The colour of a step without a cast member. */
export const noMemberColor = '#5b6078';

/**
 * What the social exports of one feature need. `colorOf` gives each role's colour (the
 * building's palette); without one every step takes the no-member colour.
 */
export function shareKit(
  guide: Guide,
  flow: Flow | undefined,
  project: string,
  lang: Lang,
  pair: CallToAction,
  colorOf: (kind: ActorRole) => string = () => noMemberColor,
): ShareKit {
  const nameOf = (id: string) => flow?.actors.find((a) => a.id === id)?.name[lang] ?? id;
  const steps = (flow?.steps ?? []).map((step) => {
    const member = flow?.actors.find((a) => a.id === step.from);
    return {
      who: nameOf(step.from),
      ...(step.to !== step.from ? { whom: nameOf(step.to) } : {}),
      text: step.text[lang],
      color: member ? colorOf(member.kind) : noMemberColor,
    };
  });
  return {
    lang,
    project,
    name: guide.name?.[lang] ?? '',
    does: guide.does?.[lang] ?? '',
    why: guide.why?.[lang] ?? '',
    use: (guide.use ?? []).map((u) => u[lang]),
    steps,
    cta: pair.cta.trim(),
    link: pair.link.trim(),
  };
}
