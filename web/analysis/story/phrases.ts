// Every sentence the story writer says, in Portuguese and English, as tables of phrases over
// the names and values a scene gives them (see grammar.ts). The scene builders choose a phrase
// and hand it its values; no sentence is spelled inside their logic. Capital letters stand for
// residents' names, as in the scene templates: the screen Y (or W in journeys), the API P, the
// guard S, the part doing the work C, the database D, the queue Q, the assistant A, the model M.
import type { BilingualText, Layer, ServiceKind } from '../model';
import { joinList, plural } from '../text/text';
import { layerName, serviceKindLabel } from '../text/labels';
import { isPluralPhrase, lowerFirst, withIndefiniteArticle } from '../text/words';
import {
  genderEnding,
  isFeminine,
  participleEn,
  participlePt,
  phrase,
  presentEn,
  presentPt,
} from './grammar';

type Name = BilingualText;

/** Fixed texts: speech bubbles, titles and summaries that take no values. */
export const storyTexts = {
  // speech bubbles
  click: { pt: 'clique!', en: 'click!' },
  request: { pt: 'pedido!', en: 'request!' },
  allowedIn: { pt: 'pode entrar?', en: 'allowed in?' },
  allowed: { pt: 'pode?', en: 'allowed?' },
  approved: { pt: 'liberado', en: 'approved' },
  theData: { pt: 'os dados?', en: 'the data?' },
  hereYouGo: { pt: 'aqui está', en: 'here you go' },
  store: { pt: 'guardar', en: 'save' },
  stored: { pt: 'guardado!', en: 'saved!' },
  forLater: { pt: 'pra depois', en: 'for later' },
  onScreen: { pt: 'na tela!', en: 'on screen!' },
  answer: { pt: 'resposta!', en: 'answer!' },
  finalAnswer: { pt: 'resposta', en: 'answer' },
  yourTurn: { pt: 'sua vez', en: 'your turn' },
  doneResult: { pt: 'pronto', en: 'done' },
  done: { pt: 'pronto!', en: 'done!' },
  finished: { pt: 'feito!', en: 'done!' },
  sent: { pt: 'enviado!', en: 'sent!' },
  open: { pt: 'abrir', en: 'open' },
  sure: { pt: 'certeza?', en: 'sure?' },
  yes: { pt: 'sim!', en: 'yes!' },
  look: { pt: 'olha só', en: 'look' },
  hi: { pt: 'oi!', en: 'hi!' },
  theMessage: { pt: 'a mensagem', en: 'the message' },
  instructions: { pt: 'instruções', en: 'instructions' },
  theChat: { pt: 'a conversa', en: 'the chat' },
  nowWhat: { pt: 'e agora?', en: 'now what?' },
  answerDirectly: { pt: 'responder', en: 'answer' },
  whichOne: { pt: 'qual delas?', en: 'which one?' },
  again: { pt: 'de novo!', en: 'again!' },
  task: { pt: 'tarefa!', en: 'task!' },
  welcome: { pt: 'bem-vindo!', en: 'welcome!' },
  letsGo: { pt: 'vamos lá!', en: "let's go!" },
  // residents
  user: { pt: 'Usuário', en: 'User' },
  guide: { pt: 'Guia', en: 'Guide' },
  guideNote: { pt: 'Mostra o prédio para quem visita.', en: 'Shows the visitors around.' },
  toolNote: {
    pt: 'Uma ferramenta que o assistente pode usar.',
    en: 'A tool the assistant can use.',
  },
  // scenes
  featuresTitle: { pt: 'O que dá para fazer', en: 'What you can do' },
  featuresSummary: {
    pt: 'Cada coisa que dá para fazer com o sistema, com o nome que ela tem nele.',
    en: 'Each thing you can do with the system, by the name it has in it.',
  },
  jobTitle: { pt: 'Tarefas em segundo plano', en: 'Background tasks' },
  jobSummary: {
    pt: 'Tarefas demoradas vão para uma fila e são feitas depois, em segundo plano.',
    en: 'Slow work goes into a queue and is done later, in the background.',
  },
  overviewTitle: { pt: 'Visão geral', en: 'Overview' },
  introTitle: { pt: 'Conheça o sistema', en: 'Meet the system' },
  introClosing: {
    pt: 'Agora veja cada uma trabalhando, andar por andar',
    en: 'Now watch each of them at work, floor by floor',
  },
} as const satisfies Record<string, BilingualText>;

