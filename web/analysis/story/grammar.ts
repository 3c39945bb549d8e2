// The grammar the story's phrase tables write with: names with their article and preposition,
// verbs agreeing with their subject, the Portuguese noun genders and the verb forms of both
// languages, and the phrase type itself (one sentence per language over the same values), so
// that the scene builders pick phrases and never spell a sentence themselves.
import type { BilingualText, Lang } from '../model';
import { isPluralPhrase, withArticle, type Preposition } from '../text/words';

/** [X] of the templates: the name with its article (and preposition) in that language. */
export function the(
  name: BilingualText,
  lang: Lang,
  prep: Preposition = 'none',
  cap = false,
): string {
  return withArticle(prep, name[lang], lang, cap);
}

/** [X]^: the same with a capital first letter. */
export function The(name: BilingualText, lang: Lang, prep: Preposition = 'none'): string {
  return withArticle(prep, name[lang], lang, true);
}

/** {s|p}: the verb form agreeing with the subject in that language. */
export function agree(subject: BilingualText, lang: Lang, s: string, p: string): string {
  return isPluralPhrase(subject[lang], lang) ? p : s;
}

// ---------------------------------------------------------------------------------------------
// Nouns and verbs

const feminineWords = new Set(['foto', 'moto', 'tribo', 'libido']);

/** Whether a Portuguese noun takes the feminine article. */
export function isFeminine(noun: string): boolean {
  const w = (noun.trim().split(/\s+/)[0] ?? '').toLowerCase();
  return feminineWords.has(w) || /(a|[cçs](ao|ão)|dade|gem|ise|tude)$/.test(w);
}

/** "a/an N", "um/uma N". */
export const aNoun = (n: string, l: Lang) =>
  l === 'en' ? `${/^[aeiou]/i.test(n) ? 'an' : 'a'} ${n}` : `${isFeminine(n) ? 'uma' : 'um'} ${n}`;
/** "the N", "o/a N". */
export const theNoun = (n: string, l: Lang) =>
  l === 'en' ? `the ${n}` : `${isFeminine(n) ? 'a' : 'o'} ${n}`;
/** "the new N", "o novo/a nova N". */
export const theNewNoun = (n: string, l: Lang) =>
  l === 'en' ? `the new ${n}` : `${isFeminine(n) ? 'a nova' : 'o novo'} ${n}`;
/** The Portuguese gender ending of a noun's agreeing words: "a" or "o". */
export const genderEnding = (n: string) => (isFeminine(n) ? 'a' : 'o');
/** "the Ns", "os/as Ns" of a plural resource name. */
export const theResource = (res: string, l: Lang) =>
  l === 'en' ? `the ${res}` : `${res.endsWith('as') ? 'as' : 'os'} ${res}`;

/** Portuguese present of a verb phrase, singular or plural. */
export function presentPt(phrase: string, plural: boolean): string {
  const [first = '', ...rest] = phrase.split(' ');
  let v: string;
  if (first.endsWith('uir')) v = first.slice(0, -2) + (plural ? 'em' : 'i');
  else if (first.endsWith('ar')) v = first.slice(0, -2) + (plural ? 'am' : 'a');
  else v = first.slice(0, -2) + (plural ? 'em' : 'e');
  return [v, ...rest].join(' ');
}

/** Portuguese participle of a verb phrase agreeing with a noun. */
export function participlePt(phrase: string, noun: string): string {
  const [first = '', ...rest] = phrase.split(' ');
  const g = genderEnding(noun);
  let v: string;
  if (first === 'pagar') v = 'pag' + g;
  else if (first === 'aceitar') v = 'aceit' + g;
  else if (first.endsWith('uir')) v = first.slice(0, -2) + 'íd' + g;
  else if (first.endsWith('ar')) v = first.slice(0, -2) + 'ad' + g;
  else v = first.slice(0, -2) + 'id' + g;
  return [v, ...rest].join(' ');
}

export function presentEn(phrase: string, plural: boolean): string {
  if (plural) return phrase;
  const [first = '', ...rest] = phrase.split(' ');
  return [/(s|sh|ch|x|z)$/.test(first) ? first + 'es' : first + 's', ...rest].join(' ');
}

const irregular: ReadonlyMap<string, string> = new Map([
  ['pay', 'paid'],
  ['send', 'sent'],
  ['cancel', 'cancelled'],
  ['sync', 'synced'],
]);

export function participleEn(phrase: string): string {
  const [first = '', ...rest] = phrase.split(' ');
  const v =
    irregular.get(first) ??
    (first.endsWith('e')
      ? first + 'd'
      : /[^aeiou]y$/.test(first)
        ? first.slice(0, -1) + 'ied'
        : first + 'ed');
  return [v, ...rest].join(' ');
}

// ---------------------------------------------------------------------------------------------
// Phrases

/** The helpers a phrase writes with, bound to one language. */
export interface Grammar {
  lang: Lang;
  /** The text in this language. */
  of(x: BilingualText): string;
  /** [X]: the name with its article and preposition. */
  the(x: BilingualText, prep?: Preposition): string;
  /** [X]^: the same, capitalised. */
  The(x: BilingualText, prep?: Preposition): string;
  /** {s|p}: the verb form agreeing with `x`. */
  agree(x: BilingualText, s: string, p: string): string;
  /** "[X]^ {s|p}": the subject with its article and the verb agreeing with it. */
  subject(x: BilingualText, s: string, p: string): string;
  /** "a/um N" of a noun written in this language. */
  a(noun: string): string;
  /** "the/o N". */
  theNoun(noun: string): string;
  /** "the new/o novo N". */
  theNew(noun: string): string;
  /** "the/os Ns" of a plural resource. */
  theAll(resource: string): string;
}

function grammarOf(lang: Lang): Grammar {
  return {
    lang,
    of: (x) => x[lang],
    the: (x, prep = 'none') => the(x, lang, prep),
    The: (x, prep = 'none') => The(x, lang, prep),
    agree: (x, s, p) => agree(x, lang, s, p),
    subject: (x, s, p) => `${The(x, lang)} ${agree(x, lang, s, p)}`,
    a: (noun) => aNoun(noun, lang),
    theNoun: (noun) => theNoun(noun, lang),
    theNew: (noun) => theNewNoun(noun, lang),
    theAll: (resource) => theResource(resource, lang),
  };
}

const grammars: Record<Lang, Grammar> = { pt: grammarOf('pt'), en: grammarOf('en') };

/** One sentence of a phrase: the values it speaks of, written in one language. */
export type Sentence<V> = (v: V, g: Grammar) => string;

/** A phrase of a table: the same sentence in Portuguese and in English. */
export interface Phrase<V> {
  pt: Sentence<V>;
  en: Sentence<V>;
}

/** Declares a phrase; the values' type comes from the Portuguese sentence. */
export const phrase = <V>(pt: Sentence<V>, en: Sentence<NoInfer<V>>): Phrase<V> => ({ pt, en });

/** A phrase written in both languages over the same values. */
export function write<V>(p: Phrase<V>, v: V): BilingualText {
  return { pt: p.pt(v, grammars.pt), en: p.en(v, grammars.en) };
}

/** A phrase written in one language. */
export function writeIn<V>(p: Phrase<V>, v: V, lang: Lang): string {
  return p[lang](v, grammars[lang]);
}
