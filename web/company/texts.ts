// Every text of the company screens, in Portuguese and English.
import type { BilingualText, Lang } from '../analysis/model';
import type { Papel } from './api';

export const internalText: BilingualText = {
  pt: 'Algo deu errado neste computador. Tente de novo.',
  en: 'Something went wrong on this computer. Try again.',
};

/** The message of each failure code of the company commands. */
export const companyCodeTexts: Partial<Record<string, BilingualText>> = {
  'sem-empresa': {
    pt: 'Este computador não está em nenhuma empresa.',
    en: 'This computer is not in any company.',
  },
  endereco: {
    pt: 'Esse endereço não parece certo. Use o que aparece no computador do servidor, como 192.168.0.5:4787.',
    en: "That address doesn't look right. Use the one shown on the server's computer, like 192.168.0.5:4787.",
  },
  'sem-conexao': {
    pt: 'Não foi possível falar com o servidor da empresa. Confira se ele está ligado e na mesma rede.',
    en: "Couldn't reach the company server. Check it is on and on the same network.",
  },
  'convite-invalido': {
    pt: 'Esse convite não existe. Confira o código.',
    en: "That invite doesn't exist. Check the code.",
  },
  'convite-usado': {
    pt: 'Esse convite já foi usado. Peça um novo a quem administra a empresa.',
    en: 'That invite was already used. Ask the company admin for a new one.',
  },
  'convite-vencido': {
    pt: 'Esse convite venceu (vale sete dias). Peça um novo.',
    en: 'That invite has expired (it lasts seven days). Ask for a new one.',
  },
  'convite-revogado': {
    pt: 'Esse convite foi cancelado. Peça um novo.',
    en: 'That invite was cancelled. Ask for a new one.',
  },
  tentativas: {
    pt: 'Muitas tentativas seguidas. Espere um minuto e tente de novo.',
    en: 'Too many tries in a row. Wait a minute and try again.',
  },
  removido: {
    pt: 'Você não faz mais parte desta empresa.',
    en: 'You are no longer part of this company.',
  },
  'sem-permissao': {
    pt: 'Só quem é dev ou administra a empresa pode publicar.',
    en: 'Only a dev or an admin of the company can publish.',
  },
  'nao-encontrado': {
    pt: 'Essa apresentação não está mais no servidor.',
    en: 'That presentation is no longer on the server.',
  },
  'sem-cache': {
    pt: 'Sem conexão com o servidor, e esta apresentação nunca foi aberta neste computador.',
    en: 'No connection to the server, and this presentation was never opened on this computer.',
  },
  resposta: {
    pt: 'O servidor respondeu algo inesperado. Tente de novo; se continuar, avise quem administra.',
    en: 'The server answered something unexpected. Try again; if it keeps happening, tell the admin.',
  },
  arquivo: {
    pt: 'Esse arquivo não é uma apresentação válida (ou passa de 8 MB).',
    en: "That file isn't a valid presentation (or is over 8 MB).",
  },
  keyring: {
    pt: 'O chaveiro deste computador não respondeu (pode estar bloqueado). Desbloqueie-o; o Brindlecote confere de novo sozinho.',
    en: "This computer's keyring didn't answer (it may be locked). Unlock it; Brindlecote checks again by itself.",
  },
  interno: internalText,
};

