// The two languages every text of the system is written in, and the one way the code writes a
// text in both. Imports nothing, so that any module may build its text tables at load time.

export type Lang = 'pt' | 'en';

export interface BilingualText {
  pt: string;
  en: string;
}

/** Builds a text in both languages from one function of the language. */
export function both(f: (lang: Lang) => string): BilingualText {
  return { pt: f('pt'), en: f('en') };
}

/** A text in both languages, English first (the order the text tables are written in). */
export const bilingual = (en: string, pt: string): BilingualText => ({ pt, en });
