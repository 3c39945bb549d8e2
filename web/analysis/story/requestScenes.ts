// Scenes that start from an HTTP endpoint: a request followed from the screen through the
// parts that handle it and back, and a journey told as what a person does on a page. Also how
// an endpoint path is read (technical or not, its resource, verb and mode).
import type { BilingualText, Endpoint, ExternalService, Lang, ModelComponent } from '../model';
import type { CodeDetails } from '../readers/codeDetails';
import type { Actor, Flow, Step } from '../scene';
import {
  componentActor,
  externalActor,
  personActor as makePersonActor,
  shortSay,
  sendingKinds,
} from '../scene';
import { componentOf, shorten } from '../text/text';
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
  The,
  agree,
  answerBack,
  both,
  downstream,
  handWork,
  returnResult,
  sendOutside,
  ofLayer,
  pair,
  serviceUsedBy,
  step,
  the,
  upstream,
} from './storyContext';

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
  const entry: ActionWord = { verb: pair(pt, en), mode };
  if (undoPt && undoEn) entry.undo = pair(undoPt, undoEn);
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
  for (const w of words.split(' ')) personRoles.set(w, pair(pt, en));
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
  if (m === 'GET') return oneItem(path) ? pair('ver', 'view') : pair('listar', 'list');
  if (m === 'POST') return pair('criar', 'create');
  if (m === 'PUT' || m === 'PATCH') return pair('atualizar', 'update');
  if (m === 'DELETE') return pair('apagar', 'delete');
  return pair('usar', 'use');
}

const isResourceWord = (w: string) =>
  w.length >= 3 && !actionWords.has(w.toLowerCase()) && !signUpWords.has(w.toLowerCase());

function resourceName(word: string): BilingualText {
  const t = word
    .replace(/[^\p{L}\p{N}_-]/gu, '')
    .replace(/[-_]+/g, ' ')
    .trim();
  return t === '' ? pair('dados', 'data') : translatePhrase(t);
}

function lastWord(path: string): string {
  const seg = meaningfulSegments(path);
  const w = (seg[seg.length - 1] ?? path).replace(/[^\p{L}\p{N}_-]/gu, '');
  return w === '' ? 'dados' : w;
}

const capFirst = (t: string) => t.charAt(0).toUpperCase() + t.slice(1);

export interface Meaning {
  verb: BilingualText;
  mode: Mode;
  resource: BilingualText;
  word: string | null;
  title: BilingualText;
}

const titleOf = (verb: BilingualText, resource: BilingualText | null) =>
  both((l) => (resource ? `${capFirst(verb[l])} ${resource[l]}` : capFirst(verb[l])));

const defaultResource = pair('registro', 'record');

/** What an endpoint does, read from its method and path. */
export function endpointMeaning(method: string, path: string): Meaning {
  const seg = meaningfulSegments(path);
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
      const verb = pair('cadastrar', 'sign up');
      return { verb, mode: 'create', resource, word: prior, title: titleOf(verb, resource) };
    }
    const verb = pair('criar', 'create');
    const resource = pair('conta', 'account');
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
}

/** Which parts take part in a request to `endpoint`; null when it has no known API part. */
export function requestPlan(ctx: StoryContext, endpoint: Endpoint): RequestPlan | null {
  const api = ctx.byId.get(endpoint.component);
  if (!api) return null;
  const meaning = endpointMeaning(endpoint.method, endpoint.path);
  const imported = ctx.fileDeps[endpoint.file] ?? [];
  const reachable = (c: ModelComponent) => imported.length === 0 || imported.includes(c.id);
  const details = ctx.details;
  const key = `${endpoint.method} ${endpoint.path}`;
  const call = details?.calls.get(key);
  let screen: ModelComponent | null;
  if (details && details.calls.size > 0) {
    const c = call ? componentOf(call.file, ctx.components) : null;
    screen = c && c.layer === 'interface' ? c : null;
  } else {
    screen = upstream(ctx, api.id, ofLayer('interface'));
  }
  const security = downstream(ctx, api.id, (c) => c.layer === 'security' && reachable(c));
  const service = downstream(ctx, api.id, (c) => c.layer === 'logic' && reachable(c));
  let data = downstream(ctx, (service ?? api).id, ofLayer('data'));
  if (!data && service) data = downstream(ctx, api.id, ofLayer('data'));
  const talker = (service ?? api).id;
  const plan: RequestPlan = {
    endpoint,
    meaning,
    api,
    screen,
    security,
    service,
    data,
    database: serviceUsedBy(ctx, [data?.id, service?.id, api.id], ['database']),
    sender: serviceUsedBy(ctx, [talker, api.id], sendingKinds),
    queue: serviceUsedBy(ctx, [talker, api.id], ['queue']),
    facts: null,
  };
  if (details) {
    const task = details.tasks[0];
    plan.facts = {
      screen: call ? (details.screens.get(call.file) ?? null) : null,
      sent: call?.sent ?? [],
      subject: details.subjects.get(talker)?.[0] ?? null,
      task: task !== undefined ? purposeLabel(task) : null,
      model: findModel(meaning.word ?? '', details.models),
    };
  }
  return plan;
}