const firewall = {
  windows: {
    pt: (p: number) =>
      `Windows: na primeira vez, o sistema pergunta se o Brindlecote pode usar a rede. Marque "Redes privadas" e permita. Se já negou, abra "Firewall do Windows Defender › Permitir um aplicativo" e marque o Brindlecote, ou libere a porta TCP ${p}.`,
    en: (p: number) =>
      `Windows: the first time, the system asks whether Brindlecote may use the network. Tick "Private networks" and allow. If you denied it, open "Windows Defender Firewall › Allow an app" and tick Brindlecote, or open TCP port ${p}.`,
  },
  linux: {
    pt: (p: number) =>
      `Linux: com ufw, rode "sudo ufw allow ${p}/tcp"; com firewalld, "sudo firewall-cmd --add-port=${p}/tcp --permanent" e depois "sudo firewall-cmd --reload".`,
    en: (p: number) =>
      `Linux: with ufw, run "sudo ufw allow ${p}/tcp"; with firewalld, "sudo firewall-cmd --add-port=${p}/tcp --permanent" then "sudo firewall-cmd --reload".`,
  },
  away: {
    pt: (p: number) =>
      `Fora do escritório: use uma VPN como o Tailscale (cada colega instala e entra pelo endereço Tailscale deste computador, porta ${p}) ou um túnel como o Cloudflare Tunnel, que dá um endereço https:// para a porta ${p}. Nunca abra a porta no roteador para a internet.`,
    en: (p: number) =>
      `Away from the office: use a VPN like Tailscale (each colleague installs it and joins through this computer's Tailscale address, port ${p}) or a tunnel like Cloudflare Tunnel, which gives an https:// address for port ${p}. Never open the port on the router to the internet.`,
  },
} satisfies Record<string, Record<Lang, (port: number) => string>>;

export const companyTexts = {
  conflict: {
    pt: (who: string, n: string) =>
      `${who} publicou a versão ${n} depois da que você abriu. Abra a mais nova antes, ou publique mesmo assim (as duas ficam guardadas).`,
    en: (who: string, n: string) =>
      `${who} published version ${n} after the one you opened. Open the newest first, or publish anyway (both are kept).`,
  } satisfies Record<Lang, (who: string, n: string) => string>,
  roles: {
    admin: { pt: 'Administra', en: 'Admin' },
    dev: { pt: 'Dev (publica)', en: 'Dev (publishes)' },
    gerente: { pt: 'Gerente', en: 'Manager' },
    vendedor: { pt: 'Vendas', en: 'Sales' },
  } satisfies Record<Papel, BilingualText>,
  firewall,
  people: {
    pt: (n: number) => (n === 1 ? '1 pessoa' : `${n} pessoas`),
    en: (n: number) => (n === 1 ? '1 person' : `${n} people`),
  } satisfies Record<Lang, (n: number) => string>,
  removeQuestion: {
    pt: (name: string) =>
      `Remover ${name}? A pessoa perde o acesso na próxima vez que o app dela falar com o servidor.`,
    en: (name: string) =>
      `Remove ${name}? They lose access the next time their app talks to the server.`,
  } satisfies Record<Lang, (name: string) => string>,
  peopleTitle: {
    pt: (n: number) => `Pessoas (${n})`,
    en: (n: number) => `People (${n})`,
  } satisfies Record<Lang, (n: number) => string>,
  validUntil: {
    pt: (when: string) => `Vale até ${when}`,
    en: (when: string) => `Valid until ${when}`,
  } satisfies Record<Lang, (when: string) => string>,
} as const;

