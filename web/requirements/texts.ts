// The texts of the requirement views and diagrams, in both languages.
import type { BilingualText } from '../analysis/model';
import { bilingual as t } from '../analysis/bilingual';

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

export const diagramTexts = {
  heading: t('Diagrams', 'Diagramas'),
  sequence: t('Sequence', 'Sequência'),
  usecase: t('Use case', 'Caso de uso'),
  expanded: t('Expanded use case', 'Caso de uso expandido'),
  activity: t('Activity', 'Atividade'),
  uncertainTie: t('Uncertain tie to the code:', 'Ligação incerta com o código:'),
  actorMissing: t('Actor not specified', 'Ator não informado'),
  zoomOut: t('Zoom out', 'Afastar'),
  zoomIn: t('Zoom in', 'Aproximar'),
  fitAll: t('Fit all', 'Ver tudo'),
  fullScreen: t('Full screen', 'Tela cheia'),
  leaveFullScreen: t('Leave full screen', 'Sair da tela cheia'),
  board: t(
    'Diagram board. Drag to look around; arrows move, + and − zoom and 0 fits it all.',
    'Quadro do diagrama. Arraste para navegar; setas movem, + e − dão zoom e 0 mostra tudo.',
  ),
  organize: t('✋ Organize', '✋ Organizar'),
  done: t('✓ Done', '✓ Concluir'),
  automatic: t('Back to automatic', 'Voltar ao automático'),
  tidy: t('How do I tidy it up?', 'Como deixar bonito?'),
  readOnly: t('This comes from the .md; change it there.', 'Esse item vem do .md; mude-o por lá.'),
  boxText: t('Box text', 'Texto da caixa'),
  save: t('Save', 'Salvar'),
  cancel: t('Cancel', 'Cancelar'),
  changedNotice: t(
    'You changed texts on this diagram only. Update the repo’s .md so the presentation and slides get them too.',
    'Você mudou textos só neste diagrama. Atualize o .md do repositório para valer na apresentação e nos slides.',
  ),
  copyUpdated: t('Copy the updated requirement', 'Copiar requisito atualizado'),
  copyMd: t('Copy text (.md)', 'Copiar texto (.md)'),
  copyMermaid: t('Copy Mermaid', 'Copiar Mermaid'),
  savePng: t('Save picture (PNG)', 'Salvar imagem (PNG)'),
  copied: t('Copied.', 'Copiado.'),
  failed: t('That didn’t work. Try again.', 'Não deu. Tente de novo.'),
  guideTitle: t('How to get a tidy diagram', 'Como deixar o diagrama certinho'),
  gotIt: t('Got it', 'Entendi'),
  notSpecified: t('Not specified', 'Não informado'),
  endsFim: t('(end)', '(fim)'),
  nextStep: t('Return to the next step', 'volta ao passo seguinte'),
  goTo: t('Go to step {goto}', 'volta ao passo {goto}'),
} satisfies Record<string, BilingualText>;

export const guideSteps: readonly { title: BilingualText; text: BilingualText }[] = [
  {
    title: t('Look around', 'Navegue'),
    text: t(
      'Drag the board to move it. Zoom with + and −, or hold Ctrl and turn the wheel. Fit all shows everything; Full screen gives you room.',
      'Arraste o quadro para mover. Dê zoom com + e −, ou segure Ctrl e gire a roda do mouse. Ver tudo mostra o diagrama inteiro; Tela cheia dá mais espaço.',
    ),
  },
  {
    title: t('Organize', 'Organize'),
    text: t(
      'Press Organize. In Use case and Activity drag the boxes; they snap to a grid. In Sequence use ← → on the names to reorder the columns.',
      'Aperte Organizar. Em Caso de uso e Atividade arraste as caixas; elas se encaixam numa grade. Em Sequência use ← → nos nomes para trocar as colunas de lugar.',
    ),
  },
  {
    title: t('Make the path clear', 'Monte um caminho claro'),
    text: t(
      'Keep the main flow straight down and the alternatives beside it. In a sequence, put who starts on the left and frequent partners next to each other.',
      'Deixe o fluxo principal reto, de cima para baixo, e os alternativos ao lado. Numa sequência, quem começa fica à esquerda e quem conversa muito fica lado a lado.',
    ),
  },
  {
    title: t('Adjust the wording', 'Ajuste os textos'),
    text: t(
      'In Organize, click a box to rewrite it. Short sentences of up to 8 words read best. Only the diagram changes, so copy the new text into the .md.',
      'Em Organizar, clique numa caixa para reescrever. Frases curtas, de até 8 palavras, leem melhor. Só o diagrama muda, então copie o texto novo para o .md.',
    ),
  },
  {
    title: t('Split what is big', 'Divida o que for grande'),
    text: t(
      'Over 14 steps or many alternatives? Split it into two requirements.',
      'Mais de 14 passos ou muitos fluxos alternativos? Divida em dois requisitos.',
    ),
  },
];
