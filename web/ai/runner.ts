// The page's side of the assistant's requests to use the app: the person's permission (kept
// only while the page lives), the checks and the work of each action through the studio's and
// the shell's controllers, and the runner that takes pending requests from the exchange folder
// once a second, claims them, runs them and writes the answers back.
//
// Every refusal is a Portuguese sentence for the assistant. An action that is withdrawn (the
// permission changes, the runner stops, the shell goes away) stops at its next step: the
// cancel check runs again after every wait.
import type { ProjectModel } from '../analysis/model';
import { invoke, type Call } from '../shell/bridge';
import {
  shellController,
  studioController,
  type ExportFormat,
  type StudioController,
  type StudioTab,
} from '../studio/controllers';
import { applyEdits, defaultNaming, type Naming, type Override } from '../analysis/edits';
import {
  loadCallToAction,
  maxCta,
  maxLink,
  saveCallToAction,
  type CallToAction,
} from '../studio/share-kit';
import { localOwner, recentFolders, reopenFolder } from '../studio/sources/local';
import { mcpStatus, MCP_OFF_EVENT } from './mcp';
import type { Lang } from '../analysis/bilingual';

export const ALLOW_EVENT = 'brindlecote:ia-usa-app';
export const ACTION_ERROR_EVENT = 'brindlecote:action-error';

/** What the desktop shell lends the runner: navigation and the language. */
export interface ShellController {
  lang: Lang;
  go: (route: string) => void;
  setLang: (lang: Lang) => void;
}

export const aiActions = [
  'estado_app',
  'listar_pastas_recentes',
  'abrir_projeto',
  'ler_projeto',
  'ir_para',
  'editar_apresentacao',
  'exportar',
  'mudar_idioma',
] as const;
export type AiAction = (typeof aiActions)[number];

export const aiMessages = {
  notObject: 'Os argumentos precisam ser um objeto.',
  unknownKey: 'Argumento desconhecido ou não permitido.',
  noStudio: 'Abra um projeto no estúdio primeiro. Login é feito pela pessoa.',
  stillReading: 'O projeto ainda está sendo lido. Consulte estado_app.',
  notAllowed:
    'Ligue "Deixar a IA usar o app" no painel "Integrar com IA", na barra de baixo do Brindlecote. A permissão vale até o app fechar.',
  integrationOff: 'Integração com IA desligada. Ligue em "Integrar com IA" no app.',
  cancelled: 'Pedido cancelado: o app ou a permissão foi fechado.',
  busy: 'Outra ação da IA está em andamento. Consulte estado_app e espere terminar.',
  readNotBoolean: 'ler precisa ser boolean.',
  ambiguous: 'Pasta recente ausente ou com nome ambíguo. Abra-a manualmente.',
  notRepo: 'Use dono/repo do GitHub ou o nome exato de uma pasta de listar_pastas_recentes.',
  notOpened: 'O projeto não abriu. Confira o acesso no app; a IA não faz login.',
  readFailed: 'Não deu para ler o projeto: ',
  savedFile: 'Uma apresentação salva não pode ser lida de novo.',
  badScene: 'Cena desconhecida, escondida ou fora da aba present.',
  readFirst: 'Leia o projeto primeiro.',
  sceneList: ': use uma lista de ids de cenas.',
  badLink: 'link precisa começar com https:// ou http://.',
  badFeature: 'funcionalidade: use o id numérico de estado_app.',
  featureOnlySocial: 'funcionalidade só vale para video_curto, carrossel e legenda.',
  exportStarted: 'A exportação começou. O Salvar como continua com a pessoa; acompanhe o app.',
  exportLate: 'A exportação não começou a tempo.',
} as const;

// ---------------------------------------------------------------------------------------------
// The permission

let aiAllowed = false;
let allowGeneration = 0;
let actionBusy = false;

export function isAiAllowed(): boolean {
  return aiAllowed;
}

/** Sets the permission; any change, even off and on again, cancels every running action. */
export function setAiAllowed(on: boolean): void {
  aiAllowed = on;
  allowGeneration += 1;
  window.dispatchEvent(new CustomEvent(ALLOW_EVENT, { detail: on }));
}

// ---------------------------------------------------------------------------------------------
// Argument checks

const fail = (message: string): never => {
  throw new Error(message);
};

type Args = Record<string, unknown>;

function objectArgs(value: unknown): Args {
  if (typeof value !== 'object' || value === null || Array.isArray(value))
    fail(aiMessages.notObject);
  return value as Args;
}

function allowedKeys(value: Args, keys: readonly string[]): void {
  for (const key of Object.keys(value)) if (!keys.includes(key)) fail(aiMessages.unknownKey);
}

