// Plain two-language names for components, outside services, agents, screens and tool actions,
// taken from the word stock of an apartment building, so that a person without programming
// knowledge understands the floors. A composed label longer than 28 characters in either
// language is never used; each rule falls back to a shorter form.

import type { BilingualText, Layer, ModelComponent, ServiceKind } from '../model';
import { capitalize, collapseSpace } from './text';
import {
  fieldLabel,
  lowerFirst,
  restoreAccents,
  translatePhrase,
  verbNames,
  wordNames,
} from './words';

export const maxLabelLength = 28;

export interface LayerNames {
  pt: string;
  en: string;
  templatePt: string;
  templateEn: string;
}

export const layerNames: Readonly<Record<Layer, LayerNames>> = Object.freeze({
  interface: { pt: 'Telas', en: 'Screens', templatePt: 'Tela de {s}', templateEn: '{S} screen' },
  api: { pt: 'Recepção', en: 'Front desk', templatePt: 'Recepção de {s}', templateEn: '{S} desk' },
  security: {
    pt: 'Porteiro',
    en: 'Doorman',
    templatePt: 'Porteiro de {s}',
    templateEn: '{S} doorman',
  },
  logic: {
    pt: 'Regras do negócio',
    en: 'Business rules',
    templatePt: 'Regras de {s}',
    templateEn: '{S} rules',
  },
  ai: {
    pt: 'Assistente de IA',
    en: 'AI assistant',
    templatePt: 'Assistente de {s}',
    templateEn: '{S} assistant',
  },
  jobs: {
    pt: 'Bastidores',
    en: 'Back office',
    templatePt: 'Bastidores de {s}',
    templateEn: '{S} back office',
  },
  data: { pt: 'Arquivo', en: 'Records', templatePt: 'Arquivo de {s}', templateEn: '{S} records' },
  shared: {
    pt: 'Ajudantes',
    en: 'Helpers',
    templatePt: 'Ajudantes de {s}',
    templateEn: '{S} helpers',
  },
  infra: {
    pt: 'Configuração',
    en: 'Setup',
    templatePt: 'Configuração de {s}',
    templateEn: '{S} setup',
  },
  tests: {
    pt: 'Inspetor',
    en: 'Inspector',
    templatePt: 'Inspetor de {s}',
    templateEn: '{S} inspector',
  },
});

export const serviceKindNames: Readonly<Record<ServiceKind, BilingualText>> = Object.freeze({
  database: { pt: 'Banco de dados', en: 'Database' },
  cache: { pt: 'Memória rápida', en: 'Quick memory' },
  queue: { pt: 'Fila de tarefas', en: 'Task queue' },
  llm: { pt: 'Modelo de IA', en: 'AI model' },
  email: { pt: 'Serviço de e-mail', en: 'E-mail service' },
  payment: { pt: 'Pagamentos', en: 'Payments' },
  messaging: { pt: 'Mensagens', en: 'Messaging' },
  storage: { pt: 'Arquivos', en: 'File storage' },
  auth: { pt: 'Login', en: 'Sign-in' },
  http: { pt: 'Serviço externo', en: 'Outside service' },
});

/**
 * The name of a database whose engine the code does not tell: the kind's own name. Models keep
 * it in Portuguese; wherever it is shown it reads in the page's language.
 */
export const genericDatabaseName = serviceKindNames.database.pt;

/** An outside service's name in both languages. */
export function externalName(service: { name: string }): BilingualText {
  return service.name === genericDatabaseName
    ? { ...serviceKindNames.database }
    : { pt: service.name, en: service.name };
}

function labelTable(rows: readonly (readonly [string, string, string])[]) {
  const m = new Map<string, BilingualText>();
  for (const [words, pt, en] of rows) for (const w of words.split(' ')) m.set(w, { pt, en });
  return m;
}