export const companyLabels = {
  button: { pt: 'Empresa', en: 'Company' },
  close: { pt: 'Fechar', en: 'Close' },
  connected: { pt: 'Conectado ao servidor', en: 'Connected to the server' },
  offline: {
    pt: 'Sem conexão com o servidor da empresa: abre só o que já foi baixado aqui.',
    en: 'No connection to the company server: only what was downloaded here opens.',
  },
  titleJoin: { pt: 'Entrar numa empresa', en: 'Join a company' },
  titleServer: { pt: 'Fazer deste computador o servidor', en: 'Make this computer the server' },
  startLead: {
    pt: 'Com uma empresa, quem programa publica a apresentação e o resto da equipe abre a versão mais nova, sem GitHub.',
    en: 'With a company, whoever codes publishes the presentation and the rest of the team opens the latest version, without GitHub.',
  },
  startServerNote: {
    pt: 'Um computador da empresa que fica ligado, na mesma rede da equipe.',
    en: "A company computer that stays on, on the team's network.",
  },
  startJoinNote: {
    pt: 'Você recebeu um endereço e um código.',
    en: 'You got an address and a code.',
  },
  joinLead: {
    pt: 'Use o endereço e o código que quem administra a empresa te passou.',
    en: 'Use the address and the code the company admin gave you.',
  },
  serverAddress: { pt: 'Endereço do servidor', en: 'Server address' },
  inviteCode: { pt: 'Código do convite', en: 'Invite code' },
  yourName: { pt: 'Seu nome', en: 'Your name' },
  join: { pt: 'Entrar', en: 'Join' },
  joining: { pt: 'Entrando…', en: 'Joining…' },
  back: { pt: 'Voltar', en: 'Back' },
  serverLead: {
    pt: 'Este computador guarda as apresentações da empresa e atende os colegas na rede. Ele precisa ficar ligado quando alguém for abrir uma apresentação nova (as já abertas funcionam sem ele).',
    en: "This computer keeps the company's presentations and serves colleagues on the network. It must be on when someone opens a new presentation (ones already opened work without it).",
  },
  companyName: { pt: 'Nome da empresa', en: 'Company name' },
  port: { pt: 'Porta', en: 'Port' },
  portNote: {
    pt: 'Deixe 4787, a não ser que outro programa use essa porta.',
    en: 'Keep 4787 unless another program uses that port.',
  },
  turnOn: { pt: 'Ligar o servidor', en: 'Turn the server on' },
  turningOn: { pt: 'Ligando…', en: 'Turning on…' },
  serverOn: { pt: 'Servidor ligado', en: 'Server on' },
  addressForColleagues: { pt: 'Endereço para os colegas', en: 'Address for colleagues' },
  addressNote: {
    pt: 'Eles digitam isso em "Entrar numa empresa", junto com um convite.',
    en: 'They type this in "Join a company", with an invite.',
  },
  onThisComputer: {
    pt: 'Neste computador (só para ele mesmo):',
    en: 'On this computer (for itself only):',
  },
  autostartOn: {
    pt: 'Liga sozinho quando este computador inicia',
    en: 'Turns on by itself when this computer starts',
  },
  // Where the system shows no tray icon, closing the window asks whether to keep it open or to
  // stop the server and close.
  runsWhileOpen: {
    pt: 'O servidor só atende enquanto o Brindlecote estiver aberto neste computador. Sem o ícone na bandeja do sistema, fechar a janela pergunta antes: manter o app aberto ou desligar o servidor e fechar.',
    en: 'The server only answers while Brindlecote is open on this computer. Without its icon in the system tray, closing the window asks first: keep the app open, or stop the server and close.',
  },
  autostartOff: {
    pt: 'Não foi possível ligar o início automático; abra o app depois de reiniciar o computador.',
    en: "Couldn't turn on starting with the system; open the app after restarting the computer.",
  },
  backup: { pt: 'Cópia de segurança', en: 'Backup' },
  backupNote: {
    pt: 'Se este computador sumir, as apresentações da empresa somem junto. Para copiar, desligue o servidor e copie a pasta inteira (com empresa.db, empresa.db-wal e empresa.db-shm). Não copie só o empresa.db com o servidor ligado.',
    en: "If this computer is lost, the company's presentations go with it. To back up, turn the server off and copy the whole folder (with empresa.db, empresa.db-wal and empresa.db-shm). Don't copy just empresa.db with the server on.",
  },
  cantJoin: { pt: 'Se os colegas não conseguirem entrar', en: "If colleagues can't get in" },
  turnOff: { pt: 'Desligar o servidor', en: 'Turn the server off' },
  turnOffNote: {
    pt: 'Desligado, os colegas só abrem o que já baixaram.',
    en: "Off, colleagues only open what they've already downloaded.",
  },
  newInvite: { pt: 'Novo convite', en: 'New invite' },
  newInviteNote: {
    pt: 'Escolha o que a pessoa poderá fazer. O código vale uma vez, por sete dias.',
    en: 'Choose what the person may do. The code works once, for seven days.',
  },
  makeInvite: { pt: 'Gerar convite', en: 'Make invite' },
  code: { pt: 'Código', en: 'Code' },
  copy: { pt: 'Copiar', en: 'Copy' },
  copied: { pt: 'Copiado', en: 'Copied' },
  openInvites: { pt: 'Convites abertos', en: 'Open invites' },
  cancel: { pt: 'Cancelar', en: 'Cancel' },
  saveRoles: { pt: 'Salvar papéis', en: 'Save roles' },
  remove: { pt: 'Remover', en: 'Remove' },
  removeForSure: { pt: 'Remover mesmo', en: 'Remove' },
  partOf: { pt: 'Você faz parte de', en: 'You are part of' },
  yourRoles: { pt: 'Seus papéis', en: 'Your roles' },
  server: { pt: 'Servidor', en: 'Server' },
  adminOnServer: {
    pt: 'A administração (convites e pessoas) fica no computador do servidor.',
    en: 'Administration (invites and people) is on the server computer.',
  },
  leave: { pt: 'Sair da empresa', en: 'Leave the company' },
  leaveQuestion: {
    pt: 'Sair da empresa neste computador? As apresentações baixadas daqui são apagadas. Para voltar, peça um novo convite.',
    en: 'Leave the company on this computer? Presentations downloaded here are deleted. To come back, ask for a new invite.',
  },
  roleGroup: { pt: 'Papéis', en: 'Roles' },
  keyringMark: {
    pt: 'O chaveiro deste computador não respondeu: a empresa fica em espera',
    en: "This computer's keyring didn't answer: the company waits",
  },
  tryAgain: { pt: 'Tentar de novo', en: 'Try again' },
} satisfies Record<string, BilingualText>;

