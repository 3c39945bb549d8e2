// Texts of the sign-in views and session notices, in both languages, and the wording of a
// session's time left.
import type { BilingualText, Lang } from '../analysis/model';

export const githubTexts = {
  deviceTitle: { en: 'Approve on GitHub', pt: 'Autorize no GitHub' },
  deviceLead: {
    en: 'Open GitHub, type this code and approve. This page carries on by itself.',
    pt: 'Abra o GitHub, digite este código e autorize. Esta página continua sozinha.',
  },
  deviceOpen: { en: 'Copy the code and open GitHub', pt: 'Copiar o código e abrir o GitHub' },
  deviceCopied: { en: 'Code copied: paste it on GitHub', pt: 'Código copiado: cole no GitHub' },
  deviceWaiting: { en: 'Waiting for your approval…', pt: 'Esperando a sua autorização…' },
  cancel: { en: 'Cancel', pt: 'Cancelar' },
  ownTokenTitle: {
    en: 'Rather not authorize any app? Use a token of your own',
    pt: 'Prefere não autorizar nenhum app? Use um token seu',
  },
  ownTokenCreate: { en: 'Create the token on GitHub', pt: 'Criar o token no GitHub' },
  ownTokenLabel: { en: 'Your token', pt: 'Seu token' },
  ownTokenUse: { en: 'Sign in with this token', pt: 'Entrar com este token' },
  ownTokenWhy: {
    en: 'The token goes from this page straight to GitHub and is never sent to our server. Nobody, not even the author of Brindlecote, gets access you did not give. You revoke it on GitHub whenever you want, and it expires by itself.',
    pt: 'O token vai desta página direto para o GitHub e nunca é enviado ao nosso servidor. Ninguém, nem o autor do Brindlecote, ganha um acesso que você não deu. Você revoga no GitHub quando quiser, e ele vence sozinho.',
  },
  signInCli: { en: 'Sign in with the GitHub CLI', pt: 'Entrar com o login do GitHub CLI' },
  signInCliLead: {
    en: 'Uses the login already on this computer (gh auth login): no code to type, no app to authorize.',
    pt: 'Usa o login que já está neste computador (gh auth login): sem código para digitar e sem autorizar nenhum app.',
  },
  cliLoggedOut: {
    en: 'The GitHub CLI is installed but not signed in. In a terminal, run gh auth login, then try again.',
    pt: 'O GitHub CLI está instalado, mas sem login. Num terminal, rode gh auth login e tente de novo.',
  },
  cliMissing: {
    en: 'To use your GitHub login from this computer, install the GitHub CLI and run gh auth login in a terminal.',
    pt: 'Para usar o login do GitHub deste computador, instale o GitHub CLI e rode gh auth login num terminal.',
  },
  cliInstall: { en: 'Get the GitHub CLI', pt: 'Baixar o GitHub CLI' },
  cliRetry: { en: 'Check again', pt: 'Verificar de novo' },
  signIn: { en: 'Sign in with GitHub', pt: 'Entrar com o GitHub' },
  signOut: { en: 'Sign out', pt: 'Sair' },
  consent: {
    en: 'By continuing, you give Brindlecote the access GitHub asks for: your repositories, writing included (Brindlecote only reads them). You can cancel it any time in GitHub → Settings → Applications.',
    pt: 'Ao continuar, você dá ao Brindlecote o acesso que o GitHub pede: os seus repositórios, inclusive escrita (o Brindlecote só lê). Dá para cancelar quando quiser em GitHub → Settings → Applications.',
  },
  privacyPolicy: { en: 'Privacy policy', pt: 'Política de privacidade' },
  sessionHint: {
    en: 'For safety, a sign-in lasts 8 hours at most. After that you sign in again.',
    pt: 'Por segurança, o login dura no máximo 8 horas. Depois disso, é só entrar de novo.',
  },
  // What the device flow's permission really allows, and how to take it back.
  scopeTitle: {
    en: 'What GitHub will ask you to allow',
    pt: 'O que o GitHub vai pedir para você autorizar',
  },
  scopeTruth: {
    en: 'GitHub has no read-only permission for private repositories, so it will show Brindlecote asking for full access to your repositories, writing included. Brindlecote only ever reads: its requests are limited to reads before they leave this app. If you want a token that truly can only read, use a token of your own below.',
    pt: 'O GitHub não tem permissão só de leitura para repositórios privados, então ele vai mostrar o Brindlecote pedindo acesso completo aos seus repositórios, inclusive escrita. O Brindlecote só faz leituras: os pedidos são limitados a leituras antes de sair deste app. Se quiser um token que só consiga ler de verdade, use um token seu, logo abaixo.',
  },
  scopeRevoke: {
    en: 'To take the access back at any time: GitHub → Settings → Applications → Authorized OAuth Apps → Brindlecote → Revoke. Signing out here removes the key from this computer, but only that GitHub page takes the permission back.',
    pt: 'Para retirar o acesso quando quiser: GitHub → Settings → Applications → Authorized OAuth Apps → Brindlecote → Revoke. Sair daqui apaga a chave deste computador, mas só essa página do GitHub retira a permissão.',
  },
  scopeRevokeLink: {
    en: 'Open GitHub’s application settings',
    pt: 'Abrir as configurações de aplicativos do GitHub',
  },
} satisfies Record<string, BilingualText>;

