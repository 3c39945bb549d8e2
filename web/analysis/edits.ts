// What the user changes in a presentation, kept beside the model and laid over the scenes each
// time they are shown: renamed residents, scene titles and step texts, hidden scenes and the
// naming style. A renamed resident is renamed inside every text of its scenes too; in
// Portuguese the article before the name, and a verb right after it at a sentence's start,
// follow the new name's gender and number.
import type { BilingualText, ModelComponent } from './model';
import type { Actor, Flow } from './scene';
import { articleOf, type Article } from './text/words';
import type { Lang } from './bilingual';

/** One side or both of a text the user typed; a blank side leaves the generated text. */
export interface Override {
  pt?: string;
  en?: string;
}

export type NamingStyle = 'plain' | 'code';
export type NamingGroup = 'parts' | 'tools' | 'services';

export interface Naming {
  parts: NamingStyle;
  tools: NamingStyle;
  services: NamingStyle;
}

export interface StudioEdits {
  actors: Record<string, Override>;
  /** Keyed by the flow id, "#" and the step's index from 0. */
  steps: Record<string, Override>;
  titles: Record<string, Override>;
  hidden: string[];
  naming?: Naming;
}

export const emptyEdits: StudioEdits = Object.freeze({
  actors: Object.freeze({}) as Record<string, Override>,
  steps: Object.freeze({}) as Record<string, Override>,
  titles: Object.freeze({}) as Record<string, Override>,
  hidden: Object.freeze([]) as unknown as string[],
});

export const defaultNaming: Naming = Object.freeze({
  parts: 'plain',
  tools: 'plain',
  services: 'plain',
});

const langs: readonly Lang[] = ['pt', 'en'];

/** The trimmed side of an override, or null when it is missing or blank. */
export function overrideText(override: unknown, lang: Lang): string | null {
  if (typeof override !== 'object' || override === null) return null;
  const side = (override as Record<string, unknown>)[lang];
  if (typeof side !== 'string') return null;
  const trimmed = side.trim();
  return trimmed === '' ? null : trimmed;
}

/** The key under which a resident's rename is kept, shared by every scene it appears in. */
export function actorKey(
  actor: Pick<Actor, 'component' | 'external' | 'kind' | 'name' | 'technical'>,
): string {
  if (actor.component) return actor.component;
  if (actor.external) return actor.external;
  return `${actor.kind}:${(actor.technical ?? actor.name).en}`;
}

export function namingGroup(
  actor: Pick<Actor, 'kind' | 'external' | 'component'>,
): NamingGroup | undefined {
  if (actor.kind === 'person') return undefined;
  if (actor.kind === 'tool') return 'tools';
  if (actor.kind === 'llm' || (actor.external && !actor.component)) return 'services';
  return 'parts';
}

const upperLetter = /\p{Lu}/u;

/** A name that looks like a name in the code: an upper-case letter after its first character. */
export function looksLikeCode(name: string): boolean {
  const chars = [...name];
  return chars.slice(1).some((ch) => upperLetter.test(ch));
}

function showsCodeName(actor: Actor, naming: Naming): boolean {
  const group = namingGroup(actor);
  return group !== undefined && naming[group] === 'code' && actor.technical !== undefined;
}

export interface Rename {
  from: string;
  to: string;
  plain: boolean;
}

const byLongestFrom = (a: Rename, b: Rename) => b.from.length - a.from.length;

/**
 * The scenes with the edits laid over them; the input is never changed. Hidden scenes stay in
 * the list: callers filter them out with `hidden`.
 */
