// Texts of the desktop shell, its bar, dialogs and crash card, in both languages.
import type { BilingualText } from '../analysis/model';

export const shellTexts = {
  // company gate
  companyTroubleTitle: { pt: 'Não deu para conferir a empresa', en: "Couldn't check the company" },
  tryAgain: { pt: 'Tentar de novo', en: 'Try again' },
  leaveCompany: {
    pt: 'Sair da empresa neste computador',
    en: 'Leave the company on this computer',
  },
  loading: { pt: 'Carregando…', en: 'Loading…' },
  // crash card
  crashTitle: { pt: 'Algo deu errado no app', en: 'Something went wrong in the app' },
  crashStopped: {
    pt: 'Esta tela parou por causa de um erro.',
    en: 'This screen stopped because of an error.',
  },
  reload: { pt: 'Recarregar', en: 'Reload' },
  notNow: { pt: 'Agora não', en: 'Not now' },
  // update
  update: { pt: 'Atualizar', en: 'Update' },
  updating: { pt: 'Atualizando…', en: 'Updating…' },
  // modal
  close: { pt: 'Fechar', en: 'Close' },
  // shell bar
  aiTitle: { pt: 'Integrar com IA', en: 'Integrate with AI' },
  ai: { pt: 'IA', en: 'AI' },
  aiOn: { pt: 'Ligada', en: 'On' },
  aiOff: { pt: 'Desligada', en: 'Off' },
  aiUnavailable: { pt: 'Estado indisponível', en: 'Status unavailable' },
  help: { pt: 'Ajuda', en: 'Help' },
  unread: { pt: 'Novidades não vistas', en: 'Unread updates' },
  myAccount: { pt: 'Minha conta', en: 'My account' },
  accountFor: { pt: 'Conta de', en: 'Account for' },
  whatsNew: { pt: 'Novidades', en: 'What’s new' },
  howToUse: { pt: 'Como usar', en: 'How to use' },
  leaveConfirm: {
    pt: 'Sair da empresa neste computador? As apresentações baixadas daqui são apagadas. Para voltar, peça um novo convite.',
    en: 'Leave the company on this computer? Presentations downloaded here are deleted. To come back, ask for a new invite.',
  },
  cancel: { pt: 'Cancelar', en: 'Cancel' },
  leave: { pt: 'Sair', en: 'Leave' },
} as const satisfies Record<string, BilingualText>;