// ---------------------------------------------------------------------------------------------
// Grammar of the scene texts

const feminineWords = new Set(['foto', 'moto', 'tribo', 'libido']);

/** Whether a Portuguese noun takes the feminine article. */
export function isFeminine(noun: string): boolean {
  const w = (noun.trim().split(/\s+/)[0] ?? '').toLowerCase();
  return feminineWords.has(w) || /(a|[cçs](ao|ão)|dade|gem|ise|tude)$/.test(w);
}

const aN = (n: string, l: Lang) =>
  l === 'en' ? `${/^[aeiou]/i.test(n) ? 'an' : 'a'} ${n}` : `${isFeminine(n) ? 'uma' : 'um'} ${n}`;
const theN = (n: string, l: Lang) =>
  l === 'en' ? `the ${n}` : `${isFeminine(n) ? 'a' : 'o'} ${n}`;
const theNewN = (n: string, l: Lang) =>
  l === 'en' ? `the new ${n}` : `${isFeminine(n) ? 'a nova' : 'o novo'} ${n}`;
const gOf = (n: string) => (isFeminine(n) ? 'a' : 'o');
const theRes = (res: string, l: Lang) =>
  l === 'en' ? `the ${res}` : `${res.endsWith('as') ? 'as' : 'os'} ${res}`;

/** Portuguese present of a verb phrase, singular or plural. */
export function presentPt(phrase: string, plural: boolean): string {
  const [first = '', ...rest] = phrase.split(' ');
  let v: string;
  if (first.endsWith('uir')) v = first.slice(0, -2) + (plural ? 'em' : 'i');
  else if (first.endsWith('ar')) v = first.slice(0, -2) + (plural ? 'am' : 'a');
  else v = first.slice(0, -2) + (plural ? 'em' : 'e');
  return [v, ...rest].join(' ');
}

/** Portuguese participle of a verb phrase agreeing with a noun. */
export function participlePt(phrase: string, noun: string): string {
  const [first = '', ...rest] = phrase.split(' ');
  const g = gOf(noun);
  let v: string;
  if (first === 'pagar') v = 'pag' + g;
  else if (first === 'aceitar') v = 'aceit' + g;
  else if (first.endsWith('uir')) v = first.slice(0, -2) + 'íd' + g;
  else if (first.endsWith('ar')) v = first.slice(0, -2) + 'ad' + g;
  else v = first.slice(0, -2) + 'id' + g;
  return [v, ...rest].join(' ');
}

export function presentEn(phrase: string, plural: boolean): string {
  if (plural) return phrase;
  const [first = '', ...rest] = phrase.split(' ');
  return [/(s|sh|ch|x|z)$/.test(first) ? first + 'es' : first + 's', ...rest].join(' ');
}

const irregular: Record<string, string> = {
  pay: 'paid',
  send: 'sent',
  cancel: 'cancelled',
  sync: 'synced',
};

export function participleEn(phrase: string): string {
  const [first = '', ...rest] = phrase.split(' ');
  let v: string;
  if (irregular[first]) v = irregular[first];
  else if (first.endsWith('e')) v = first + 'd';
  else if (/[^aeiou]y$/.test(first)) v = first.slice(0, -1) + 'ied';
  else v = first + 'ed';
  return [v, ...rest].join(' ');
}

/** A list of field names that fits in 120 characters: 4, 3, 2 or 1 of them named. */
export function fieldList(fields: string[], lang: Lang): string {
  const labels = fields.map((f) => lowerStart(fieldLabel(f, lang)));
  for (const limit of [4, 3, 2]) {
    const t = listSome(labels, lang, limit);
    if (t.length <= 120) return t;
  }
  const one = listSome(labels, lang, 1);
  return one.length <= 120 ? one : shorten(one, 120);
}

