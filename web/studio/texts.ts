// The studio's texts in both languages: the root, the folder picker, the project view and its
// save menu. Texts of the script pieces and the repositories page sit beside those modules.
import type { BilingualText } from '../analysis/model';
import { textOfCode } from '../shell/failure';
import { bilingual as t, type Lang } from '../analysis/bilingual';

export type { BilingualText };

export const studioTexts = {
  studio: t('Studio', 'Estúdio'),
  openFile: t('Open a saved presentation', 'Abrir uma apresentação salva'),
  example: t('See an example', 'Ver um exemplo'),
  exampleLead: t(
    'A made-up online shop, no sign-in needed.',
    'Uma loja virtual de exemplo, sem precisar entrar.',
  ),
  badFile: t(
    "That file isn't a Brindlecote presentation.",
    'Esse arquivo não é uma apresentação do Brindlecote.',
  ),
  newerFile: t(
    'That presentation was saved by a newer version of Brindlecote. Update the app to open it.',
    'Essa apresentação foi salva por uma versão mais nova do Brindlecote. Atualize o app para abri-la.',
  ),
  localFolder: t('Folder on this computer', 'Pasta deste computador'),
  folderGone: t(
    'Open the folder again to keep going (the app forgets folders when it closes).',
    'Abra a pasta de novo para continuar (o app esquece as pastas quando fecha).',
  ),
  back: t('All repositories', 'Todos os repositórios'),
  backHome: t('Back to the building', 'Voltar ao prédio'),
  savedFile: t('Saved presentation', 'Apresentação salva'),
  orGitHub: t('or, for a repository on GitHub:', 'ou, para um repositório no GitHub:'),
  privacyDesktop: t(
    "The key is your own GitHub login on this computer. In the studio it only reads, goes straight from this app to GitHub, and is kept in your system's vault (never in a file) until you sign out. Nothing goes to Brindlecote, and no server sits in between.",
    'A chave é o seu próprio login do GitHub neste computador. No estúdio ela só faz leituras, vai deste app direto para o GitHub e fica guardada no cofre do seu sistema (nunca num arquivo) até você sair. Nada vai para o Brindlecote, e nenhum servidor fica no meio.',
  ),
  signInTitle: t(
    'Open any of your repos, private ones too',
    'Abra qualquer repositório seu, privados também',
  ),
  signInLead: t(
    'Sign in with GitHub to browse commits, map the architecture and turn it into an animated presentation anyone can follow.',
    'Entre com o GitHub para navegar nos commits, mapear a arquitetura e transformar tudo numa apresentação animada que qualquer pessoa entende.',
  ),
  /** Shown where the GitHub sign-in goes until that part of the app is built. */
  gitHubNotBuilt: t(
    'Opening repositories on GitHub is not built yet in this version of the app.',
    'Abrir repositórios do GitHub ainda não foi construído nesta versão do app.',
  ),
  switchLanguage: t('Mudar para português', 'Switch to English'),
  languageGroup: t('Language', 'Idioma'),

  // Folder picker.
  openFolder: t('Open a folder on this computer', 'Abrir uma pasta deste computador'),
  openFolderLead: t(
    'No sign-in needed: the studio reads the folder right here, and nothing leaves your computer.',
    'Sem precisar entrar: o estúdio lê a pasta aqui mesmo, e nada sai do seu computador.',
  ),
  recentFolders: t('Recent', 'Recentes'),
  folderMoved: t('This folder was moved or deleted.', 'Esta pasta foi movida ou apagada.'),
  forgetFolder: t('Remove from recent', 'Tirar dos recentes'),
  pickFailed: t("Couldn't open that folder", 'Não deu para abrir essa pasta'),
  pickBusy: t(
    'the app is busy with other folders; try again in a moment',
    'o app está ocupado com outras pastas; tente de novo daqui a pouco',
  ),
  pickNotLocal: t(
    'the chosen folder is not on this computer',
    'a pasta escolhida não está neste computador',
  ),
  pickGone: t('the folder is no longer there', 'a pasta não existe mais'),
  pickDenied: t(
    "this computer doesn't let the app read it",
    'este computador não deixa o app ler essa pasta',
  ),

  // Project view.
  tabPresent: t('How it works', 'Como funciona'),
  tabFeatures: t('Features', 'Funcionalidades'),
  tabCommits: t('Commits', 'Commits'),
  tabMap: t('Map', 'Mapa'),
  private: t('Private', 'Privado'),
  save: t('Save presentation', 'Salvar apresentação'),
  saveHint: t(
    'Everything here lasts only while this tab is open. Save it to present later, even without signing in. The file has the script, part names and file names (never code) and, with commits on screen, the names of who made them.',
    'Tudo aqui dura só enquanto esta aba estiver aberta. Salve para apresentar depois, até sem entrar. O arquivo leva o roteiro, os nomes das partes e dos arquivos (nunca o código) e, se houver commits na tela, os nomes de quem os fez.',
  ),
  saveNames: t(
    'The file also carries the commits on screen, with the names and GitHub accounts of who made them. Leave them out if the file will be shared.',
    'O arquivo também leva os commits da tela, com os nomes e as contas do GitHub de quem os fez. Tire os nomes se o arquivo for compartilhado.',
  ),
  saveWithNames: t('Save with the authors’ names', 'Salvar com os nomes dos autores'),
  saveWithoutNames: t('Save without names (Author 1, 2…)', 'Salvar sem os nomes (Autor 1, 2…)'),
  saveDeck: t('Download PowerPoint', 'Baixar PowerPoint'),
  saveVideo: t('Download video', 'Baixar vídeo'),
  saveJson: t('Download file (.json)', 'Baixar arquivo (.json)'),
  presentationSaved: t('Presentation saved', 'Apresentação salva'),
  saveJsonNote: t(
    'The .json file is for opening again here in the studio.',
    'O arquivo .json serve para abrir de novo aqui no estúdio.',
  ),
  noVisibleScene: t(
    'Show at least one scene in the script to save a video or slides.',
    'Mostre ao menos uma cena no roteiro para salvar vídeo ou slides.',
  ),
  offline: t(
    'This presentation was saved without commits. Sign in and open the repo to see them.',
    'Esta apresentação foi salva sem commits. Entre e abra o repositório para vê-los.',
  ),
  localCommits: t(
    'This folder is not a git repository, so there are no commits to show.',
    'Esta pasta não é um repositório git, então não há commits para mostrar.',
  ),
  analyze: t('Read the repository', 'Ler o repositório'),
  analyzeFolder: t('Read the folder', 'Ler a pasta'),
  analyzeTitle: t(
    'Turn this repo into a presentation',
    'Transforme este repositório numa apresentação',
  ),
  analyzeTitleFolder: t(
    'Turn this folder into a presentation',
    'Transforme esta pasta numa apresentação',
  ),
  analyzeLead: t(
    'The studio reads the code (file names, imports, routes, AI agents), works out the parts of the system and how they talk, and writes the scenes the residents act out, for how it works and for every commit. It all happens here in your browser: the code comes straight from GitHub and no AI service reads it.',
    'O estúdio lê o código (nomes de arquivos, imports, rotas, agentes de IA), descobre as partes do sistema e como elas conversam, e escreve as cenas que os moradores encenam, de como funciona e de cada commit. Tudo acontece aqui no seu navegador: o código vem direto do GitHub e nenhum serviço de IA o lê.',
  ),
  analyzeLeadFolder: t(
    'The studio reads the code (file names, imports, routes, AI agents), works out the parts of the system and how they talk, and writes the scenes the residents act out. It all happens on this computer: files ignored by git, secrets (.env, keys) and binaries are never read, and no AI service reads anything.',
    'O estúdio lê o código (nomes de arquivos, imports, rotas, agentes de IA), descobre as partes do sistema e como elas conversam, e escreve as cenas que os moradores encenam. Tudo acontece neste computador: arquivos ignorados pelo git, segredos (.env, chaves) e binários nunca são lidos, e nenhum serviço de IA lê nada.',
  ),
  reanalyze: t('Read again', 'Ler de novo'),
  stageTree: t('Reading the file tree…', 'Lendo a árvore de arquivos…'),
  stageFiles: t('Reading the code', 'Lendo o código'),
  stageGraph: t('Finding the parts and how they connect…', 'Encontrando as partes e as conexões…'),
  stageFlows: t('Writing the scenes…', 'Escrevendo as cenas…'),
  analyzedAt: t('Read on ', 'Lido em '),
  retry: t('Try again', 'Tentar de novo'),
  /** Shown inside the project view for a tab whose screen is not part of the app yet. */
  tabNotBuilt: t(
    'This tab is not built yet in this version of the app.',
    'Esta aba ainda não foi construída nesta versão do app.',
  ),
  tabFailed: t(
    "Something in this part of the project couldn't be shown. The other tabs still work.",
    'Algo nesta parte do projeto não pôde ser mostrado. As outras abas continuam funcionando.',
  ),
} satisfies Record<string, BilingualText>;

