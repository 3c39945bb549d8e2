// Scenes that start from an HTTP endpoint: a request followed from the screen through the
// parts that handle it and back, and a journey told as what a person does on a page. Also how
// an endpoint path is read (technical or not, its resource, verb and mode).
import type { BilingualText, Endpoint, ExternalService, Lang, ModelComponent } from '../model';
import type { CodeDetails } from '../readers/codeDetails';
import type { Deed, HandlerFacts } from '../readers/handlers';
import type { Actor, Flow, Step } from '../scene';
import {
  componentActor,
  externalActor,
  personActor as makePersonActor,
  shortSay,
  sendingKinds,
} from '../scene';
import { capitalize, componentOf, shorten } from '../text/text';
import {
  fieldLabel,
  findModel,
  listSome,
  lowerFirst,
  purposeLabel,
  singular,
  translatePhrase,
} from '../text/words';
import {
  type StoryContext,
  answerBack,
  handlerKey,
  databaseSteps,
  downstream,
  guardSteps,
  handWork,
  leaveTask,
  returnResult,
  sendOutside,
  ofLayer,
  serviceUsedBy,
  step,
  upstream,
} from './storyContext';
import { aNoun, theNoun, write, writeIn } from './grammar';
import {
  databaseBackPhrases,
  databaseGoPhrases,
  guardPhrases,
  journeyPhrases,
  openingPhrases,
  requestPhrases,
  screenAskPhrases,
  screenShowsPhrases,
  screenStepPhrases,
  storyTexts,
} from './phrases';
import { both, bilingual as pair } from '../bilingual';

const personActor = makePersonActor();

// ---------------------------------------------------------------------------------------------
// Word tables

const ignoredWords = new Set(
  'health healthz healthcheck ping metrics csrf swagger redoc openapi schema docs __debug__ favicon.ico robots.txt sitemap.xml login logout signin signout entrar sair refresh token me senha password esqueci redefinir reset webhook webhooks callback'.split(
    ' ',
  ),
);
const ignoredFirst = new Set(['admin', 'django-admin', 'media', 'static', 'status']);
const signUpWords = new Set([
  'register',
  'registro',
  'cadastro',
  'cadastrar',
  'signup',
  'sign-up',
  'sign_up',
]);
const accountWords = new Set([
  'auth',
  'account',
  'accounts',
  'conta',
  'contas',
  'user',
  'users',
  'usuarios',
]);

export type Mode = 'list' | 'one' | 'create' | 'update' | 'delete';

interface ActionWord {
  verb: BilingualText;
  mode: Mode;
  undo?: BilingualText;
}
const actionWords = new Map<string, ActionWord>();
for (const [words, pt, en, mode, undoPt, undoEn] of [
  ['follow seguir', 'seguir', 'follow', 'update', 'deixar de seguir', 'unfollow'],
  ['favorite favourite favoritar', 'favoritar', 'favorite', 'update', 'desfavoritar', 'unfavorite'],
  ['like curtir', 'curtir', 'like', 'update', 'descurtir', 'unlike'],
  ['cancelar cancel', 'cancelar', 'cancel', 'update'],
  ['confirmar confirm', 'confirmar', 'confirm', 'update'],
  ['recusar rejeitar reject decline', 'recusar', 'reject', 'update'],
  ['aceitar accept', 'aceitar', 'accept', 'update'],
  ['aprovar approve', 'aprovar', 'approve', 'update'],
  ['enviar send', 'enviar', 'send', 'update'],
  ['publicar publish', 'publicar', 'publish', 'update'],
  ['assinar sign', 'assinar', 'sign', 'update'],
  ['arquivar archive', 'arquivar', 'archive', 'update'],
  ['finalizar concluir finish complete', 'concluir', 'complete', 'update'],
  ['pagar pay', 'pagar', 'pay', 'update'],
  ['retirar', 'retirar', 'pick up', 'update'],
  ['sincronizar sync', 'sincronizar', 'sync', 'update'],
  ['verificar verify validar validate', 'conferir', 'check', 'one'],
  ['exportar export', 'exportar', 'export', 'one'],
  ['baixar download pdf csv', 'baixar', 'download', 'one'],
] as [string, string, string, Mode, string?, string?][]) {
  const entry: ActionWord = { verb: pair(en, pt), mode };
  if (undoPt && undoEn) entry.undo = pair(undoEn, undoPt);
  for (const w of words.split(' ')) actionWords.set(w, entry);
}

const personRoles = new Map<string, BilingualText>();
for (const [words, pt, en] of [
  ['cliente clientes customer', 'Cliente', 'Customer'],
  ['aluno alunos student', 'Aluno', 'Student'],
  ['professor teacher', 'Professor', 'Teacher'],
  ['paciente patient', 'Paciente', 'Patient'],
  ['vendedor seller', 'Vendedor', 'Seller'],
  ['motorista driver', 'Motorista', 'Driver'],
  ['organizador org', 'Organizador', 'Organizer'],
  ['admin', 'Administrador', 'Admin'],
] as [string, string, string][]) {
  for (const w of words.split(' ')) personRoles.set(w, pair(en, pt));
}