/** Steps that several scenes share: handing work on, answers coming back, the guard, the queue. */
export const sharedPhrases = {
  handWork: phrase(
    (v: { from: Name; to: Name }, g) =>
      `${g.subject(v.from, 'passa', 'passam')} o trabalho ${g.the(v.to, 'para')}`,
    (v, g) => `${g.subject(v.from, 'hands', 'hand')} the work ${g.the(v.to, 'para')}`,
  ),
  returnResult: phrase(
    (v: { from: Name; to: Name }, g) =>
      `${g.subject(v.from, 'devolve', 'devolvem')} o resultado ${g.the(v.to, 'para')}`,
    (v, g) => `${g.subject(v.from, 'returns', 'return')} the result ${g.the(v.to, 'para')}`,
  ),
  answerBack: phrase(
    (v: { from: Name; to: Name }, g) =>
      `${g.subject(v.from, 'devolve', 'devolvem')} a resposta ${g.the(v.to, 'para')}`,
    (v, g) => `${g.subject(v.from, 'sends', 'send')} back the answer ${g.the(v.to, 'para')}`,
  ),
  sendMail: phrase(
    (v: { from: Name; to: Name; subject: string }, g) =>
      `${g.subject(v.from, 'envia', 'enviam')} o e-mail “${v.subject}” usando ${g.the(v.to)}`,
    (v, g) =>
      `${g.subject(v.from, 'sends', 'send')} the e-mail “${v.subject}” using ${g.the(v.to)}`,
  ),
  sendThing: phrase(
    (v: { from: Name; to: Name; thing: Name }, g) =>
      `${g.subject(v.from, 'envia', 'enviam')} ${g.of(v.thing)} usando ${g.the(v.to)}`,
    (v, g) => `${g.subject(v.from, 'sends', 'send')} ${g.of(v.thing)} using ${g.the(v.to)}`,
  ),
  leaveTask: phrase(
    (v: { from: Name; queue: Name; task: Name | null }, g) =>
      `${g.subject(v.from, 'deixa', 'deixam')} uma tarefa${v.task ? ` ${g.of(v.task)}` : ''} ${g.the(v.queue, 'em')}`,
    (v, g) =>
      `${g.subject(v.from, 'leaves', 'leave')} a task${v.task ? ` ${g.of(v.task)}` : ''} ${g.the(v.queue, 'em')}`,
  ),
};

// ---------------------------------------------------------------------------------------------
// Request scene

/** Values of the request scene's phrases. */
interface RequestWords {
  /** the screen, the API, the part doing the work, the database */
  Y: Name;
  P: Name;
  C: Name;
  D: Name;
  /** the resource in the plural and one of it; the verb of the request */
  res: Name;
  one: Name;
  verb: Name;
}

/** How the user opens the screen, then what they do there, by the kind of request. */
export const openingPhrases = {
  uses: phrase(
    (v: { Y: Name }, g) => `O usuário usa ${g.the(v.Y)}`,
    (v, g) => `The user opens ${g.the(v.Y)}`,
  ),
  opensTitled: phrase(
    (v: { Y: Name; title: string }, g) => `O usuário abre “${v.title}” ${g.the(v.Y, 'em')}`,
    (v, g) => `The user opens “${v.title}” ${g.the(v.Y, 'em')}`,
  ),
  opens: phrase(
    (v: { Y: Name }, g) => `O usuário abre ${g.the(v.Y)}`,
    (v, g) => `The user opens ${g.the(v.Y)}`,
  ),
  clicks: phrase(
    (v: { button: string }) => ` e clica em “${v.button}”`,
    (v) => ` and clicks “${v.button}”`,
  ),
  /** What joins the opening to the filling in: a comma before a click, else "and". */
  joining: phrase(
    (v: { click: boolean }) => (v.click ? ',' : ' e'),
    (v) => (v.click ? ',' : ' and'),
  ),
};

/** The user's first step with the screen's facts; `opening` and `click` are already written. */
interface OpeningWords {
  opening: string;
  click: string;
  join: string;
  res: Name;
  one: Name;
  fields: Name | null;
}

export const screenStepPhrases = {
  list: phrase(
    (v: OpeningWords, g) => `${v.opening} para ver ${g.theAll(g.of(v.res))}`,
    (v, g) => `${v.opening} to see ${g.theAll(g.of(v.res))}`,
  ),
  one: phrase(
    (v: OpeningWords, g) => `${v.opening} para ver ${g.a(g.of(v.one))}`,
    (v, g) => `${v.opening} to see ${g.a(g.of(v.one))}`,
  ),
  delete: phrase(
    (v: OpeningWords, g) => `${v.opening} e pede para apagar ${g.a(g.of(v.one))}`,
    (v, g) => `${v.opening} and asks to delete ${g.a(g.of(v.one))}`,
  ),
  create: phrase(
    (v: OpeningWords, g) => `${v.opening} para criar ${g.a(g.of(v.one))}${v.click}`,
    (v, g) => `${v.opening} to create ${g.a(g.of(v.one))}${v.click}`,
  ),
  update: phrase(
    (v: OpeningWords, g) => `${v.opening} para mudar ${g.a(g.of(v.one))}${v.click}`,
    (v, g) => `${v.opening} to change ${g.a(g.of(v.one))}${v.click}`,
  ),
  createFields: phrase(
    (v: OpeningWords, g) => `${v.opening}${v.join} preenche ${g.of(v.fields!)}${v.click}`,
    (v, g) => `${v.opening}${v.join} fills in ${g.of(v.fields!)}${v.click}`,
  ),
  updateFields: phrase(
    (v: OpeningWords, g) => `${v.opening}${v.join} muda ${g.of(v.fields!)}${v.click}`,
    (v, g) => `${v.opening}${v.join} changes ${g.of(v.fields!)}${v.click}`,
  ),
};

type SentWords = RequestWords & { sent: Name | null };
const sentPart = (sent: Name | null, lang: 'pt' | 'en') => (sent ? ` (${sent[lang]})` : '');

