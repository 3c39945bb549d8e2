// Everything the AI integration shows the person, in both languages. Texts for the assistant
// (answers and refusals of its requests) are Portuguese only and live beside the code that
// sends them.
import type { BilingualText } from '../analysis/model';

export const aiTexts = {
  // The runner's banner.
  canUseApp: { pt: 'A IA pode usar o app', en: 'The AI can use the app' },
  turnOff: { pt: 'Desligar', en: 'Turn off' },
  turnOn: { pt: 'Ligar', en: 'Turn on' },
  // The panel.
  section: { pt: 'Integrar com IA (MCP)', en: 'Integrate with AI (MCP)' },
  heading: { pt: 'Seu assistente, dentro do estúdio', en: 'Your assistant, inside the studio' },
  chipOn: { pt: 'Ligada', en: 'On' },
  chipOff: { pt: 'Desligada', en: 'Off' },
  lead: {
    pt: 'Deixa o seu assistente de IA (Claude, Cursor, ChatGPT e outros com MCP) perguntar ao Brindlecote sobre os projetos que você leu aqui e montar a apresentação: ele escreve o roteiro e o app confere.',
    en: 'Lets your AI assistant (Claude, Cursor, ChatGPT and others with MCP) ask Brindlecote about the projects you read here and build the presentation: it writes the script and the app checks it.',
  },
  localOnly: {
    pt: 'Só neste computador: a IA vê o que o estúdio mostra, nunca o conteúdo dos arquivos. Usar os controles do app exige a permissão abaixo. Desligar apaga as cópias.',
    en: 'Only on this computer: the AI sees what the studio shows, never the files’ contents. Using the app’s controls requires the permission below. Turning it off deletes the copies.',
  },
  checking: { pt: 'Consultando a integração…', en: 'Checking the integration…' },
  switchFailed: {
    pt: 'Não deu para mudar a integração com IA.',
    en: 'Couldn’t change the AI integration.',
  },
  statusFailed: {
    pt: 'Não deu para consultar a integração com IA neste computador.',
    en: 'Couldn’t check the AI integration on this computer.',
  },
  tryAgain: { pt: 'Tentar de novo', en: 'Try again' },
  paste: {
    pt: 'Cole isto nas configurações de MCP do seu assistente (no Claude Desktop: Configurações → Desenvolvedor → Editar configuração):',
    en: 'Paste this in your assistant’s MCP settings (in Claude Desktop: Settings → Developer → Edit config):',
  },
  copy: { pt: 'Copiar', en: 'Copy' },
  copied: { pt: 'Copiado', en: 'Copied' },
  thenOpen: {
    pt: 'Depois, abra ou leia de novo um projeto no estúdio para ele aparecer para a IA.',
    en: 'Then open or read a project again in the studio for the AI to see it.',
  },
  autoApply: {
    pt: 'Aplicar sozinho os roteiros da IA',
    en: 'Apply the AI’s scripts by themselves',
  },
  autoApplyHint: {
    pt: 'Ligado, o roteiro que passar na conferência já entra na apresentação, sem perguntar. Desligado, você vê o roteiro e escolhe Aplicar ou Descartar.',
    en: 'On, a script that passes the check goes straight into the presentation, without asking. Off, you see it and choose Apply or Discard.',
  },
  allow: { pt: 'Deixar a IA usar o app', en: 'Let the AI use the app' },
  allowHint: {
    pt: 'Abre projetos, lê, muda de aba, edita e inicia exportações. Entrar no GitHub, desconectar e dar permissões continuam com você. O Salvar como também. Vale até fechar o app: cada vez que ele abre, começa desligado.',
    en: 'Opens projects, reads, switches tabs, edits and starts exports. Signing in to GitHub, disconnecting and granting permissions stay with you, and so does Save as. Lasts until the app closes: it starts off every time it opens.',
  },
  lastActions: {
    pt: 'Últimas perguntas e ações da IA',
    en: 'The AI’s last questions and actions',
  },
  // The proposal banner.
  appliedLine: {
    pt: '🤖 A IA aplicou um roteiro novo: lendo o projeto de novo com ele…',
    en: '🤖 The AI applied a new script: reading the project again with it…',
  },
  proposed: {
    pt: '🤖 A IA propôs um roteiro para esta apresentação',
    en: '🤖 The AI proposed a script for this presentation',
  },
  proposedText: {
    pt: 'Ele passou na conferência do estúdio. Ao aplicar, o projeto é lido de novo com ele e os arquivos citados são conferidos.',
    en: 'It passed the studio’s check. Applying it reads the project again with it, and the files it cites are checked.',
  },
  oneNote: { pt: '1 observação', en: '1 note' },
  notes: { pt: ' observações', en: ' notes' },
  apply: { pt: 'Aplicar', en: 'Apply' },
  discard: { pt: 'Descartar', en: 'Discard' },
  // When the verdict on a script that was applied cannot be written back.
  verdictUnsent: {
    pt: 'O roteiro da IA foi aplicado, mas o aviso para a IA não foi gravado; o app tenta de novo sem aplicar outra vez.',
    en: 'The AI’s script was applied, but the note for the AI could not be written; the app keeps trying without applying it again.',
  },
} satisfies Record<string, BilingualText>;

/** The audit log's statuses of the app's actions, as the log stores them. */
export const auditStatuses: Record<string, BilingualText> = {
  feito: { pt: 'feito', en: 'done' },
  erro: { pt: 'erro', en: 'failed' },
};
