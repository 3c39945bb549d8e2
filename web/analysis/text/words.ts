// Two-language word tables that turn English identifiers, field names and folder words into
// plain words, and the Portuguese grammar that places articles and contractions and forms
// singulars. Lookups keyed by repository words go through Maps, so a word such as
// "constructor" is just a word.

import type { BilingualText, Lang } from '../model';
import { joinList, stripAccents } from './text';
import { bilingual as pair } from '../bilingual';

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

/** English words to plain names in both languages. */
export const wordNames: ReadonlyMap<string, BilingualText> = new Map([
  ['user', pair('user', 'usuário')],
  ['users', pair('users', 'usuários')],
  ['customer', pair('customer', 'cliente')],
  ['customers', pair('customers', 'clientes')],
  ['client', pair('client', 'cliente')],
  ['clients', pair('clients', 'clientes')],
  ['order', pair('order', 'pedido')],
  ['orders', pair('orders', 'pedidos')],
  ['product', pair('product', 'produto')],
  ['products', pair('products', 'produtos')],
  ['payment', pair('payment', 'pagamento')],
  ['payments', pair('payments', 'pagamentos')],
  ['billing', pair('billing', 'cobrança')],
  ['invoice', pair('invoice', 'fatura')],
  ['invoices', pair('invoices', 'faturas')],
  ['account', pair('account', 'conta')],
  ['accounts', pair('accounts', 'contas')],
  ['message', pair('message', 'mensagem')],
  ['messages', pair('messages', 'mensagens')],
  ['notification', pair('notification', 'aviso')],
  ['notifications', pair('notifications', 'avisos')],
  ['report', pair('report', 'relatório')],
  ['reports', pair('reports', 'relatórios')],
  ['deal', pair('deal', 'negócio')],
  ['deals', pair('deals', 'negócios')],
  ['contact', pair('contact', 'contato')],
  ['contacts', pair('contacts', 'contatos')],
  ['sales', pair('sales', 'vendas')],
  ['inventory', pair('inventory', 'estoque')],
  ['stock', pair('stock', 'estoque')],
  ['shipping', pair('shipping', 'entregas')],
  ['cart', pair('cart', 'carrinho')],
  ['catalog', pair('catalog', 'catálogo')],
  ['dashboard', pair('dashboard', 'painel')],
  ['chat', pair('chat', 'conversa')],
  ['calendar', pair('calendar', 'agenda')],
  ['schedule', pair('schedule', 'agenda')],
  ['file', pair('file', 'arquivo')],
  ['files', pair('files', 'arquivos')],
  ['settings', pair('settings', 'configurações')],
  ['lead', pair('lead', 'lead')],
  ['leads', pair('leads', 'leads')],
  ['ticket', pair('ticket', 'chamado')],
  ['tickets', pair('tickets', 'chamados')],
  ['support', pair('support', 'atendimento')],
  ['team', pair('team', 'equipe')],
  ['project', pair('project', 'projeto')],
  ['projects', pair('projects', 'projetos')],
  ['task', pair('task', 'tarefa')],
  ['tasks', pair('tasks', 'tarefas')],
  ['item', pair('item', 'item')],
  ['items', pair('items', 'itens')],
  ['note', pair('note', 'nota')],
  ['notes', pair('notes', 'notas')],
  ['call', pair('call', 'ligação')],
  ['calls', pair('calls', 'ligações')],
  ['email', pair('e-mail', 'e-mail')],
  ['emails', pair('e-mails', 'e-mails')],
  ['meeting', pair('meeting', 'reunião')],
  ['meetings', pair('meetings', 'reuniões')],
  ['appointment', pair('appointment', 'consulta')],
  ['appointments', pair('appointments', 'consultas')],
  ['weather', pair('weather', 'clima')],
  ['tool', pair('tool', 'ferramenta')],
  ['text', pair('text', 'texto')],
  ['tools', pair('tools', 'ferramentas')],
  ['end', pair('end', 'fim')],
  ['auth', pair('sign-in', 'acesso')],
  ['store', pair('store', 'loja')],
  ['stores', pair('stores', 'lojas')],
  ['seller', pair('seller', 'vendedor')],
  ['sellers', pair('sellers', 'vendedores')],
  ['community', pair('community', 'comunidade')],
  ['section', pair('section', 'seção')],
  ['sections', pair('sections', 'seções')],
  ['exporters', pair('exporters', 'exportação')],
  ['org', pair('organization', 'organização')],
  ['profile', pair('profile', 'perfil')],
  ['profiles', pair('profiles', 'perfis')],
  ['booking', pair('booking', 'reserva')],
  ['bookings', pair('bookings', 'reservas')],
  ['review', pair('review', 'avaliação')],
  ['reviews', pair('reviews', 'avaliações')],
]);

/** English verbs to plain verbs in both languages. */
export const verbNames: ReadonlyMap<string, BilingualText> = new Map([
  ['search', pair('search', 'buscar')],
  ['find', pair('find', 'buscar')],
  ['lookup', pair('look up', 'buscar')],
  ['get', pair('get', 'buscar')],
  ['fetch', pair('fetch', 'buscar')],
  ['query', pair('search', 'buscar')],
  ['read', pair('read', 'buscar')],
  ['list', pair('list', 'listar')],
  ['add', pair('add', 'adicionar')],
  ['create', pair('create', 'criar')],
  ['insert', pair('create', 'criar')],
  ['new', pair('create', 'criar')],
  ['update', pair('update', 'atualizar')],
  ['edit', pair('edit', 'atualizar')],
  ['set', pair('set', 'atualizar')],
  ['delete', pair('delete', 'apagar')],
  ['remove', pair('remove', 'apagar')],
  ['send', pair('send', 'enviar')],
  ['schedule', pair('schedule', 'agendar')],
  ['book', pair('book', 'agendar')],
  ['cancel', pair('cancel', 'cancelar')],
  ['check', pair('check', 'conferir')],
  ['verify', pair('verify', 'conferir')],
  ['validate', pair('validate', 'conferir')],
  ['calculate', pair('calculate', 'calcular')],
  ['compute', pair('compute', 'calcular')],
  ['notify', pair('notify', 'avisar')],
  ['summarize', pair('summarize', 'resumir')],
  ['translate', pair('translate', 'traduzir')],
  ['generate', pair('generate', 'gerar')],
  ['upload', pair('upload', 'enviar')],
  ['download', pair('download', 'baixar')],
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
  ['followup', pair('for follow-up', 'de retorno')],
  ['email', pair('for e-mail', 'de e-mail')],
  ['notification', pair('for notifications', 'de aviso')],
  ['report', pair('for reports', 'de relatório')],
  ['export', pair('for exports', 'de exportação')],
  ['import', pair('for imports', 'de importação')],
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
