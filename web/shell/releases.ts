// What arrived in each release, newest first, and the bookkeeping that opens the notes by
// themselves after an update.
import type { IconName } from './icons';
import { isNewerVersion } from './versions';
import { readStored, removeStored, writeStored } from './storage';

export type ReleaseIcon = Extract<
  IconName,
  'news' | 'help' | 'ai' | 'tour' | 'video' | 'update' | 'feature'
>;

export type ReleaseItem = string | { icone: ReleaseIcon; titulo: string; texto: string };

export interface Release {
  versao: string;
  data: string;
  pt: readonly ReleaseItem[];
  en: readonly ReleaseItem[];
}

export const currentVersion: string = __BRINDLECOTE_VERSION__;

export const releaseNotes: readonly Release[] = [
  {
    versao: '0.4.2',
    data: '2026-11-10',
    pt: [
      {
        icone: 'update',
        titulo: 'Aviso de corte mais certeiro',
        texto:
          'A aba Funcionalidades só avisa de um corte quando um requisito foi mesmo cortado, e agora diz quais são os limites.',
      },
    ],
    en: [
      {
        icone: 'update',
        titulo: 'A more accurate cut notice',
        texto:
          'The Features tab warns of a cut only when a requirement was really cut, and now names the limits.',
      },
    ],
  },
  {
    versao: '0.4.1',
    data: '2026-11-01',
    pt: [
      {
        icone: 'feature',
        titulo: 'Diagramas num quadro',
        texto: 'Os diagramas dos requisitos abrem num quadro, com arrastar, zoom e tela cheia.',
      },
      {
        icone: 'tour',
        titulo: 'Deixe o diagrama do seu jeito',
        texto:
          'Mova caixas, reordene colunas e reescreva textos; tudo fica guardado neste computador, com um lembrete para levar os textos novos ao .md e um botão de como fazer.',
      },
      {
        icone: 'update',
        titulo: 'Correções',
        texto:
          'O app avisa quando não consegue salvar um vídeo, slides ou uma imagem, e saiu um atalho de ajuda que não abria nada na tela de entrar numa empresa.',
      },
    ],
    en: [
      {
        icone: 'feature',
        titulo: 'Diagrams on a board',
        texto: 'Requirement diagrams open framed on a board, with dragging, zoom and full screen.',
      },
      {
        icone: 'tour',
        titulo: 'Arrange diagrams your way',
        texto:
          'Move boxes, reorder columns and rewrite texts; it is all kept on this computer, with a reminder to carry new texts to the .md and a how-to button.',
      },
      {
        icone: 'update',
        titulo: 'Fixes',
        texto:
          'The app says when it cannot save a video, slides or a picture, and a help shortcut that opened nothing on the join-a-company screen is gone.',
      },
    ],
  },
  {
    versao: '0.4.0',
    data: '2026-10-29',
    pt: [
      {
        icone: 'feature',
        titulo: 'Sua equipe no Brindlecote',
        texto:
          'Um computador vira o servidor da empresa, os colegas entram por convite sem GitHub e as apresentações ficam no computador da empresa.',
      },
      {
        icone: 'tour',
        titulo: 'Quem programa publica, o resto apresenta',
        texto:
          'Devs publicam pelo Salvar e são avisados quando alguém publicou depois deles; gerentes e vendas abrem a versão mais nova, apresentam, exportam e escolhem cenas, nomes e a chamada para ação sem mexer no roteiro publicado.',
      },
      {
        icone: 'update',
        titulo: 'Funciona sem conexão e em segundo plano',
        texto:
          'O que já foi aberto abre sem o servidor, o servidor fica na bandeja e liga com o computador, e a ajuda explica convites, firewall, túneis e cópias de segurança.',
      },
    ],
    en: [
      {
        icone: 'feature',
        titulo: 'Your team on Brindlecote',
        texto:
          'One computer becomes the company’s server, colleagues join by invitation without GitHub, and the presentations stay on the company’s computer.',
      },
      {
        icone: 'tour',
        titulo: 'Whoever codes publishes, everyone else presents',
        texto:
          'Devs publish from Save and are warned when someone published after them; managers and sales open the latest version, present, export and choose scenes, names and their call to action without touching the published script.',
      },
      {
        icone: 'update',
        titulo: 'Works offline and in the background',
        texto:
          'What was opened opens without the server, the server stays in the tray and starts with the computer, and the help covers invitations, firewall, tunnels and backups.',
      },
    ],
  },
  {
    versao: '0.3.0',
    data: '2026-10-28',
    pt: [
      {
        icone: 'feature',
        titulo: 'Do requisito à funcionalidade',
        texto:
          'Requisitos escritos num .md com o modelo ganham nota com motivos e um trecho sugerido, e são ligados ao código, com os laços incertos marcados, sem IA.',
      },
      {
        icone: 'tour',
        titulo: 'Quatro jeitos de entender o fluxo',
        texto:
          'Sequência, Caso de uso, Expandido e Atividade, com cópia em Mermaid ou texto e PNG para caso de uso e atividade.',
      },
      {
        icone: 'video',
        titulo: 'Requisitos entram em cena',
        texto:
          'Um requisito vira cena da apresentação com até 14 passos e um aviso quando resumido, os slides ganham uma página por requisito e a loja de exemplo traz três requisitos.',
      },
    ],
    en: [
      {
        icone: 'feature',
        titulo: 'From requirement to feature',
        texto:
          'Requirements written in a .md with the template are rated with reasons and a suggested snippet and tied to the code, uncertain links marked, without AI.',
      },
      {
        icone: 'tour',
        titulo: 'Four ways to understand a flow',
        texto:
          'Sequence, Use case, Expanded and Activity, with Mermaid or text copy and PNG for use case and activity.',
      },
      {
        icone: 'video',
        titulo: 'Requirements take the stage',
        texto:
          'A requirement plays in the presentation with up to 14 steps and a warning when summarised, the slides get one page per requirement, and the example shop carries three requirements.',
      },
    ],
  },
  {
    versao: '0.2.1',
    data: '2026-10-28',
    pt: [
      {
        icone: 'news',
        titulo: 'Um prédio de novidades',
        texto: 'Cada versão é um andar, e as novidades abrem depois de uma atualização.',
      },
      {
        icone: 'help',
        titulo: 'A ajuda mora aqui',
        texto: 'A ajuda fica no alto, com busca, e o ? aparece ao lado de cada parte do estúdio.',
      },
      {
        icone: 'ai',
        titulo: 'Sua IA entra em cena',
        texto:
          'A IA usa o app pelo MCP, com uma permissão que vale até o app fechar e um aviso no alto enquanto ela está ligada.',
      },
      {
        icone: 'tour',
        titulo: 'O estúdio ganhou vida',
        texto:
          'Ilustrações de prédios no tour, ícones novos e as telas auxiliares abertas como janelas.',
      },
    ],
    en: [
      {
        icone: 'news',
        titulo: 'A building of updates',
        texto: 'Each release is a floor, and the news opens after an update.',
      },
      {
        icone: 'help',
        titulo: 'Help lives here',
        texto:
          'Help sits at the top, with its search, and the ? appears beside each part of the studio.',
      },
      {
        icone: 'ai',
        titulo: 'Your AI takes the stage',
        texto:
          'The AI uses the app through MCP, with a permission that lasts until the app closes and a notice at the top while it is on.',
      },
      {
        icone: 'tour',
        titulo: 'A livelier studio',
        texto:
          'Building illustrations in the tour, new icons and the auxiliary screens shown as dialogs.',
      },
    ],
  },
  {
    versao: '0.2.0',
    data: '2026-10-27',
    pt: [
      {
        icone: 'feature',
        titulo: 'Cada funcionalidade, uma história',
        texto: 'Uma página por funcionalidade, com propósito, uso e diagrama da cena.',
      },
      {
        icone: 'video',
        titulo: 'Pronto para compartilhar',
        texto:
          'Um vídeo curto vertical, um carrossel e uma legenda por funcionalidade, com chamada para ação e link no final.',
      },
      {
        icone: 'update',
        titulo: 'Atualizar ficou simples',
        texto: 'Atualize com o botão Atualizar, sem baixar o instalador de novo.',
      },
    ],
    en: [
      {
        icone: 'feature',
        titulo: 'A story for every feature',
        texto: 'A page per feature with purpose, use and scene diagram.',
      },
      {
        icone: 'video',
        titulo: 'Ready to share',
        texto:
          'A short vertical video, a carousel and a caption per feature, with a call to action and a link at the end.',
      },
      {
        icone: 'update',
        titulo: 'Updates made simple',
        texto: 'Update with the Update button, without downloading the installer again.',
      },
    ],
  },
  {
    versao: '0.1.9',
    data: '2026-10-27',
    pt: [
      'A aplicação automática põe os roteiros da IA direto na apresentação assim que passam na conferência.',
    ],
    en: [
      'Automatic applying puts the AI’s scripts straight into the presentation once they pass the checks.',
    ],
  },
  {
    versao: '0.1.8',
    data: '2026-10-27',
    pt: [
      'A IA pode escrever e propor roteiros de apresentação para você aplicar ou descartar.',
      'A leitura do projeto dá nomes, linguagens e cenas melhores e deixa de fora os dados de teste.',
    ],
    en: [
      'The AI can write and propose presentation scripts for you to apply or discard.',
      'Project reading gives better names, languages and scenes and leaves test data out.',
    ],
  },
  {
    versao: '0.1.7',
    data: '2026-10-27',
    pt: ['O app também é oferecido para Linux, com instaladores .deb e .rpm.'],
    en: ['The app is also offered for Linux, with .deb and .rpm installers.'],
  },
  {
    versao: '0.1.6',
    data: '2026-10-27',
    pt: ['Os links do app levam ao novo endereço do Brindlecote na web.'],
    en: ['The app’s links lead to Brindlecote’s new web address.'],
  },
  {
    versao: '0.1.5',
    data: '2026-10-27',
    pt: [
      'Um tour apresenta o estúdio no primeiro uso e volta com “Como usar”.',
      'A IA se conecta por “Integrar com IA” para perguntar sobre os projetos lidos.',
      'As pastas reabrem de “Recentes” com os commits e o mapa de calor.',
      'O roteiro brindlecote.json também é encontrado na pasta .brindlecote e em projetos de vários pacotes.',
    ],
    en: [
      'A tour introduces the studio at first use and comes back with “How to use”.',
      'The AI connects through “Integrate with AI” to ask about the projects read.',
      'Folders reopen from “Recent” with their commits and heat map.',
      'The script brindlecote.json is also found in the .brindlecote folder and in projects of several packages.',
    ],
  },
];

const SEEN_VERSION = 'novidades-versao-vista';
const UNREAD = 'novidades-nao-lidas';

/**
 * Records that this page saw `version` and tells whether the application was updated since the
 * last record. A storage failure means not updated.
 */
export function registerRelease(version: string = currentVersion): boolean {
  const previous = readStored(SEEN_VERSION);
  if (!writeStored(SEEN_VERSION, version)) return false;
  return previous !== null && isNewerVersion(version, previous);
}

export function notesUnread(version: string = currentVersion): boolean {
  return readStored(UNREAD) === version;
}

export function markNotesRead(): void {
  removeStored(UNREAD);
}

/** The release date in the long style of the language, read in UTC so no time zone moves it. */
export function releaseDate(iso: string, lang: 'pt' | 'en'): string {
  return new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en', {
    dateStyle: 'long',
    timeZone: 'UTC',
  }).format(new Date(`${iso}T00:00:00Z`));
}
