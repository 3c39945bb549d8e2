// Two-language word tables that turn English identifiers, field names and folder words into
// plain words, and the Portuguese grammar that places articles and contractions and forms
// singulars. Lookups keyed by repository words go through Maps, so a word such as
// "constructor" is just a word.

import type { BilingualText, Lang } from '../model';
import { joinList, stripAccents } from './text';

export { stripAccents };

/** Portuguese singular, Portuguese plural, English singular, English plural. */
export const nounPairs: readonly (readonly [string, string, string, string])[] = [
  ['análise', 'análises', 'analysis', 'analyses'],
  ['artigo', 'artigos', 'article', 'articles'],
  ['assessoria', 'assessorias', 'coaching group', 'coaching groups'],
  ['assinatura', 'assinaturas', 'subscription', 'subscriptions'],
  ['aluno', 'alunos', 'student', 'students'],
  ['avaliação', 'avaliações', 'review', 'reviews'],
  ['aviso', 'avisos', 'notice', 'notices'],
  ['banda', 'bandas', 'band', 'bands'],
  ['barraca', 'barracas', 'stall', 'stalls'],
  ['candidatura', 'candidaturas', 'application', 'applications'],
  ['cardápio', 'cardápios', 'menu', 'menus'],
  ['categoria', 'categorias', 'category', 'categories'],
  ['cliente', 'clientes', 'customer', 'customers'],
  ['código', 'códigos', 'code', 'codes'],
  ['comentário', 'comentários', 'comment', 'comments'],
  ['configuração', 'configurações', 'setting', 'settings'],
  ['conta', 'contas', 'account', 'accounts'],
  ['contrato', 'contratos', 'contract', 'contracts'],
  ['dado', 'dados', 'data', 'data'],
  ['denúncia', 'denúncias', 'complaint', 'complaints'],
  ['relatório', 'relatórios', 'report', 'reports'],
  ['dependente', 'dependentes', 'dependent', 'dependents'],
  ['empresa', 'empresas', 'company', 'companies'],
  ['episódio', 'episódios', 'episode', 'episodes'],
  ['equipamento', 'equipamentos', 'equipment', 'equipment'],
  ['estúdio', 'estúdios', 'studio', 'studios'],
  ['evento', 'eventos', 'event', 'events'],
  ['favorito', 'favoritos', 'favorite', 'favorites'],
  ['festival', 'festivais', 'festival', 'festivals'],
  ['foto', 'fotos', 'photo', 'photos'],
  ['histórico', 'históricos', 'history', 'histories'],
  ['informação', 'informações', 'information', 'information'],
  ['manutenção', 'manutenções', 'maintenance', 'maintenance'],
  ['mensagem', 'mensagens', 'message', 'messages'],
  ['mídia', 'mídias', 'media', 'media'],
  ['modelo', 'modelos', 'template', 'templates'],
  ['notificação', 'notificações', 'notification', 'notifications'],
  ['pagamento', 'pagamentos', 'payment', 'payments'],
  ['página', 'páginas', 'page', 'pages'],
  ['pedido', 'pedidos', 'order', 'orders'],
  ['perfil', 'perfis', 'profile', 'profiles'],
  ['planilha', 'planilhas', 'spreadsheet', 'spreadsheets'],
  ['postagem', 'postagens', 'post', 'posts'],
  ['prato', 'pratos', 'dish', 'dishes'],
  ['prévia', 'prévias', 'preview', 'previews'],
  ['produto', 'produtos', 'product', 'products'],
  ['professor', 'professores', 'teacher', 'teachers'],
  ['projeto', 'projetos', 'project', 'projects'],
  ['reserva', 'reservas', 'booking', 'bookings'],
  ['responsável', 'responsáveis', 'guardian', 'guardians'],
  ['sala', 'salas', 'room', 'rooms'],
  ['seguidor', 'seguidores', 'follower', 'followers'],
  ['sessão', 'sessões', 'session', 'sessions'],
  ['tarefa', 'tarefas', 'task', 'tasks'],
  ['treino', 'treinos', 'workout', 'workouts'],
  ['turma', 'turmas', 'class', 'classes'],
  ['usuário', 'usuários', 'user', 'users'],
  ['vaga', 'vagas', 'opening', 'openings'],
  ['gestão', 'gestões', 'management', 'management'],
  ['vídeo', 'vídeos', 'video', 'videos'],
  ['área', 'áreas', 'area', 'areas'],
  ['licença', 'licenças', 'license', 'licenses'],
  ['inscrição', 'inscrições', 'sign-up', 'sign-ups'],
  ['chave', 'chaves', 'key', 'keys'],
  ['chamado', 'chamados', 'ticket', 'tickets'],
  ['confirmação', 'confirmações', 'confirmation', 'confirmations'],
  ['versão', 'versões', 'version', 'versions'],
  ['permissão', 'permissões', 'permission', 'permissions'],
  ['privacidade', 'privacidade', 'privacy', 'privacy'],
  ['animação', 'animações', 'motion', 'motion'],
  ['passeio', 'passeios', 'tour', 'tours'],
  ['palco', 'palcos', 'stage', 'stages'],
  ['seção', 'seções', 'section', 'sections'],
  ['endereço', 'endereços', 'address', 'addresses'],
  ['serviço', 'serviços', 'service', 'services'],
  ['preço', 'preços', 'price', 'prices'],
  ['cobrança', 'cobranças', 'charge', 'charges'],
  ['integração', 'integrações', 'integration', 'integrations'],
  ['apresentação', 'apresentações', 'presentation', 'presentations'],
  ['máquina', 'máquinas', 'machine', 'machines'],
  ['transação', 'transações', 'transaction', 'transactions'],
  ['opção', 'opções', 'option', 'options'],
  ['painel', 'painéis', 'dashboard', 'dashboards'],
];

