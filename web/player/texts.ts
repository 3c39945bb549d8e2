// The scene player's texts in both languages: the side panel, the toolbar, the toasts, the
// presenting screen, the shortcuts and setup dialogs and the export status.
import type { BilingualText } from '../analysis/model';
import { bilingual as t } from '../analysis/bilingual';

export const playerTexts = {
  present: t('Present', 'Apresentar'),
  whoTakesPart: t('Who takes part', 'Quem participa'),
  stepByStep: t('Step by step', 'Passo a passo'),
  oneStep: t('1 step', '1 passo'),
  steps: t('steps', 'passos'),
  hint: t(
    'Click a floor to watch it · drag to turn · scroll to zoom',
    'Clique num andar para assistir · arraste para girar · role para dar zoom',
  ),
  hintTouch: t(
    'Tap a floor to watch it · drag to turn · pinch to zoom',
    'Toque num andar para assistir · arraste para girar · pince para dar zoom',
  ),
  recenter: t('Recentre the view', 'Centralizar a vista'),
  sceneList: t('Scenes of the building', 'Cenas do prédio'),

  // Toolbar.
  controls: t('Scene controls', 'Controles da cena'),
  toStart: t('Back to the start', 'Voltar ao começo'),
  previousStep: t('Previous step', 'Passo anterior'),
  play: t('Play', 'Tocar'),
  pause: t('Pause', 'Pausar'),
  nextStep: t('Next step', 'Próximo passo'),
  toEnd: t('Go to the end', 'Ir ao fim'),
  stop: t('Stop', 'Parar'),
  speed: t('Speed', 'Velocidade'),
  fullscreen: t('Fullscreen', 'Tela cheia'),
  exitFullscreen: t('Exit full screen', 'Sair da tela cheia'),
  shortcuts: t('Keyboard shortcuts', 'Atalhos do teclado'),

  // Toasts.
  playing: t('Playing', 'Continuando'),
  paused: t('Paused', 'Pausado'),
  stopped: t('Stopped at the start', 'Parado no começo'),
  lastStep: t('Last step', 'Último passo'),
  lastScene: t('This is the last scene', 'Esta é a última cena'),
  controlsHidden: t('Controls hidden · H shows them', 'Controles escondidos · H mostra de novo'),
  showControls: t('Show the controls (H)', 'Mostrar os controles (H)'),
  hideControls: t('Hide the controls', 'Esconder os controles'),

  // Presenting.
  autoAdvance: t('Move on by itself', 'Avançar sozinho'),
  exit: t('Exit (Esc)', 'Sair (Esc)'),
  previous: t('Previous', 'Anterior'),
  next: t('Next', 'Próxima'),
  ended: t('End of the presentation', 'Fim da apresentação'),
  restart: t('Restart', 'Recomeçar'),
  backToBuilding: t('Back to the building', 'Voltar ao prédio'),

  // Step control.
  loop: t('Steps of the scene, it repeats', 'Passos da cena, que se repete'),
  stepNumber: t('Step', 'Passo'),

  // Shortcuts dialog.
  or: t('or', 'ou'),
  close: t('Close', 'Fechar'),

  // Setup dialog.
  setupTitle: t('Before presenting', 'Antes de apresentar'),
  setupLead: t(
    'A few choices about what appears on screen. You can change them any time.',
    'Algumas escolhas sobre o que aparece na tela. Dá para mudar quando quiser.',
  ),
  yes: t('Yes', 'Sim'),
  no: t('No', 'Não'),
  swapParts: t(
    'Swap the names of the system’s parts for simpler ones?',
    'Trocar os nomes das partes do sistema por nomes mais simples?',
  ),
  swapTools: t(
    'Swap the names of the AI’s tools for simpler ones?',
    'Trocar os nomes das ferramentas da IA por nomes mais simples?',
  ),
  swapServices: t(
    'Swap brands and the AI model’s name for general names?',
    'Trocar as marcas e o nome do modelo de IA por nomes gerais?',
  ),
  forExample: t('For example: ', 'Por exemplo: '),
  becomes: t(' becomes ', ' vira '),
  autoQuestion: t('Move on to the next scene by itself?', 'Passar para a próxima cena sozinho?'),
  autoHint: t(
    'Each scene plays once, then the next one starts.',
    'Cada cena passa uma vez e a próxima começa.',
  ),
  speedQuestion: t('At what speed?', 'Em que velocidade?'),
  speedHint: t(
    'It can also change during the show with − and +.',
    'Também dá para mudar durante a apresentação com − e +.',
  ),
  scenesQuestion: t('Which scenes to show?', 'Quais cenas mostrar?'),
  orSaveAs: t('Or save it as', 'Ou salvar como'),
  video: t('Video', 'Vídeo'),
  videoHint: t(
    'Plays every scene once and saves a video with the captions',
    'Passa cada cena uma vez e salva um vídeo com as legendas',
  ),
  deck: t('PowerPoint', 'PowerPoint'),
  deckHint: t(
    'One slide per scene, with a picture and the steps',
    'Um slide por cena, com uma imagem e o passo a passo',
  ),
  cancel: t('Cancel', 'Cancelar'),
  start: t('Start', 'Começar'),

  // Exports.
  recording: t('Recording the video', 'Gravando o vídeo'),
  recordingShort: t('Recording the short video', 'Gravando o vídeo curto'),
  makingDeck: t('Making the PowerPoint', 'Montando o PowerPoint'),
  exportHint: t(
    'You can switch tabs meanwhile; just keep this one open.',
    'Pode trocar de aba enquanto isso; só não feche esta.',
  ),
  cancelled: t('Cancelled', 'Cancelado'),
  noVideoHere: t(
    'This browser can’t make videos. Chrome, Edge, Safari or Firefox (recent) can.',
    'Este navegador não faz vídeos. O Chrome, o Edge, o Safari e o Firefox (recentes) fazem.',
  ),
  videoSaved: t('Video saved', 'Vídeo salvo'),
  videoFailed: t('The video couldn’t be made.', 'Não deu para fazer o vídeo.'),
  deckSaved: t('PowerPoint saved', 'PowerPoint salvo'),
  deckFailed: t('The PowerPoint couldn’t be made.', 'Não deu para montar o PowerPoint.'),
  requirementKind: t('Requirement', 'Requisito'),
};

