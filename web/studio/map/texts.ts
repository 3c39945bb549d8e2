// The map tab's texts in both languages, with the band names, the service kinds and the agent
// panel's words.
import type { BilingualText, ServiceKind } from '../../analysis/model';
import type { BandKey } from './layout';
import { bilingual as t } from '../../analysis/bilingual';

export const mapTexts = {
  board: t('Architecture map', 'Mapa da arquitetura'),
  boardHelp: t(
    'Drag to move, scroll to zoom, arrow keys to move',
    'Arraste para mover, use a roda do mouse para aproximar e as setas do teclado',
  ),
  zoomOut: t('Zoom out', 'Afastar'),
  zoomIn: t('Zoom in', 'Aproximar'),
  fit: t('Fit', 'Ajustar'),
  truncated: t(
    'The repository is too big to read whole, so the map covers {analyzed} of {files} files.',
    'O repositório é grande demais para ser lido por inteiro, então o mapa cobre {analyzed} de {files} arquivos.',
  ),
  highlight: t('Highlight', 'Destaque'),
  none: t('None', 'Nenhum'),
  heat: t('Commit heat', 'Calor dos commits'),
  commit: t('Selected commit', 'Commit selecionado'),
  showTests: t('Show tests', 'Mostrar testes'),
  compute: t('Compute', 'Calcular'),
  counting: t('Counting the recent changes…', 'Contando as mudanças recentes…'),
  computeLead: t('See where the code changes most often.', 'Veja onde o código mais muda.'),
  less: t('less', 'menos'),
  more: t('more', 'mais'),
  lastCommits: t('last {n} commits', 'últimos {n} commits'),
  pickCommit: t('Pick a commit in the Commits tab.', 'Escolha um commit na aba Commits.'),
  showingCommit: t('Showing the commit: ', 'Mostrando o commit: '),
  noParts: t(
    "We haven't found any parts in this project to draw yet.",
    'Ainda não encontramos partes neste projeto para desenhar.',
  ),
  entryPoint: t('entry point', 'ponto de entrada'),
  hasAgent: t('has an agent', 'tem um agente'),
  panelHint: t(
    'Click a part to see what it does and what it connects to.',
    'Clique em uma peça para ver o que ela faz e com o que se conecta.',
  ),
  close: t('Close details', 'Fechar detalhes'),
  folder: t('Folder', 'Pasta'),
  root: t('Project root', 'Raiz do projeto'),
  direct: t(
    'Only the files directly inside this folder.',
    'Só os arquivos diretamente dentro desta pasta.',
  ),
  technologies: t('Technologies', 'Tecnologias'),
  lines: t('lines', 'linhas'),
  startsHere: t('starts here', 'a execução começa aqui'),
  recentChanges: t('Recent changes', 'Mudanças recentes'),
  changedLines: t('lines in the commits looked at', 'linhas nos commits analisados'),
  uses: t('Uses', 'Usa'),
  usedBy: t('Used by', 'É usado por'),
  endpoints: t('Endpoints', 'Rotas'),
  agents: t('Agents', 'Agentes'),
  seeDecides: t('See how it decides', 'Ver como decide'),
  hideDecides: t('Hide how it decides', 'Ocultar como decide'),
} satisfies Record<string, BilingualText>;

/** Singular and plural words of the header's counts and the panel's file count. */
export const countWords = {
  parts: [t('part', 'parte'), t('parts', 'partes')],
  connections: [t('connection', 'conexão'), t('connections', 'conexões')],
  routes: [t('route', 'rota'), t('routes', 'rotas')],
  agents: [t('agent', 'agente'), t('agents', 'agentes')],
  files: [t('file', 'arquivo'), t('files', 'arquivos')],
} satisfies Record<string, [BilingualText, BilingualText]>;

export const bandNames: Readonly<Record<BandKey, BilingualText>> = {
  interface: t('Screens', 'Telas'),
  api: t('API', 'API'),
  security: t('Security', 'Segurança'),
  logic: t('Business logic', 'Regras de negócio'),
  ai: t('Artificial intelligence', 'Inteligência artificial'),
  jobs: t('Background jobs', 'Tarefas em segundo plano'),
  data: t('Data', 'Dados'),
  shared: t('Shared', 'Compartilhado'),
  infra: t('Infrastructure', 'Infraestrutura'),
  tests: t('Tests', 'Testes'),
  external: t('External services', 'Serviços externos'),
};

export const bandFills: Readonly<Record<BandKey, string>> = {
  interface: '#fdebe3',
  api: '#e6f0fc',
  security: '#ffe9ec',
  logic: '#ece8fb',
  ai: '#f3e6fb',
  jobs: '#fff4d6',
  data: '#e3f3ea',
  shared: '#eef0f5',
  infra: '#e9eef2',
  tests: '#f3f3f1',
  external: '#e4f2f7',
};

export const serviceKinds: Readonly<Record<ServiceKind, { icon: string; name: BilingualText }>> = {
  database: { icon: '🗄️', name: t('Database', 'Banco de dados') },
  cache: { icon: '⚡', name: t('Cache', 'Cache') },
  queue: { icon: '📬', name: t('Queue', 'Fila') },
  llm: { icon: '🤖', name: t('AI model', 'Modelo de IA') },
  email: { icon: '✉️', name: t('E-mail', 'E-mail') },
  payment: { icon: '💳', name: t('Payments', 'Pagamentos') },
  messaging: { icon: '💬', name: t('Messaging', 'Mensagens') },
  storage: { icon: '📦', name: t('Files', 'Arquivos') },
  auth: { icon: '🔐', name: t('Sign-in', 'Login') },
  http: { icon: '🌐', name: t('Web service', 'Serviço web') },
};

const locales = { pt: 'pt-BR', en: 'en' } as const;

/** A number in the locale's grouping. */
export const grouped = (n: number, lang: 'pt' | 'en'): string =>
  new Intl.NumberFormat(locales[lang]).format(n);

/** A count and its singular or plural word. */
export function counted(
  n: number,
  words: readonly [BilingualText, BilingualText],
  lang: 'pt' | 'en',
): string {
  return `${grouped(n, lang)} ${(n === 1 ? words[0] : words[1])[lang]}`;
}

/** A text with its {name} places filled. */
export function fill(text: string, values: Record<string, string | number>): string {
  return text.replace(/\{(\w+)\}/g, (whole, k: string) =>
    k in values ? String(values[k]) : whole,
  );
}