/** Folder words to the plain name of what lives there. */
export const folderLabels: ReadonlyMap<string, BilingualText> = labelTable([
  ['pages page', 'Páginas', 'Pages'],
  ['components component ui', 'Peças da tela', 'Screen pieces'],
  ['screens screen views view', 'Telas', 'Screens'],
  [
    'routes route router routers controllers controller handlers handler endpoints endpoint ' +
      'api apis urls',
    'Recepção',
    'Front desk',
  ],
  ['middleware middlewares guards', 'Porteiro', 'Doorman'],
  ['services service domain usecases use_cases', 'Regras do negócio', 'Business rules'],
  ['models model entities schemas schema', 'Fichas de dados', 'Data cards'],
  ['repositories repository db database', 'Arquivo', 'Records'],
  ['jobs job workers worker tasks queues', 'Bastidores', 'Back office'],
  ['agent agents ai llm', 'Assistente de IA', 'AI assistant'],
  ['hooks', 'Ajudantes da tela', 'Screen helpers'],
  ['lib libs utils helpers helper common shared', 'Ajudantes', 'Helpers'],
  ['management commands', 'Comandos', 'Commands'],
  ['scripts', 'Rotinas', 'Scripts'],
  ['config settings', 'Configuração', 'Setup'],
  ['tests test spec', 'Inspetor', 'Inspector'],
]);

/** Folder words that never name a subject. */
export const genericFolderWords: ReadonlySet<string> = new Set(
  (
    'routes route router routers controllers controller api apis handlers handler endpoints ' +
    'urls views services service domain core logic usecases use_cases middleware middlewares ' +
    'auth guards security pages page screens components component ui app src frontend backend ' +
    'client server web models model entities db database data repositories repository schemas ' +
    'prisma jobs job workers worker tasks queues agent agents ai llm lib libs utils util ' +
    'helpers helper shared common config infra tests test spec specs packages apps modules ' +
    'features direct hooks types constants styles assets public static scripts docs ' +
    'migrations fixtures mocks stories internal cmd pkg source main index dist build lang ' +
    'i18n management commands'
  ).split(' '),
);

export const agentNoiseWords: ReadonlySet<string> = new Set([
  'agent',
  'agents',
  'assistant',
  'bot',
  'ai',
  'llm',
  'graph',
  'chain',
  'main',
  'index',
  'default',
  'my',
]);

const placeLabels = new Set(['Site', 'Aplicativo', 'Servidor']);
const genericTopFolders = new Set([
  '',
  'src',
  'app',
  'source',
  'backend',
  'frontend',
  'server',
  'web',
  'client',
]);

const fits = (t: BilingualText): boolean =>
  t.pt.length <= maxLabelLength && t.en.length <= maxLabelLength;

const folders = (path: string): string[] => (path === '' ? [] : path.split('/'));

const groupFolder = /^\((\w[\w-]*)\)$/;

