// Texts of the script menu, its problem banner, the prompt box and the scene editor.
import type { BilingualText } from '../../analysis/model';

const t = (pt: string, en: string): BilingualText => ({ pt, en });

export const scriptTexts = {
  script: t('Roteiro', 'Script'),
  fromCode: t('Lido do código', 'Read from the code'),
  fromAuthor: t('Roteiro do autor', "Author's script"),
  copyPrompt: t('Copiar prompt para a IA', 'Copy prompt for the AI'),
  copyTitle: t(
    'As instruções fixas mais este repositório, a branch, o commit e o rascunho do que o estúdio leu. O que você entrega a uma IA segue os termos dela.',
    "The fixed instructions plus this repo, its branch and commit, and what the studio read as a draft. What you give an AI follows that AI's own terms.",
  ),
  importTitle: t(
    'Um brindlecote.json, ou qualquer texto com um bloco ```json.',
    'A brindlecote.json, or any text with a ```json block in it.',
  ),
  copied: t('Copiado!', 'Copied!'),
  savedAsFile: t('Não deu para copiar: salvo como arquivo', "Couldn't copy: saved as a file"),
  copyHint: t(
    'Cole na sua IA (de preferência uma que veja o repositório) e importe aqui o brindlecote.json que ela devolver. O estúdio não envia nada, e o texto leva só nomes e descrições, nunca o conteúdo dos arquivos.',
    'Paste it into your AI (ideally one that sees the repo) and import here the brindlecote.json it returns. The studio sends nothing, and the text has only names and descriptions, never file contents.',
  ),
  view: t('Ver o prompt', 'See the prompt'),
  promptLabel: t('O prompt para a IA', 'The prompt for the AI'),
  promptLead: t(
    'Este é o texto que vai para a IA: as regras do Brindlecote, o pedido e o rascunho do que o estúdio leu. Cole na IA que você usa (o estúdio não envia nada) e depois traga a resposta em Roteiro → Colar a resposta da IA.',
    "This is what goes to the AI: Brindlecote' rules, the request and a draft of what the studio read. Paste it into the AI you use (the studio sends nothing), then bring the answer back with Script → Paste the AI's answer.",
  ),
  import: t('Importar roteiro de um arquivo…', 'Import script from a file…'),
  paste: t('Colar a resposta da IA…', "Paste the AI's answer…"),
  pasteHint: t(
    'Pode colar a resposta inteira: o estúdio encontra o roteiro no meio do texto.',
    'You can paste the whole answer: the studio finds the script inside the text.',
  ),
  use: t('Usar este roteiro', 'Use this script'),
  export: t('Exportar roteiro', 'Export script'),
  exportHint: t(
    'Baixa o roteiro que está na tela, com as suas edições, como o arquivo brindlecote.json. Guarde-o na raiz do repositório e o estúdio passa a usá-lo sempre.',
    'Downloads the script on screen, with your edits, as brindlecote.json. Keep it at the root of the repo and the studio uses it every time.',
  ),
  automatic: t('Ver as cenas lidas do código', 'Show the scenes read from the code'),
  authoredScenes: t('Voltar às cenas do autor', "Back to the author's scenes"),
  remove: t('Tirar o roteiro importado', 'Remove the imported script'),
  fromRepo: t('arquivo do repositório (brindlecote.json)', 'file in the repo (brindlecote.json)'),
  imported: t('importado', 'imported'),
  refused: t('O roteiro não pôde ser usado:', "The script couldn't be used:"),
  copyFix: t('Copiar pedido de correção para a IA', 'Copy correction request for the AI'),
  technical: t('Detalhe técnico', 'Technical detail'),
  readFailed: t('Não deu para ler esse arquivo.', "Couldn't read that file."),

  editorTitle: t('Editar o roteiro', 'Edit the script'),
  editorLead: t(
    'As mudanças valem para o idioma da tela e ficam salvas neste navegador (e na apresentação salva).',
    'Changes apply to the language on screen and are saved in this browser (and in the saved presentation).',
  ),
  askAi: t('Pedir para uma IA escrever o roteiro inteiro', 'Have an AI write the whole script'),
  people: t('Moradores', 'Residents'),
  peopleLead: t(
    'Renomear um muda o nome em todas as cenas.',
    'Renaming one renames it in every scene.',
  ),
  scenes: t('Cenas', 'Scenes'),
  show: t('Mostrar esta cena', 'Show this scene'),
  sceneTitle: t('Título', 'Title'),
  restore: t('Restaurar o texto gerado', 'Restore the generated text'),
  done: t('Pronto', 'Done'),
} satisfies Record<string, BilingualText>;

export type Lang = 'pt' | 'en';

export function stepLabel(n: number, lang: Lang): string {
  return lang === 'pt' ? `Passo ${n}` : `Step ${n}`;
}

export function staleText(commit: string, date: string, lang: Lang): string {
  const when = date ? `, ${date}` : '';
  return lang === 'pt'
    ? `Escrito para uma versão anterior do código (commit ${commit}${when}). O código mudou desde então: confira se o roteiro ainda vale.`
    : `Written for an earlier version of the code (commit ${commit}${when}). The code has changed since: check that the script still holds.`;
}

export function checkedText(verified: number, unverified: number, lang: Lang): string {
  if (lang === 'pt') {
    const missing =
      unverified === 0
        ? ''
        : unverified === 1
          ? `, ${unverified} não encontrado`
          : `, ${unverified} não encontrados`;
    return verified === 1
      ? `${verified} arquivo citado encontrado no repositório${missing}.`
      : `${verified} arquivos citados encontrados no repositório${missing}.`;
  }
  const missing = unverified === 0 ? '' : `, ${unverified} not found`;
  return verified === 1
    ? `${verified} cited file found in the repo${missing}.`
    : `${verified} cited files found in the repo${missing}.`;
}

export function notesText(n: number, lang: Lang): string {
  if (lang === 'pt') return n === 1 ? `${n} aviso` : `${n} avisos`;
  return n === 1 ? `${n} note` : `${n} notes`;
}

const placeWords: Record<string, BilingualText> = {
  parts: t('Parte', 'Part'),
  features: t('Funcionalidade', 'Feature'),
  scenes: t('Cena', 'Scene'),
  cast: t('personagem', 'character'),
  steps: t('passo', 'step'),
  paths: t('caminho', 'path'),
};

/** "scenes[0].steps[5].action" as "Cena 1, passo 6" / "Scene 1, step 6". */
export function placeLabel(where: string, lang: Lang): string {
  const out: string[] = [];
  for (const m of where.matchAll(/(\w+)\[(\d+)\]/g)) {
    const word = placeWords[m[1] as string];
    if (word) out.push(`${word[lang]} ${Number(m[2]) + 1}`);
  }
  return out.join(', ');
}

/** A `writtenAt` day at local midnight in the language's short date form; other text as it is. */
export function writtenDate(writtenAt: string, lang: Lang): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(writtenAt);
  if (!m) return writtenAt;
  const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  if (Number.isNaN(date.getTime())) return writtenAt;
  return new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en-US', {
    day: 'numeric',
    month: 'short',
    year: 'numeric',
  }).format(date);
}