/** Messages of reading failures, by code. */
export const studioErrors = {
  'signed-out': t(
    'Your session ended. Please sign in again.',
    'Sua sessão terminou. Entre de novo.',
  ),
  forbidden: t(
    "Your GitHub account can't read this repository.",
    'Sua conta do GitHub não pode ler este repositório.',
  ),
  'not-found': t(
    "This repository doesn't exist, is empty, or isn't shared with you.",
    'Este repositório não existe, está vazio ou não foi compartilhado com você.',
  ),
  invalid: t("That doesn't look like a repository.", 'Isso não parece um repositório.'),
  'rate-limited': t(
    'Too many requests for now. Try again in a few minutes.',
    'Muitos pedidos por agora. Tente de novo em alguns minutos.',
  ),
  'login-disabled': t(
    "Sign-in isn't set up on this server.",
    'O login não está configurado neste servidor.',
  ),
  unavailable: t("Couldn't reach GitHub right now.", 'Não deu para falar com o GitHub agora.'),
} satisfies Record<string, BilingualText>;

/** A folder on this computer never fails for GitHub's reasons: its own message. */
export const folderReadFailed = t(
  "Couldn't read this folder. Check that it is still there and try again.",
  'Não deu para ler esta pasta. Confira se ela ainda existe e tente de novo.',
);

export function errorText(code: string, lang: Lang): string {
  return textOfCode<BilingualText>(studioErrors, code, studioErrors.unavailable)[lang];
}