function subjectAt(path: string): { word: string; index: number; grouped: boolean } | null {
  const parts = folders(path);
  for (let i = parts.length - 1; i >= 0; i--) {
    const f = parts[i] as string;
    const g = groupFolder.exec(f);
    if (g) {
      const inner = g[1] as string;
      if (inner.length >= 3 && (!genericFolderWords.has(inner) || inner === 'auth')) {
        return { word: inner, index: i, grouped: true };
      }
      continue;
    }
    if (
      f.length >= 3 &&
      !genericFolderWords.has(f) &&
      !/^v\d+$/.test(f) &&
      !/^[[(_.@$]/.test(f) &&
      !f.includes('.')
    ) {
      return { word: f, index: i, grouped: false };
    }
  }
  return null;
}

/** The folder of the path that names its subject, from the last folder back; null when none. */
export function subjectWord(path: string): string | null {
  return subjectAt(path)?.word ?? null;
}

// Labels are asked for the same folder words over and over while components are named.
const wordLabels = new Map<string, BilingualText | null>();

/** Plain two-language words for a folder or identifier text; null when it has no words. */
export function wordLabel(text: string): BilingualText | null {
  let label = wordLabels.get(text);
  if (label === undefined) {
    label = wordLabelOnce(text);
    if (wordLabels.size >= 10_000) wordLabels.clear();
    wordLabels.set(text, label);
  }
  return label === null ? null : { ...label };
}

function wordLabelOnce(text: string): BilingualText | null {
  const words = text
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .split(/[-_.\s]+/)
    .filter((w) => w !== '')
    .map((w) => w.toLowerCase());
  if (words.length === 0) return null;
  const pt: string[] = [];
  const en: string[] = [];
  for (const w of words) {
    const named = wordNames.get(w);
    if (named) {
      pt.push(named.pt);
      en.push(named.en);
      continue;
    }
    const t = translatePhrase(w);
    pt.push(t.pt === w ? restoreAccents(fieldLabel(w, 'pt')) : t.pt);
    en.push(t.en);
  }
  return { pt: pt.join(' '), en: en.join(' ') };
}

export function subjectOfPath(path: string): BilingualText | null {
  const w = subjectWord(path);
  return w === null ? null : wordLabel(w);
}

export function qualifierOfPath(path: string): BilingualText | null {
  const subject = subjectAt(path);
  if (subject === null || subject.grouped) return null;
  const parts = folders(path);
  for (let i = subject.index - 1; i >= 0; i--) {
    const f = parts[i] as string;
    if (f.length >= 3 && !genericFolderWords.has(f)) return wordLabel(f);
  }
  return null;
}

type Labelled = Pick<ModelComponent, 'path' | 'layer'>;

export function layerName(layer: Layer): BilingualText {
  const n = layerNames[layer];
  return { pt: n.pt, en: n.en };
}

export function serviceKindLabel(kind: ServiceKind): BilingualText {
  return { ...serviceKindNames[kind] };
}

export function baseComponentLabel(component: Labelled): BilingualText {
  const parts = folders(component.path);
  for (let i = parts.length - 1; i >= 0; i--) {
    const found = folderLabels.get(parts[i] as string);
    if (found) return { ...found };
  }
  const last = (parts[parts.length - 1] ?? '').toLowerCase();
  const isInfraRoot = component.path === '' && component.layer === 'infra';
  if (genericTopFolders.has(last) && !isInfraRoot) {
    const first = (parts[0] ?? '').toLowerCase();
    if (
      first.includes('front') ||
      first.includes('web') ||
      first.includes('client') ||
      last === 'web' ||
      last === 'client'
    ) {
      return { pt: 'Site', en: 'Website' };
    }
    if (
      first.includes('back') ||
      first.includes('server') ||
      last === 'server' ||
      last === 'backend'
    ) {
      return { pt: 'Servidor', en: 'Server' };
    }
    return { pt: 'Aplicativo', en: 'App' };
  }
  return layerName(component.layer);
}

const fill = (template: string, subject: string): string =>
  template.replace('{s}', subject).replace('{S}', capitalize(subject));

export function subjectComponentLabel(component: Labelled): BilingualText {
  const subject = subjectOfPath(component.path);
  if (subject === null) return baseComponentLabel(component);
  const last = (folders(component.path).pop() ?? '').toLowerCase();
  const commands = last === 'management' || last === 'commands';
  const names = layerNames[component.layer];
  const label = {
    pt: fill(commands ? 'Comandos de {s}' : names.templatePt, subject.pt),
    en: fill(commands ? '{S} commands' : names.templateEn, subject.en),
  };
  return fits(label) ? label : baseComponentLabel(component);
}

const same = (a: BilingualText, b: BilingualText): boolean => a.pt === b.pt && a.en === b.en;

/** The component's label, told apart from the other components that would get the same one. */
export function componentLabel<C extends Labelled>(component: C, all: readonly C[]): BilingualText {
  const n = subjectComponentLabel(component);
  const everyone = all.includes(component) ? all : [...all, component];
  return labelInGroup(
    component,
    n,
    everyone.filter((c) => same(subjectComponentLabel(c), n)),
  );
}

/**
 * The label `componentLabel` gives each of the components, with each one's own label worked
 * out once instead of once for every other component.
 */
export function componentLabels<C extends Labelled>(all: readonly C[]): BilingualText[] {
  const own = all.map(subjectComponentLabel);
  return all.map((c, i) => {
    const n = own[i]!;
    return labelInGroup(
      c,
      { ...n },
      all.filter((_, j) => same(own[j]!, n)),
    );
  });
}

/** The label of a component whose own label `n` the components of `group` share. */
function labelInGroup<C extends Labelled>(
  component: C,
  n: BilingualText,
  group: readonly C[],
): BilingualText {
  if (group.length <= 1) return n;
  if (placeLabels.has(n.pt)) {
    const holder =
      group.find((c) => c.layer === 'interface') ??
      group.find((c) => c.layer !== 'infra') ??
      group[0];
    if (holder === component) return n;
    const names = layerNames[component.layer];
    const layerWordPt = names.templatePt.replace(' de {s}', '');
    const layerWordEn = names.templateEn.replace('{S} ', '');
    const placed = {
      pt: `${layerWordPt} do ${n.pt.toLowerCase()}`,
      en: `${n.en} ${layerWordEn}`,
    };
    const shared = group.some((c) => c !== component && c.layer === component.layer);
    if (fits(placed) && !shared) return placed;
  }
  if (group[0] === component) return n;
  const q = qualifierOfPath(component.path);
  if (q !== null) {
    const base = baseComponentLabel(component);
    const qualified = {
      pt: `${base.pt} do ${q.pt}`,
      en: `${capitalize(q.en)} ${base.en.toLowerCase()}`,
    };
    if (fits(qualified)) return qualified;
  }
  const position = group.indexOf(component) + 1;
  return { pt: `${n.pt} ${position}`, en: `${n.en} ${position}` };
}

const defaultAgent = (): BilingualText => ({ pt: 'Assistente de IA', en: 'AI assistant' });

const identifierPieces = (name: string): string[] =>
  name
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .split(/[^\p{L}\p{N}]+/u)
    .filter((p) => p !== '');

export function agentLabel(
  component: (Labelled & { label?: BilingualText }) | null,
  name: string | null,
): BilingualText {
  if (component !== null && subjectWord(component.path) !== null) {
    return component.label ? { ...component.label } : defaultAgent();
  }
  const pieces = identifierPieces(name ?? '').filter(
    (p) => p.length > 1 && !agentNoiseWords.has(p.toLowerCase()),
  );
  if (pieces.length === 0) return defaultAgent();
  const w = wordLabel(pieces.join(' '));
  if (w === null) return defaultAgent();
  const label = { pt: `Assistente de ${w.pt}`, en: `${capitalize(w.en)} assistant` };
  return fits(label) ? label : defaultAgent();
}

export function screenLabel(title: string): BilingualText | null {
  const t = collapseSpace(title);
  if (t === '' || t.length > 18) return null;
  const label = { pt: `Tela de ${lowerFirst(t)}`, en: `${capitalize(t)} screen` };
  return fits(label) ? label : null;
}

/** A tool's name as a plain action: "search_orders" gives "Buscar pedidos" / "Search orders". */
export function actionLabel(name: string): BilingualText {
  const pieces = identifierPieces(name).map((p) => p.toLowerCase());
  if (pieces.length === 0) return { pt: name, en: name };
  const pt: string[] = [];
  const en: string[] = [];
  pieces.forEach((p, i) => {
    const verb = i === 0 ? verbNames.get(p) : undefined;
    const named = verb ?? wordNames.get(p);
    pt.push(named ? named.pt : p);
    en.push(named ? named.en : p);
  });
  return { pt: capitalize(pt.join(' ')), en: capitalize(en.join(' ')) };
}