/** The screen asking the API, without facts and then by the kind of request. */
export const screenAskPhrases = {
  plain: phrase(
    (v: RequestWords, g) =>
      `${g.The(v.Y)} faz um pedido ${g.the(v.P, 'para')}: ${g.of(v.verb)} ${g.of(v.res)}`,
    (v, g) => `${g.The(v.Y)} sends a request ${g.the(v.P, 'para')}: ${g.of(v.verb)} ${g.of(v.res)}`,
  ),
  list: phrase(
    (v: SentWords, g) =>
      `${g.subject(v.Y, 'pede', 'pedem')} a lista de ${g.of(v.res)} ${g.the(v.P, 'para')}`,
    (v, g) => `${g.subject(v.Y, 'asks', 'ask')} ${g.the(v.P)} for the list of ${g.of(v.res)}`,
  ),
  one: phrase(
    (v: SentWords, g) =>
      `${g.subject(v.Y, 'pede', 'pedem')} ${g.a(g.of(v.one))} ${g.the(v.P, 'para')}`,
    (v, g) => `${g.subject(v.Y, 'asks', 'ask')} ${g.the(v.P)} for ${g.a(g.of(v.one))}`,
  ),
  delete: phrase(
    (v: SentWords, g) =>
      `${g.subject(v.Y, 'pede', 'pedem')} para apagar ${g.a(g.of(v.one))} ${g.the(v.P, 'em')}`,
    (v, g) => `${g.subject(v.Y, 'asks', 'ask')} ${g.the(v.P)} to delete ${g.a(g.of(v.one))}`,
  ),
  update: phrase(
    (v: SentWords, g) =>
      `${g.subject(v.Y, 'envia', 'enviam')} as mudanças${sentPart(v.sent, 'pt')} ${g.the(v.P, 'para')}`,
    (v, g) =>
      `${g.subject(v.Y, 'sends', 'send')} the changes${sentPart(v.sent, 'en')} ${g.the(v.P, 'para')}`,
  ),
  create: phrase(
    (v: SentWords, g) =>
      `${g.subject(v.Y, 'envia', 'enviam')} ${g.theNew(g.of(v.one))}${sentPart(v.sent, 'pt')} ${g.the(v.P, 'para')}`,
    (v, g) =>
      `${g.subject(v.Y, 'sends', 'send')} ${g.theNew(g.of(v.one))}${sentPart(v.sent, 'en')} ${g.the(v.P, 'para')}`,
  ),
};

/** The guard's check and pass, in a request and in a journey (where the person is named). */
export const guardPhrases = {
  checksUser: phrase(
    (v: { S: Name; P: Name }, g) =>
      `${g.subject(v.S, 'confere', 'conferem')} se o usuário pode passar ${g.the(v.P, 'por')}`,
    (v, g) => `${g.subject(v.S, 'checks', 'check')} if the user can get in ${g.the(v.P, 'por')}`,
  ),
  passesTo: phrase(
    (v: { S: Name; P: Name }, g) =>
      `${g.subject(v.S, 'libera', 'liberam')} o pedido ${g.the(v.P, 'para')}`,
    (v, g) => `${g.subject(v.S, 'lets', 'let')} the request through ${g.the(v.P, 'para')}`,
  ),
  checksPerson: phrase(
    (v: { S: Name; person: Name }, g) =>
      `${g.subject(v.S, 'confere', 'conferem')} se ${g.of(v.person)} pode fazer isso`,
    (v, g) => `${g.subject(v.S, 'checks', 'check')} if ${g.of(v.person)} may do it`,
  ),
  passes: phrase(
    (v: { S: Name }, g) => `${g.subject(v.S, 'libera', 'liberam')} o pedido`,
    (v, g) => `${g.subject(v.S, 'lets', 'let')} the request through`,
  ),
};

type StoreWords = RequestWords & { fields: Name | null };
const requested = (one: Name, g: { theNoun(n: string): string }) =>
  `${g.theNoun(one.pt)} pedid${genderEnding(one.pt)}`;