export const ownTokenSteps: readonly BilingualText[] = [
  {
    en: 'On GitHub, create a fine-grained token (the button below opens the page).',
    pt: 'No GitHub, crie um token fine-grained (o botão abaixo abre a página).',
  },
  {
    en: 'Repository access: "Only select repositories", and pick the ones you want to present.',
    pt: 'Repository access: "Only select repositories", e escolha os que quer apresentar.',
  },
  {
    en: 'Permissions: Contents "Read-only" (Metadata comes along). Nothing else. Expiration: 7 days or less.',
    pt: 'Permissions: Contents "Read-only" (Metadata vem junto). Mais nada. Expiration: 7 dias ou menos.',
  },
  { en: 'Generate it, copy it and paste it here.', pt: 'Gere, copie e cole aqui.' },
];

export type SignInError = 'denied' | 'expired' | 'unavailable' | 'rejected';

export const signInErrorTexts: Record<SignInError, BilingualText> = {
  denied: { en: 'GitHub sign-in was cancelled.', pt: 'O login no GitHub foi cancelado.' },
  expired: {
    en: 'For safety, a sign-in lasts 8 hours at most, and this one has ended. Sign in again to carry on.',
    pt: 'Por segurança, o login dura no máximo 8 horas, e este terminou. Entre de novo para continuar.',
  },
  unavailable: {
    en: "Couldn't reach GitHub. Please try again.",
    pt: 'Não deu para falar com o GitHub. Tente de novo.',
  },
  rejected: {
    en: "GitHub didn't accept that token. Check that it was copied whole and hasn't expired.",
    pt: 'O GitHub não aceitou esse token. Confira se ele foi copiado inteiro e se não venceu.',
  },
};

/** "ends in …" for the header, with the time left worded by sessionTimeLeft. */
export const sessionLeft = (left: string, lang: Lang) =>
  lang === 'pt' ? `termina em ${left}` : `ends in ${left}`;

export const sessionEnding = (left: string, lang: Lang) =>
  lang === 'pt'
    ? `Por segurança, seu login termina em ${left}. Salve a apresentação para continuar mostrando sem login, ou entre de novo depois.`
    : `For safety, your sign-in ends in ${left}. Save the presentation to keep showing it without signing in, or sign in again afterwards.`;

/** The time left of a session: "under a minute", "5 min", "2 h", "2 h 5 min". */
export function sessionTimeLeft(ms: number, lang: Lang): string {
  const minutes = Math.floor(ms / 60_000);
  if (minutes < 1) return lang === 'pt' ? 'menos de um minuto' : 'under a minute';
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  if (hours > 0 && rest > 0) return `${hours} h ${rest} min`;
  if (hours > 0) return `${hours} h`;
  return `${rest} min`;
}