export function applyEdits(flows: readonly Flow[], edits: StudioEdits): Flow[] {
  const naming = edits.naming ?? defaultNaming;
  return flows.map((flow) => {
    const renames: Record<Lang, Rename[]> = { pt: [], en: [] };
    const actors = flow.actors.map((actor) => {
      const code = showsCodeName(actor, naming);
      const override = edits.actors[actorKey(actor)];
      const name = { ...actor.name };
      for (const lang of langs) {
        const typed = code ? null : overrideText(override, lang);
        const next = code ? (actor.technical as BilingualText)[lang] : (typed ?? actor.name[lang]);
        name[lang] = next;
        if (next !== actor.name[lang]) {
          const plain = !code && (typed === null || !looksLikeCode(typed));
          renames[lang].push({ from: actor.name[lang], to: next, plain });
        }
      }
      return { ...actor, name, note: noteOf(actor, name, code) };
    });
    for (const lang of langs) renames[lang].sort(byLongestFrom);
    const apply = (text: BilingualText): BilingualText => ({
      pt: replaceNames(text.pt, renames.pt, 'pt'),
      en: replaceNames(text.en, renames.en, 'en'),
    });
    const overridden = (override: unknown, text: BilingualText): BilingualText => {
      const renamed = apply(text);
      return {
        pt: overrideText(override, 'pt') ?? renamed.pt,
        en: overrideText(override, 'en') ?? renamed.en,
      };
    };
    return {
      ...flow,
      title: overridden(edits.titles[flow.id], flow.title),
      summary: apply(flow.summary),
      actors,
      steps: flow.steps.map((step, index) => ({
        ...step,
        text: overridden(edits.steps[`${flow.id}#${index}`], step.text),
        ...(step.say ? { say: apply(step.say) } : {}),
      })),
    };
  });
}

// An AI model's note names its maker in a clause (", de OpenAI,"): the new name stands alone.
const makerClause = /, (?:de|from) [^,]*,/;

const holdsWord = (text: string, word: string): boolean =>
  word.trim() !== '' &&
  new RegExp(
    `(?:^|[^\\p{L}\\p{N}])${word.trim().replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?:$|[^\\p{L}\\p{N}])`,
    'iu',
  ).test(text);

function noteOf(actor: Actor, name: BilingualText, code: boolean): BilingualText {
  if (!actor.technical || code) return actor.note;
  const note = { ...actor.note };
  for (const lang of langs) {
    let text = note[lang];
    if (actor.kind === 'llm') text = text.replace(makerClause, ',');
    // A name that already holds the code name ("Regras de plugins" for "Plugins") says the
    // note's own subject again: putting it in would write "as regras de regras de plugins".
    if (holdsWord(name[lang], actor.technical[lang])) {
      note[lang] = text;
      continue;
    }
    const rename = {
      from: actor.technical[lang],
      to: name[lang],
      plain: !looksLikeCode(name[lang]),
    };
    note[lang] = replaceNames(text, [rename], lang);
  }
  return note;
}

/** A text with the renames of the components that have a label and a typed name. */
export function renameInText(
  text: BilingualText,
  components: readonly Pick<ModelComponent, 'id' | 'label'>[],
  edits: StudioEdits,
): BilingualText {
  const out = { ...text };
  for (const lang of langs) {
    const renames: Rename[] = [];
    for (const c of components) {
      if (!c.label) continue;
      const to = overrideText(edits.actors[c.id], lang);
      if (to === null) continue;
      renames.push({ from: c.label[lang], to, plain: !looksLikeCode(to) });
    }
    renames.sort(byLongestFrom);
    out[lang] = replaceNames(text[lang], renames, lang);
  }
  return out;
}

const exampleKindOrder = [
  'api',
  'service',
  'agent',
  'security',
  'database',
  'llm',
  'tool',
  'screen',
  'worker',
  'queue',
  'cache',
  'external',
];

export interface NamingExample {
  plain: BilingualText;
  code: BilingualText;
}

