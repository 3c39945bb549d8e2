// Texts of the boot placeholders, in both languages.

import type { BilingualText, Lang } from '../analysis/model';

export const texts = {
  productName: { pt: 'Brindlecote', en: 'Brindlecote' },
  desktopStarting: {
    pt: 'O Brindlecote está abrindo.',
    en: 'Brindlecote is starting.',
  },
  webEntry: {
    pt: 'Brindlecote: este endereço funciona no aplicativo de computador.',
    en: 'Brindlecote: this address works in the desktop application.',
  },
} satisfies Record<string, BilingualText>;

/** The browser's preferred language as one of ours: Portuguese for any "pt…", else English. */
export function browserLang(languages: readonly string[] = navigator.languages): Lang {
  return languages[0]?.toLowerCase().startsWith('pt') ? 'pt' : 'en';
}