/** The part doing the work going to the database, without facts and by the kind of request. */
export const databaseGoPhrases = {
  plainRead: phrase(
    (v: RequestWords, g) => `${g.subject(v.C, 'busca', 'buscam')} os dados ${g.the(v.D, 'em')}`,
    (v, g) => `${g.subject(v.C, 'fetches', 'fetch')} the data ${g.the(v.D, 'em')}`,
  ),
  plainWrite: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.C, 'guarda', 'guardam')} as mudanças ${g.the(v.D, 'em')}`,
    (v, g) => `${g.subject(v.C, 'saves', 'save')} the changes ${g.the(v.D, 'em')}`,
  ),
  list: phrase(
    (v: StoreWords, g) =>
      `${g.subject(v.C, 'procura', 'procuram')} ${g.theAll(g.of(v.res))} ${g.the(v.D, 'em')}`,
    (v, g) =>
      `${g.subject(v.C, 'looks up', 'look up')} ${g.theAll(g.of(v.res))} ${g.the(v.D, 'em')}`,
  ),
  one: phrase(
    (v: StoreWords, g) =>
      `${g.subject(v.C, 'procura', 'procuram')} ${requested(v.one, g)} ${g.the(v.D, 'em')}`,
    (v, g) =>
      `${g.subject(v.C, 'looks up', 'look up')} the requested ${g.of(v.one)} ${g.the(v.D, 'em')}`,
  ),
  update: phrase(
    (v: StoreWords, g) =>
      `${g.subject(v.C, 'atualiza', 'atualizam')} ${g.theNoun(g.of(v.one))} ${g.the(v.D, 'em')}`,
    (v, g) =>
      `${g.subject(v.C, 'updates', 'update')} ${g.theNoun(g.of(v.one))} ${g.the(v.D, 'em')}`,
  ),
  delete: phrase(
    (v: StoreWords, g) =>
      `${g.subject(v.C, 'apaga', 'apagam')} ${g.theNoun(g.of(v.one))} ${g.the(v.D, 'em')}`,
    (v, g) =>
      `${g.subject(v.C, 'deletes', 'delete')} ${g.theNoun(g.of(v.one))} ${g.the(v.D, 'em')}`,
  ),
  create: phrase(
    (v: StoreWords, g) =>
      `${g.subject(v.C, 'guarda', 'guardam')} ${g.theNew(g.of(v.one))} ${g.the(v.D, 'em')}${v.fields ? `: ${v.fields.pt}` : ''}`,
    (v, g) =>
      `${g.subject(v.C, 'saves', 'save')} ${g.theNew(g.of(v.one))} ${g.the(v.D, 'em')}${v.fields ? `: ${v.fields.en}` : ''}`,
  ),
};

/** The database answering the part doing the work. */
export const databaseBackPhrases = {
  plainRead: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.D, 'entrega', 'entregam')} os dados ${g.the(v.C, 'para')}`,
    (v, g) => `${g.subject(v.D, 'hands', 'hand')} over the data ${g.the(v.C, 'para')}`,
  ),
  plainWrite: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.D, 'confirma', 'confirmam')} ${g.the(v.C, 'para')} que guardou`,
    (v, g) => `${g.subject(v.D, 'confirms', 'confirm')} ${g.the(v.C, 'para')} it's saved`,
  ),
  list: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.D, 'devolve', 'devolvem')} a lista de ${g.of(v.res)} ${g.the(v.C, 'para')}`,
    (v, g) =>
      `${g.subject(v.D, 'returns', 'return')} the list of ${g.of(v.res)} ${g.the(v.C, 'para')}`,
  ),
  one: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.D, 'devolve', 'devolvem')} ${requested(v.one, g)} ${g.the(v.C, 'para')}`,
    (v, g) =>
      `${g.subject(v.D, 'returns', 'return')} the requested ${g.of(v.one)} ${g.the(v.C, 'para')}`,
  ),
  update: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.D, 'confirma', 'confirmam')} ${g.the(v.C, 'para')}: ${g.theNoun(v.one.pt)} foi atualizad${genderEnding(v.one.pt)}`,
    (v, g) =>
      `${g.subject(v.D, 'confirms', 'confirm')} ${g.the(v.C, 'para')}: ${g.theNoun(v.one.en)} was updated`,
  ),
  delete: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.D, 'confirma', 'confirmam')} ${g.the(v.C, 'para')}: ${g.theNoun(v.one.pt)} foi apagad${genderEnding(v.one.pt)}`,
    (v, g) =>
      `${g.subject(v.D, 'confirms', 'confirm')} ${g.the(v.C, 'para')}: ${g.theNoun(v.one.en)} was deleted`,
  ),
  create: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.D, 'confirma', 'confirmam')} ${g.the(v.C, 'para')}: ${g.theNoun(v.one.pt)} foi guardad${genderEnding(v.one.pt)}`,
    (v, g) =>
      `${g.subject(v.D, 'confirms', 'confirm')} ${g.the(v.C, 'para')}: ${g.theNoun(v.one.en)} was saved`,
  ),
};

/** What the screen shows at the end, without facts and by the kind of request. */
export const screenShowsPhrases = {
  plain: phrase(
    (v: RequestWords, g) => `${g.subject(v.Y, 'mostra', 'mostram')} o resultado na tela`,
    (v, g) => `${g.subject(v.Y, 'shows', 'show')} the result on the screen`,
  ),
  list: phrase(
    (v: RequestWords, g) => `${g.subject(v.Y, 'mostra', 'mostram')} a lista de ${g.of(v.res)}`,
    (v, g) => `${g.subject(v.Y, 'shows', 'show')} the list of ${g.of(v.res)}`,
  ),
  one: phrase(
    (v: RequestWords, g) => `${g.subject(v.Y, 'mostra', 'mostram')} ${g.theNoun(g.of(v.one))}`,
    (v, g) => `${g.subject(v.Y, 'shows', 'show')} ${g.theNoun(g.of(v.one))}`,
  ),
  update: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.Y, 'mostra', 'mostram')} que ${g.theNoun(v.one.pt)} foi atualizad${genderEnding(v.one.pt)}`,
    (v, g) => `${g.subject(v.Y, 'shows', 'show')} that ${g.theNoun(v.one.en)} was updated`,
  ),
  delete: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.Y, 'mostra', 'mostram')} que ${g.theNoun(v.one.pt)} foi apagad${genderEnding(v.one.pt)}`,
    (v, g) => `${g.subject(v.Y, 'shows', 'show')} that ${g.theNoun(v.one.en)} was deleted`,
  ),
  create: phrase(
    (v: RequestWords, g) =>
      `${g.subject(v.Y, 'mostra', 'mostram')} que ${g.theNoun(v.one.pt)} foi salv${genderEnding(v.one.pt)}`,
    (v, g) => `${g.subject(v.Y, 'shows', 'show')} that ${g.theNoun(v.one.en)} was saved`,
  ),
};

/** The request's other sentences: asking the API directly, its answer, the summary. */
export const requestPhrases = {
  userAsks: phrase(
    (v: RequestWords, g) =>
      `O usuário faz um pedido ${g.the(v.P, 'para')}: ${g.of(v.verb)} ${g.of(v.res)}`,
    (v, g) => `The user sends a request ${g.the(v.P, 'para')}: ${g.of(v.verb)} ${g.of(v.res)}`,
  ),
  apiAnswers: phrase(
    (v: { P: Name }, g) => `${g.subject(v.P, 'devolve', 'devolvem')} a resposta`,
    (v, g) => `${g.subject(v.P, 'sends', 'send')} back the answer`,
  ),
  /** The way of a request; the screen, service and database only when they take part. */
  summary: phrase(
    (v: { verb: Name; res: Name; Y?: Name; P: Name; V?: Name; D?: Name }, g) =>
      `O caminho de um pedido para ${v.verb.pt} ${v.res.pt}: ` +
      (v.Y ? `${g.the(v.Y, 'de')} ` : '') +
      `até ${g.the(v.P)}` +
      (v.V ? `, ${g.the(v.V)}` : '') +
      (v.D ? ` e ${g.the(v.D)}` : '') +
      ', e de volta.',
    (v, g) =>
      `How a request to ${v.verb.en} ${v.res.en} travels: ` +
      (v.Y ? `from ${g.the(v.Y)} ` : '') +
      `to ${g.the(v.P)}` +
      (v.V ? `, ${g.the(v.V)}` : '') +
      (v.D ? ` and ${g.the(v.D)}` : '') +
      ', and back.',
  ),
};

// ---------------------------------------------------------------------------------------------
// Journey scene

/** Values of the journey's phrases: the person (U, and u inside a sentence), the page W. */
interface JourneyWords {
  U: Name;
  u: Name;
  W: Name;
  P: Name;
  K: Name;
  D: Name;
  verb: Name;
  one: Name;
  object: Name;
  participle: Name;
  page: string | null;
  button: string;
}

export const journeyPhrases = {
  person: phrase(
    (v: { role: Name }) => `O ${v.role.pt.toLowerCase()}`,
    (v) => `The ${v.role.en.toLowerCase()}`,
  ),
  opensPage: phrase(
    (v: JourneyWords, g) => `${v.U.pt} abre “${v.page}” ${g.the(v.W, 'em')}`,
    (v, g) => `${v.U.en} opens “${v.page}” ${g.the(v.W, 'em')}`,
  ),
  opens: phrase(
    (v: JourneyWords, g) => `${v.U.pt} abre ${g.the(v.W)}`,
    (v, g) => `${v.U.en} opens ${g.the(v.W)}`,
  ),
  clicksOnOne: phrase(
    (v: JourneyWords) =>
      `${v.U.pt} clica em “${v.button}” ${isFeminine(v.one.pt) ? 'numa' : 'num'} ${v.one.pt}`,
    (v, g) => `${v.U.en} clicks “${v.button}” on ${g.a(v.one.en)}`,
  ),
  clicks: phrase(
    (v: JourneyWords) => `${v.U.pt} clica em “${v.button}”`,
    (v) => `${v.U.en} clicks “${v.button}”`,
  ),
  asksSure: phrase(
    (v: JourneyWords, g) => `${g.subject(v.W, 'pergunta', 'perguntam')} se ${v.u.pt} tem certeza`,
    (v, g) => `${g.subject(v.W, 'asks', 'ask')} if ${v.u.en} is sure`,
  ),
  confirms: phrase(
    (v: JourneyWords) => `${v.U.pt} confirma`,
    (v) => `${v.U.en} confirms`,
  ),
  asksApi: phrase(
    (v: JourneyWords, g) =>
      `${g.subject(v.W, 'pede', 'pedem')} ${g.the(v.P, 'para')} ${v.verb.pt} ${v.object.pt}`,
    (v, g) => `${g.subject(v.W, 'asks', 'ask')} ${g.the(v.P)} to ${v.verb.en} ${v.object.en}`,
  ),
  looksUp: phrase(
    (v: JourneyWords, g) =>
      `${g.subject(v.K, 'procura', 'procuram')} ${g.theNoun(v.one.pt)} ${g.the(v.D, 'em')}`,
    (v, g) => `${g.subject(v.K, 'looks up', 'look up')} ${g.theNoun(v.one.en)} ${g.the(v.D, 'em')}`,
  ),
  returns: phrase(
    (v: JourneyWords, g) =>
      `${g.subject(v.D, 'devolve', 'devolvem')} ${g.theNoun(v.one.pt)} ${g.the(v.K, 'para')}`,
    (v, g) => `${g.subject(v.D, 'returns', 'return')} ${g.theNoun(v.one.en)} ${g.the(v.K, 'para')}`,
  ),
  does: phrase(
    (v: JourneyWords, g) =>
      `${g.The(v.K)} ${presentPt(v.verb.pt, g.agree(v.K, 's', 'p') === 'p')} ${g.theNoun(v.one.pt)} ${g.the(v.D, 'em')}`,
    (v, g) =>
      `${g.The(v.K)} ${presentEn(v.verb.en, g.agree(v.K, 's', 'p') === 'p')} ${g.theNoun(v.one.en)} ${g.the(v.D, 'em')}`,
  ),
  confirmsDone: phrase(
    (v: JourneyWords, g) =>
      `${g.subject(v.D, 'confirma', 'confirmam')} ${g.the(v.K, 'para')}: ${g.theNoun(v.one.pt)} foi ${v.participle.pt}`,
    (v, g) =>
      `${g.subject(v.D, 'confirms', 'confirm')} ${g.the(v.K, 'para')}: ${g.theNoun(v.one.en)} was ${v.participle.en}`,
  ),
  shows: phrase(
    (v: JourneyWords, g) => `${g.subject(v.W, 'mostra', 'mostram')} ${g.theNoun(v.one.pt)}`,
    (v, g) => `${g.subject(v.W, 'shows', 'show')} ${g.theNoun(v.one.en)}`,
  ),
  showsDone: phrase(
    (v: JourneyWords, g) =>
      `${g.subject(v.W, 'mostra', 'mostram')} que ${g.theNoun(v.one.pt)} foi ${v.participle.pt}`,
    (v, g) =>
      `${g.subject(v.W, 'shows', 'show')} that ${g.theNoun(v.one.en)} was ${v.participle.en}`,
  ),
  participle: phrase(
    (v: { verb: Name; one: Name }) => participlePt(v.verb.pt, v.one.pt),
    (v) => participleEn(v.verb.en),
  ),
  /** The title of a journey whose button is one word: what the person does. */
  title: phrase(
    (v: JourneyWords, g) => `${v.U.pt} ${presentPt(v.verb.pt, false)} ${g.a(v.one.pt)}`,
    (v, g) => `${v.U.en} ${presentEn(v.verb.en, false)} ${g.a(v.one.en)}`,
  ),
  summary: phrase(
    (v: JourneyWords & { end: Name }, g) =>
      `O caminho de quem usa o sistema para ${v.verb.pt} ${g.a(v.one.pt)}: ` +
      (v.page ? `da página “${v.page}”` : g.the(v.W, 'de')) +
      `, pelo botão “${v.button}”, até ` +
      g.the(v.end) +
      ', e de volta.',
    (v, g) =>
      `The path of a person who wants to ${v.verb.en} ${g.a(v.one.en)}: from ` +
      (v.page ? `the “${v.page}” page` : g.the(v.W)) +
      `, through the “${v.button}” button, to ` +
      g.the(v.end) +
      ', and back.',
  ),
};

// ---------------------------------------------------------------------------------------------
// AI agent scene

/** Values of the agent scene: the assistant A, the model M, the caller C, tools K in number. */
interface AgentWords {
  A: Name;
  M: Name;
  C: Name;
  K: number;
}

export const agentPhrases = {
  note: phrase(
    (v: { tools: Name | null }) =>
      'Lê as instruções que recebeu, conversa com o modelo de IA' +
      (v.tools ? ` e escolhe entre ${v.tools.pt}` : '') +
      '.',
    (v) =>
      'Reads its instructions, talks to the AI model' +
      (v.tools ? ` and picks among ${v.tools.en}` : '') +
      '.',
  ),
  toolCount: phrase(
    (v: { K: number }) => plural(v.K, 'ferramenta', 'ferramentas'),
    (v) => plural(v.K, 'tool', 'tools'),
  ),
  modelNote: phrase(
    (v: { model: string; provider: string | null }) =>
      `${v.model}${v.provider ? `, de ${v.provider},` : ''} responde e decide.`,
    (v) => `${v.model}${v.provider ? `, from ${v.provider},` : ''} answers and decides.`,
  ),
  userMessages: phrase(
    (v: { to: Name }, g) => `O usuário manda uma mensagem ${g.the(v.to, 'para')}`,
    (v, g) => `The user sends a message ${g.the(v.to, 'para')}`,
  ),
  callerHands: phrase(
    (v: AgentWords, g) =>
      `${g.subject(v.C, 'entrega', 'entregam')} a mensagem ${g.the(v.A, 'para')}`,
    (v, g) => `${g.subject(v.C, 'hands', 'hand')} the message ${g.the(v.A, 'para')}`,
  ),
  readsInstructions: phrase(
    (v: AgentWords & { sentence: string }, g) =>
      `${g.subject(v.A, 'lê', 'leem')} as instruções: “${v.sentence}”`,
    (v, g) => `${g.subject(v.A, 'reads', 'read')} its instructions: “${v.sentence}”`,
  ),
  readsChat: phrase(
    (v: AgentWords, g) => `${g.subject(v.A, 'lê', 'leem')} a conversa`,
    (v, g) => `${g.subject(v.A, 'reads', 'read')} the conversation`,
  ),
  asksModel: phrase(
    (v: AgentWords, g) =>
      `${g.subject(v.A, 'pergunta', 'perguntam')} ${g.the(v.M, 'a')} o que fazer`,
    (v, g) => `${g.subject(v.A, 'asks', 'ask')} ${g.the(v.M, 'a')} what to do`,
  ),
  modelSuggests: phrase(
    (v: AgentWords, g) =>
      `${g.subject(v.M, 'sugere', 'sugerem')} ${g.the(v.A, 'a')} usar uma ferramenta ou responder direto`,
    (v, g) =>
      `${g.subject(v.M, 'suggests', 'suggest')} ${g.the(v.A)} using a tool or answering directly`,
  ),
  toolQuestion: phrase(
    (v: { tool: Name }) => `${v.tool.pt}?`,
    (v) => `${v.tool.en}?`,
  ),
  usesTool: phrase(
    (v: AgentWords & { tool: Name }, g) =>
      `Se precisar, ${g.the(v.A)} ${g.agree(v.A, 'usa', 'usam')} a ferramenta “${v.tool.pt}”`,
    (v, g) => `If needed, ${g.the(v.A)} ${g.agree(v.A, 'uses', 'use')} the “${v.tool.en}” tool`,
  ),
  toolReturns: phrase(
    (v: AgentWords & { tool: Name }, g) =>
      `A ferramenta “${v.tool.pt}” devolve o resultado ${g.the(v.A, 'para')}`,
    (v, g) => `The “${v.tool.en}” tool returns the result ${g.the(v.A, 'para')}`,
  ),
  asksAgain: phrase(
    (v: AgentWords, g) =>
      `${g.subject(v.A, 'pergunta', 'perguntam')} de novo ${g.the(v.M, 'a')}, com o resultado`,
    (v, g) => `${g.subject(v.A, 'asks', 'ask')} ${g.the(v.M, 'a')} again, with the result`,
  ),
  writesAnswer: phrase(
    (v: AgentWords, g) =>
      `${g.subject(v.M, 'escreve', 'escrevem')} a resposta final ${g.the(v.A, 'para')}`,
    (v, g) => `${g.subject(v.M, 'writes', 'write')} the final answer ${g.the(v.A, 'para')}`,
  ),
  answersUser: phrase(
    (v: { who: Name }, g) => `${g.subject(v.who, 'responde', 'respondem')} ao usuário`,
    (v, g) => `${g.subject(v.who, 'answers', 'answer')} the user`,
  ),
  showsAnswer: phrase(
    (v: AgentWords, g) => `${g.subject(v.C, 'mostra', 'mostram')} a resposta na tela`,
    (v, g) => `${g.subject(v.C, 'shows', 'show')} the answer on the screen`,
  ),
  returnsAnswer: phrase(
    (v: AgentWords, g) =>
      `${g.subject(v.A, 'devolve', 'devolvem')} a resposta ${g.the(v.C, 'para')}`,
    (v, g) => `${g.subject(v.A, 'sends', 'send')} the answer back ${g.the(v.C, 'para')}`,
  ),
  pathChoice: phrase(
    (v: { A: Name; branches: Name }, g) =>
      `${g.subject(v.A, 'escolhe', 'escolhem')} o caminho: ${v.branches.pt}`,
    (v, g) => `${g.subject(v.A, 'picks', 'pick')} a path: ${v.branches.en}`,
  ),
  branch: phrase(
    (v: { condition: string | null; to: Name }) => `se ${v.condition}, vai para ${v.to.pt}`,
    (v) => `if ${v.condition}, goes to ${v.to.en}`,
  ),
  oneTool: phrase(
    (v: { A: Name; tools: Name }, g) =>
      `${g.subject(v.A, 'escolhe', 'escolhem')} a ferramenta: ${v.tools.pt}`,
    (v, g) => `${g.subject(v.A, 'chooses', 'choose')} the tool: ${v.tools.en}`,
  ),
  someTools: phrase(
    (v: { A: Name; K: number; tools: Name }, g) =>
      `${g.subject(v.A, 'escolhe', 'escolhem')} entre ${v.K} ferramentas: ${v.tools.pt}`,
    (v, g) => `${g.subject(v.A, 'chooses', 'choose')} between ${v.K} tools: ${v.tools.en}`,
  ),
  title: phrase(
    (v: AgentWords, g) => `Como ${g.the(v.A)} decide`,
    (v, g) => `How ${g.the(v.A)} decides`,
  ),
  summary: phrase(
    (v: AgentWords, g) =>
      `${g.subject(v.A, 'lê', 'leem')} o pedido, ${g.agree(v.A, 'pergunta', 'perguntam')} ${g.the(v.M, 'a')} e decide se precisa usar uma ferramenta${v.K > 0 ? ` entre ${v.K}` : ''}.`,
    (v, g) =>
      `${g.subject(v.A, 'reads', 'read')} the request, ${g.agree(v.A, 'asks', 'ask')} ${g.the(v.M, 'a')} and decides whether it needs a tool${v.K > 0 ? ` out of ${v.K}` : ''}.`,
  ),
};

// ---------------------------------------------------------------------------------------------
// Features, background work, overview, welcome

export const featurePhrases = {
  shows: phrase(
    (v: { R: Name }, g) => `${g.subject(v.R, 'mostra', 'mostram')} o resultado`,
    (v, g) => `${g.subject(v.R, 'shows', 'show')} the result`,
  ),
  does: phrase(
    (v: { user: Name; verb: Name; label: Name }, g) =>
      `${g.The(v.user)} ${v.verb.pt} «${v.label.pt}»`,
    (v, g) => `${g.The(v.user)} ${v.verb.en} «${v.label.en}»`,
  ),
};

export const jobPhrases = {
  taken: phrase(
    (v: { W: Name; Q: Name; task: Name | null }, g) =>
      `A tarefa${v.task ? ` ${v.task.pt}` : ''} é pega ${g.the(v.W, 'por')} ${g.the(v.Q, 'em')}`,
    (v, g) =>
      `The task${v.task ? ` ${v.task.en}` : ''} is taken ${g.the(v.W, 'por')} from ${g.the(v.Q)}`,
  ),
  asksTask: phrase(
    (v: { P: Name; W: Name }, g) =>
      `${g.subject(v.P, 'pede', 'pedem')} uma tarefa ${g.the(v.W, 'para')}`,
    (v, g) => `${g.subject(v.P, 'asks', 'ask')} ${g.the(v.W)} for a task`,
  ),
  saved: phrase(
    (v: { D: Name }, g) => `O resultado é guardado ${g.the(v.D, 'em')}`,
    (v, g) => `The result is saved ${g.the(v.D, 'em')}`,
  ),
  mailSent: phrase(
    (v: { S: Name; subject: string }, g) =>
      `O e-mail “${v.subject}” é enviado ${g.the(v.S, 'por')}`,
    (v, g) => `The e-mail “${v.subject}” is sent ${g.the(v.S, 'por')}`,
  ),
  thingSent: phrase(
    (v: { S: Name; thing: Name }, g) => `${v.thing.pt} é enviado ${g.the(v.S, 'por')}`,
    (v, g) => `${v.thing.en} is sent ${g.the(v.S, 'por')}`,
  ),
  finished: phrase(
    (v: { W: Name }, g) => `A tarefa é concluída ${g.the(v.W, 'por')}`,
    (v, g) => `The task is finished ${g.the(v.W, 'por')}`,
  ),
};

export const overviewPhrases = {
  summary: phrase(
    (v: { H: Name }, g) =>
      `Mostra como ${g.the(v.H)} ${g.agree(v.H, 'conversa', 'conversam')} com as outras partes do sistema.`,
    (v, g) =>
      `Shows how ${g.the(v.H)} ${g.agree(v.H, 'works', 'work')} with the other parts of the system.`,
  ),
};

export const introPhrases = {
  welcome: phrase(
    // One part takes the singular article, noun and verb; so does the English.
    (v: { repo: string; count: number }) =>
      v.count === 1
        ? `Bem-vindo ao ${v.repo}: vamos conhecer a 1 parte principal que faz ele funcionar`
        : `Bem-vindo ao ${v.repo}: vamos conhecer as ${v.count} partes principais que fazem ele funcionar`,
    (v) =>
      v.count === 1
        ? `Welcome to ${v.repo}: let's meet the 1 main part that runs it`
        : `Welcome to ${v.repo}: let's meet the ${v.count} main parts that run it`,
  ),
  part: phrase(
    (v: { name: Name; summary: Name }) => `${v.name.pt}: ${v.summary.pt}`,
    (v) => `${v.name.en}: ${v.summary.en}`,
  ),
};

