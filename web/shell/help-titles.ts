// Titles of the help topics, apart from their texts, so that any screen can show a help button
// without loading the whole help.
import type { BilingualText } from '../analysis/model';

export const helpTitles = {
  'github-cli': { pt: 'Entrar com o GitHub CLI', en: 'Sign in with the GitHub CLI' },
  'token-proprio': { pt: 'Usar um token próprio do GitHub', en: 'Use your own GitHub token' },
  'abrir-pasta': { pt: 'Abrir uma pasta do computador', en: 'Open a folder on this computer' },
  'ler-projeto': {
    pt: 'Ler o projeto e montar a apresentação',
    en: 'Read the project and build the presentation',
  },
  roteiro: {
    pt: 'Roteiro: brindlecote.json e a sua IA',
    en: 'Script: brindlecote.json and your AI',
  },
  exportar: {
    pt: 'Salvar apresentação, slides e vídeo',
    en: 'Save a presentation, slides and video',
  },
  funcionalidades: {
    pt: 'Funcionalidades: chamada, link, vídeo curto e carrossel',
    en: 'Features: call to action, link, short video and carousel',
  },
  requisitos: {
    pt: 'Requisitos: modelo, nota e diagramas',
    en: 'Requirements: template, quality and diagrams',
  },
  mcp: { pt: 'Integrar com IA pelo MCP', en: 'Integrate with AI through MCP' },
  atualizador: { pt: 'Atualizar o app', en: 'Update the app' },
  'empresa-servidor': {
    pt: 'Fazer deste computador o servidor da empresa',
    en: 'Make this computer the company’s server',
  },
  'empresa-entrar': {
    pt: 'Entrar na empresa e abrir as apresentações',
    en: 'Join the company and open its presentations',
  },
  'empresa-backup': {
    pt: 'Cópia de segurança do servidor da empresa',
    en: 'Backing up the company’s server',
  },
  'empresa-fora-do-escritorio': {
    pt: 'Usar o servidor da empresa fora do escritório',
    en: 'Using the company’s server away from the office',
  },
} as const satisfies Record<string, BilingualText>;

export type HelpTopicId = keyof typeof helpTitles;

export function isHelpTopicId(id: unknown): id is HelpTopicId {
  return typeof id === 'string' && Object.hasOwn(helpTitles, id);
}

/** The window event that asks the shell to open the help on a topic (detail: the topic id). */
export const HELP_EVENT = 'brindlecote:ajuda';
