// The privacy statement: what personal data the product handles, what for, for how long and on
// what legal basis under Brazil's data protection law (LGPD).
import type { BilingualText } from '../analysis/model';

export interface PrivacySection {
  title: BilingualText;
  paragraphs: readonly BilingualText[];
  items?: readonly { title: BilingualText; text: BilingualText }[];
}

/** The controller's name and contact are deployment settings. */
export const privacyController: string = __BRINDLECOTE_PRIVACY_CONTROLLER__;
export const privacyContact: string = __BRINDLECOTE_PRIVACY_CONTACT__;
export const privacyRevoke = `${__BRINDLECOTE_GITHUB_WEB__}/settings/applications`;
export const privacyUpdated = '2026-10-26';

const contactText = privacyContact.replace(/^mailto:/, '');

export const privacyIntro: BilingualText = {
  pt: 'O Brindlecote não tem cadastro, não tem banco de dados de usuários e não usa cookies de publicidade. O código dos seus repositórios é lido no seu próprio navegador e nunca passa pelos nossos servidores. Abaixo está, como pede a LGPD, o que é tratado, para quê e por quanto tempo.',
  en: 'Brindlecote has no sign-up, no user database and no advertising cookies. The code of your repositories is read in your own browser and never passes through our servers. Below, as the LGPD requires, is what is handled, what for and for how long.',
};