function text(value: unknown, field: string, limit = 2000): string {
  if (typeof value !== 'string' || value.trim() === '' || value.length > limit) {
    fail(`${field}: texto inválido (máximo ${limit} caracteres).`);
  }
  return value as string;
}

function choice<T extends string>(value: unknown, values: readonly T[], field: string): T {
  if (typeof value !== 'string' || !values.includes(value as T)) {
    fail(`${field}: use ${values.join(', ')}.`);
  }
  return value as T;
}

function openStudio(): StudioController {
  const studio = studioController();
  if (!studio) return fail(aiMessages.noStudio);
  if (studio.analyzing) fail(aiMessages.stillReading);
  return studio;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const ownerPattern = /^[A-Za-z0-9](?:[A-Za-z0-9-]{0,37}[A-Za-z0-9])?$/;
const repoPattern = /^[A-Za-z0-9_.-]{1,100}$/;

/** True for "owner/repo" as the code host allows them. */
export function isGitHubRepo(text: string): boolean {
  const slash = text.indexOf('/');
  if (slash < 0) return false;
  const owner = text.slice(0, slash);
  const repo = text.slice(slash + 1);
  return ownerPattern.test(owner) && repoPattern.test(repo) && repo !== '.' && repo !== '..';
}

// ---------------------------------------------------------------------------------------------
// Running one action

/** The span left to answer a request before the server stops waiting for it. */
const ANSWER_MARGIN_MS = 1500;
/** No request window is longer than this; a later deadline read from a request is cut to it. */
const LONGEST_WINDOW_MS = 60_000;

/** When an action must have given its answer, from the request's end; bounded to a sane span. */
export function answerDeadline(expiraEm: unknown, now: number = Date.now()): number {
  const end = typeof expiraEm === 'number' && Number.isFinite(expiraEm) ? expiraEm : now;
  return Math.max(now, Math.min(end, now + LONGEST_WINDOW_MS) - ANSWER_MARGIN_MS);
}

interface Context {
  /** Throws the cancellation text unless the request is still allowed. */
  check: () => void;
  stillAllowed: () => boolean;
  shell: () => ShellController;
  /** When the answer must be written (ms since the epoch); Infinity when no window is known. */
  deadline: number;
}

/**
 * Checks and performs one of the assistant's requests. Resolves with the answer, or rejects with
 * an Error whose message (Portuguese) goes back to the assistant. `alive` says whether the
 * caller still wants the result; `deadline` is when the answer must be written at the latest.
 */
export async function runAiAction(
  acao: unknown,
  args: unknown,
  alive: () => boolean = () => true,
  deadline = Infinity,
): Promise<unknown> {
  const generation = allowGeneration;
  if (!aiAllowed) fail(aiMessages.notAllowed);
  let on: boolean;
  try {
    on = (await mcpStatus()).ligado === true;
  } catch {
    on = false;
  }
  if (!on) fail(aiMessages.integrationOff);

  const stillAllowed = () =>
    alive() &&
    generation === allowGeneration &&
    aiAllowed &&
    shellController<ShellController>() !== null;
  const check = () => {
    if (!stillAllowed()) fail(aiMessages.cancelled);
  };
  const shell = () => {
    const s = shellController<ShellController>();
    if (!s) return fail(aiMessages.cancelled);
    return s;
  };
  check();

  const action = choice(acao, aiActions, 'Ação');
  const input = objectArgs(args);
  const context: Context = { check, stillAllowed, shell, deadline };
  const changes = action !== 'estado_app' && action !== 'listar_pastas_recentes';
  if (!changes) return perform(action, input, context);
  if (actionBusy) fail(aiMessages.busy);
  actionBusy = true;
  try {
    return await perform(action, input, context);
  } finally {
    actionBusy = false;
  }
}

async function perform(action: AiAction, args: Args, c: Context): Promise<unknown> {
  switch (action) {
    case 'estado_app':
      allowedKeys(args, []);
      return appState(c.shell().lang);
    case 'listar_pastas_recentes': {
      allowedKeys(args, []);
      const list = await recentFolders();
      c.check();
      return list.map((f) => ({ nome: f.name, existe: f.exists }));
    }
    case 'abrir_projeto':
      return openProject(args, c);
    case 'ler_projeto': {
      allowedKeys(args, []);
      const studio = openStudio();
      if (!studio.readable) fail(aiMessages.savedFile);
      const error = await studio.analyze();
      c.check();
      if (error !== null) fail(aiMessages.readFailed + error);
      return { lido: true };
    }
    case 'ir_para':
      return goTo(args);
    case 'editar_apresentacao':
      return editPresentation(args);
    case 'exportar':
      return exportNow(args, c);
    case 'mudar_idioma': {
      allowedKeys(args, ['idioma']);
      const idioma = choice(args.idioma, ['pt', 'en'] as const, 'idioma');
      c.shell().setLang(idioma);
      return { idioma };
    }
  }
}

function appState(shellLang: Lang) {
  const studio = studioController();
  const model = studio?.model ?? null;
  const lang = studio?.lang ?? shellLang;
  const flows = studio ? applyEdits(studio.flows, studio.edits) : [];
  return {
    projeto: studio?.project ?? null,
    idioma: shellLang,
    aba: studio?.tab ?? null,
    lido: model !== null,
    lendo: studio?.analyzing ?? false,
    cena: studio?.scene ?? null,
    cenas: flows.map((f) => ({
      id: f.id,
      titulo: f.title[lang],
      escondida: studio?.edits.hidden.includes(f.id) ?? false,
      passos: f.steps.length,
    })),
    funcionalidades: (model?.guides ?? []).map((g, i) => ({
      id: i,
      nome: g.name[lang],
      ...(g.scene ? { cena: g.scene } : {}),
    })),
  };
}

async function openProject(args: Args, c: Context) {
  allowedKeys(args, ['projeto', 'ler']);
  const projeto = text(args.projeto, 'projeto', 255);
  if (args.ler !== undefined && typeof args.ler !== 'boolean') fail(aiMessages.readNotBoolean);
  const folders = await recentFolders();
  c.check();
  const matches = folders.flatMap((f, index) => (f.name === projeto ? [{ f, index }] : []));
  let route: string;
  if (matches.length > 0) {
    const only = matches.length === 1 ? matches[0] : undefined;
    if (!only || !only.f.exists) return fail(aiMessages.ambiguous);
    const folder = await reopenFolder(only.index);
    c.check();
    route = `/studio/${localOwner}/${encodeURIComponent(folder.name)}`;
  } else {
    if (!isGitHubRepo(projeto)) fail(aiMessages.notRepo);
    route = `/studio/${projeto}`;
  }
  c.shell().go(route);
  const started = Date.now();
  while (studioController()?.project !== projeto) {
    c.check();
    if (Date.now() - started >= 10_000) fail(aiMessages.notOpened);
    await sleep(50);
  }
  c.check();
  if (args.ler === true) {
    const studio = openStudio();
    const error = await studio.analyze();
    c.check();
    if (error !== null) fail(aiMessages.readFailed + error);
  }
  return { projeto, lido: (studioController()?.model ?? null) !== null };
}

function goTo(args: Args) {
  const studio = openStudio();
  allowedKeys(args, ['aba', 'cena']);
  const aba = choice(args.aba, studio.tabs, 'aba');
  const cena = args.cena === undefined ? null : text(args.cena, 'cena');
  if (cena !== null) {
    const known = studio.flows.some((f) => f.id === cena) && !studio.edits.hidden.includes(cena);
    if (aba !== 'present' || !known) fail(aiMessages.badScene);
  }
  studio.navigate(aba as StudioTab, cena ?? undefined);
  return { aba, cena };
}

/** Merges one field of renames ({id: text | {pt?, en?}}) over `current`; throws on the first fault. */
function mergeOverrides(
  value: unknown,
  field: string,
  known: ReadonlySet<string>,
  lang: Lang,
  current: Record<string, Override>,
): Record<string, Override> {
  const out = { ...current };
  for (const [key, given] of Object.entries(objectArgs(value))) {
    if (!known.has(key)) fail(`${field}: id desconhecido: ${key}`);
    let sides: Override;
    if (typeof given === 'string') {
      sides = { [lang]: text(given, field) };
    } else {
      const obj = objectArgs(given);
      allowedKeys(obj, ['pt', 'en']);
      if (Object.keys(obj).length === 0) fail(`${field}: informe pt ou en.`);
      sides = {};
      if (obj.pt !== undefined) sides.pt = text(obj.pt, field);
      if (obj.en !== undefined) sides.en = text(obj.en, field);
    }
    out[key] = { ...out[key], ...sides };
  }
  return out;
}

function sceneIds(value: unknown, field: string, flows: ReadonlySet<string>): string[] {
  if (!Array.isArray(value) || !value.every((v) => typeof v === 'string' && flows.has(v))) {
    fail(field + aiMessages.sceneList);
  }
  return value as string[];
}

function editPresentation(args: Args) {
  const studio = openStudio();
  const model: ProjectModel | null = studio.model;
  if (!model) return fail(aiMessages.readFirst);
  allowedKeys(args, [
    'nomes',
    'titulos',
    'passos',
    'esconder',
    'mostrar',
    'nomenclatura',
    'chamada',
    'link',
  ]);
  const edits = studio.edits;
  const next = {
    ...edits,
    actors: { ...edits.actors },
    titles: { ...edits.titles },
    steps: { ...edits.steps },
    hidden: [...edits.hidden],
  };
  const flowIds = new Set(studio.flows.map((f) => f.id));
  const lang = studio.lang;
  if (args.nomes !== undefined) {
    const ids = new Set([
      ...model.components.map((c) => c.id),
      ...model.externals.map((e) => e.id),
    ]);
    next.actors = mergeOverrides(args.nomes, 'nomes', ids, lang, next.actors);
  }
  if (args.titulos !== undefined) {
    next.titles = mergeOverrides(args.titulos, 'titulos', flowIds, lang, next.titles);
  }
  if (args.passos !== undefined) {
    const stepIds = new Set(studio.flows.flatMap((f) => f.steps.map((_, i) => `${f.id}#${i}`)));
    next.steps = mergeOverrides(args.passos, 'passos', stepIds, lang, next.steps);
  }
  if (args.esconder !== undefined) {
    for (const id of sceneIds(args.esconder, 'esconder', flowIds)) {
      if (!next.hidden.includes(id)) next.hidden.push(id);
    }
  }
  if (args.mostrar !== undefined) {
    const shown = new Set(sceneIds(args.mostrar, 'mostrar', flowIds));
    next.hidden = next.hidden.filter((id) => !shown.has(id));
  }
  if (args.nomenclatura !== undefined) {
    const given = objectArgs(args.nomenclatura);
    allowedKeys(given, ['parts', 'tools', 'services']);
    const naming: Naming = { ...defaultNaming, ...edits.naming };
    for (const [key, style] of Object.entries(given)) {
      naming[key as keyof Naming] = choice(style, ['plain', 'code'] as const, 'nomenclatura');
    }
    next.naming = naming;
  }
  let pair: CallToAction | null = null;
  const limited = (value: unknown, field: string, limit: number): string => {
    if (typeof value !== 'string' || value.length > limit) {
      fail(`${field}: texto de até ${limit} caracteres.`);
    }
    return value as string;
  };
  if (args.chamada !== undefined || args.link !== undefined) {
    pair = { ...loadCallToAction(studio.project) };
    if (args.chamada !== undefined) pair.cta = limited(args.chamada, 'chamada', maxCta);
    if (args.link !== undefined) {
      pair.link = limited(args.link, 'link', maxLink);
      if (pair.link !== '' && !/^https?:\/\/\S+$/i.test(pair.link)) fail(aiMessages.badLink);
    }
  }
  // Every check has passed: only now does anything change.
  studio.setEdits(next);
  if (pair) saveCallToAction(studio.project, pair);
  return { editado: true };
}

const formats = ['slides', 'video', 'apresentacao', 'video_curto', 'carrossel', 'legenda'] as const;
const socialFormats: readonly string[] = ['video_curto', 'carrossel', 'legenda'];

async function exportNow(args: Args, c: Context) {
  allowedKeys(args, ['formato', 'funcionalidade']);
  const formato = choice(args.formato, formats, 'formato');
  const studio = openStudio();
  if (!studio.model) return fail(aiMessages.readFirst);
  let feature: number | undefined;
  if (socialFormats.includes(formato)) {
    const f = args.funcionalidade;
    const guides = studio.model.guides ?? [];
    if (typeof f !== 'number' || !Number.isInteger(f) || f < 0 || f >= guides.length) {
      fail(aiMessages.badFeature);
    }
    feature = f as number;
  } else if (args.funcionalidade !== undefined) {
    fail(aiMessages.featureOnlySocial);
  }
  const started = { situacao: 'iniciado', formato, mensagem: aiMessages.exportStarted };

  // The server stops waiting at the request's end. The export may wait longer for the player
  // or for the person's save dialog, so the answer is given before that end: an export still
  // waiting for a player is stopped and refused, a saved presentation waiting on the person's
  // dialog has started. Either way the assistant never hears "still working" about an export
  // that then goes on by itself.
  let late = false;
  const inTime = () => !late && c.stillAllowed();
  const run = studio.export(formato as ExportFormat, feature, inTime);
  if (!Number.isFinite(c.deadline)) {
    await run;
    c.check();
    return started;
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  const deadline = new Promise<'late'>((resolve) => {
    timer = setTimeout(() => resolve('late'), Math.max(0, c.deadline - Date.now()));
  });
  try {
    const outcome = await Promise.race([run.then(() => 'done' as const), deadline]);
    if (outcome === 'late') {
      late = true;
      // The export's own refusal, if any, comes too late for anyone to read.
      run.catch(() => {});
      if (formato === 'apresentacao') return started;
      fail(aiMessages.exportLate);
    }
  } finally {
    clearTimeout(timer);
  }
  c.check();
  return started;
}

// ---------------------------------------------------------------------------------------------
// The runner

const notices: Record<string, string> = {
  estado_app: 'consultou o estado do app',
  listar_pastas_recentes: 'consultou as pastas recentes',
  abrir_projeto: 'abriu o projeto',
  ler_projeto: 'leu o projeto',
  ir_para: 'mudou de aba ou cena',
  editar_apresentacao: 'editou a apresentação',
  exportar: 'iniciou a exportação',
  mudar_idioma: 'mudou o idioma',
};

interface Pedido {
  id?: unknown;
  acao?: unknown;
  args?: unknown;
  criadoEm?: unknown;
  expiraEm?: unknown;
  situacao?: unknown;
}

// Ids this page is claiming or running: a later cycle passes over them rather than asking again.
const inFlight = new Set<string>();

/** One pass over the pending requests; never rejects. */
export async function runCycle(
  desde: number,
  alive: () => boolean,
  notify: (text: string) => void,
  call: Call = invoke,
): Promise<void> {
  let list: Pedido[];
  try {
    const answer = await call('mcp_requests', { desde });
    list = Array.isArray(answer) ? (answer as Pedido[]) : [];
  } catch {
    return;
  }
  for (const request of list) {
    if (!alive()) return;
    const { id, criadoEm, expiraEm } = request;
    if (typeof id !== 'string' || inFlight.has(id)) continue;
    if (request.situacao !== 'pendente') continue;
    if (typeof criadoEm !== 'number' || criadoEm < desde) continue;
    if (typeof expiraEm !== 'number' || !(expiraEm > Date.now())) continue;
    inFlight.add(id);
    try {
      let claimed: unknown;
      try {
        claimed = await call('mcp_request_set', {
          id,
          desde,
          situacao: 'fazendo',
          resultado: null,
          mensagem: null,
        });
      } catch {
        return;
      }
      if (claimed !== true) continue;
      await runClaimed(request, id, desde, alive, notify, call);
    } finally {
      inFlight.delete(id);
    }
  }
}

async function runClaimed(
  request: Pedido,
  id: string,
  desde: number,
  alive: () => boolean,
  notify: (text: string) => void,
  call: Call,
): Promise<void> {
  const acao = typeof request.acao === 'string' ? request.acao : String(request.acao);
  let ok = true;
  let answer: unknown = null;
  let message = '';
  try {
    answer = await runAiAction(request.acao, request.args, alive, answerDeadline(request.expiraEm));
  } catch (error) {
    ok = false;
    message = error instanceof Error ? error.message : String(error);
  }
  notify(
    ok ? `🤖 A IA ${notices[acao] ?? 'concluiu uma ação'}.` : `🤖 A IA tentou ${acao}: ${message}`,
  );
  try {
    await call('mcp_request_set', {
      id,
      desde,
      situacao: ok ? 'feito' : 'erro',
      resultado: ok ? (answer ?? null) : null,
      mensagem: ok ? null : message,
    });
  } catch {
    notify(
      `🤖 ${ok ? 'A ação foi feita' : 'A ação não foi feita'}, mas a resposta não chegou à IA (falha ao gravar a caixa de pedidos).`,
    );
  }
}

/** Starts taking requests once a second; returns the stop function. */
export function startActionRunner(notify: (text: string) => void, call: Call = invoke): () => void {
  const desde = Date.now();
  let alive = true;
  const isAlive = () => alive;
  const cycle = () => {
    if (alive) void runCycle(desde, isAlive, notify, call);
  };
  const onOff = () => setAiAllowed(false);
  const onError = (event: Event) =>
    notify(`🤖 ${String((event as CustomEvent<unknown>).detail ?? '')}`);
  window.addEventListener(MCP_OFF_EVENT, onOff);
  window.addEventListener(ACTION_ERROR_EVENT, onError);
  cycle();
  const timer = setInterval(cycle, 1000);
  return () => {
    alive = false;
    clearInterval(timer);
    window.removeEventListener(MCP_OFF_EVENT, onOff);
    window.removeEventListener(ACTION_ERROR_EVENT, onError);
  };
}
