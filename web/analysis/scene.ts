// The scene record every writer produces and the player reads: a cast of residents and the
// ordered steps in which one does something to another, with the two closed vocabularies the
// player understands (roles and actions), the standard residents and the template notation in
// which the writers phrase their two-language texts.

import type {
  BilingualText,
  ExternalService,
  Lang,
  Layer,
  ModelComponent,
  ServiceKind,
} from './model';
import { capitalize, isBilingual } from './text/text';
import { isPluralPhrase, withArticle, type Preposition } from './text/words';
import { componentLabel, externalName, serviceKindLabel } from './text/labels';

export type SceneKind =
  | 'authored'
  | 'features'
  | 'journey'
  | 'agent'
  | 'request'
  | 'job'
  | 'overview'
  | 'commit'
  | 'activity';

export const sceneKinds: readonly SceneKind[] = [
  'authored',
  'features',
  'journey',
  'agent',
  'request',
  'job',
  'overview',
  'commit',
  'activity',
];

export type ActorRole =
  | 'person'
  | 'screen'
  | 'api'
  | 'security'
  | 'service'
  | 'agent'
  | 'llm'
  | 'tool'
  | 'worker'
  | 'queue'
  | 'database'
  | 'cache'
  | 'external';

/** In the order the script format and the AI prompt list them. */
export const actorRoles: readonly ActorRole[] = [
  'person',
  'screen',
  'api',
  'security',
  'service',
  'agent',
  'llm',
  'tool',
  'worker',
  'queue',
  'database',
  'cache',
  'external',
];

export type StepAction =
  | 'ask'
  | 'check'
  | 'call'
  | 'fetch'
  | 'save'
  | 'think'
  | 'decide'
  | 'use-tool'
  | 'reply'
  | 'show'
  | 'queue'
  | 'send';

export const stepActions: readonly StepAction[] = [
  'ask',
  'check',
  'call',
  'fetch',
  'save',
  'think',
  'decide',
  'use-tool',
  'reply',
  'show',
  'queue',
  'send',
];

export interface Actor {
  id: string;
  name: BilingualText;
  technical?: BilingualText;
  kind: ActorRole;
  component: string | null;
  external: string | null;
  note: BilingualText;
}

export interface StepRef {
  file: string;
  line: number;
}

export interface Step {
  from: string;
  to: string;
  action?: StepAction;
  text: BilingualText;
  say?: BilingualText;
  ref?: StepRef;
}

export interface Flow {
  id: string;
  kind: SceneKind;
  title: BilingualText;
  summary: BilingualText;
  actors: Actor[];
  steps: Step[];
}

/** Limits of scenes made by the story writer and the author's script. */
export const maxActors = 7;
export const maxSteps = 14;

export const roleOfLayer: Readonly<Record<Layer, ActorRole>> = Object.freeze({
  interface: 'screen',
  api: 'api',
  security: 'security',
  logic: 'service',
  shared: 'service',
  infra: 'service',
  ai: 'agent',
  jobs: 'worker',
  data: 'database',
  tests: 'service',
});

export const roleOfServiceKind: Readonly<Record<ServiceKind, ActorRole>> = Object.freeze({
  database: 'database',
  cache: 'cache',
  queue: 'queue',
  llm: 'llm',
  email: 'external',
  payment: 'external',
  messaging: 'external',
  storage: 'external',
  auth: 'external',
  http: 'external',
});

/** How the note of an outside resident ends, by service kind. */
export const serviceNoteEndings: Readonly<Record<ServiceKind, BilingualText>> = Object.freeze({
  database: { pt: 'guarda os dados do sistema.', en: "keeps the system's data." },
  cache: {
    pt: 'guarda respostas prontas para ir mais rápido.',
    en: 'keeps ready answers so things run faster.',
  },
  queue: { pt: 'guarda tarefas para serem feitas depois.', en: 'holds tasks to be done later.' },
  llm: { pt: 'responde e decide.', en: 'answers and decides.' },
  email: { pt: 'envia os e-mails.', en: 'sends the e-mails.' },
  payment: { pt: 'processa os pagamentos.', en: 'handles the payments.' },
  messaging: { pt: 'envia as mensagens.', en: 'sends the messages.' },
  storage: { pt: 'guarda os arquivos.', en: 'stores the files.' },
  auth: { pt: 'confere quem está entrando.', en: 'checks who is signing in.' },
  http: { pt: 'responde a pedidos de fora.', en: 'answers requests from outside.' },
});

/** The kinds of service to which something is sent, in order. */
export const sendingKinds: readonly ServiceKind[] = ['email', 'payment', 'messaging', 'storage'];

const sentThings = new Map<ServiceKind, BilingualText>([
  ['email', { pt: 'o e-mail', en: 'the e-mail' }],
  ['payment', { pt: 'o pagamento', en: 'the payment' }],
  ['messaging', { pt: 'a mensagem', en: 'the message' }],
  ['storage', { pt: 'o arquivo', en: 'the file' }],
]);

/** What a service of the kind is sent: "o e-mail", …; any other kind "os dados". */
export function sentThing(kind: ServiceKind): BilingualText {
  const found = sentThings.get(kind);
  return found ? { ...found } : { pt: 'os dados', en: 'the data' };
}

export function personActor(): Actor {
  return {
    id: 'person',
    name: { pt: 'Usuário', en: 'User' },
    kind: 'person',
    component: null,
    external: null,
    note: { pt: 'Quem usa o sistema.', en: 'Whoever uses the system.' },
  };
}