export interface NounEntry {
  pt: string;
  en: string;
  ptSingular: string;
}

function buildNounIndexes(): { nouns: Map<string, NounEntry>; plurals: Map<string, string> } {
  const nouns = new Map<string, NounEntry>();
  const plurals = new Map<string, string>();
  const put = (key: string, entry: NounEntry) => {
    const k = key.toLowerCase();
    if (!nouns.has(k)) nouns.set(k, entry);
  };
  for (const [ptS, ptP, enS, enP] of nounPairs) {
    const single: NounEntry = { pt: ptS, en: enS, ptSingular: ptS };
    const many: NounEntry = { pt: ptP, en: enP, ptSingular: ptS };
    put(ptS, single);
    put(stripAccents(ptS), single);
    put(ptP, many);
    put(stripAccents(ptP), many);
    put(enS, single);
    put(enP, many);
    for (const p of [ptP, stripAccents(ptP)]) if (!plurals.has(p)) plurals.set(p, ptS);
  }
  return { nouns, plurals };
}

const built = buildNounIndexes();
export const nounIndex: ReadonlyMap<string, NounEntry> = built.nouns;
export const pluralIndex: ReadonlyMap<string, string> = built.plurals;

const pair = (pt: string, en: string): BilingualText => ({ pt, en });