/**
 * The project's summary, sentence by sentence. A repository's name has no gender of its own, so
 * it is named as a project. The parts' count says how many parts there are; when the layers
 * named do not list each of them, the sentence says the layers are among them.
 */
export const summaryPhrases = {
  parts: phrase(
    (v: { name: string; count: number; layers: Layer[]; each: boolean }, g) =>
      `O projeto ${v.name} tem ${plural(v.count, 'parte', 'partes')}${v.each ? ':' : ', entre elas'} ${layerList(v.layers, g)}.`,
    (v, g) =>
      `The ${v.name} project has ${plural(v.count, 'part', 'parts')}${v.each ? ':' : ', among them'} ${layerList(v.layers, g)}.`,
  ),
  system: phrase(
    (v: { name: string }) => `O projeto ${v.name} é um sistema.`,
    (v) => `The ${v.name} project is a system.`,
  ),
  pages: phrase(
    (v: { count: number; names: string[] }, g) =>
      `Quem usa passa por ${plural(v.count, 'página', 'páginas')}, como ${quotedList(v.names, g)}.`,
    (v, g) =>
      `People go through ${plural(v.count, 'page', 'pages')}, such as ${quotedList(v.names, g)}.`,
  ),
  uses: phrase(
    (v: { kinds: ServiceKind[] }, g) => `Usa ${kindList(v.kinds, g)}.`,
    (v, g) => `It uses ${kindList(v.kinds, g)}.`,
  ),
  agentTools: phrase(
    (v: { label: Name; count: number }, g) =>
      `${g.The(v.label)} escolhe entre ${plural(v.count, 'ferramenta', 'ferramentas')}.`,
    (v, g) => `${g.The(v.label)} chooses between ${plural(v.count, 'tool', 'tools')}.`,
  ),
};

type Lists = { lang: 'pt' | 'en'; the(x: Name): string };
const layerList = (shown: Layer[], g: Lists) =>
  joinList(
    shown.map((layer) => g.the(layerName(layer))),
    g.lang,
  );
const quotedList = (names: string[], g: Lists) =>
  joinList(
    names.map((n) => `“${n}”`),
    g.lang,
  );
// English kinds that take no article, as they name no single thing.
const uncountableKinds: ReadonlySet<ServiceKind> = new Set(['messaging', 'storage']);
/** A kind with the indefinite article, or bare where it is plural ("pagamentos", "payments"). */
const someKind = (kind: ServiceKind, lang: 'pt' | 'en') => {
  const name = serviceKindLabel(kind)[lang];
  const bare = isPluralPhrase(name, lang) || (lang === 'en' && uncountableKinds.has(kind));
  return bare ? lowerFirst(name) : withIndefiniteArticle(name, lang);
};
const kindList = (kinds: ServiceKind[], g: Lists) =>
  joinList(
    kinds.map((k) => someKind(k, g.lang)),
    g.lang,
  );
