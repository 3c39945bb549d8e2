// Every text of the web entry, in both languages. Texts with a value in them are functions.

import type { BilingualText } from '../analysis/model';
import { textOfCode } from '../shell/failure';

type Texts = Record<string, BilingualText>;

export const entryTexts = {
  productName: { pt: 'Brindlecote', en: 'Brindlecote' },
  tagline: { pt: 'Seus repositórios num predinho', en: 'Your repos, as a tiny apartment building' },
  landingTitle: { pt: 'Seu GitHub vira um predinho', en: 'Your GitHub, as a tiny building' },
  landingLead: {
    pt: 'Cada repositório é um apartamento, cada tecnologia um morador. Entre para ver como as partes trabalham juntas.',
    en: 'Every repo is a flat, every technology a resident. Step inside to watch how the pieces work together.',
  },
  placeholder: { pt: 'usuário do GitHub', en: 'GitHub username' },
  build: { pt: 'Construir', en: 'Build it' },
  examples: { pt: 'Ou dê uma olhada em:', en: 'Or peek at:' },
  demo: { pt: 'prédio de exemplo', en: 'demo building' },
  demoNote: {
    pt: 'Exemplo: stacks e estados digitados à mão.',
    en: 'Demo: stacks and statuses typed in by hand.',
  },
  loadingLead: {
    pt: 'Lendo os repositórios públicos, um andar por vez.',
    en: 'Reading the public repos, one floor at a time.',
  },
  back: { pt: 'Voltar para o prédio', en: 'Back to the building' },
  cast: { pt: 'Quem mora aqui', en: 'Who lives here' },
  hint: {
    pt: 'Clique num apartamento para entrar · arraste para girar · role para dar zoom',
    en: 'Click a flat to step inside · drag to turn · scroll to zoom',
  },
  hintTouch: {
    pt: 'Toque num apartamento para entrar · arraste para girar · pince para dar zoom',
    en: 'Tap a flat to step inside · drag to turn · pinch to zoom',
  },
  recenter: { pt: 'Ver o prédio todo', en: 'Whole building' },
  loop: { pt: 'Passos do ciclo, que se repete', en: 'Steps of the loop, it repeats' },
  weather: { pt: 'Clima', en: 'Weather' },
  auto: { pt: 'auto', en: 'auto' },
  language: { pt: 'Language', en: 'Language' },
  vacant: {
    pt: 'Ainda não tem código aqui, então ninguém se mudou.',
    en: 'No code here yet, so nobody has moved in.',
  },
  noCode: { pt: 'sem código', en: 'no code' },
  onGitHub: { pt: 'Ver no GitHub', en: 'See on GitHub' },
  openInStudio: { pt: 'Abrir no estúdio', en: 'Open in the studio' },
  studioTitle: {
    pt: 'Estúdio: seus repositórios privados também',
    en: 'Studio: your private repos too',
  },
  studioLead: {
    pt: 'Entre para ver os commits e transformar um sistema numa apresentação animada de como ele funciona.',
    en: 'Sign in to browse commits and turn a system into an animated presentation of how it works.',
  },
  note: {
    pt: 'Uma ilustração de como as partes conversam. Nunca mostra código, rotas ou dados.',
    en: 'An illustration of how the pieces talk. It never shows code, routes or data.',
  },
  madeBy: { pt: 'Feito por', en: 'Made by' },
  privacy: { pt: 'Privacidade', en: 'Privacy' },
  mergeConflict: { pt: 'conflito no merge', en: 'merge conflict' },
  testsFailing: { pt: 'testes falhando', en: 'tests failing' },
  testsPassing: { pt: 'testes passando', en: 'tests passing' },
  previousBuilding: { pt: 'Prédio anterior', en: 'Previous building' },
  nextBuilding: { pt: 'Visitar o próximo prédio', en: 'Visit the next building' },
  walking: { pt: 'Indo até lá…', en: 'Walking over…' },
  tripFailed: {
    pt: 'Não deu para chegar, tente de novo',
    en: "Couldn't get there, try again",
  },
  tripTooLarge: {
    pt: 'O próximo prédio é grande demais para mostrar',
    en: 'The next building is too big to show',
  },
  docker: { pt: 'Docker', en: 'Docker' },
  mode: { pt: 'Modo', en: 'Mode' },
  town: { pt: 'Prédio', en: 'Building' },
  townTitle: {
    pt: 'Os repositórios públicos de alguém num prédio',
    en: 'Anyone’s public repos as a building',
  },
  studio: { pt: 'Estúdio', en: 'Studio' },
  studioModeTitle: {
    pt: 'Apresente como um sistema funciona e seus commits, repositórios privados também',
    en: 'Present how a system works and its commits, private repos too',
  },
  flats: { pt: 'Apartamentos', en: 'Flats' },
  somethingWrong: {
    pt: 'Algo deu errado nesta página.',
    en: 'Something went wrong on this page.',
  },
  reload: { pt: 'Recarregar', en: 'Reload' },
} satisfies Texts;