/** For each naming group with such a resident, one plain name and its name in the code. */
export function namingExamples(
  flows: readonly Flow[],
): Partial<Record<NamingGroup, NamingExample>> {
  const members = flows.flatMap((f) => f.actors);
  const rank = (a: Actor) => exampleKindOrder.indexOf(a.kind);
  const sorted = members
    .map((a, i) => ({ a, i }))
    .sort((x, y) => rank(x.a) - rank(y.a) || x.i - y.i)
    .map((x) => x.a);
  const out: Partial<Record<NamingGroup, NamingExample>> = {};
  for (const a of sorted) {
    const group = namingGroup(a);
    if (group === undefined || out[group]) continue;
    if (a.technical && a.technical.pt !== a.name.pt)
      out[group] = { plain: a.name, code: a.technical };
  }
  return out;
}

// --------------------------------------------------------------------------------------------
// Replacing names inside texts. The text is kept as pieces; what a rename wrote is locked, so
// neither a later rename nor a later pass of the same one can match inside a new name.

interface Piece {
  text: string;
  locked: boolean;
}

function lockedRanges(pieces: readonly Piece[]): [number, number][] {
  const out: [number, number][] = [];
  let at = 0;
  for (const p of pieces) {
    if (p.locked) out.push([at, at + p.text.length]);
    at += p.text.length;
  }
  return out;
}

/** The pieces between two offsets of the joined text, keeping their locks. */
function slicePieces(pieces: readonly Piece[], from: number, to: number): Piece[] {
  const out: Piece[] = [];
  let at = 0;
  for (const p of pieces) {
    const start = Math.max(from, at);
    const end = Math.min(to, at + p.text.length);
    if (start < end) out.push({ text: p.text.slice(start - at, end - at), locked: p.locked });
    at += p.text.length;
  }
  return out;
}