/** English words to plain names in both languages. */
export const wordNames: ReadonlyMap<string, BilingualText> = new Map([
  ['user', pair('usuário', 'user')],
  ['users', pair('usuários', 'users')],
  ['customer', pair('cliente', 'customer')],
  ['customers', pair('clientes', 'customers')],
  ['client', pair('cliente', 'client')],
  ['clients', pair('clientes', 'clients')],
  ['order', pair('pedido', 'order')],
  ['orders', pair('pedidos', 'orders')],
  ['product', pair('produto', 'product')],
  ['products', pair('produtos', 'products')],
  ['payment', pair('pagamento', 'payment')],
  ['payments', pair('pagamentos', 'payments')],
  ['billing', pair('cobrança', 'billing')],
  ['invoice', pair('fatura', 'invoice')],
  ['invoices', pair('faturas', 'invoices')],
  ['account', pair('conta', 'account')],
  ['accounts', pair('contas', 'accounts')],
  ['message', pair('mensagem', 'message')],
  ['messages', pair('mensagens', 'messages')],
  ['notification', pair('aviso', 'notification')],
  ['notifications', pair('avisos', 'notifications')],
  ['report', pair('relatório', 'report')],
  ['reports', pair('relatórios', 'reports')],
  ['deal', pair('negócio', 'deal')],
  ['deals', pair('negócios', 'deals')],
  ['contact', pair('contato', 'contact')],
  ['contacts', pair('contatos', 'contacts')],
  ['sales', pair('vendas', 'sales')],
  ['inventory', pair('estoque', 'inventory')],
  ['stock', pair('estoque', 'stock')],
  ['shipping', pair('entregas', 'shipping')],
  ['cart', pair('carrinho', 'cart')],
  ['catalog', pair('catálogo', 'catalog')],
  ['dashboard', pair('painel', 'dashboard')],
  ['chat', pair('conversa', 'chat')],
  ['calendar', pair('agenda', 'calendar')],
  ['schedule', pair('agenda', 'schedule')],
  ['file', pair('arquivo', 'file')],
  ['files', pair('arquivos', 'files')],
  ['settings', pair('configurações', 'settings')],
  ['lead', pair('lead', 'lead')],
  ['leads', pair('leads', 'leads')],
  ['ticket', pair('chamado', 'ticket')],
  ['tickets', pair('chamados', 'tickets')],
  ['support', pair('atendimento', 'support')],
  ['team', pair('equipe', 'team')],
  ['project', pair('projeto', 'project')],
  ['projects', pair('projetos', 'projects')],
  ['task', pair('tarefa', 'task')],
  ['tasks', pair('tarefas', 'tasks')],
  ['item', pair('item', 'item')],
  ['items', pair('itens', 'items')],
  ['note', pair('nota', 'note')],
  ['notes', pair('notas', 'notes')],
  ['call', pair('ligação', 'call')],
  ['calls', pair('ligações', 'calls')],
  ['email', pair('e-mail', 'e-mail')],
  ['emails', pair('e-mails', 'e-mails')],
  ['meeting', pair('reunião', 'meeting')],
  ['meetings', pair('reuniões', 'meetings')],
  ['appointment', pair('consulta', 'appointment')],
  ['appointments', pair('consultas', 'appointments')],
  ['weather', pair('clima', 'weather')],
  ['tool', pair('ferramenta', 'tool')],
  ['text', pair('texto', 'text')],
  ['tools', pair('ferramentas', 'tools')],
  ['end', pair('fim', 'end')],
  ['auth', pair('acesso', 'sign-in')],
  ['store', pair('loja', 'store')],
  ['stores', pair('lojas', 'stores')],
  ['seller', pair('vendedor', 'seller')],
  ['sellers', pair('vendedores', 'sellers')],
  ['community', pair('comunidade', 'community')],
  ['section', pair('seção', 'section')],
  ['sections', pair('seções', 'sections')],
  ['exporters', pair('exportação', 'exporters')],
  ['org', pair('organização', 'organization')],
  ['profile', pair('perfil', 'profile')],
  ['profiles', pair('perfis', 'profiles')],
  ['booking', pair('reserva', 'booking')],
  ['bookings', pair('reservas', 'bookings')],
  ['review', pair('avaliação', 'review')],
  ['reviews', pair('avaliações', 'reviews')],
]);

/** English verbs to plain verbs in both languages. */
export const verbNames: ReadonlyMap<string, BilingualText> = new Map([
  ['search', pair('buscar', 'search')],
  ['find', pair('buscar', 'find')],
  ['lookup', pair('buscar', 'look up')],
  ['get', pair('buscar', 'get')],
  ['fetch', pair('buscar', 'fetch')],
  ['query', pair('buscar', 'search')],
  ['read', pair('buscar', 'read')],
  ['list', pair('listar', 'list')],
  ['add', pair('adicionar', 'add')],
  ['create', pair('criar', 'create')],
  ['insert', pair('criar', 'create')],
  ['new', pair('criar', 'create')],
  ['update', pair('atualizar', 'update')],
  ['edit', pair('atualizar', 'edit')],
  ['set', pair('atualizar', 'set')],
  ['delete', pair('apagar', 'delete')],
  ['remove', pair('apagar', 'remove')],
  ['send', pair('enviar', 'send')],
  ['schedule', pair('agendar', 'schedule')],
  ['book', pair('agendar', 'book')],
  ['cancel', pair('cancelar', 'cancel')],
  ['check', pair('conferir', 'check')],
  ['verify', pair('conferir', 'verify')],
  ['validate', pair('conferir', 'validate')],
  ['calculate', pair('calcular', 'calculate')],
  ['compute', pair('calcular', 'compute')],
  ['notify', pair('avisar', 'notify')],
  ['summarize', pair('resumir', 'summarize')],
  ['translate', pair('traduzir', 'translate')],
  ['generate', pair('gerar', 'generate')],
  ['upload', pair('enviar', 'upload')],
  ['download', pair('baixar', 'download')],
]);