export function systemActor(): Actor {
  return {
    id: 'system',
    name: { pt: 'Sistema', en: 'System' },
    kind: 'screen',
    component: null,
    external: null,
    note: { pt: 'O que a pessoa usa.', en: 'What the person uses.' },
  };
}

const hasLabel = (c: ModelComponent): boolean =>
  typeof c.label === 'object' && c.label !== null && (c.label.pt !== '' || c.label.en !== '');

export function componentActor(component: ModelComponent): Actor {
  return {
    id: `c:${component.id}`,
    name: hasLabel(component) ? { ...component.label } : componentLabel(component, [component]),
    technical: { pt: component.name, en: component.name },
    kind: roleOfLayer[component.layer],
    component: component.id,
    external: null,
    note: { ...component.summary },
  };
}

export function externalActor(service: ExternalService): Actor {
  const ending = serviceNoteEndings[service.kind];
  const name = externalName(service);
  const note: BilingualText =
    service.name === ''
      ? { pt: capitalize(ending.pt), en: capitalize(ending.en) }
      : { pt: `${name.pt} ${ending.pt}`, en: `${name.en} ${ending.en}` };
  return {
    id: `e:${service.id}`,
    name: serviceKindLabel(service.kind),
    technical: name,
    kind: roleOfServiceKind[service.kind],
    component: null,
    external: service.id,
    note,
  };
}

/** A speech bubble from a label: up to three words whole, else the first two and "…". */
export function shortSay(label: string): string {
  const words = label.split(/\s+/).filter((w) => w !== '');
  if (words.length <= 3) return label;
  return `${words[0]} ${words[1]}…`;
}

const templatePrepositions = new Set<string>(['em', 'para', 'de', 'por', 'a']);

/**
 * Fills a writer's template in one language. "[X]" is the name X with its article, "[X]^" the
 * same capitalised, "[em X]", "[para X]", "[de X]", "[por X]", "[a X]" add the preposition
 * (contracted in Portuguese); "{s|p}" agrees with the subject's number; "{key}" is a plain value.
 * Names and values come from `names`; an unknown name is left as written.
 */
export function fillTemplate(
  template: string,
  lang: Lang,
  names: Readonly<Record<string, BilingualText | string>>,
  subject?: string,
): string {
  const valueOf = (key: string): string | null => {
    if (!Object.prototype.hasOwnProperty.call(names, key)) return null;
    const v = names[key];
    if (v === undefined) return null;
    return typeof v === 'string' ? v : v[lang];
  };
  const subjectText = subject === undefined ? null : valueOf(subject);
  const pluralSubject = subjectText !== null && isPluralPhrase(subjectText, lang);
  return template.replace(
    /\[(?:(em|para|de|por|a) )?([^\]\s[]+)\](\^?)|\{([^{}|]*)\|([^{}|]*)\}|\{([\w-]+)\}/g,
    (whole, prep: string | undefined, name: string | undefined, caret: string, s, p, key) => {
      if (name !== undefined) {
        const v = valueOf(name);
        if (v === null) return whole;
        const preposition: Preposition =
          prep !== undefined && templatePrepositions.has(prep) ? (prep as Preposition) : 'none';
        return withArticle(preposition, v, lang, caret === '^');
      }
      if (key !== undefined) return valueOf(key as string) ?? whole;
      return pluralSubject ? (p as string) : (s as string);
    },
  );
}

const roleSet = new Set<string>(actorRoles);
const actionSet = new Set<string>(stepActions);
const kindSet = new Set<string>(sceneKinds);

/** True when the value is a scene of the shape above with its steps referring to its cast. */
export function isValidFlow(value: unknown): value is Flow {
  if (typeof value !== 'object' || value === null) return false;
  const f = value as Record<string, unknown>;
  if (typeof f.id !== 'string' || typeof f.kind !== 'string' || !kindSet.has(f.kind)) return false;
  if (!isBilingual(f.title) || !isBilingual(f.summary)) return false;
  if (!Array.isArray(f.actors) || !Array.isArray(f.steps)) return false;
  const ids = new Set<string>();
  for (const a of f.actors as unknown[]) {
    if (typeof a !== 'object' || a === null) return false;
    const r = a as Record<string, unknown>;
    if (typeof r.id !== 'string' || ids.has(r.id)) return false;
    ids.add(r.id);
    if (!isBilingual(r.name) || !isBilingual(r.note)) return false;
    if (r.technical !== undefined && !isBilingual(r.technical)) return false;
    if (typeof r.kind !== 'string' || !roleSet.has(r.kind)) return false;
    if (r.component !== null && typeof r.component !== 'string') return false;
    if (r.external !== null && typeof r.external !== 'string') return false;
  }
  for (const s of f.steps as unknown[]) {
    if (typeof s !== 'object' || s === null) return false;
    const r = s as Record<string, unknown>;
    if (typeof r.from !== 'string' || !ids.has(r.from)) return false;
    if (typeof r.to !== 'string' || !ids.has(r.to)) return false;
    if (r.action !== undefined && (typeof r.action !== 'string' || !actionSet.has(r.action))) {
      return false;
    }
    if (!isBilingual(r.text)) return false;
    if (r.say !== undefined && !isBilingual(r.say)) return false;
    if (r.ref !== undefined) {
      const ref = r.ref as Record<string, unknown> | null;
      if (typeof ref !== 'object' || ref === null) return false;
      if (typeof ref.file !== 'string' || typeof ref.line !== 'number') return false;
    }
  }
  return true;
}