/** Every match of `pattern` (global) that touches no locked piece, rewritten by `write`. */
function rewrite(
  pieces: Piece[],
  pattern: RegExp,
  write: (match: RegExpExecArray, joined: string) => Piece[] | null,
): Piece[] {
  const joined = pieces.map((p) => p.text).join('');
  const locked = lockedRanges(pieces);
  const edits: { start: number; end: number; with: Piece[] }[] = [];
  pattern.lastIndex = 0;
  for (let m = pattern.exec(joined); m !== null; m = pattern.exec(joined)) {
    const start = m.index;
    const end = start + m[0].length;
    if (m[0].length === 0) {
      pattern.lastIndex++;
      continue;
    }
    if (locked.some(([a, b]) => start < b && a < end)) {
      pattern.lastIndex = start + 1;
      continue;
    }
    const replacement = write(m, joined);
    if (replacement) edits.push({ start, end, with: replacement });
  }
  if (edits.length === 0) return pieces;
  const out: Piece[] = [];
  let at = 0;
  for (const e of edits) {
    out.push(...slicePieces(pieces, at, e.start), ...e.with);
    at = e.end;
  }
  out.push(...slicePieces(pieces, at, joined.length));
  return out;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

const sentenceStart = /(?:^|[.!?]\s+)$/;
const atSentenceStart = (joined: string, index: number) =>
  sentenceStart.test(joined.slice(0, index));

function upperFirst(text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const ch = String.fromCodePoint(first);
  return ch.toUpperCase() + text.slice(ch.length);
}

function lowerFirstLetter(text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const ch = String.fromCodePoint(first);
  return ch.toLowerCase() + text.slice(ch.length);
}

type Preposition = 'none' | 'a' | 'de' | 'em' | 'por';

const articleForms: readonly (readonly [Preposition, Readonly<Record<Article, string>>])[] = [
  ['none', { o: 'o', a: 'a', os: 'os', as: 'as' }],
  ['a', { o: 'ao', a: 'à', os: 'aos', as: 'às' }],
  ['de', { o: 'do', a: 'da', os: 'dos', as: 'das' }],
  ['em', { o: 'no', a: 'na', os: 'nos', as: 'nas' }],
  ['por', { o: 'pelo', a: 'pela', os: 'pelos', as: 'pelas' }],
];

const prepositionOfForm = new Map<string, Preposition>();
for (const [prep, forms] of articleForms) {
  for (const form of Object.values(forms)) prepositionOfForm.set(form, prep);
}
const articleAlternation = articleForms.flatMap(([, forms]) => Object.values(forms)).join('|');

const isPlural = (article: Article) => article === 'os' || article === 'as';
const wordChar = '[\\p{L}\\p{M}\\p{N}]';

/**
 * The text with each rename applied in order: Portuguese articles and a sentence-opening verb
 * follow the new name ("pt" mode), and each whole-word occurrence of the old name (or of it
 * with a lower-case first letter) becomes the new one. A plain new name takes an upper-case
 * first letter at a sentence's start and a lower-case one elsewhere; any other keeps its case.
 */
export function replaceNames(text: string, renames: readonly Rename[], lang: Lang = 'en'): string {
  let pieces: Piece[] = [{ text, locked: false }];
  for (const rename of renames) {
    if (rename.from === '' || rename.from === rename.to) continue;
    const nameAt = (start: boolean) =>
      !rename.plain ? rename.to : start ? upperFirst(rename.to) : lowerFirstLetter(rename.to);
    const lowered = lowerFirstLetter(rename.from);
    const forms = lowered === rename.from ? [rename.from] : [rename.from, lowered];
    const oldArticle = articleOf(rename.from);
    const newArticle = articleOf(rename.to);
    for (const form of forms) {
      const name = escapeRegExp(form);
      if (lang === 'pt') {
        if (isPlural(oldArticle) !== isPlural(newArticle)) {
          const verb = new RegExp(
            `(?<=^|[.!?]\\s+)((?:${articleAlternation})\\s+${name}\\s+)(\\p{L}+)`,
            'giu',
          );
          pieces = rewrite(pieces, verb, (m) => [
            {
              text: (m[1] as string) + agreeVerb(m[2] as string, isPlural(newArticle)),
              locked: false,
            },
          ]);
        }
        const article = new RegExp(
          `(?<!${wordChar})(${articleAlternation})(\\s+)${name}(?!${wordChar})`,
          'giu',
        );
        pieces = rewrite(pieces, article, (m) => {
          const found = m[1] as string;
          const prep = prepositionOfForm.get(found.toLowerCase()) ?? 'none';
          const forms = articleForms.find(([p]) => p === prep)?.[1];
          let replaced = forms ? forms[newArticle] : found;
          if (found[0] !== found[0]?.toLowerCase()) replaced = upperFirst(replaced);
          return [{ text: `${replaced} ${nameAt(false)}`, locked: true }];
        });
      }
      const whole = new RegExp(`(?<!${wordChar})${name}(?!${wordChar})`, 'gu');
      pieces = rewrite(pieces, whole, (m, joined) => [
        { text: nameAt(atSentenceStart(joined, m.index)), locked: true },
      ]);
    }
  }
  return pieces.map((p) => p.text).join('');
}

const unchangedWords = new Set(
  (
    'de do da dos das em no na nos nas que com para por pelo pela e ou se sem sobre entre até ' +
    'também já não só a o as os'
  ).split(' '),
);

const irregularVerbs: readonly (readonly [string, string])[] = [
  ['lê', 'leem'],
  ['tem', 'têm'],
  ['vem', 'vêm'],
  ['dá', 'dão'],
  ['vai', 'vão'],
  ['é', 'são'],
  ['está', 'estão'],
];

/** A Portuguese present-tense verb in the singular or the plural. */
export function agreeVerb(word: string, plural: boolean): string {
  if ([...word].length < 2 || unchangedWords.has(word.toLowerCase())) return word;
  for (const [singular, pluralForm] of irregularVerbs) {
    if (plural && word === singular) return pluralForm;
    if (!plural && word === pluralForm) return singular;
  }
  if (plural) return /[ae]$/.test(word) ? `${word}m` : word;
  return /(?:am|em)$/.test(word) ? word.slice(0, -1) : word;
}
