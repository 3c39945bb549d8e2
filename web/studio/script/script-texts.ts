// Texts of the script menu, its problem banner, the prompt box and the scene editor.
import type { BilingualText } from '../../analysis/model';
import { bilingual as t, type Lang } from '../../analysis/bilingual';

export const scriptTexts = {
  script: t('Script', 'Roteiro'),
  fromCode: t('Read from the code', 'Lido do código'),
  fromAuthor: t("Author's script", 'Roteiro do autor'),
  copyPrompt: t('Copy prompt for the AI', 'Copiar prompt para a IA'),
  copyTitle: t(
    "The fixed instructions plus this repo, its branch and commit, and what the studio read as a draft. What you give an AI follows that AI's own terms.",
    'As instruções fixas mais este repositório, a branch, o commit e o rascunho do que o estúdio leu. O que você entrega a uma IA segue os termos dela.',
  ),
  importTitle: t(
    'A brindlecote.json, or any text with a ```json block in it.',
    'Um brindlecote.json, ou qualquer texto com um bloco ```json.',
  ),
  copied: t('Copied!', 'Copiado!'),
  savedAsFile: t("Couldn't copy: saved as a file", 'Não deu para copiar: salvo como arquivo'),
  notCopied: t("Couldn't copy, and nothing was saved", 'Não deu para copiar, e nada foi salvo'),
  copyHint: t(
    'Paste it into your AI (ideally one that sees the repo) and import here the brindlecote.json it returns. The studio sends nothing, and the text has only names and descriptions, never file contents.',
    'Cole na sua IA (de preferência uma que veja o repositório) e importe aqui o brindlecote.json que ela devolver. O estúdio não envia nada, e o texto leva só nomes e descrições, nunca o conteúdo dos arquivos.',
  ),
  view: t('See the prompt', 'Ver o prompt'),
  promptLabel: t('The prompt for the AI', 'O prompt para a IA'),
  promptLead: t(
    "This is what goes to the AI: Brindlecote' rules, the request and a draft of what the studio read. Paste it into the AI you use (the studio sends nothing), then bring the answer back with Script → Paste the AI's answer.",
    'Este é o texto que vai para a IA: as regras do Brindlecote, o pedido e o rascunho do que o estúdio leu. Cole na IA que você usa (o estúdio não envia nada) e depois traga a resposta em Roteiro → Colar a resposta da IA.',
  ),
  import: t('Import script from a file…', 'Importar roteiro de um arquivo…'),
  paste: t("Paste the AI's answer…", 'Colar a resposta da IA…'),
  pasteHint: t(
    'You can paste the whole answer: the studio finds the script inside the text.',
    'Pode colar a resposta inteira: o estúdio encontra o roteiro no meio do texto.',
  ),
  use: t('Use this script', 'Usar este roteiro'),
  export: t('Export script', 'Exportar roteiro'),
  exportHint: t(
    'Downloads the script on screen, with your edits, as brindlecote.json. Keep it at the root of the repo and the studio uses it every time.',
    'Baixa o roteiro que está na tela, com as suas edições, como o arquivo brindlecote.json. Guarde-o na raiz do repositório e o estúdio passa a usá-lo sempre.',
  ),
  automatic: t('Show the scenes read from the code', 'Ver as cenas lidas do código'),
  authoredScenes: t("Back to the author's scenes", 'Voltar às cenas do autor'),
  remove: t('Remove the imported script', 'Tirar o roteiro importado'),
  fromRepo: t('file in the repo (brindlecote.json)', 'arquivo do repositório (brindlecote.json)'),
  imported: t('imported', 'importado'),
  refused: t("The script couldn't be used:", 'O roteiro não pôde ser usado:'),
  copyFix: t('Copy correction request for the AI', 'Copiar pedido de correção para a IA'),
  technical: t('Technical detail', 'Detalhe técnico'),
  readFailed: t("Couldn't read that file.", 'Não deu para ler esse arquivo.'),

  editorTitle: t('Edit the script', 'Editar o roteiro'),
  editorLead: t(
    'Changes apply to the language on screen and are saved in this browser (and in the saved presentation).',
    'As mudanças valem para o idioma da tela e ficam salvas neste navegador (e na apresentação salva).',
  ),
  askAi: t('Have an AI write the whole script', 'Pedir para uma IA escrever o roteiro inteiro'),
  people: t('Residents', 'Moradores'),
  peopleLead: t(
    'Renaming one renames it in every scene.',
    'Renomear um muda o nome em todas as cenas.',
  ),
  scenes: t('Scenes', 'Cenas'),
  show: t('Show this scene', 'Mostrar esta cena'),
  sceneTitle: t('Title', 'Título'),
  restore: t('Restore the generated text', 'Restaurar o texto gerado'),
  done: t('Done', 'Pronto'),
} satisfies Record<string, BilingualText>;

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
  parts: t('Part', 'Parte'),
  features: t('Feature', 'Funcionalidade'),
  scenes: t('Scene', 'Cena'),
  cast: t('character', 'personagem'),
  steps: t('step', 'passo'),
  paths: t('path', 'caminho'),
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