const lowerStart = (t: string) => lowerFirst(t);

// ---------------------------------------------------------------------------------------------
// Request scene

interface Options {
  security: boolean;
  sending: boolean;
  queue: boolean;
}

function buildRequest(plan: RequestPlan, opt: Options): Flow {
  const { meaning, endpoint, facts } = plan;
  const reading = meaning.mode === 'list' || meaning.mode === 'one';
  const screen = plan.screen ? componentActor(plan.screen) : null;
  const api = componentActor(plan.api);
  const security = opt.security && plan.security ? componentActor(plan.security) : null;
  const service = plan.service ? componentActor(plan.service) : null;
  const database = plan.database ? externalActor(plan.database) : null;
  const sender = !reading && opt.sending && plan.sender ? externalActor(plan.sender) : null;
  const queue = !reading && opt.queue && plan.queue ? externalActor(plan.queue) : null;
  const cast: Actor[] = [personActor];
  for (const a of [screen, api, security, service, database, sender, queue]) if (a) cast.push(a);

  const Y = screen?.name;
  const P = api.name;
  const V = service?.name;
  const C = (service ?? api).name;
  const talker = service ?? api;
  const Cid = talker.id;
  const res = meaning.resource;
  const sing = both((l) => singular(res[l]));
  const E = { file: endpoint.file, line: endpoint.line };
  const fieldsFrom = (names: string[]) =>
    names.length > 0 ? both((l) => fieldList(names, l)) : null;
  const steps: Step[] = [];

  if (screen && Y) {
    let text: BilingualText;
    if (!facts)
      text = both((l) =>
        l === 'pt' ? `O usuário usa ${the(Y, l)}` : `The user opens ${the(Y, l)}`,
      );
    else {
      const title = facts.screen?.title ?? null;
      const button =
        meaning.mode === 'create' || meaning.mode === 'update'
          ? (facts.screen?.buttons.find((b) => !neverButton.test(b)) ?? null)
          : null;
      const fields = fieldsFrom(facts.screen?.fields ?? []);
      text = both((l) => {
        const opening =
          title && !Y[l].toLowerCase().includes(title.toLowerCase())
            ? l === 'pt'
              ? `O usuário abre “${title}” ${the(Y, l, 'em')}`
              : `The user opens “${title}” ${the(Y, l, 'em')}`
            : l === 'pt'
              ? `O usuário abre ${the(Y, l)}`
              : `The user opens ${the(Y, l)}`;
        const click = button
          ? l === 'pt'
            ? ` e clica em “${button}”`
            : ` and clicks “${button}”`
          : '';
        const sep = button ? ',' : l === 'pt' ? ' e' : ' and';
        const s = sing[l];
        switch (meaning.mode) {
          case 'list':
            return l === 'pt'
              ? `${opening} para ver ${theRes(res[l], l)}`
              : `${opening} to see ${theRes(res[l], l)}`;
          case 'one':
            return l === 'pt' ? `${opening} para ver ${aN(s, l)}` : `${opening} to see ${aN(s, l)}`;
          case 'delete':
            return l === 'pt'
              ? `${opening} e pede para apagar ${aN(s, l)}`
              : `${opening} and asks to delete ${aN(s, l)}`;
          default: {
            const create = meaning.mode === 'create';
            if (!fields)
              return l === 'pt'
                ? `${opening} para ${create ? 'criar' : 'mudar'} ${aN(s, l)}${click}`
                : `${opening} to ${create ? 'create' : 'change'} ${aN(s, l)}${click}`;
            return l === 'pt'
              ? `${opening}${sep} ${create ? 'preenche' : 'muda'} ${fields[l]}${click}`
              : `${opening}${sep} ${create ? 'fills in' : 'changes'} ${fields[l]}${click}`;
          }
        }
      });
    }
    steps.push(step(personActor.id, screen.id, 'ask', text, pair('clique!', 'click!')));
    let ask: BilingualText;
    if (!facts)
      ask = both((l) =>
        l === 'pt'
          ? `${The(Y, l)} faz um pedido ${the(P, l, 'para')}: ${meaning.verb[l]} ${res[l]}`
          : `${The(Y, l)} sends a request ${the(P, l, 'para')}: ${meaning.verb[l]} ${res[l]}`,
      );
    else {
      const sent = fieldsFrom(facts.sent);
      ask = both((l) => {
        const s = sing[l];
        const a = (sv: string, pv: string) => agree(Y, l, sv, pv);
        switch (meaning.mode) {
          case 'list':
            return l === 'pt'
              ? `${The(Y, l)} ${a('pede', 'pedem')} a lista de ${res[l]} ${the(P, l, 'para')}`
              : `${The(Y, l)} ${a('asks', 'ask')} ${the(P, l)} for the list of ${res[l]}`;
          case 'one':
            return l === 'pt'
              ? `${The(Y, l)} ${a('pede', 'pedem')} ${aN(s, l)} ${the(P, l, 'para')}`
              : `${The(Y, l)} ${a('asks', 'ask')} ${the(P, l)} for ${aN(s, l)}`;
          case 'delete':
            return l === 'pt'
              ? `${The(Y, l)} ${a('pede', 'pedem')} para apagar ${aN(s, l)} ${the(P, l, 'em')}`
              : `${The(Y, l)} ${a('asks', 'ask')} ${the(P, l)} to delete ${aN(s, l)}`;
          case 'update': {
            const part = sent ? ` (${sent[l]})` : '';
            return l === 'pt'
              ? `${The(Y, l)} ${a('envia', 'enviam')} as mudanças${part} ${the(P, l, 'para')}`
              : `${The(Y, l)} ${a('sends', 'send')} the changes${part} ${the(P, l, 'para')}`;
          }
          default: {
            const part = sent ? ` (${sent[l]})` : '';
            return l === 'pt'
              ? `${The(Y, l)} ${a('envia', 'enviam')} ${theNewN(s, l)}${part} ${the(P, l, 'para')}`
              : `${The(Y, l)} ${a('sends', 'send')} ${theNewN(s, l)}${part} ${the(P, l, 'para')}`;
          }
        }
      });
    }
    steps.push(step(screen.id, api.id, 'ask', ask, pair('pedido!', 'request!'), E));
  } else {
    steps.push(
      step(
        personActor.id,
        api.id,
        'ask',
        both((l) =>
          l === 'pt'
            ? `O usuário faz um pedido ${the(P, l, 'para')}: ${meaning.verb[l]} ${res[l]}`
            : `The user sends a request ${the(P, l, 'para')}: ${meaning.verb[l]} ${res[l]}`,
        ),
        pair('pedido!', 'request!'),
        E,
      ),
    );
  }

  if (security) {
    const S = security.name;
    steps.push(
      step(
        api.id,
        security.id,
        'check',
        both((l) =>
          l === 'pt'
            ? `${The(S, l)} ${agree(S, l, 'confere', 'conferem')} se o usuário pode passar ${the(P, l, 'por')}`
            : `${The(S, l)} ${agree(S, l, 'checks', 'check')} if the user can get in ${the(P, l, 'por')}`,
        ),
        pair('pode entrar?', 'allowed in?'),
      ),
      step(
        security.id,
        api.id,
        'reply',
        both((l) =>
          l === 'pt'
            ? `${The(S, l)} ${agree(S, l, 'libera', 'liberam')} o pedido ${the(P, l, 'para')}`
            : `${The(S, l)} ${agree(S, l, 'lets', 'let')} the request through ${the(P, l, 'para')}`,
        ),
        pair('liberado', 'approved'),
      ),
    );
  }
  if (service) steps.push(handWork(api, service));
  if (database) {
    const D = database.name;
    const a = (l: Lang, s: string, p: string) => agree(C, l, s, p);
    const ad = (l: Lang, s: string, p: string) => agree(D, l, s, p);
    let go: BilingualText;
    let back: BilingualText;
    if (!facts) {
      go = both((l) =>
        reading
          ? l === 'pt'
            ? `${The(C, l)} ${a(l, 'busca', 'buscam')} os dados ${the(D, l, 'em')}`
            : `${The(C, l)} ${a(l, 'fetches', 'fetch')} the data ${the(D, l, 'em')}`
          : l === 'pt'
            ? `${The(C, l)} ${a(l, 'guarda', 'guardam')} as mudanças ${the(D, l, 'em')}`
            : `${The(C, l)} ${a(l, 'saves', 'save')} the changes ${the(D, l, 'em')}`,
      );
      back = both((l) =>
        reading
          ? l === 'pt'
            ? `${The(D, l)} ${ad(l, 'entrega', 'entregam')} os dados ${the(C, l, 'para')}`
            : `${The(D, l)} ${ad(l, 'hands', 'hand')} over the data ${the(C, l, 'para')}`
          : l === 'pt'
            ? `${The(D, l)} ${ad(l, 'confirma', 'confirmam')} ${the(C, l, 'para')} que guardou`
            : `${The(D, l)} ${ad(l, 'confirms', 'confirm')} ${the(C, l, 'para')} it's saved`,
      );
    } else {
      const fields = fieldsFrom(facts.sent.length > 0 ? facts.sent : (facts.model?.fields ?? []));
      go = both((l) => {
        const s = sing[l];
        switch (meaning.mode) {
          case 'list':
            return l === 'pt'
              ? `${The(C, l)} ${a(l, 'procura', 'procuram')} ${theRes(res[l], l)} ${the(D, l, 'em')}`
              : `${The(C, l)} ${a(l, 'looks up', 'look up')} ${theRes(res[l], l)} ${the(D, l, 'em')}`;
          case 'one':
            return l === 'pt'
              ? `${The(C, l)} ${a(l, 'procura', 'procuram')} ${theN(s, l)} pedid${gOf(s)} ${the(D, l, 'em')}`
              : `${The(C, l)} ${a(l, 'looks up', 'look up')} the requested ${s} ${the(D, l, 'em')}`;
          case 'update':
            return l === 'pt'
              ? `${The(C, l)} ${a(l, 'atualiza', 'atualizam')} ${theN(s, l)} ${the(D, l, 'em')}`
              : `${The(C, l)} ${a(l, 'updates', 'update')} ${theN(s, l)} ${the(D, l, 'em')}`;
          case 'delete':
            return l === 'pt'
              ? `${The(C, l)} ${a(l, 'apaga', 'apagam')} ${theN(s, l)} ${the(D, l, 'em')}`
              : `${The(C, l)} ${a(l, 'deletes', 'delete')} ${theN(s, l)} ${the(D, l, 'em')}`;
          default: {
            const part = fields ? `: ${fields[l]}` : '';
            return l === 'pt'
              ? `${The(C, l)} ${a(l, 'guarda', 'guardam')} ${theNewN(s, l)} ${the(D, l, 'em')}${part}`
              : `${The(C, l)} ${a(l, 'saves', 'save')} ${theNewN(s, l)} ${the(D, l, 'em')}${part}`;
          }
        }
      });
      back = both((l) => {
        const s = sing[l];
        const confirm = (pt: string, en: string) =>
          l === 'pt'
            ? `${The(D, l)} ${ad(l, 'confirma', 'confirmam')} ${the(C, l, 'para')}: ${theN(s, l)} foi ${pt}${gOf(s)}`
            : `${The(D, l)} ${ad(l, 'confirms', 'confirm')} ${the(C, l, 'para')}: ${theN(s, l)} was ${en}`;
        switch (meaning.mode) {
          case 'list':
            return l === 'pt'
              ? `${The(D, l)} ${ad(l, 'devolve', 'devolvem')} a lista de ${res[l]} ${the(C, l, 'para')}`
              : `${The(D, l)} ${ad(l, 'returns', 'return')} the list of ${res[l]} ${the(C, l, 'para')}`;
          case 'one':
            return l === 'pt'
              ? `${The(D, l)} ${ad(l, 'devolve', 'devolvem')} ${theN(s, l)} pedid${gOf(s)} ${the(C, l, 'para')}`
              : `${The(D, l)} ${ad(l, 'returns', 'return')} the requested ${s} ${the(C, l, 'para')}`;
          case 'update':
            return confirm('atualizad', 'updated');
          case 'delete':
            return confirm('apagad', 'deleted');
          default:
            return confirm('guardad', 'saved');
        }
      });
    }
    steps.push(
      step(
        Cid,
        database.id,
        reading ? 'fetch' : 'save',
        go,
        reading ? pair('os dados?', 'the data?') : pair('guardar', 'save'),
      ),
      step(
        database.id,
        Cid,
        'reply',
        back,
        reading ? pair('aqui está', 'here you go') : pair('guardado!', 'saved!'),
      ),
    );
  }
  if (sender && plan.sender)
    steps.push(sendOutside(talker, sender, plan.sender.kind, facts?.subject ?? null));
  if (queue) {
    const Q = queue.name;
    const task = facts?.task ?? null;
    steps.push(
      step(
        Cid,
        queue.id,
        'queue',
        both((l) => {
          const t = task ? ` ${task[l]}` : '';
          return l === 'pt'
            ? `${The(C, l)} ${agree(C, l, 'deixa', 'deixam')} uma tarefa${t} ${the(Q, l, 'em')}`
            : `${The(C, l)} ${agree(C, l, 'leaves', 'leave')} a task${t} ${the(Q, l, 'em')}`;
        }),
        pair('pra depois', 'for later'),
      ),
    );
  }
  if (service) steps.push(returnResult(service, api));
  if (screen && Y) {
    steps.push(answerBack(api, screen));
    const show = both((l) => {
      const a = agree(Y, l, l === 'pt' ? 'mostra' : 'shows', l === 'pt' ? 'mostram' : 'show');
      const s = sing[l];
      if (!facts)
        return l === 'pt'
          ? `${The(Y, l)} ${a} o resultado na tela`
          : `${The(Y, l)} ${a} the result on the screen`;
      switch (meaning.mode) {
        case 'list':
          return l === 'pt'
            ? `${The(Y, l)} ${a} a lista de ${res[l]}`
            : `${The(Y, l)} ${a} the list of ${res[l]}`;
        case 'one':
          return `${The(Y, l)} ${a} ${theN(s, l)}`;
        case 'update':
          return l === 'pt'
            ? `${The(Y, l)} ${a} que ${theN(s, l)} foi atualizad${gOf(s)}`
            : `${The(Y, l)} ${a} that ${theN(s, l)} was updated`;
        case 'delete':
          return l === 'pt'
            ? `${The(Y, l)} ${a} que ${theN(s, l)} foi apagad${gOf(s)}`
            : `${The(Y, l)} ${a} that ${theN(s, l)} was deleted`;
        default:
          return l === 'pt'
            ? `${The(Y, l)} ${a} que ${theN(s, l)} foi salv${gOf(s)}`
            : `${The(Y, l)} ${a} that ${theN(s, l)} was saved`;
      }
    });
    steps.push(step(screen.id, screen.id, 'show', show, pair('na tela!', 'on screen!')));
  } else {
    steps.push(
      step(
        api.id,
        personActor.id,
        'reply',
        both((l) =>
          l === 'pt'
            ? `${The(P, l)} ${agree(P, l, 'devolve', 'devolvem')} a resposta`
            : `${The(P, l)} ${agree(P, l, 'sends', 'send')} back the answer`,
        ),
        pair('resposta!', 'answer!'),
      ),
    );
  }
  const summary = both((l) => {
    const D = database?.name;
    if (l === 'pt')
      return shorten(
        `O caminho de um pedido para ${meaning.verb.pt} ${res.pt}: ` +
          (Y ? `${the(Y, l, 'de')} ` : '') +
          `até ${the(P, l)}` +
          (V ? `, ${the(V, l)}` : '') +
          (D ? ` e ${the(D, l)}` : '') +
          ', e de volta.',
        400,
      );
    return shorten(
      `How a request to ${meaning.verb.en} ${res.en} travels: ` +
        (Y ? `from ${the(Y, l)} ` : '') +
        `to ${the(P, l)}` +
        (V ? `, ${the(V, l)}` : '') +
        (D ? ` and ${the(D, l)}` : '') +
        ', and back.',
      400,
    );
  });
  return {
    id: `request:${endpoint.method} ${endpoint.path}`,
    kind: 'request',
    title: meaning.title,
    summary,
    actors: cast,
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

function buildJourney(cand: JourneyCandidate, opt: { security: boolean; sending: boolean }): Flow {
  const { plan, meaning } = cand;
  const reading = meaning.mode === 'list' || meaning.mode === 'one';
  const person: Actor = cand.role ? { ...personActor, name: cand.role } : personActor;
  const screen = componentActor(plan.screen!);
  const api = componentActor(plan.api);
  const security = opt.security && plan.security ? componentActor(plan.security) : null;
  const service = plan.service ? componentActor(plan.service) : null;
  const database = plan.database ? externalActor(plan.database) : null;
  const sender = !reading && opt.sending && plan.sender ? externalActor(plan.sender) : null;
  const cast: Actor[] = [person, screen, api];
  for (const a of [security, service, database, sender]) if (a) cast.push(a);

  const U = both((l) =>
    l === 'pt' ? `O ${person.name.pt.toLowerCase()}` : `The ${person.name.en.toLowerCase()}`,
  );
  const u = both((l) => U[l].toLowerCase());
  const W = screen.name;
  const P = api.name;
  const K = (service ?? api).name;
  const talker = service ?? api;
  const Kid = talker.id;
  const sing = both((l) => singular(meaning.resource[l]));
  const segs = plan.endpoint.path.split('/').filter((s) => s !== '');
  const lastRaw = segs[segs.length - 1] ?? '';
  const seg = meaningfulSegments(plan.endpoint.path);
  const one =
    paramChars.test(lastRaw) || actionWords.has((seg[seg.length - 1] ?? '').toLowerCase());
  const object = both((l) => (meaning.mode === 'create' ? aN(sing[l], l) : theN(sing[l], l)));
  const participle = both((l) =>
    l === 'pt' ? participlePt(meaning.verb.pt, sing.pt) : participleEn(meaning.verb.en),
  );
  const steps: Step[] = [];
  const page = cand.page;
  const button = cand.button;

  steps.push(
    step(
      person.id,
      screen.id,
      'ask',
      both((l) =>
        page && !W.pt.toLowerCase().includes(page.toLowerCase())
          ? l === 'pt'
            ? `${U.pt} abre “${page}” ${the(W, l, 'em')}`
            : `${U.en} opens “${page}” ${the(W, l, 'em')}`
          : l === 'pt'
            ? `${U.pt} abre ${the(W, l)}`
            : `${U.en} opens ${the(W, l)}`,
      ),
      pair('abrir', 'open'),
    ),
    step(
      person.id,
      screen.id,
      'ask',
      both((l) =>
        one
          ? l === 'pt'
            ? `${U.pt} clica em “${button}” ${isFeminine(sing.pt) ? 'numa' : 'num'} ${sing.pt}`
            : `${U.en} clicks “${button}” on ${aN(sing.en, l)}`
          : l === 'pt'
            ? `${U.pt} clica em “${button}”`
            : `${U.en} clicks “${button}”`,
      ),
      pair(shortSay(button), shortSay(button)),
    ),
  );
  if (cand.confirm) {
    steps.push(
      step(
        screen.id,
        person.id,
        'ask',
        both((l) =>
          l === 'pt'
            ? `${The(W, l)} ${agree(W, l, 'pergunta', 'perguntam')} se ${u.pt} tem certeza`
            : `${The(W, l)} ${agree(W, l, 'asks', 'ask')} if ${u.en} is sure`,
        ),
        pair('certeza?', 'sure?'),
      ),
      step(
        person.id,
        screen.id,
        'reply',
        both((l) => (l === 'pt' ? `${U.pt} confirma` : `${U.en} confirms`)),
        pair('sim!', 'yes!'),
      ),
    );
  }
  steps.push(
    step(
      screen.id,
      api.id,
      'ask',
      both((l) =>
        l === 'pt'
          ? `${The(W, l)} ${agree(W, l, 'pede', 'pedem')} ${the(P, l, 'para')} ${meaning.verb.pt} ${object.pt}`
          : `${The(W, l)} ${agree(W, l, 'asks', 'ask')} ${the(P, l)} to ${meaning.verb.en} ${object.en}`,
      ),
      pair('pedido!', 'request!'),
      { file: plan.endpoint.file, line: plan.endpoint.line },
    ),
  );
  if (security) {
    const S = security.name;
    steps.push(
      step(
        api.id,
        security.id,
        'check',
        both((l) =>
          l === 'pt'
            ? `${The(S, l)} ${agree(S, l, 'confere', 'conferem')} se ${u.pt} pode fazer isso`
            : `${The(S, l)} ${agree(S, l, 'checks', 'check')} if ${u.en} may do it`,
        ),
        pair('pode?', 'allowed?'),
      ),
      step(
        security.id,
        api.id,
        'reply',
        both((l) =>
          l === 'pt'
            ? `${The(S, l)} ${agree(S, l, 'libera', 'liberam')} o pedido`
            : `${The(S, l)} ${agree(S, l, 'lets', 'let')} the request through`,
        ),
        pair('liberado', 'approved'),
      ),
    );
  }
  if (service) steps.push(handWork(api, service));
  if (database) {
    const D = database.name;
    if (reading) {
      steps.push(
        step(
          Kid,
          database.id,
          'fetch',
          both((l) =>
            l === 'pt'
              ? `${The(K, l)} ${agree(K, l, 'procura', 'procuram')} ${theN(sing.pt, l)} ${the(D, l, 'em')}`
              : `${The(K, l)} ${agree(K, l, 'looks up', 'look up')} ${theN(sing.en, l)} ${the(D, l, 'em')}`,
          ),
          pair('os dados?', 'the data?'),
        ),
        step(
          database.id,
          Kid,
          'reply',
          both((l) =>
            l === 'pt'
              ? `${The(D, l)} ${agree(D, l, 'devolve', 'devolvem')} ${theN(sing.pt, l)} ${the(K, l, 'para')}`
              : `${The(D, l)} ${agree(D, l, 'returns', 'return')} ${theN(sing.en, l)} ${the(K, l, 'para')}`,
          ),
          pair('aqui está', 'here you go'),
        ),
      );
    } else {
      steps.push(
        step(
          Kid,
          database.id,
          'save',
          both((l) =>
            l === 'pt'
              ? `${The(K, l)} ${presentPt(meaning.verb.pt, agree(K, l, 's', 'p') === 'p')} ${theN(sing.pt, l)} ${the(D, l, 'em')}`
              : `${The(K, l)} ${presentEn(meaning.verb.en, agree(K, l, 's', 'p') === 'p')} ${theN(sing.en, l)} ${the(D, l, 'em')}`,
          ),
          pair('guardar', 'save'),
        ),
        step(
          database.id,
          Kid,
          'reply',
          both((l) =>
            l === 'pt'
              ? `${The(D, l)} ${agree(D, l, 'confirma', 'confirmam')} ${the(K, l, 'para')}: ${theN(sing.pt, l)} foi ${participle.pt}`
              : `${The(D, l)} ${agree(D, l, 'confirms', 'confirm')} ${the(K, l, 'para')}: ${theN(sing.en, l)} was ${participle.en}`,
          ),
          pair('feito!', 'done!'),
        ),
      );
    }
  }
  if (sender && plan.sender)
    steps.push(sendOutside(talker, sender, plan.sender.kind, plan.facts?.subject ?? null));
  if (service) steps.push(returnResult(service, api));
  steps.push(
    answerBack(api, screen),
    step(
      screen.id,
      screen.id,
      'show',
      both((l) => {
        const a = agree(W, l, l === 'pt' ? 'mostra' : 'shows', l === 'pt' ? 'mostram' : 'show');
        if (reading) return `${The(W, l)} ${a} ${theN(sing[l], l)}`;
        return l === 'pt'
          ? `${The(W, l)} ${a} que ${theN(sing.pt, l)} foi ${participle.pt}`
          : `${The(W, l)} ${a} that ${theN(sing.en, l)} was ${participle.en}`;
      }),
      pair('pronto!', 'done!'),
    ),
  );

  const title = /\p{L}\s+\p{L}/u.test(button)
    ? pair(capFirst(button), capFirst(button))
    : both((l) =>
        l === 'pt'
          ? `${U.pt} ${presentPt(meaning.verb.pt, false)} ${aN(sing.pt, l)}`
          : `${U.en} ${presentEn(meaning.verb.en, false)} ${aN(sing.en, l)}`,
      );
  const D = database?.name;
  const summary = both((l) =>
    l === 'pt'
      ? shorten(
          `O caminho de quem usa o sistema para ${meaning.verb.pt} ${aN(sing.pt, l)}: ` +
            (page ? `da página “${page}”` : the(W, l, 'de')) +
            `, pelo botão “${button}”, até ` +
            (D ? the(D, l) : the(K, l)) +
            ', e de volta.',
          400,
        )
      : shorten(
          `The path of a person who wants to ${meaning.verb.en} ${aN(sing.en, l)}: from ` +
            (page ? `the “${page}” page` : the(W, l)) +
            `, through the “${button}” button, to ` +
            (D ? the(D, l) : the(K, l)) +
            ', and back.',
          400,
        ),
  );
  return {
    id: `journey:${plan.endpoint.method} ${plan.endpoint.path}`,
    kind: 'journey',
    title,
    summary,
    actors: cast,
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
