// What every scene builder of the story writer shares: the writing context made once per
// call, the graph lookups over the dependencies, and the helpers that phrase a template in
// both languages ([X] with its article, {s|p} agreement).
import type {
  BilingualText,
  ExternalService,
  Lang,
  Layer,
  ModelComponent,
  ModelDependency,
  ServiceKind,
} from '../model';
import type { Actor, Step } from '../scene';
import { sentThing } from '../scene';
import { isPluralPhrase, withArticle, type Preposition } from '../text/words';
import { componentLabel } from '../text/labels';
import type { CodeDetails } from '../readers/codeDetails';

export const langs: Lang[] = ['pt', 'en'];

export interface StoryContext {
  components: ModelComponent[];
  byId: Map<string, ModelComponent>;
  dependencies: ModelDependency[];
  externals: ExternalService[];
  fileDeps: Record<string, string[]>;
  details: CodeDetails | null;
}

export function makeContext(input: {
  components: ModelComponent[];
  dependencies: ModelDependency[];
  externals: ExternalService[];
  fileDeps?: Record<string, string[]> | Map<string, string[]>;
  details?: CodeDetails | null;
}): StoryContext {
  const components = input.components.map((c) =>
    c.label && (c.label.pt || c.label.en)
      ? c
      : { ...c, label: componentLabel(c, input.components) },
  );
  const fileDeps =
    input.fileDeps instanceof Map ? Object.fromEntries(input.fileDeps) : (input.fileDeps ?? {});
  return {
    components,
    byId: new Map(components.map((c) => [c.id, c])),
    dependencies: input.dependencies,
    externals: input.externals,
    fileDeps,
    details: input.details ?? null,
  };
}

type Test = (c: ModelComponent) => boolean;

export const ofLayer =
  (...layers: Layer[]): Test =>
  (c) =>
    layers.includes(c.layer);

function heaviest(deps: ModelDependency[]): ModelDependency[] {
  return deps
    .map((d, i) => [d, i] as const)
    .sort((a, b) => b[0].weight - a[0].weight || a[1] - b[1])
    .map(([d]) => d);
}

/** The heaviest link out of `id` to another known component that passes `test`. */
export function downstream(ctx: StoryContext, id: string, test: Test): ModelComponent | null {
  for (const d of heaviest(ctx.dependencies.filter((d) => d.from === id))) {
    const c = ctx.byId.get(d.to);
    if (c && c.id !== id && test(c)) return c;
  }
  return null;
}

/** The heaviest link into `id` from another known component that passes `test`. */
export function upstream(ctx: StoryContext, id: string, test: Test): ModelComponent | null {
  for (const d of heaviest(ctx.dependencies.filter((d) => d.to === id))) {
    const c = ctx.byId.get(d.from);
    if (c && c.id !== id && test(c)) return c;
  }
  return null;
}

/** For each id in order, the first outside service of one of `kinds` that it uses. */
export function serviceUsedBy(
  ctx: StoryContext,
  ids: (string | null | undefined)[],
  kinds: readonly string[],
): ExternalService | null {
  for (const id of ids) {
    if (!id) continue;
    const s = ctx.externals.find((e) => kinds.includes(e.kind) && e.usedBy.includes(id));
    if (s) return s;
  }
  return null;
}

/** Builds a text in both languages from one function of the language. */
export function both(f: (lang: Lang) => string): BilingualText {
  return { pt: f('pt'), en: f('en') };
}

/** [X] of the templates: the name with its article (and preposition) in that language. */
export function the(
  name: BilingualText,
  lang: Lang,
  prep: Preposition = 'none',
  cap = false,
): string {
  return withArticle(prep, name[lang], lang, cap);
}

/** [X]^: the same with a capital first letter. */
export function The(name: BilingualText, lang: Lang, prep: Preposition = 'none'): string {
  return withArticle(prep, name[lang], lang, true);
}

/** {s|p}: the verb form agreeing with the subject in that language. */
export function agree(subject: BilingualText, lang: Lang, s: string, p: string): string {
  return isPluralPhrase(subject[lang], lang) ? p : s;
}

export const pair = (pt: string, en: string): BilingualText => ({ pt, en });

export function step(
  from: string,
  to: string,
  action: Step['action'],
  text: BilingualText,
  say: BilingualText,
  ref?: { file: string; line: number } | null,
): Step {
  const s: Step = { from, to, action, text, say };
  if (ref) s.ref = ref;
  return s;
}

/** "[X]^ {s|p}": the subject with its article and the verb agreeing with it. */
export function subjectVerb(x: BilingualText, lang: Lang, s: string, p: string): string {
  return `${The(x, lang)} ${agree(x, lang, s, p)}`;
}

/** A part handing the work to another: "[P]^ passa o trabalho [para V]". */
export function handWork(from: Actor, to: Actor): Step {
  return step(
    from.id,
    to.id,
    'call',
    both((l) =>
      l === 'pt'
        ? `${subjectVerb(from.name, l, 'passa', 'passam')} o trabalho ${the(to.name, l, 'para')}`
        : `${subjectVerb(from.name, l, 'hands', 'hand')} the work ${the(to.name, l, 'para')}`,
    ),
    pair('sua vez', 'your turn'),
  );
}

/** The part that did the work giving back the result: "[V]^ devolve o resultado [para P]". */
export function returnResult(from: Actor, to: Actor): Step {
  return step(
    from.id,
    to.id,
    'reply',
    both((l) =>
      l === 'pt'
        ? `${subjectVerb(from.name, l, 'devolve', 'devolvem')} o resultado ${the(to.name, l, 'para')}`
        : `${subjectVerb(from.name, l, 'returns', 'return')} the result ${the(to.name, l, 'para')}`,
    ),
    pair('pronto', 'done'),
  );
}

/** The answer going back to a screen: "[P]^ devolve a resposta [para W]". */
export function answerBack(from: Actor, to: Actor): Step {
  return step(
    from.id,
    to.id,
    'reply',
    both((l) =>
      l === 'pt'
        ? `${subjectVerb(from.name, l, 'devolve', 'devolvem')} a resposta ${the(to.name, l, 'para')}`
        : `${subjectVerb(from.name, l, 'sends', 'send')} back the answer ${the(to.name, l, 'para')}`,
    ),
    pair('resposta!', 'answer!'),
  );
}

/** Something sent outside: the e-mail with its subject, else what the service's kind sends. */
export function sendOutside(
  from: Actor,
  to: Actor,
  kind: ServiceKind,
  subject: string | null,
): Step {
  const thing = sentThing(kind);
  return step(
    from.id,
    to.id,
    'send',
    both((l) =>
      subject
        ? l === 'pt'
          ? `${subjectVerb(from.name, l, 'envia', 'enviam')} o e-mail “${subject}” usando ${the(to.name, l)}`
          : `${subjectVerb(from.name, l, 'sends', 'send')} the e-mail “${subject}” using ${the(to.name, l)}`
        : l === 'pt'
          ? `${subjectVerb(from.name, l, 'envia', 'enviam')} ${thing.pt} usando ${the(to.name, l)}`
          : `${subjectVerb(from.name, l, 'sends', 'send')} ${thing.en} using ${the(to.name, l)}`,
    ),
    pair('enviado!', 'sent!'),
  );
}