/** The studio's company card and publish dialog. */
export const presentationLabels = {
  company: { pt: 'Empresa', en: 'Company' },
  offerLead: {
    pt: 'Publique a apresentação para a equipe, ou abra a que a equipe publicou, sem GitHub.',
    en: 'Publish the presentation for the team, or open the one the team published, without GitHub.',
  },
  offerServer: { pt: 'Fazer deste computador o servidor', en: 'Make this computer the server' },
  offerJoin: { pt: 'Entrar numa empresa', en: 'Join a company' },
  refresh: { pt: 'Atualizar', en: 'Refresh' },
  offline: {
    pt: 'Sem conexão com o servidor da empresa. Abrem as que já foram baixadas neste computador, na versão baixada.',
    en: 'No connection to the company server. The ones already downloaded on this computer open, in the downloaded version.',
  },
  empty: {
    pt: 'Nada publicado ainda. Quem é dev publica pelo botão Salvar do estúdio.',
    en: 'Nothing published yet. A dev publishes from the studio’s Save button.',
  },
  open: { pt: 'Abrir', en: 'Open' },
  opening: { pt: 'Abrindo…', en: 'Opening…' },
  publishToCompany: { pt: 'Publicar na empresa', en: 'Publish to the company' },
  close: { pt: 'Fechar', en: 'Close' },
  publishLead: {
    pt: 'A equipe passa a abrir esta versão. Vão o mapa, o roteiro e os commits na tela (só os nomes dos arquivos, nunca o código).',
    en: 'The team will open this version. The map, the script and the commits on screen go (only file names, never code).',
  },
  teamName: { pt: 'Nome para a equipe', en: 'Name for the team' },
  project: { pt: 'Projeto', en: 'Project' },
  projectNote: {
    pt: 'O mesmo projeto em todos os computadores. Troque só se for outro projeto com o mesmo nome.',
    en: 'The same project on every computer. Change it only for another project with the same name.',
  },
  publish: { pt: 'Publicar', en: 'Publish' },
  publishAnyway: { pt: 'Publicar mesmo assim', en: 'Publish anyway' },
  publishing: { pt: 'Publicando…', en: 'Publishing…' },
} satisfies Record<string, BilingualText>;

export const presentationTexts = {
  listTitle: {
    pt: (company: string) => `Apresentações da ${company}`,
    en: (company: string) => `${company}'s presentations`,
  },
  versionLine: {
    pt: (n: number, who: string, when: string) => `Versão ${n} · ${who} · ${when}`,
    en: (n: number, who: string, when: string) => `Version ${n} · ${who} · ${when}`,
  },
  published: {
    pt: (n: number) => `Publicada como versão ${n}.`,
    en: (n: number) => `Published as version ${n}.`,
  },
} satisfies Record<string, Record<Lang, (...args: never[]) => string>>;