/** The shortcuts dialog's rows: the keys (a key "pt|en" shows its half) and what they do. */
export const shortcutRows: readonly { keys: string[]; does: BilingualText }[] = [
  { keys: ['Espaço|Space', 'K'], does: t('Pause or play', 'Pausar ou continuar') },
  {
    keys: ['→', 'L'],
    does: t(
      'Next step (after the last one, the next scene)',
      'Próximo passo (depois do último, a próxima cena)',
    ),
  },
  { keys: ['←', 'J'], does: t('Previous step', 'Passo anterior') },
  { keys: ['PgDn', 'Shift →'], does: t('Next scene', 'Próxima cena') },
  { keys: ['PgUp', 'Shift ←'], does: t('Previous scene', 'Cena anterior') },
  { keys: ['Home', '0'], does: t('Back to the start of the scene', 'Voltar ao começo da cena') },
  { keys: ['End'], does: t('Go to the end of the scene', 'Ir para o final da cena') },
  { keys: ['S'], does: t('Stop (back to the start, paused)', 'Parar (volta ao começo, pausado)') },
  {
    keys: ['−', '+'],
    does: t(
      'Slower or faster: 0.5x, 1x, 1.5x, 2x',
      'Mais devagar ou mais rápido: 0,5x, 1x, 1,5x, 2x',
    ),
  },
  { keys: ['H'], does: t('Hide or show the controls', 'Esconder ou mostrar os controles') },
  { keys: ['F'], does: t('Full screen', 'Tela cheia') },
  { keys: ['?'], does: t('Show these shortcuts', 'Mostrar estes atalhos') },
];

/** The Escape row, which says what Escape does now. */
export const escapeRow = {
  presenting: t('Leave the presentation', 'Sair da apresentação'),
  otherwise: t('Back to the building', 'Voltar para o prédio'),
};

/** Onstart answers to the studio's export controller (Portuguese, as the controller passes on). */
export const exportAnswers = {
  unknown: 'Formato desconhecido.',
  noScenes: 'Nenhuma cena pronta para exportar.',
  busy: 'Já existe uma exportação em andamento.',
  noWebCodecs: 'WebCodecs indisponível neste sistema.',
  cancelled: 'Pedido cancelado.',
  videoStart: 'Não deu para iniciar o vídeo.',
  shortStart: 'Não deu para iniciar o vídeo curto.',
  noScene: 'Cena indisponível.',
} as const;
