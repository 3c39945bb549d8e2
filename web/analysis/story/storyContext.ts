// What every scene builder of the story writer shares: the writing context made once per
// call, the graph lookups over the dependencies, and the steps that several scenes tell alike
// (work handed on, results and answers coming back, the guard's check, the database, the queue,
// something sent outside), written from the phrase tables.
import type {
  BilingualText,
  ExternalService,
  Layer,
  ModelComponent,
  ModelDependency,
  ServiceKind,
} from '../model';
import type { Actor, Step } from '../scene';
import { sentThing } from '../scene';
import { componentLabel } from '../text/labels';
import type { CodeDetails } from '../readers/codeDetails';
import type { HandlerFacts } from '../readers/handlers';
import { write } from './grammar';
import { sharedPhrases, storyTexts } from './phrases';

export interface StoryContext {
  components: ModelComponent[];
  byId: Map<string, ModelComponent>;
  dependencies: ModelDependency[];
  externals: ExternalService[];
  fileDeps: Record<string, string[]>;
  details: CodeDetails | null;
  /** the outside services each handler file reaches, where the code of files was read */
  handlerServices: HandlerServices | null;
  /**
   * The handler of each endpoint (by `handlerKey`) and what its code does: null where the
   * route names one that was not found; no entry where its form names none. Without the map
   * (the code was not read) the scenes go by the components.
   */
  handlers: Map<string, HandlerFacts | null> | null;
}

/** The key of an endpoint's handler: its method, path and place. */
export const handlerKey = (e: { method: string; path: string; file: string; line: number }) =>
  `${e.method} ${e.path} ${e.file}:${e.line}`;

/**
 * The outside services a file that serves requests reaches: `near`, through its own code and
 * the files it imports itself (what it does: send, queue); `far`, through every file it reaches
 * (where its data ends up). `seen` holds every service that some file's code uses: the others
 * are known only from the deployment files and stay with the components.
 */
export interface HandlerServices {
  files: Record<string, { near: string[]; far: string[] }>;
  seen: string[];
}

export function makeContext(input: {
  components: ModelComponent[];
  dependencies: ModelDependency[];
  externals: ExternalService[];
  fileDeps?: Record<string, string[]> | Map<string, string[]>;
  details?: CodeDetails | null;
  handlerServices?: HandlerServices | null;
  handlers?: Map<string, HandlerFacts | null> | null;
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
    handlerServices: input.handlerServices ?? null,
    handlers: input.handlers ?? null,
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

export function step(
  from: string,
  to: string,
  action: Step['action'],
  text: BilingualText,
  say: BilingualText,
  ref?: { file: string; line: number } | null,
): Step {
  // A copy, so that no two steps share the bubble of a phrase table.
  const s: Step = { from, to, action, text, say: { pt: say.pt, en: say.en } };
  if (ref) s.ref = ref;
  return s;
}

/** A part handing the work to another: "[P]^ passa o trabalho [para V]". */
export function handWork(from: Actor, to: Actor): Step {
  const text = write(sharedPhrases.handWork, { from: from.name, to: to.name });
  return step(from.id, to.id, 'call', text, storyTexts.yourTurn);
}

/** The part that did the work giving back the result: "[V]^ devolve o resultado [para P]". */
export function returnResult(from: Actor, to: Actor): Step {
  const text = write(sharedPhrases.returnResult, { from: from.name, to: to.name });
  return step(from.id, to.id, 'reply', text, storyTexts.doneResult);
}

/** The answer going back to a screen: "[P]^ devolve a resposta [para W]". */
export function answerBack(from: Actor, to: Actor): Step {
  const text = write(sharedPhrases.answerBack, { from: from.name, to: to.name });
  return step(from.id, to.id, 'reply', text, storyTexts.answer);
}

/** Something sent outside: the e-mail with its subject, else what the service's kind sends. */
export function sendOutside(
  from: Actor,
  to: Actor,
  kind: ServiceKind,
  subject: string | null,
): Step {
  const text = subject
    ? write(sharedPhrases.sendMail, { from: from.name, to: to.name, subject })
    : write(sharedPhrases.sendThing, { from: from.name, to: to.name, thing: sentThing(kind) });
  return step(from.id, to.id, 'send', text, storyTexts.sent);
}

/** A task left in a queue for later, named when the code names one. */
export function leaveTask(from: Actor, queue: Actor, task: BilingualText | null): Step {
  const text = write(sharedPhrases.leaveTask, { from: from.name, queue: queue.name, task });
  return step(from.id, queue.id, 'queue', text, storyTexts.forLater);
}

/** The guard's two steps: it checks whoever asks (`check`), then lets the request on (`pass`). */
export function guardSteps(
  api: Actor,
  guard: Actor,
  check: BilingualText,
  pass: BilingualText,
  asks: BilingualText,
): Step[] {
  return [
    step(api.id, guard.id, 'check', check, asks),
    step(guard.id, api.id, 'reply', pass, storyTexts.approved),
  ];
}

/** The part doing the work going to the database and the database's answer. */
export function databaseSteps(
  worker: Actor,
  database: Actor,
  reading: boolean,
  go: BilingualText,
  back: BilingualText,
  answer: BilingualText,
): Step[] {
  return [
    step(
      worker.id,
      database.id,
      reading ? 'fetch' : 'save',
      go,
      reading ? storyTexts.theData : storyTexts.store,
    ),
    step(database.id, worker.id, 'reply', back, answer),
  ];
}