export const isActionWord = (w: string) => actionWords.has(w.toLowerCase());
export const isSignUpWord = (w: string) => signUpWords.has(w.toLowerCase());

const neverButton = /cancel|fechar|voltar|sair|close|back|exit/i;

// ---------------------------------------------------------------------------------------------
// Reading a path

const paramChars = /[:{<[$]/;
const droppedSegment = (s: string) => /^(api|v\d+|public|private|rest)$/i.test(s);

export function meaningfulSegments(path: string): string[] {
  return path.split('/').filter((s) => s !== '' && !paramChars.test(s) && !droppedSegment(s));
}

/** Routes that tell no story: health checks, documentation, sign-in, administration, files. */
export function isTechnicalEndpoint(path: string): boolean {
  if (path.includes('(') || path.includes('*')) return true;
  const first = path.split('/').find((s) => s !== '');
  if (first !== undefined && ignoredFirst.has(first.toLowerCase())) return true;
  const seg = meaningfulSegments(path).map((s) => s.toLowerCase());
  if (seg.length === 0) return true;
  if (seg.some((s) => ignoredWords.has(s))) return true;
  return seg[0] === 'auth' && !signUpWords.has(seg[seg.length - 1]!);
}

function oneItem(path: string): boolean {
  const segs = path.split('/').filter((s) => s !== '');
  const lastRaw = segs[segs.length - 1];
  if (lastRaw !== undefined && paramChars.test(lastRaw)) return true;
  const seg = meaningfulSegments(path);
  const last = seg[seg.length - 1];
  return last !== undefined && !/s$/i.test(last);
}

function modeOf(method: string, path: string): Mode {
  const m = method.toUpperCase();
  if (m === 'GET') return oneItem(path) ? 'one' : 'list';
  if (m === 'PUT' || m === 'PATCH') return 'update';
  if (m === 'DELETE') return 'delete';
  return 'create';
}

function baseVerb(method: string, path: string): BilingualText {
  const m = method.toUpperCase();
  if (m === 'GET') return oneItem(path) ? pair('view', 'ver') : pair('list', 'listar');
  if (m === 'POST') return pair('create', 'criar');
  if (m === 'PUT' || m === 'PATCH') return pair('update', 'atualizar');
  if (m === 'DELETE') return pair('delete', 'apagar');
  return pair('use', 'usar');
}

const isResourceWord = (w: string) =>
  w.length >= 3 && !actionWords.has(w.toLowerCase()) && !signUpWords.has(w.toLowerCase());

function resourceName(word: string): BilingualText {
  const t = word
    .replace(/[^\p{L}\p{N}_-]/gu, '')
    // `clientConfig` is two words, as `client_config` and `client-config` are.
    .replace(/(\p{Ll}|\p{N})(\p{Lu})/gu, (_, a: string, b: string) => `${a} ${b.toLowerCase()}`)
    .replace(/[-_]+/g, ' ')
    .trim();
  return t === '' ? pair('data', 'dados') : translatePhrase(t);
}

function lastWord(path: string): string {
  const seg = meaningfulSegments(path);
  const w = (seg[seg.length - 1] ?? path).replace(/[^\p{L}\p{N}_-]/gu, '');
  return w === '' ? 'dados' : w;
}

export interface Meaning {
  verb: BilingualText;
  mode: Mode;
  resource: BilingualText;
  word: string | null;
  title: BilingualText;
}

const titleOf = (verb: BilingualText, resource: BilingualText | null) =>
  both((l) => (resource ? `${capitalize(verb[l])} ${resource[l]}` : capitalize(verb[l])));

const defaultResource = pair('record', 'registro');

// A last segment that only repeats what the method does (`/author/create`, `/items/5/edit`,
// `/items/5/view`) names no resource: the one before it does.
const methodWords = new Set('create new add edit update delete remove view detail'.split(' '));

/** What an endpoint does, read from its method and path. */
export function endpointMeaning(method: string, path: string): Meaning {
  const segs = path.split('/').filter((s) => s !== '');
  const tail = segs[segs.length - 1]?.toLowerCase();
  const seg = meaningfulSegments(path);
  if (tail !== undefined && methodWords.has(tail) && seg.length > 1)
    return endpointMeaning(method, segs.slice(0, -1).join('/'));
  const last = (seg[seg.length - 1] ?? '').toLowerCase();
  let prior: string | null = null;
  for (let i = seg.length - 2; i >= 0; i--) {
    if (isResourceWord(seg[i]!)) {
      prior = seg[i]!;
      break;
    }
  }
  if (signUpWords.has(last)) {
    if (prior !== null && !accountWords.has(prior.toLowerCase())) {
      const resource = resourceName(prior);
      const verb = pair('sign up', 'cadastrar');
      return { verb, mode: 'create', resource, word: prior, title: titleOf(verb, resource) };
    }
    const verb = pair('create', 'criar');
    const resource = pair('account', 'conta');
    return { verb, mode: 'create', resource, word: 'account', title: titleOf(verb, resource) };
  }
  const action = actionWords.get(last);
  if (action) {
    const verb = method.toUpperCase() === 'DELETE' && action.undo ? action.undo : action.verb;
    const resource = prior !== null ? resourceName(prior) : defaultResource;
    return {
      verb,
      mode: action.mode,
      resource,
      word: prior,
      title: titleOf(verb, prior !== null ? resource : null),
    };
  }
  const verb = baseVerb(method, path);
  const lastSeg = seg[seg.length - 1];
  const word = lastSeg !== undefined && isResourceWord(lastSeg) ? lastWord(path) : null;
  const resource = word !== null ? resourceName(word) : defaultResource;
  return {
    verb,
    mode: modeOf(method, path),
    resource,
    word,
    title: titleOf(verb, word !== null ? resource : null),
  };
}

const modeMethod: Record<Mode, string> = {
  list: 'GET',
  one: 'GET',
  create: 'POST',
  update: 'PATCH',
  delete: 'DELETE',
};

/** An endpoint taking every method becomes the methods the page is seen calling it with. */
export function expandAnyMethod(endpoint: Endpoint, details: CodeDetails | null): Endpoint[] {
  if (endpoint.method !== 'ANY') return [endpoint];
  const called = ['POST', 'PUT', 'PATCH', 'DELETE', 'GET'].filter(
    (m) => details?.calls.has(`${m} ${endpoint.path}`) === true,
  );
  if (called.length > 0) return called.map((method) => ({ ...endpoint, method }));
  const seg = meaningfulSegments(endpoint.path);
  const last = (seg[seg.length - 1] ?? '').toLowerCase();
  const mode: Mode = signUpWords.has(last)
    ? 'create'
    : (actionWords.get(last)?.mode ?? modeOf('GET', endpoint.path));
  return [{ ...endpoint, method: modeMethod[mode] }];
}

// ---------------------------------------------------------------------------------------------
// Request plan

export interface KnownFacts {
  screen: { title: string | null; buttons: string[]; fields: string[] } | null;
  sent: string[];
  subject: string | null;
  task: BilingualText | null;
  model: { name: string; fields: string[] } | null;
}

export interface RequestPlan {
  endpoint: Endpoint;
  meaning: Meaning;
  api: ModelComponent;
  screen: ModelComponent | null;
  security: ModelComponent | null;
  service: ModelComponent | null;
  data: ModelComponent | null;
  database: ExternalService | null;
  sender: ExternalService | null;
  queue: ExternalService | null;
  facts: KnownFacts | null;
  /** the handler found for the endpoint (null: not found); absent where handlers were not read */
  handler?: HandlerFacts | null;
  /** which of the two says each step, by whose code does it; absent: the service, else the API */
  doneBy?: Record<Deed, 'api' | 'service'>;
}

/**
 * The handler of an endpoint and what its code does: undefined when the code of handlers was
 * not read (the scene goes by the components), null when the route's handler was not found.
 */
export function handlerOfEndpoint(ctx: StoryContext, e: Endpoint): HandlerFacts | null | undefined {
  if (!ctx.handlers) return undefined;
  return (
    ctx.handlers.get(handlerKey(e)) ?? ctx.handlers.get(handlerKey({ ...e, method: 'ANY' })) ?? null
  );
}

/**
 * The meaning of a GET as the handler's code tells it: a change when it writes, a list when it
 * reads many records, a view when it reads one.
 */
function readMeaning(
  meaning: Meaning,
  handler: HandlerFacts | null | undefined,
  path: string,
): Meaning {
  if (!handler || isActionWord(meaning.word ?? '')) return meaning;
  if (meaning.mode === 'create' && handler.updates && !handler.creates) {
    const verb = pair('update', 'atualizar');
    return {
      ...meaning,
      verb,
      mode: 'update',
      title: titleOf(verb, meaning.word !== null ? meaning.resource : null),
    };
  }
  if (!isReading(meaning)) return meaning;
  if (handler.writes) {
    const verb = pair('update', 'atualizar');
    // `/tag/add/{tag}/{item}`: the word that says what it does names no resource.
    const words = meaningfulSegments(path);
    const i = words.findLastIndex((w) => !methodWords.has(w.toLowerCase()));
    const word =
      meaning.word !== null && methodWords.has(meaning.word.toLowerCase())
        ? (words[i] ?? null)
        : meaning.word;
    const resource = word !== null ? resourceName(word) : defaultResource;
    return {
      verb,
      mode: 'update',
      resource,
      word,
      title: titleOf(verb, word !== null ? resource : null),
    };
  }
  if (handler.many === null) return meaning;
  const mode: Mode = handler.many ? 'list' : 'one';
  if (mode === meaning.mode || isActionWord(meaning.word ?? '')) return meaning;
  const verb = mode === 'list' ? pair('list', 'listar') : pair('view', 'ver');
  return {
    ...meaning,
    mode,
    verb,
    title: titleOf(verb, meaning.word !== null ? meaning.resource : null),
  };
}

/** Which parts take part in a request to `endpoint`; null when it has no known API part. */
export function requestPlan(ctx: StoryContext, endpoint: Endpoint): RequestPlan | null {
  const handler = handlerOfEndpoint(ctx, endpoint);
  if (handler === undefined) return componentPlan(ctx, endpoint);
  const handlerPart = handler ? componentOf(handler.file, ctx.components) : null;
  const api = handlerPart ?? ctx.byId.get(endpoint.component);
  if (!api) return null;
  const meaning = readMeaning(
    endpointMeaning(endpoint.method, endpoint.path),
    handler,
    endpoint.path,
  );
  const screen = screenOf(ctx, endpoint, api);
  const imported = ctx.fileDeps[handler?.file ?? endpoint.file] ?? [];
  const security = downstream(
    ctx,
    api.id,
    (c) => c.layer === 'security' && (imported.length === 0 || imported.includes(c.id)),
  );
  // The part the handler hands the work to: the first other part it calls whose code does a
  // step of the scene; a part it calls for anything else has no step to tell.
  const deeds: Deed[] = ['data', 'sends', 'queues'];
  const doer = (d: Deed) => {
    const f = handler?.doneIn[d] ?? null;
    return f === null ? null : componentOf(f, ctx.components);
  };
  let service: ModelComponent | null = null;
  for (const f of handler?.called ?? []) {
    const c = componentOf(f, ctx.components);
    if (c && c.id !== api.id && c.layer === 'logic' && deeds.some((d) => doer(d)?.id === c.id)) {
      service = c;
      break;
    }
  }
  const by = (d: Deed) => (service !== null && doer(d)?.id === service.id ? 'service' : 'api');
  const data = downstream(ctx, (service ?? api).id, ofLayer('data'));
  const talker = (service ?? api).id;
  const any = (kinds: readonly string[]) =>
    serviceUsedBy(ctx, [data?.id, talker, api.id], kinds) ??
    ctx.externals.find((e) => kinds.includes(e.kind)) ??
    null;
  const plan: RequestPlan = {
    endpoint,
    meaning,
    api,
    screen,
    security,
    service,
    data,
    database: handler && (handler.reads || handler.writes) ? any(['database']) : null,
    sender: handler && handler.sends.length > 0 ? any(handler.sends) : null,
    queue: handler?.queues ? any(['queue']) : null,
    facts: null,
    handler,
    doneBy: { data: by('data'), sends: by('sends'), queues: by('queues') },
  };
  const facts = knownFacts(ctx, endpoint, meaning, talker);
  // The e-mail's subject is one the handler's own code writes, not another of its part's.
  plan.facts = facts && { ...facts, subject: handler?.subjects[0] ?? null };
  return plan;
}

function screenOf(ctx: StoryContext, endpoint: Endpoint, api: ModelComponent) {
  const details = ctx.details;
  if (details && details.calls.size > 0) {
    const call = details.calls.get(`${endpoint.method} ${endpoint.path}`);
    const c = call ? componentOf(call.file, ctx.components) : null;
    return c && c.layer === 'interface' ? c : null;
  }
  return upstream(ctx, api.id, ofLayer('interface'));
}

function knownFacts(
  ctx: StoryContext,
  endpoint: Endpoint,
  meaning: Meaning,
  talker: string,
): KnownFacts | null {
  const details = ctx.details;
  if (!details) return null;
  const call = details.calls.get(`${endpoint.method} ${endpoint.path}`);
  const task = details.tasks[0];
  return {
    screen: call ? (details.screens.get(call.file) ?? null) : null,
    sent: call?.sent ?? [],
    subject: details.subjects.get(talker)?.[0] ?? null,
    task: task !== undefined ? purposeLabel(task) : null,
    model: findModel(meaning.word ?? '', details.models),
  };
}

/** A request's parts from the component graph, where the code of handlers was not read. */
function componentPlan(ctx: StoryContext, endpoint: Endpoint): RequestPlan | null {
  const api = ctx.byId.get(endpoint.component);
  if (!api) return null;
  const meaning = endpointMeaning(endpoint.method, endpoint.path);
  const imported = ctx.fileDeps[endpoint.file] ?? [];
  const reachable = (c: ModelComponent) => imported.length === 0 || imported.includes(c.id);
  const screen = screenOf(ctx, endpoint, api);
  const security = downstream(ctx, api.id, (c) => c.layer === 'security' && reachable(c));
  const service = downstream(ctx, api.id, (c) => c.layer === 'logic' && reachable(c));
  let data = downstream(ctx, (service ?? api).id, ofLayer('data'));
  if (!data && service) data = downstream(ctx, api.id, ofLayer('data'));
  const talker = (service ?? api).id;
  // The services the handler's own code reaches, not every one its component's files use.
  const reach = ctx.handlerServices;
  const own = reach?.files[endpoint.file];
  const within = (ids: readonly string[] | undefined): StoryContext =>
    reach === null
      ? ctx
      : {
          ...ctx,
          externals: ctx.externals.filter(
            (e) => (ids ?? []).includes(e.id) || !reach.seen.includes(e.id),
          ),
        };
  const near = within(own?.near);
  const far = within(own?.far);
  return {
    endpoint,
    meaning,
    api,
    screen,
    security,
    service,
    data,
    database: serviceUsedBy(far, [data?.id, service?.id, api.id], ['database']),
    sender: serviceUsedBy(near, [talker, api.id], sendingKinds),
    queue: serviceUsedBy(near, [talker, api.id], ['queue']),
    facts: knownFacts(ctx, endpoint, meaning, talker),
  };
}

// ---------------------------------------------------------------------------------------------
// Field lists

/** A list of field names that fits in 120 characters: 4, 3, 2 or 1 of them named. */
export function fieldList(fields: string[], lang: Lang): string {
  const labels = fields.map((f) => lowerFirst(fieldLabel(f, lang)));
  for (const limit of [4, 3, 2]) {
    const t = listSome(labels, lang, limit);
    if (t.length <= 120) return t;
  }
  const one = listSome(labels, lang, 1);
  return one.length <= 120 ? one : shorten(one, 120);
}

const fieldsFrom = (names: string[]): BilingualText | null =>
  names.length > 0 ? both((l) => fieldList(names, l)) : null;

// ---------------------------------------------------------------------------------------------
// Request scene

interface Options {
  security: boolean;
  sending: boolean;
  queue: boolean;
}

/** The residents of one request scene; optional ones are left out as `opt` says. */
interface RequestCast {
  screen: Actor | null;
  api: Actor;
  security: Actor | null;
  service: Actor | null;
  database: Actor | null;
  sender: Actor | null;
  queue: Actor | null;
  /** the part whose code reads or writes the database: the service, else the API itself */
  talker: Actor;
  /** the parts whose code sends out and queues */
  sends: Actor;
  queues: Actor;
}

/** The part that says a step: the one whose code does it, else the service, else the API. */
function sayer(plan: RequestPlan, api: Actor, service: Actor | null, deed: Deed): Actor {
  const by = plan.doneBy?.[deed];
  if (by === 'api') return api;
  return service ?? api;
}

const isReading = (meaning: Meaning) => meaning.mode === 'list' || meaning.mode === 'one';

function requestCast(plan: RequestPlan, opt: Options): RequestCast {
  const reading = isReading(plan.meaning);
  const api = componentActor(plan.api);
  const service = plan.service ? componentActor(plan.service) : null;
  return {
    screen: plan.screen ? componentActor(plan.screen) : null,
    api,
    security: opt.security && plan.security ? componentActor(plan.security) : null,
    service,
    database: plan.database ? externalActor(plan.database) : null,
    sender: !reading && opt.sending && plan.sender ? externalActor(plan.sender) : null,
    queue: !reading && opt.queue && plan.queue ? externalActor(plan.queue) : null,
    talker: sayer(plan, api, service, 'data'),
    sends: sayer(plan, api, service, 'sends'),
    queues: sayer(plan, api, service, 'queues'),
  };
}

/** The names and words every sentence of one request speaks of. */
function requestWords(plan: RequestPlan, cast: RequestCast) {
  const res = plan.meaning.resource;
  return {
    Y: cast.screen?.name ?? pair('', ''),
    P: cast.api.name,
    C: cast.talker.name,
    D: cast.database?.name ?? pair('', ''),
    res,
    one: both((l) => singular(res[l])),
    verb: plan.meaning.verb,
  };
}
type Words = ReturnType<typeof requestWords>;

/** What the user does on the screen: opens it, and fills in or clicks what the code shows. */
function openScreenText(plan: RequestPlan, words: Words): BilingualText {
  const { meaning, facts } = plan;
  const { Y } = words;
  if (!facts) return write(openingPhrases.uses, { Y });
  const title = facts.screen?.title ?? null;
  const writing = meaning.mode === 'create' || meaning.mode === 'update';
  const button = writing ? (facts.screen?.buttons.find((b) => !neverButton.test(b)) ?? null) : null;
  const fields = fieldsFrom(facts.screen?.fields ?? []);
  return both((l) => {
    const titled = title !== null && !Y[l].toLowerCase().includes(title.toLowerCase());
    const values = {
      opening: titled
        ? writeIn(openingPhrases.opensTitled, { Y, title }, l)
        : writeIn(openingPhrases.opens, { Y }, l),
      click: button ? writeIn(openingPhrases.clicks, { button }, l) : '',
      join: writeIn(openingPhrases.joining, { click: button !== null }, l),
      res: words.res,
      one: words.one,
      fields,
    };
    if (!writing || !fields) return writeIn(screenStepPhrases[meaning.mode], values, l);
    return writeIn(
      meaning.mode === 'create' ? screenStepPhrases.createFields : screenStepPhrases.updateFields,
      values,
      l,
    );
  });
}

/** The user's way in: through the screen to the API, or straight to the API without one. */
function askSteps(plan: RequestPlan, cast: RequestCast, words: Words): Step[] {
  const { endpoint, facts } = plan;
  const ref = { file: endpoint.file, line: endpoint.line };
  const { screen, api } = cast;
  if (!screen) {
    const text = write(requestPhrases.userAsks, words);
    return [step(personActor.id, api.id, 'ask', text, storyTexts.request, ref)];
  }
  const ask = facts
    ? write(screenAskPhrases[plan.meaning.mode], { ...words, sent: fieldsFrom(facts.sent) })
    : write(screenAskPhrases.plain, words);
  return [
    step(personActor.id, screen.id, 'ask', openScreenText(plan, words), storyTexts.click),
    step(screen.id, api.id, 'ask', ask, storyTexts.request, ref),
  ];
}

/** The part doing the work reading from or writing to the database, and its answer. */
function requestDatabaseSteps(
  plan: RequestPlan,
  database: Actor,
  talker: Actor,
  words: Words,
): Step[] {
  const { meaning, facts } = plan;
  // A change whose handler only reads (it queues or sends what it found) reads the database.
  const onlyReads = !isReading(meaning) && plan.handler?.writes === false;
  const reading = isReading(meaning) || onlyReads;
  let go: BilingualText;
  let back: BilingualText;
  if (!facts || onlyReads) {
    go = write(reading ? databaseGoPhrases.plainRead : databaseGoPhrases.plainWrite, words);
    back = write(reading ? databaseBackPhrases.plainRead : databaseBackPhrases.plainWrite, words);
  } else {
    const stored = facts.sent.length > 0 ? facts.sent : (facts.model?.fields ?? []);
    go = write(databaseGoPhrases[meaning.mode], { ...words, fields: fieldsFrom(stored) });
    back = write(databaseBackPhrases[meaning.mode], words);
  }
  const answer = reading ? storyTexts.hereYouGo : storyTexts.stored;
  return databaseSteps(talker, database, reading, go, back, answer);
}

/** The answer's way back: to the screen, which shows it, or to the user from the API. */
function answerSteps(plan: RequestPlan, cast: RequestCast, words: Words): Step[] {
  const { screen, api } = cast;
  if (!screen) {
    const text = write(requestPhrases.apiAnswers, words);
    return [step(api.id, personActor.id, 'reply', text, storyTexts.answer)];
  }
  const shows = plan.facts
    ? write(screenShowsPhrases[plan.meaning.mode], words)
    : write(screenShowsPhrases.plain, words);
  return [answerBack(api, screen), step(screen.id, screen.id, 'show', shows, storyTexts.onScreen)];
}

/** What a request and a journey tell alike between the ask and the answer. */
interface Handling {
  /** the guard's check, its pass and the check's bubble */
  check: BilingualText;
  pass: BilingualText;
  asks: BilingualText;
  database: Step[];
  queue: Step | null;
}

/**
 * The middle of a request or a journey: the guard checks, the API hands the work on, the
 * database is read or written, mail or a payment goes out, a task is queued, the result comes
 * back to the API. Residents the cast left out are skipped.
 */
function handlingSteps(
  plan: RequestPlan,
  cast: Pick<RequestCast, 'api' | 'security' | 'service' | 'sender' | 'sends'>,
  h: Handling,
): Step[] {
  const { api, security, service, sender, sends } = cast;
  const steps: Step[] = [];
  if (security) steps.push(...guardSteps(api, security, h.check, h.pass, h.asks));
  if (service) steps.push(handWork(api, service));
  steps.push(...h.database);
  if (sender && plan.sender)
    steps.push(sendOutside(sends, sender, plan.sender.kind, plan.facts?.subject ?? null));
  if (h.queue) steps.push(h.queue);
  if (service) steps.push(returnResult(service, api));
  return steps;
}

function buildRequest(plan: RequestPlan, opt: Options): Flow {
  const cast = requestCast(plan, opt);
  const words = requestWords(plan, cast);
  const { screen, api, security, service, database, sender, queue, talker, queues } = cast;
  const guard = { S: security?.name ?? pair('', ''), P: api.name };
  const steps: Step[] = [
    ...askSteps(plan, cast, words),
    ...handlingSteps(plan, cast, {
      check: write(guardPhrases.checksUser, guard),
      pass: write(guardPhrases.passesTo, guard),
      asks: storyTexts.allowedIn,
      database: database ? requestDatabaseSteps(plan, database, talker, words) : [],
      queue: queue ? leaveTask(queues, queue, plan.facts?.task ?? null) : null,
    }),
    ...answerSteps(plan, cast, words),
  ];
  const summary = write(requestPhrases.summary, {
    verb: plan.meaning.verb,
    res: words.res,
    P: words.P,
    ...(screen ? { Y: screen.name } : {}),
    ...(service ? { V: service.name } : {}),
    ...(database ? { D: database.name } : {}),
  });
  const residents = [screen, api, security, service, database, sender, queue];
  return {
    id: `request:${plan.endpoint.method} ${plan.endpoint.path}`,
    kind: 'request',
    title: plan.meaning.title,
    summary: both((l) => shorten(summary[l], 400)),
    actors: [personActor, ...residents.filter((a): a is Actor => a !== null)],
    steps,
  };
}

const fits = (f: Flow) => f.actors.length <= 7 && f.steps.length <= 14;

/** The request scene of a plan, dropping optional residents until it fits the floor. */
export function requestScene(plan: RequestPlan): Flow {
  const tries: Options[] = [
    { security: true, sending: true, queue: true },
    { security: true, sending: true, queue: false },
    { security: true, sending: false, queue: false },
    { security: false, sending: false, queue: false },
  ];
  let flow: Flow | null = null;
  for (const o of tries) {
    flow = buildRequest(plan, o);
    if (fits(flow)) return flow;
  }
  return flow!;
}

// ---------------------------------------------------------------------------------------------
// Journeys

export interface JourneyCandidate {
  plan: RequestPlan;
  meaning: Meaning;
  button: string;
  confirm: boolean;
  page: string | null;
  role: BilingualText | null;
  rank: number;
  key: string;
  file: string;
}

function personRole(file: string, route: string | null): BilingualText | null {
  const segs = [...file.split('/'), ...(route ?? '').split('/')];
  for (const s of segs) {
    const w = s.replace(/^\((.*)\)$/, '$1').toLowerCase();
    const role = personRoles.get(w);
    if (role) return role;
  }
  return null;
}

/** Buttons on named pages that call an endpoint: at most 2, best first. */
export function journeyCandidates(ctx: StoryContext, endpoints: Endpoint[]): JourneyCandidate[] {
  const details = ctx.details;
  if (!details) return [];
  const kept: JourneyCandidate[] = [];
  for (const action of details.actions) {
    if (isTechnicalEndpoint(action.path)) continue;
    const endpoint = endpoints.find(
      (e) => e.path === action.path && (e.method === action.method || e.method === 'ANY'),
    );
    const page = details.pages.get(action.file) ?? null;
    const screen = componentOf(page?.file ?? action.file, ctx.components);
    if (!endpoint || !screen) continue;
    const copy = { ...endpoint, method: action.method };
    const key = `${copy.method} ${copy.path}`;
    if (kept.some((k) => k.key === key || (k.file === action.file && k.button === action.button)))
      continue;
    const meaning = endpointMeaning(copy.method, copy.path);
    const seg = meaningfulSegments(copy.path);
    const last = (seg[seg.length - 1] ?? '').toLowerCase();
    const verbWord = actionWords.has(last) || signUpWords.has(last);
    if (!verbWord && (meaning.mode === 'list' || meaning.mode === 'one')) continue;
    const plan = requestPlan(ctx, copy);
    if (!plan) continue;
    kept.push({
      plan: { ...plan, screen },
      meaning,
      button: action.button,
      confirm: action.confirm,
      page: page?.name ?? details.screens.get(action.file)?.title ?? null,
      role: personRole(action.file, page?.path ?? null),
      rank: verbWord ? 3 : meaning.mode === 'delete' ? 2 : 1,
      key,
      file: action.file,
    });
  }
  return kept
    .map((k, i) => [k, i] as const)
    .sort((a, b) => b[0].rank - a[0].rank || a[1] - b[1])
    .slice(0, 2)
    .map(([k]) => k);
}

/** The names and words every sentence of one journey speaks of. */
function journeyWords(cand: JourneyCandidate, cast: JourneyCast) {
  const { plan, meaning } = cand;
  const U = write(journeyPhrases.person, { role: cast.person.name });
  const one = both((l) => singular(meaning.resource[l]));
  return {
    U,
    u: both((l) => U[l].toLowerCase()),
    W: cast.screen.name,
    P: cast.api.name,
    K: cast.talker.name,
    D: cast.database?.name ?? pair('', ''),
    verb: meaning.verb,
    one,
    object: both((l) => (meaning.mode === 'create' ? aNoun(one[l], l) : theNoun(one[l], l))),
    participle: write(journeyPhrases.participle, { verb: meaning.verb, one }),
    page: cand.page,
    button: cand.button,
    onOne: clicksOnOne(plan.endpoint.path),
  };
}
type JourneyWords = ReturnType<typeof journeyWords>;

/** Whether a click acts on one record: a parameter or an action word ends the path. */
function clicksOnOne(path: string): boolean {
  const lastRaw =
    path
      .split('/')
      .filter((s) => s !== '')
      .at(-1) ?? '';
  const last = meaningfulSegments(path).at(-1) ?? '';
  return paramChars.test(lastRaw) || actionWords.has(last.toLowerCase());
}

interface JourneyCast {
  person: Actor;
  screen: Actor;
  api: Actor;
  security: Actor | null;
  service: Actor | null;
  database: Actor | null;
  sender: Actor | null;
  talker: Actor;
  sends: Actor;
}

function journeyCast(cand: JourneyCandidate, opt: { security: boolean; sending: boolean }) {
  const { plan } = cand;
  const api = componentActor(plan.api);
  const service = plan.service ? componentActor(plan.service) : null;
  const cast: JourneyCast = {
    person: cand.role ? { ...personActor, name: cand.role } : personActor,
    screen: componentActor(plan.screen!),
    api,
    security: opt.security && plan.security ? componentActor(plan.security) : null,
    service,
    database: plan.database ? externalActor(plan.database) : null,
    sender:
      !isReading(cand.meaning) && opt.sending && plan.sender ? externalActor(plan.sender) : null,
    talker: sayer(plan, api, service, 'data'),
    sends: sayer(plan, api, service, 'sends'),
  };
  return cast;
}

/** The person opening the page, clicking the button and, when asked, confirming. */
function clickSteps(cand: JourneyCandidate, cast: JourneyCast, words: JourneyWords): Step[] {
  const { person, screen } = cast;
  const { page, W } = words;
  const named = page !== null && !W.pt.toLowerCase().includes(page.toLowerCase());
  const opens = write(named ? journeyPhrases.opensPage : journeyPhrases.opens, words);
  const clicks = write(words.onOne ? journeyPhrases.clicksOnOne : journeyPhrases.clicks, words);
  const bubble = shortSay(cand.button);
  const steps = [
    step(person.id, screen.id, 'ask', opens, storyTexts.open),
    step(person.id, screen.id, 'ask', clicks, pair(bubble, bubble)),
  ];
  if (cand.confirm) {
    steps.push(
      step(screen.id, person.id, 'ask', write(journeyPhrases.asksSure, words), storyTexts.sure),
      step(person.id, screen.id, 'reply', write(journeyPhrases.confirms, words), storyTexts.yes),
    );
  }
  return steps;
}

/** The part doing the work finding or changing the record in the database, and its answer. */
function journeyDatabaseSteps(
  reading: boolean,
  database: Actor,
  talker: Actor,
  words: JourneyWords,
): Step[] {
  if (reading) {
    const go = write(journeyPhrases.looksUp, words);
    const back = write(journeyPhrases.returns, words);
    return databaseSteps(talker, database, true, go, back, storyTexts.hereYouGo);
  }
  const go = write(journeyPhrases.does, words);
  const back = write(journeyPhrases.confirmsDone, words);
  return databaseSteps(talker, database, false, go, back, storyTexts.finished);
}

function buildJourney(cand: JourneyCandidate, opt: { security: boolean; sending: boolean }): Flow {
  const { plan, meaning } = cand;
  const reading = isReading(meaning);
  const cast = journeyCast(cand, opt);
  const words = journeyWords(cand, cast);
  const { screen, api, security, service, database, sender, talker } = cast;
  const ref = { file: plan.endpoint.file, line: plan.endpoint.line };
  const steps: Step[] = [
    ...clickSteps(cand, cast, words),
    step(screen.id, api.id, 'ask', write(journeyPhrases.asksApi, words), storyTexts.request, ref),
  ];
  const guard = { S: security?.name ?? pair('', ''), person: words.u };
  steps.push(
    ...handlingSteps(plan, cast, {
      check: write(guardPhrases.checksPerson, guard),
      pass: write(guardPhrases.passes, guard),
      asks: storyTexts.allowed,
      database: database ? journeyDatabaseSteps(reading, database, talker, words) : [],
      queue: null,
    }),
  );
  const shows = write(reading ? journeyPhrases.shows : journeyPhrases.showsDone, words);
  steps.push(answerBack(api, screen), step(screen.id, screen.id, 'show', shows, storyTexts.done));

  const button = cand.button;
  const title = /\p{L}\s+\p{L}/u.test(button)
    ? pair(capitalize(button), capitalize(button))
    : write(journeyPhrases.title, words);
  const summary = write(journeyPhrases.summary, { ...words, end: database?.name ?? words.K });
  const residents = [cast.person, screen, api, security, service, database, sender];
  return {
    id: `journey:${plan.endpoint.method} ${plan.endpoint.path}`,
    kind: 'journey',
    title,
    summary: both((l) => shorten(summary[l], 400)),
    actors: residents.filter((a): a is Actor => a !== null),
    steps,
  };
}

/** The journey scene of a candidate, dropping optional residents until it fits the floor. */
export function journeyScene(cand: JourneyCandidate): Flow {
  let flow: Flow | null = null;
  for (const o of [
    { security: true, sending: true },
    { security: false, sending: true },
    { security: false, sending: false },
  ]) {
    flow = buildJourney(cand, o);
    if (fits(flow)) return flow;
  }
  return flow!;
}