export type Article = 'o' | 'a' | 'os' | 'as';

function articleTable(rows: readonly (readonly [Article, string])[]): Map<string, Article> {
  const m = new Map<string, Article>();
  for (const [article, words] of rows) for (const w of words.split(' ')) m.set(w, article);
  return m;
}

/** Portuguese first words to their definite article. */
export const genders: ReadonlyMap<string, Article> = articleTable([
  [
    'a',
    'recepção tela fila memória configuração conversa cobrança agenda ligação nota consulta ' +
      'reunião tarefa ferramenta mensagem fatura conta entrega equipe loja comunidade organização',
  ],
  [
    'o',
    'sistema porteiro assistente arquivo banco serviço modelo inspetor usuário painel clima ' +
      'chamado pedido cliente produto pagamento estoque carrinho catálogo aviso relatório ' +
      'negócio contato projeto aplicativo site servidor lead',
  ],
  ['as', 'regras telas configurações ferramentas vendas rotinas páginas peças fichas tarefas'],
  ['os', 'bastidores arquivos ajudantes pedidos leads comandos usuários clientes'],
]);

/** Single English field words to Portuguese. */
export const fieldWords: ReadonlyMap<string, string> = new Map([
  ['name', 'nome'],
  ['email', 'e-mail'],
  ['company', 'empresa'],
  ['phone', 'telefone'],
  ['address', 'endereço'],
  ['city', 'cidade'],
  ['state', 'estado'],
  ['country', 'país'],
  ['zip', 'CEP'],
  ['status', 'situação'],
  ['title', 'título'],
  ['description', 'descrição'],
  ['price', 'preço'],
  ['amount', 'valor'],
  ['value', 'valor'],
  ['total', 'total'],
  ['quantity', 'quantidade'],
  ['date', 'data'],
  ['notes', 'observações'],
  ['note', 'observação'],
  ['message', 'mensagem'],
  ['owner', 'responsável'],
  ['customer', 'cliente'],
  ['client', 'cliente'],
  ['user', 'usuário'],
  ['product', 'produto'],
  ['order', 'pedido'],
  ['deal', 'negócio'],
  ['stage', 'etapa'],
  ['source', 'origem'],
  ['type', 'tipo'],
  ['code', 'código'],
  ['category', 'categoria'],
  ['tag', 'etiqueta'],
  ['comment', 'comentário'],
  ['subject', 'assunto'],
  ['body', 'texto'],
  ['text', 'texto'],
  ['reason', 'motivo'],
  ['priority', 'prioridade'],
  ['due', 'vencimento'],
  ['deadline', 'prazo'],
  ['start', 'início'],
  ['end', 'fim'],
  ['time', 'hora'],
  ['duration', 'duração'],
  ['discount', 'desconto'],
  ['payment', 'pagamento'],
  ['plan', 'plano'],
  ['website', 'site'],
  ['budget', 'orçamento'],
  ['score', 'pontuação'],
  ['rating', 'avaliação'],
  ['level', 'nível'],
  ['language', 'idioma'],
  ['color', 'cor'],
  ['size', 'tamanho'],
  ['weight', 'peso'],
  ['file', 'arquivo'],
  ['image', 'imagem'],
  ['photo', 'foto'],
  ['document', 'documento'],
  ['number', 'número'],
  ['role', 'função'],
  ['team', 'equipe'],
  ['department', 'setor'],
  ['url', 'link'],
  ['username', 'nome de usuário'],
]);

/** Field names of several words to Portuguese. */
export const fieldPhrases: ReadonlyMap<string, string> = new Map([
  ['first name', 'nome'],
  ['last name', 'sobrenome'],
  ['full name', 'nome completo'],
  ['company name', 'nome da empresa'],
  ['contact name', 'nome do contato'],
  ['phone number', 'telefone'],
  ['zip code', 'CEP'],
  ['postal code', 'CEP'],
  ['birth date', 'data de nascimento'],
  ['created by', 'criado por'],
  ['updated by', 'atualizado por'],
  ['followed up at', 'data do retorno'],
  ['due date', 'data de vencimento'],
  ['email address', 'e-mail'],
  ['unit price', 'preço unitário'],
  ['total price', 'preço total'],
  ['last contact at', 'data do último contato'],
  ['user name', 'nome de usuário'],
]);