export const privacySections: readonly PrivacySection[] = [
  {
    title: { pt: 'Quem é responsável', en: 'Who is responsible' },
    paragraphs: [
      {
        pt: `O controlador dos dados é ${privacyController}, autor do Brindlecote. Pedidos sobre dados pessoais vão para ${contactText}.`,
        en: `The data controller is ${privacyController}, the author of Brindlecote. Requests about personal data go to ${contactText}.`,
      },
    ],
  },
  {
    title: {
      pt: 'O que é tratado, para quê e por quanto tempo',
      en: 'What is handled, what for and for how long',
    },
    paragraphs: [],
    items: [
      {
        title: { pt: 'Prédio (página inicial)', en: 'Building (home page)' },
        text: {
          pt: 'O nome de usuário digitado e os dados públicos dessa conta no GitHub (repositórios públicos, linguagens, contagens) desenham o prédio. São dados públicos usados para essa finalidade (LGPD art. 7º, IX e § 4º). A resposta fica em cache por cerca de 1 hora. Nenhum arquivo ou código é baixado, só nomes de tecnologias e números.',
          en: 'The username you type and that account’s public GitHub data (public repositories, languages, counts) draw the building. This is public data used for that purpose (LGPD art. 7, IX and § 4). The answer is cached for about 1 hour. No file or code is downloaded, only technology names and numbers.',
        },
      },
      {
        title: { pt: 'Estúdio: entrar com o GitHub', en: 'Studio: signing in with GitHub' },
        text: {
          pt: 'A entrada acontece no próprio site do GitHub. O estúdio recebe o nome de usuário, o nome, o avatar e uma chave de acesso que só lê os repositórios escolhidos. A chave passa pelo servidor só para ser trocada, não é guardada, fica trancada na aba do navegador por no máximo 8 horas e é cancelada no GitHub ao sair ou depois de 8 horas. Base legal: execução do serviço pedido (art. 7º, V).',
          en: 'Sign-in happens on GitHub’s own site. The studio receives the username, name, avatar and an access key that only reads the chosen repositories. The key passes the server only to be exchanged, is not stored, stays locked in the browser tab for at most 8 hours and is cancelled at GitHub when you sign out or after 8 hours. Legal basis: carrying out the service you asked for (art. 7, V).',
        },
      },
      {
        title: {
          pt: 'Estúdio: entrar com um token seu',
          en: 'Studio: signing in with a token of your own',
        },
        text: {
          pt: 'Um token só de leitura que você cria no GitHub (repositórios escolhidos, data de validade) vai da aba direto para o GitHub, nunca para o servidor. Só você pode revogá-lo, e ele vence sozinho.',
          en: 'A read-only token you create on GitHub (chosen repositories, expiry date) goes from the tab straight to GitHub, never to the server. Only you can revoke it, and it expires by itself.',
        },
      },
      {
        title: { pt: 'O que o autor do app poderia fazer', en: 'What the app’s author could do' },
        text: {
          pt: 'Como dono do app no GitHub, o autor poderia, em princípio, criar uma chave do app e ler os repositórios em que ele está instalado. O Brindlecote não usa nem guarda uma chave assim. Para não depender dessa confiança, permita só os repositórios que vai apresentar, use um token seu ou rode o Brindlecote no seu computador (o código é aberto).',
          en: 'As the app’s owner on GitHub, the author could in principle create an app key and read the repositories the app is installed on. Brindlecote neither uses nor keeps such a key. To avoid relying on that trust, allow only the repositories you will present, use a token of your own, or run Brindlecote on your own computer (its code is open).',
        },
      },
      {
        title: { pt: 'Estúdio: código e commits', en: 'Studio: code and commits' },
        text: {
          pt: 'O código e os commits vêm do GitHub direto para o navegador e são analisados ali. Os nomes de quem fez os commits aparecem na tela. Nada vai para os servidores e nenhum serviço de IA lê o código.',
          en: 'Code and commits come from GitHub straight to the browser and are analysed there. Commit authors’ names appear on screen. Nothing goes to the servers and no AI service reads the code.',
        },
      },
      {
        title: { pt: 'Arquivos que você salva', en: 'Files you save' },
        text: {
          pt: 'Apresentação, roteiro (“brindlecote.json”), vídeo e PowerPoint são feitos no navegador e ficam com você. Uma apresentação salva pode levar os nomes de quem fez os commits, e há a opção de salvar sem eles. Quem guarda e compartilha os arquivos passa a ser responsável por eles.',
          en: 'Presentation, script (“brindlecote.json”), video and PowerPoint are made in the browser and stay with you. A saved presentation may carry commit authors’ names, and you can choose to save without them. Whoever keeps and shares the files becomes responsible for them.',
        },
      },
      {
        title: { pt: 'Prompt para a IA', en: 'Prompt for the AI' },
        text: {
          pt: 'O botão “Copiar prompt para a IA” só copia um texto para a área de transferência, com nomes de arquivos, nomes tirados do código e descrições, não o conteúdo dos arquivos. Colar esse texto numa IA segue os termos dessa IA.',
          en: 'The “Copy prompt for the AI” button only copies a text to the clipboard, carrying file names, names taken from the code and descriptions, not file contents. Pasting it into an AI falls under that AI’s own terms.',
        },
      },
      {
        title: { pt: 'Registros técnicos', en: 'Technical logs' },
        text: {
          pt: 'O provedor de hospedagem registra o endereço IP e dados técnicos de cada acesso para operar e proteger o serviço (art. 7º, IX), pelo tempo que o plano de hospedagem os mantém. Para conter abusos, o servidor conta os pedidos por endereço IP no último minuto, só na memória. Os registros do servidor nunca guardam chaves, cookies ou conteúdo de repositórios.',
          en: 'The hosting provider logs the IP address and technical data of each access to run and protect the service (art. 7, IX), for as long as the hosting plan keeps them. To curb abuse, the server counts requests per IP address over the last minute, in memory only. The server’s logs never keep keys, cookies or repository content.',
        },
      },
      {
        title: { pt: 'Cookies e armazenamento no navegador', en: 'Cookies and browser storage' },
        text: {
          pt: 'Só dois cookies, ambos necessários para entrar: “gh_flow” (10 minutos, protege contra retornos forjados) e “gh_handoff” (2 minutos, entrega a chave à aba). Nenhum cookie de análise ou publicidade. O idioma e o que está sendo analisado ficam no armazenamento do próprio navegador e somem quando a aba fecha, menos o idioma, que é lembrado.',
          en: 'Only two cookies, both needed to sign in: “gh_flow” (10 minutes, guards against forged returns) and “gh_handoff” (2 minutes, hands the key to the tab). No analytics or advertising cookies. The language and what is being analysed stay in the browser’s own storage and go away when the tab closes, except the language, which is remembered.',
        },
      },
    ],
  },
  {
    title: { pt: 'Quem mais participa', en: 'Who else is involved' },
    paragraphs: [
      {
        pt: 'O GitHub (entrada e repositórios) e o provedor de hospedagem (o site e o servidor de entrada), ambos nos Estados Unidos. Isso é uma transferência internacional de dados (art. 33), feita sob as garantias contratuais que essas empresas oferecem. Nenhum dado é vendido ou compartilhado com mais ninguém.',
        en: 'GitHub (sign-in, repositories) and the hosting provider (the site and the sign-in server), both in the United States. This is an international data transfer (art. 33), made under the contractual safeguards those companies offer. No data is sold or shared with anyone else.',
      },
    ],
  },
  {
    title: { pt: 'Seus direitos', en: 'Your rights' },
    paragraphs: [
      {
        pt: 'Você tem os direitos do art. 18: confirmação e acesso, correção, eliminação, informação sobre compartilhamento e revogação da autorização. Como o site não guarda dados seus no servidor, sair (“Sair”) cancela a chave, fechar a aba apaga o que estava nela e o acesso do app pode ser revogado a qualquer momento nas configurações do GitHub (Settings → Applications). Qualquer outro pedido, pelo contato acima.',
        en: 'You have the rights of art. 18: confirmation and access, correction, deletion, information on sharing and withdrawal of authorisation. Since the site keeps no data of yours on its server, signing out (“Sign out”) cancels the key, closing the tab erases what was in it, and the app’s access can be revoked at any time in GitHub’s settings (Settings → Applications). Anything else, through the contact above.',
      },
    ],
  },
  {
    title: { pt: 'Segurança', en: 'Security' },
    paragraphs: [
      {
        pt: 'A chave de acesso só lê e fica fora do alcance dos scripts da página. O segredo do app fica só no servidor. O site publicado é conferido para não conter segredos, e usa cabeçalhos de segurança e conexão criptografada. Um incidente que possa trazer risco a você é comunicado a você e à Autoridade Nacional de Proteção de Dados (art. 48).',
        en: 'The access key only reads and is kept out of reach of the page’s scripts. The app’s secret stays on the server only. The published site is checked to contain no secrets, and uses security headers and an encrypted connection. An incident that could put you at risk is reported to you and to Brazil’s National Data Protection Authority (art. 48).',
      },
    ],
  },
  {
    title: { pt: 'Mudanças nesta política', en: 'Changes to this policy' },
    paragraphs: [
      {
        pt: 'Quando o site passar a tratar dados de outro jeito, este texto muda antes e a data no alto é atualizada.',
        en: 'When the site starts handling data differently, this text changes first and the date at the top is updated.',
      },
    ],
  },
];

export const privacyLabels = {
  back: { pt: 'Voltar ao Brindlecote', en: 'Back to Brindlecote' },
  updated: { pt: 'Atualizada em {date}', en: 'Last updated on {date}' },
  contact: { pt: 'Contato sobre seus dados', en: 'Contact about your data' },
  revoke: { pt: 'Revogar o acesso do app no GitHub', en: "Revoke the app's access on GitHub" },
  heading: { pt: 'Privacidade', en: 'Privacy' },
  language: { pt: 'Language', en: 'Language' },
} as const satisfies Record<string, BilingualText>;
