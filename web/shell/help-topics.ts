// The desktop application's own help: every topic with its numbered steps in both languages,
// and the accent- and case-blind search over them.
import { helpTitles, type HelpTopicId } from './help-titles';
import type { Lang } from '../analysis/model';

export interface HelpTopic {
  id: HelpTopicId;
  pt: { title: string; steps: readonly string[] };
  en: { title: string; steps: readonly string[] };
}

type Steps = { pt: readonly string[]; en: readonly string[] };

const steps: Record<HelpTopicId, Steps> = {
  'github-cli': {
    pt: [
      'Se o GitHub CLI não estiver instalado, use o botão da tela de entrada para baixá-lo e instale.',
      'Num terminal, rode “gh auth login” e entre com uma conta que consiga ler os repositórios que você quer apresentar.',
      'Volte ao Brindlecote, toque em conferir de novo e entre com o GitHub CLI. O token fica guardado no cofre de senhas do sistema.',
    ],
    en: [
      'If the GitHub CLI is not installed, use the button on the sign-in screen to download it, then install it.',
      'In a terminal, run “gh auth login” and sign in with an account that can read the repositories you want to present.',
      'Come back to Brindlecote, check again and sign in with the GitHub CLI. The token is kept in the system’s credential store.',
    ],
  },
  'token-proprio': {
    pt: [
      'Na tela de entrada, abra o link para criar um token de acesso refinado (fine-grained) no GitHub.',
      'Limite o token aos repositórios escolhidos, com permissão só de leitura do conteúdo e validade de 7 dias ou menos.',
      'Cole o token e entre. Ele fica guardado no cofre de senhas do sistema e você pode revogá-lo no GitHub quando quiser.',
    ],
    en: [
      'On the sign-in screen, open the link to create a fine-grained access token on GitHub.',
      'Limit the token to the chosen repositories, with read-only access to contents and an expiry of 7 days or less.',
      'Paste the token and sign in. It is kept in the system’s credential store and you can revoke it on GitHub at any time.',
    ],
  },
  'abrir-pasta': {
    pt: [
      'Toque em abrir pasta e escolha a pasta do projeto na janela do sistema. Não precisa entrar em conta nenhuma.',
      'As pastas recentes aparecem embaixo do botão: o nome abre de novo e o × tira da lista, sem apagar arquivo nenhum.',
      'Se você moveu a pasta, escolha-a de novo e ela é lida outra vez. A aba de commits precisa que a pasta seja um repositório Git.',
    ],
    en: [
      'Press open folder and choose the project’s folder in the system dialog. No sign-in is needed.',
      'Recent folders are listed under the button: a name opens it again and × removes it from the list without deleting any file.',
      'If you moved the folder, choose it again and it is read anew. The commits tab needs the folder to be a Git repository.',
    ],
  },
  'ler-projeto': {
    pt: [
      'Abra um repositório ou uma pasta e toque em ler. Espere as etapas da leitura terminarem.',
      'A leitura acontece neste computador e não manda código para serviço de IA nenhum. Arquivos ignorados, segredos e binários das pastas ficam de fora.',
      'Depois de mudar o projeto, leia de novo. Se aparecer uma mensagem de erro, ela diz o que fazer.',
    ],
    en: [
      'Open a repository or a folder and press read. Wait for the reading’s stages to finish.',
      'The reading happens on this computer and sends no code to any AI service. Ignored files, secrets and binaries of folders are left out.',
      'After changing the project, read it again. If an error message appears, it says what to do.',
    ],
  },
  roteiro: {
    pt: [
      'No menu Roteiro, copie (ou veja antes) o prompt para a sua IA. O estúdio não envia nada a ninguém.',
      'Traga a resposta de volta colando o texto inteiro ou importando um arquivo.',
      'O roteiro e as referências a arquivos são conferidos na próxima leitura; se algo não bater, há um pedido de correção para copiar.',
      'Exportar o roteiro salva o brindlecote.json com as suas edições. Guarde-o na raiz do projeto.',
    ],
    en: [
      'In the Script menu, copy (or first view) the prompt for your AI. The studio sends nothing to anyone.',
      'Bring the answer back by pasting the whole text or importing a file.',
      'The script and its file references are checked at the next reading; if something is off, there is a correction request to copy.',
      'Exporting the script saves brindlecote.json with your edits. Keep it at the project’s root.',
    ],
  },
  exportar: {
    pt: [
      'O menu Salvar da aba Como funciona oferece slides e vídeo.',
      'O vídeo precisa do codificador de vídeo do navegador do app; sem ele, a opção fica escondida.',
      'O arquivo .json reabre a apresentação sem entrar em conta, e pode ser salvo sem os nomes de quem fez os commits.',
      'A janela de salvar escolhe o lugar do arquivo; fechá-la cancela.',
    ],
    en: [
      'The Save menu of the How it works tab offers slides and video.',
      'Video needs the app’s web view video encoder; without it, the option is hidden.',
      'The .json file reopens the presentation without signing in, and can be saved without the commit authors’ names.',
      'The save dialog chooses where the file goes; closing it cancels.',
    ],
  },
  funcionalidades: {
    pt: [
      'A aba Funcionalidades mostra o propósito, o uso e o diagrama de cada funcionalidade.',
      'A chamada para ação e o link ficam guardados por projeto neste computador e entram nas exportações.',
      'O vídeo curto vertical (9:16) precisa de uma cena ligada à funcionalidade e da codificação de vídeo.',
      'O carrossel (4:5) salva um ZIP de imagens e o texto do post pode ser copiado; nenhum dos dois precisa de codificação de vídeo.',
    ],
    en: [
      'The Features tab shows each feature’s purpose, use and diagram.',
      'The call to action and the link are remembered per project on this computer and go into the exports.',
      'The short vertical video (9:16) needs a scene linked to the feature and video encoding.',
      'The carousel (4:5) saves a ZIP of pictures and the post’s text can be copied; neither needs video encoding.',
    ],
  },
  requisitos: {
    pt: [
      'Copie o modelo de requisito para um arquivo .md do repositório.',
      'Escreva cada requisito como um bloco: título numerado, ator, fluxo principal em passos “quem → para quem: ação”, aceite, pré e pós-condições e fluxos alternativos com o ponto de volta.',
      'Ao ler de novo, cada requisito ganha uma nota com motivos e sugestões, e os laços com o código aparecem, tudo sem IA.',
      'As quatro vistas de diagrama copiam Mermaid ou texto e salvam PNG; a apresentação mostra até 14 passos.',
      'Arrume um diagrama arrastando, com zoom, em tela cheia ou organizando as caixas; o arranjo fica guardado neste computador.',
      'Os documentos procurados e as suas opções ficam no brindlecote.json. Limites: 100 arquivos e 2 MB, 300 requisitos, 40 passos por fluxo.',
    ],
    en: [
      'Copy the requirement template into a .md file of the repository.',
      'Write each requirement as a block: numbered title, actor, main flow in “who → to whom: action” steps, acceptance, pre- and postconditions, and alternative flows with where they return.',
      'When you read again, each requirement gets a quality rating with reasons and suggestions, and its ties to the code show, all without AI.',
      'The four diagram views copy Mermaid or text and save PNG; the presentation shows up to 14 steps.',
      'Arrange a diagram by dragging, zooming, going full screen or organising the boxes; the arrangement is kept on this computer.',
      'The documents sought and their settings live in brindlecote.json. Limits: 100 files and 2 MB, 300 requirements, 40 steps per flow.',
    ],
  },
  mcp: {
    pt: [
      'No painel Integrar com IA, ligue a integração e copie a configuração.',
      'Cole-a na configuração do seu assistente de IA, sem apagar os outros servidores que já estão lá.',
      'Abra ou leia o projeto de novo para a IA enxergá-lo: ela vê nomes, partes, conexões e cenas, nunca o conteúdo dos arquivos.',
      'Os roteiros que a IA propõe são conferidos e você aplica; ou são aplicados na hora, se você ligar essa opção (começa desligada).',
      'O registro do painel lista as perguntas recentes. Desligar a integração apaga as cópias compartilhadas.',
    ],
    en: [
      'In the Integrate with AI panel, turn the integration on and copy its configuration.',
      'Paste it into your AI assistant’s configuration without dropping the other servers already there.',
      'Open or read the project again so that the AI sees it: it sees names, parts, connections and scenes, never file contents.',
      'Scripts the AI proposes are checked and you apply them; or they are applied at once if you turn that switch on (it starts off).',
      'The panel’s log lists recent questions. Turning the integration off deletes the shared copies.',
    ],
  },
  atualizador: {
    pt: [
      'O botão Atualizar fica em Novidades, no menu da sua conta no canto de cima.',
      'Esta versão ainda não instala atualizações sozinha: o botão abre no navegador a página de download, quando há uma conhecida, e por ela você baixa e instala a versão nova.',
      'Sem uma página de download conhecida, o botão não aparece: peça a versão nova a quem instalou o app.',
    ],
    en: [
      'The Update button is in What’s new, in your account’s menu at the top.',
      'This version does not install updates by itself yet: the button opens the download page in your browser, when one is known, and you download and install the new version from there.',
      'Without a known download page the button is not shown: ask whoever installed the app for the new version.',
    ],
  },
  'empresa-servidor': {
    pt: [
      'Escolha um computador que fique ligado na rede do escritório e, em Empresa, faça dele o servidor.',
      'Digite o nome da empresa e o seu e ligue o servidor. As apresentações ficam guardadas neste computador.',
      'O painel mostra o endereço para os colegas, a pasta para copiar e os convites, com papéis que se somam: Admin, Dev (publica), Gerente e Vendas.',
      'Um código de convite vale uma vez, por sete dias, e pode ser cancelado. Você também muda os papéis das pessoas ou as remove.',
      'Fechar a janela mantém o servidor na bandeja, e ele liga junto com o computador até você desligá-lo.',
      'Permita o app no firewall; se a porta estiver ocupada, escolha outra.',
    ],
    en: [
      'Choose a computer that stays on in the office network and, under Company, make it the server.',
      'Type the company’s name and yours and turn the server on. The presentations are kept on this computer.',
      'The panel shows the address for colleagues, the folder to back up and the invitations, with roles that add up: Admin, Dev (publishes), Manager and Sales.',
      'An invitation code works once, for seven days, and can be cancelled. You can also change people’s roles or remove them.',
      'Closing the window keeps the server in the tray, and it starts with the computer until you turn it off.',
      'Allow the app through the firewall; if the port is taken, choose another one.',
    ],
  },
  'empresa-entrar': {
    pt: [
      'Em Empresa, entre com o endereço e o código que quem administra a empresa te passou.',
      'Convite usado, vencido ou cancelado e servidor fora do ar aparecem com o nome do problema na tela.',
      'A página inicial lista as apresentações da empresa com versão, quem publicou e a data. Abrir busca a mais nova; Atualizar lista de novo.',
      'Gerentes e vendas apresentam e exportam sem mudar o roteiro publicado. Devs publicam pelo Salvar e são avisados quando alguém publicou depois deles; as duas versões ficam guardadas.',
      'As apresentações já abertas continuam abrindo sem o servidor. Uma remoção vale quando o app se conecta de novo.',
    ],
    en: [
      'Under Company, join with the address and the code the company admin gave you.',
      'Used, expired or cancelled invitations and an unreachable server are named on screen.',
      'The start page lists the company’s presentations with version, publisher and date. Open fetches the latest; Refresh lists them again.',
      'Managers and sales present and export without changing the published script. Devs publish from Save and are warned when someone published after them; both versions are kept.',
      'Presentations already opened keep opening without the server. A removal takes effect when the app reconnects.',
    ],
  },
  'empresa-backup': {
    pt: [
      'A empresa inteira mora numa pasta do computador servidor, mostrada no painel Empresa.',
      'Desligue o servidor e copie a pasta inteira, com empresa.db, empresa.db-wal e empresa.db-shm.',
      'Ligue o servidor de novo e repita a cópia com frequência, por exemplo toda semana.',
      'Para restaurar, ponha a pasta de volta no mesmo lugar dos dados do app e ligue o servidor com o nome da empresa.',
    ],
    en: [
      'The whole company lives in one folder on the server’s computer, shown in the Company panel.',
      'Turn the server off and copy the whole folder, with empresa.db, empresa.db-wal and empresa.db-shm.',
      'Turn the server back on and repeat the copy regularly, for example weekly.',
      'To restore, put the folder back in the same place of the app’s data and turn the server on with the company’s name.',
    ],
  },
  'empresa-fora-do-escritorio': {
    pt: [
      'O servidor atende a rede local; não abra a porta dele para a internet.',
      'Use uma rede privada em malha nos computadores do servidor e dos colegas, com o endereço e a porta do servidor.',
      'Ou use um túnel para a porta local do servidor, que dá um endereço web seguro para digitar ao entrar na empresa.',
      'O código de convite ainda é preciso uma vez, e as apresentações já abertas continuam funcionando quando o túnel cai.',
    ],
    en: [
      'The server serves the local network; do not open its port to the internet.',
      'Use a private mesh network on the server’s and the colleagues’ computers, with the server’s address and port.',
      'Or use a tunnel to the server’s local port, which gives a secure web address to type when joining.',
      'The invitation code is still needed once, and presentations already opened keep working when the tunnel is down.',
    ],
  },
};

export const helpTopics: readonly HelpTopic[] = (Object.keys(helpTitles) as HelpTopicId[]).map(
  (id) => ({
    id,
    pt: { title: helpTitles[id].pt, steps: steps[id].pt },
    en: { title: helpTitles[id].en, steps: steps[id].en },
  }),
);

/** `text` without accents (canonical decomposition, marks U+0300–U+036F dropped), lower-cased, trimmed. */
export function foldText(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .trim();
}

const folded = new WeakMap<HelpTopic, Record<Lang, string>>();

function foldedTopic(topic: HelpTopic, lang: Lang): string {
  let texts = folded.get(topic);
  if (texts === undefined) {
    const fold = (l: Lang) => foldText(`${topic[l].title} ${topic[l].steps.join(' ')}`);
    texts = { pt: fold('pt'), en: fold('en') };
    folded.set(topic, texts);
  }
  return texts[lang];
}

/** The topics, in list order, whose title and steps in `lang` hold `query` (accent- and case-blind). */
export function searchHelp(
  query: string,
  lang: Lang,
  topics: readonly HelpTopic[] = helpTopics,
): HelpTopic[] {
  const needle = foldText(query);
  return topics.filter((topic) => needle === '' || foldedTopic(topic, lang).includes(needle));
}
