// The file names of the exports: the presentation video and deck under the presentation's title,
// the short video and the carousel under the feature's name. Accents are taken off the letters
// (so "Relatório" becomes "Relatorio") and anything else a file system might refuse becomes "-".

import type { Lang } from '../analysis/bilingual';

const stripMarks = (text: string) => text.normalize('NFD').replace(/[\u0300-\u036f]/g, '');

/** The title as a file-name stem, or `fallback` when nothing of it is left. */
function titleStem(title: string, fallback: string): string {
  const stem = stripMarks(title)
    .replace(/[^A-Za-z0-9._-]+/g, '-')
    .replace(/-+/g, '-')
    .replace(/^-+|-+$/g, '');
  return stem === '' ? fallback : stem;
}

const presentationWord = (lang: Lang) => (lang === 'pt' ? 'apresentacao' : 'presentation');

/** "Loja Virtual · commits", pt, "mp4" → "Loja-Virtual-commits-apresentacao.mp4". */
export function videoFileName(title: string, lang: Lang, ext: string): string {
  return `${titleStem(title, 'brindlecote')}-${presentationWord(lang)}.${ext}`;
}

/** "Relatório de vendas", pt → "Relatorio-de-vendas-apresentacao.pptx". */
export function deckFileName(title: string, lang: Lang): string {
  return `${titleStem(title, 'deck')}-${presentationWord(lang)}.pptx`;
}

/** A feature's name in lower case for file names and hashtags: "Ação rápida!" → "acao-rapida". */
export function featureSlug(name: string): string {
  const slug = stripMarks(name)
    .toLowerCase()
    .replace(/[^a-z0-9_]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '')
    .slice(0, 40);
  return slug === '' ? 'funcionalidade' : slug;
}

/** The short video's file: the slug, "-video-curto" or "-short", and the extension. */
export function shortVideoFileName(name: string, lang: Lang, ext: string): string {
  return `${featureSlug(name)}-${lang === 'pt' ? 'video-curto' : 'short'}.${ext}`;
}

/** The carousel's file: the slug, "-carrossel" or "-carousel", ".zip". */
export function carouselFileName(name: string, lang: Lang): string {
  return `${featureSlug(name)}-${lang === 'pt' ? 'carrossel' : 'carousel'}.zip`;
}