/** Singular English words to a purpose phrase. */
export const purposeWords: ReadonlyMap<string, BilingualText> = new Map([
  ['followup', pair('de retorno', 'for follow-up')],
  ['email', pair('de e-mail', 'for e-mail')],
  ['notification', pair('de aviso', 'for notifications')],
  ['report', pair('de relatório', 'for reports')],
  ['export', pair('de exportação', 'for exports')],
  ['import', pair('de importação', 'for imports')],
]);

export const irregularPlurals: ReadonlyMap<string, string> = new Map([
  ['people', 'person'],
  ['men', 'man'],
  ['women', 'woman'],
  ['children', 'child'],
]);

export type Preposition = 'none' | 'a' | 'de' | 'em' | 'para' | 'por';

/** Preposition and article contracted, for o, a, os, as. */
export const contractions: ReadonlyMap<string, Readonly<Record<Article, string>>> = new Map([
  ['a', { o: 'ao', a: 'à', os: 'aos', as: 'às' }],
  ['de', { o: 'do', a: 'da', os: 'dos', as: 'das' }],
  ['em', { o: 'no', a: 'na', os: 'nos', as: 'nas' }],
  ['por', { o: 'pelo', a: 'pela', os: 'pelos', as: 'pelas' }],
]);

export const englishPrepositions: ReadonlyMap<Preposition, string> = new Map([
  ['none', ''],
  ['a', ''],
  ['de', 'of'],
  ['em', 'in'],
  ['para', 'to'],
  ['por', 'by'],
]);

const isUpper = (c: string | undefined): boolean =>
  c !== undefined && c !== c.toLowerCase() && c === c.toUpperCase();

export function matchCase(model: string, word: string): string {
  if (isUpper(model[0]) && word.length > 0)
    return (word[0] as string).toUpperCase() + word.slice(1);
  return word;
}

export function fixCedilla(word: string): string {
  if (word.endsWith('cao')) return word.slice(0, -3) + 'ção';
  if (word.endsWith('coes')) return word.slice(0, -4) + 'ções';
  if (word.endsWith('CAO')) return word.slice(0, -3) + 'ÇÃO';
  if (word.endsWith('COES')) return word.slice(0, -4) + 'ÇÕES';
  return word;
}

export function restoreAccents(text: string): string {
  return text.replace(/\p{L}+/gu, (run) => {
    const entry = nounIndex.get(run.toLowerCase());
    if (entry && stripAccents(entry.pt).toLowerCase() === stripAccents(run).toLowerCase()) {
      return matchCase(run, entry.pt);
    }
    return run;
  });
}

export function translatePhrase(text: string): BilingualText {
  const words = text.split(/\s+/).filter((w) => w !== '');
  const entries = words.map((w) => nounIndex.get(w.toLowerCase()));
  const pt = words
    .map((w, i) => {
      const e = entries[i];
      return e ? matchCase(w, e.pt) : fixCedilla(w);
    })
    .join(' ');
  const en = entries.every((e) => e !== undefined)
    ? words.map((w, i) => matchCase(w, (entries[i] as NounEntry).en)).join(' ')
    : text;
  return { pt, en };
}

/** The singular of an English or Portuguese word, in lower case. */
export function singular(word: string): string {
  const w = word.toLowerCase();
  const known = irregularPlurals.get(w) ?? pluralIndex.get(w);
  if (known !== undefined) return known;
  if (w.length <= 3 || w.endsWith('us') || w.endsWith('is')) return w;
  const oesEnding = /([cçs])([õo])es$/u.exec(w);
  if (oesEnding)
    return w.slice(0, oesEnding.index) + oesEnding[1] + (oesEnding[2] === 'õ' ? 'ão' : 'ao');
  if (w.endsWith('gens')) return w.slice(0, -4) + 'gem';
  if (w.endsWith('ies')) return w.slice(0, -3) + 'y';
  for (const end of ['sses', 'xes', 'ches', 'shes', 'uses']) {
    if (w.endsWith(end)) return w.slice(0, -2);
  }
  if (w.endsWith('s') && !w.endsWith('ss')) return w.slice(0, -1);
  return w;
}

