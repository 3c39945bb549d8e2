// The texts of the requirement views and diagrams, in both languages.
import type { BilingualText } from '../analysis/model';

const t = (en: string, pt: string): BilingualText => ({ en, pt });

export const cardTexts = {
  inFile: t('In ', 'Em '),
  actor: t('Actor', 'Ator'),
  acceptance: t('Acceptance criterion', 'Critério de aceite'),
  pre: t('Preconditions', 'Pré-condições'),
  post: t('Postconditions', 'Pós-condições'),
  notWritten: t('Not written', 'Não escrito'),
  main: t('Main flow', 'Fluxo principal'),
  alternatives: t('Alternative flows', 'Fluxos alternativos'),
  backTo: t('back to step {goto}', 'volta ao passo {goto}'),
  endsHere: t('ends here', 'termina aqui'),
  backToMain: t('back to the main flow', 'volta ao fluxo principal'),
  plainList: t(
    'Written as a plain list: complete it in the template to get the diagrams.',
    'Escrito como lista simples: complete no modelo para ganhar os diagramas.',
  ),
  play: t('▶ See it in the presentation', '▶ Ver na apresentação'),
  howWritten: t('How it is written', 'Como está escrito'),
  copySuggestion: t('Copy the suggested snippet', 'Copiar trecho sugerido'),
  copied: t('Copied: paste it into your document.', 'Copiado: cole no seu documento.'),
  copyFailed: t(
    'Couldn’t copy. Select the snippet below.',
    'Não deu para copiar. Selecione o trecho abaixo.',
  ),
  summarized: t(
    'Summarized flow in the animation: only the first 14 steps appear; the diagram shows everything.',
    'Fluxo resumido na animação: só os 14 primeiros passos aparecem; o diagrama mostra tudo.',
  ),
} satisfies Record<string, BilingualText>;

export const gradeBadges = {
  good: { text: t('Well written', 'Bem escrito'), ink: '#1f6b5f', ground: '#e4f3ef' },
  improve: { text: t('Could be better', 'Pode melhorar'), ink: '#9a5a12', ground: '#fff1df' },
  incomplete: { text: t('Incomplete', 'Incompleto'), ink: '#a12d2d', ground: '#fde8e6' },
} as const;

export const traceTexts = {
  heading: t('Ties to the code', 'Ligação com o código'),
  lead: t(
    'What the requirements say against what the code shows. An uncertain tie needs someone to look.',
    'O que está escrito nos requisitos e o que o código mostra. Uma ligação incerta precisa de alguém olhar.',
  ),
  linked: t('In the code', 'Com código'),
  uncertain: t('Uncertain tie', 'Ligação incerta'),
  missing: t('Not found in the code', 'Sem código encontrado'),
  unwritten: t('In the code, no written requirement', 'No código, sem requisito escrito'),
  none: t('None.', 'Nenhum.'),
} satisfies Record<string, BilingualText>;

export const traceDots = {
  linked: '#2f8f6f',
  uncertain: '#d4952b',
  missing: '#c2453b',
  unwritten: '#9aa0ae',
} as const;

export { fill } from '../studio/map/texts';