/** The language hint is written in the language it offers. */
export const hintTexts = {
  /** Shown on an English page, in Portuguese. */
  toPortuguese: { text: 'Não sabe inglês? Troque para português', close: 'Fechar' },
  /** Shown on a Portuguese page, in English. */
  toEnglish: { text: "Don't speak Portuguese? Switch to English", close: 'Close' },
} as const;

export const weatherNames = {
  sun: { pt: 'Sol', en: 'Sunny' },
  clouds: { pt: 'Nublado', en: 'Cloudy' },
  rain: { pt: 'Chuva', en: 'Rain' },
  night: { pt: 'Noite', en: 'Night' },
} satisfies Texts;

export const weatherIcons = { sun: '☀️', clouds: '☁️', rain: '🌧️', night: '🌙' } as const;

export const errorTexts = {
  'invalid-user': () => ({
    pt: 'Isso não parece um usuário do GitHub.',
    en: "That doesn't look like a GitHub username.",
  }),
  'not-found': (login: string) => ({
    pt: `Ninguém chamado @${login} no GitHub.`,
    en: `No one called @${login} on GitHub.`,
  }),
  'no-repos': (login: string) => ({
    pt: `@${login} ainda não tem repositórios públicos: terreno vazio.`,
    en: `@${login} has no public repos yet: an empty lot.`,
  }),
  'rate-limited': () => ({
    pt: 'O GitHub pediu para irmos devagar. Tente de novo em um minuto.',
    en: 'GitHub asked us to slow down. Try again in a minute.',
  }),
  unavailable: () => ({
    pt: 'Não deu para falar com o GitHub agora.',
    en: "Couldn't reach GitHub right now.",
  }),
  'too-large': (login: string) => ({
    pt: `O prédio de @${login} veio grande demais para mostrar aqui.`,
    en: `@${login}'s building came back too big to show here.`,
  }),
} satisfies Record<string, (login: string) => BilingualText>;

/** The text of an error code; a code the page does not know reads as "unavailable". */
export function errorText(code: string, login: string): BilingualText {
  return textOfCode<(login: string) => BilingualText>(
    errorTexts,
    code,
    errorTexts.unavailable,
  )(login);
}

export const loadingText = (login: string): BilingualText => ({
  pt: `Construindo o prédio de @${login}…`,
  en: `Building @${login}'s place…`,
});

export const buildingOf = (i: number, n: number): BilingualText => ({
  pt: `Prédio ${i} de ${n}`,
  en: `Building ${i} of ${n}`,
});

export const openPrs = (n: number): BilingualText =>
  n === 1
    ? { pt: '1 PR aberto', en: '1 open PR' }
    : { pt: `${n} PRs abertos`, en: `${n} open PRs` };

export const apartmentsCount = (n: number): BilingualText =>
  n === 1
    ? { pt: '1 apartamento', en: '1 apartment' }
    : { pt: `${n} apartamentos`, en: `${n} apartments` };

export const residentsCount = (n: number): BilingualText =>
  n === 0
    ? { pt: 'ninguém ainda', en: 'nobody yet' }
    : n === 1
      ? { pt: '1 morador', en: '1 resident' }
      : { pt: `${n} moradores`, en: `${n} residents` };

export const pageTitle = (login: string | null): string =>
  login ? `@${login} · Brindlecote` : 'Brindlecote';