export function purposeLabel(word: string): BilingualText | null {
  const found = purposeWords.get(singular(word.toLowerCase()));
  return found ? { ...found } : null;
}

/** Lower-case words of an identifier: "HTTPServer" gives ["http", "server"]. */
export function splitIdentifier(identifier: string): string[] {
  return identifier
    .replace(/([\p{Ll}\p{N}])(\p{Lu})/gu, '$1 $2')
    .replace(/(\p{Lu})(\p{Lu}\p{Ll})/gu, '$1 $2')
    .split(/[^\p{L}\p{N}]+/u)
    .filter((w) => w !== '')
    .map((w) => w.toLowerCase());
}

export function fieldLabel(identifier: string, language: Lang): string {
  const words = splitIdentifier(identifier);
  const r = words.join(' ');
  if (language === 'en' || words.length === 0) return r === '' ? identifier : r;
  const phrase = fieldPhrases.get(r);
  if (phrase !== undefined) return phrase;
  if (words.length === 1) return fieldWords.get(r) ?? r;
  return r;
}

const compact = (s: string): string => s.toLowerCase().replace(/[^a-z0-9]+/g, '');

/** The first model whose name equals the name, or its singular, once both are compacted. */
export function findModel<M extends { name: string }>(
  name: string,
  models: readonly M[],
): M | null {
  const exact = compact(name);
  const single = compact(singular(name));
  for (const m of models) {
    const n = compact(m.name);
    if (n === exact || n === single) return m;
  }
  return null;
}

export function listSome(items: readonly string[], language: Lang, limit = 4): string {
  const seen = new Set<string>();
  const distinct: string[] = [];
  for (const item of items) {
    if (item === '' || seen.has(item)) continue;
    seen.add(item);
    distinct.push(item);
  }
  if (distinct.length <= limit) return joinList(distinct, language);
  const rest = distinct.length - limit;
  const shown = distinct.slice(0, limit).join(', ');
  return language === 'pt' ? `${shown} e mais ${rest}` : `${shown} and ${rest} more`;
}

export function lowerFirst(text: string): string {
  if (text.length === 0 || isUpper(text[1])) return text;
  return (text[0] as string).toLowerCase() + text.slice(1);
}

export function articleOf(phrase: string): Article {
  const first = (phrase.trim().split(/\s+/)[0] ?? '').toLowerCase();
  const listed = genders.get(first);
  if (listed !== undefined) return listed;
  if (first.endsWith('as')) return 'as';
  if (first.endsWith('a')) return 'a';
  if (first.endsWith('s')) return 'os';
  return 'o';
}

export function isPluralPhrase(phrase: string, language: Lang): boolean {
  if (language === 'pt') {
    const a = articleOf(phrase);
    return a === 'os' || a === 'as';
  }
  const words = phrase.trim().split(/\s+/);
  const last = (words[words.length - 1] ?? '').toLowerCase();
  return last.endsWith('s') && !last.endsWith('ss');
}

const upperFirst = (s: string): string =>
  s.length === 0 ? s : (s[0] as string).toUpperCase() + s.slice(1);

/** The noun with its definite article and preposition (contracted in Portuguese). */
export function withArticle(
  preposition: Preposition,
  noun: string,
  language: Lang,
  capital = false,
): string {
  let out: string;
  if (language === 'en') {
    const word = englishPrepositions.get(preposition) ?? '';
    out = `${word === '' ? '' : word + ' '}the ${lowerFirst(noun)}`;
  } else {
    const article = articleOf(noun);
    const n = lowerFirst(noun);
    if (preposition === 'none') out = `${article} ${n}`;
    else if (preposition === 'para') out = `para ${article} ${n}`;
    else out = `${contractions.get(preposition)?.[article] ?? article} ${n}`;
  }
  return capital ? upperFirst(out) : out;
}

export function withIndefiniteArticle(noun: string, language: Lang): string {
  const n = lowerFirst(noun);
  if (language === 'en') return `${/^[aeiou]/i.test(noun) ? 'an' : 'a'} ${n}`;
  const indefinite: Record<Article, string> = { o: 'um', a: 'uma', os: 'uns', as: 'umas' };
  return `${indefinite[articleOf(noun)]} ${n}`;
}
