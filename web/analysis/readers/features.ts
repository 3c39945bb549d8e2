// What a person can do with the system, read from three places: the README (an "about"
// sentence and features under feature-like headings), the clickable buttons of interface
// files, and the commands that chat bots and command-line tools register. The text cleaners
// here are shared with the script reader. Reading never fails: a file that throws is skipped.

import { guard } from '../guard';
import { readmePattern } from './fileChoice';
import { type FilesMap, fileEntries } from './imports';
import { scan } from '../text/scan';
import {
  type FoundFeature,
  asciiLower,
  baseName,
  beyondAscii,
  collapseSpace,
  compareCodePoints,
  firstSentence,
  hasSurrogate,
  lineIndex,
  shorten,
  stripAccents,
} from '../text/text';

export interface ReadmeResult {
  about: string | null;
  features: FoundFeature[];
}

export const maxFeatureLabel = 48;
export const maxFeatureDetail = 110;
export const maxAbout = 220;
export const maxFeatures = 6;

export const featureHeadingPattern =
  /funcionalidade|recursos|features?\b|como usar|modo de usar|\busage\b|how to use|what it does|what'?s in it|o que (o site |o app |ele |a ferramenta )?(vai )?faz(er)?\b|o que d[áa] (pra|para) fazer|capabilit|destaques|highlights/i;
export const excludedHeadingPattern =
  /instala|install|rodar|run\b|running|setup|deploy|tecnologia|stack|estrutura|structure|licen|contrib|requisit|test/i;

export const genericButtonLabels: ReadonlySet<string> = new Set([
  'ok',
  'cancel',
  'cancelar',
  'fechar',
  'close',
  'voltar',
  'back',
  'sair',
  'exit',
  'logout',
  'menu',
  'x',
  'sim',
  'nao',
  'não',
  'yes',
  'no',
  'anterior',
  'proximo',
  'próximo',
  'previous',
  'next',
  'prev',
  'mais',
  'menos',
  'more',
  'less',
  'ver',
  'ver mais',
  'see more',
  'see',
  'open',
  'abrir',
]);

export function normKey(text: string): string {
  return stripAccents(text)
    .toLowerCase()
    .replace(/[^a-z0-9/]+/g, ' ')
    .trim();
}

// Letters and digits of plain ASCII text are A to Z and 0 to 9, and none of it is a pictograph:
// such text, which most labels are, takes patterns without Unicode classes, which cost far
// less to prepare the first time they meet a text.
export function hasWord(text: string): boolean {
  return beyondAscii.test(text) ? /\p{L}{2}/u.test(text) : /[A-Za-z]{2}/.test(text);
}

/** Unwraps "**x**" (or "__x__") pairs, taken left to right, without a backtracking pattern. */
function unwrapPairs(text: string, mark: string): string {
  let out = '';
  let from = 0;
  for (;;) {
    const open = text.indexOf(mark, from);
    if (open < 0) break;
    const close = text.indexOf(mark, open + mark.length + 1);
    if (close < 0) break;
    out += text.slice(from, open) + text.slice(open + mark.length, close);
    from = close + mark.length;
  }
  return out + text.slice(from);
}

export function stripMarkdown(text: string): string {
  // Bracket classes stop at the next opening bracket too, so an unclosed one costs nothing.
  let t = text.replace(/!\[[^[\]]*\]\([^()]*\)/g, '');
  t = t.replace(/\[([^[\]]*)\]\([^()]*\)/g, '$1');
  t = t.replace(/<[^<>]*>/g, '');
  t = unwrapPairs(unwrapPairs(t, '**'), '__');
  t = t.replace(/(^|[\s(])([*_])([^*_]+?)\2(?=[\s).,;:!?]|$)/g, '$1$3');
  t = t.replace(/`([^`]*)`/g, '$1');
  return collapseSpace(t);
}

const trailingName = new Set([' ', '\t', '\n', '\r', ':', ';', ',', '.', '!', '—', '–', '-']);

export function cleanFeatureName(text: string): string {
  let t = stripMarkdown(text);
  if (beyondAscii.test(t)) {
    t = t.replace(/[\p{Extended_Pictographic}\uFE0F\u200D]/gu, '');
    t = t.replace(/^[^\p{L}\p{N}/(]+/u, '');
  } else t = t.replace(/^[^A-Za-z0-9/(]+/, '');
  let end = t.length;
  while (end > 0 && trailingName.has(t[end - 1] as string)) end--;
  t = collapseSpace(t.slice(0, end));
  if (t.startsWith('(') && t.endsWith(')') && t.indexOf(')') === t.length - 1)
    t = t.slice(1, -1).trim();
  return t;
}

/** The offset just after the ">" that closes the tag opened at `from`, or -1. */
export function tagEnd(text: string, from: number, limit = 10_000): number {
  // Character codes, not one-character strings: a character beyond Latin-1 is a new string
  // every time it is read as one, and the code is read faster before the loop is optimised.
  // 34 ", 39 ', 96 `, 123 {, 125 }, 62 >.
  let depth = 0;
  let quote = -1;
  const end = Math.min(text.length, from + limit);
  for (let i = from + 1; i < end; i++) {
    const c = text.charCodeAt(i);
    if (quote !== -1) {
      if (c === quote) quote = -1;
      continue;
    }
    if (c === 34 || c === 39 || c === 96) quote = c;
    else if (c === 123) depth++;
    else if (c === 125) depth = Math.max(0, depth - 1);
    else if (c === 62 && depth === 0) return i + 1;
  }
  return -1;
}

// One pattern per attribute name, built once: a handful of names are asked about for every tag.
const attributePatterns = new Map<string, RegExp>();

/**
 * A pattern's text that matches `text` in any letter case, as the "i" flag would: [aA] for each
 * letter. A pattern with the flag costs far more to prepare for texts beyond Latin-1, and a
 * tag's attributes are read from such texts for the first time on every new repository.
 */
function anyCase(text: string): string {
  return text.replace(/[a-z]/gi, (c) => `[${c.toLowerCase()}${c.toUpperCase()}]`);
}

// A value that holds a "${…}", "{{…}}" or "{…}" is filled in when the page runs: what it shows
// is not written in the file.
const interpolated = /\{[^]*\}/;

/**
 * The value of an attribute written name="x", name='x' or name={"x"}, trimmed; or null, also
 * when the value is made of template expressions (the label is then computed, not written).
 */
export function attributeValue(attrs: string, name: string): string | null {
  let re = attributePatterns.get(name);
  if (re === undefined) {
    const n = anyCase(name.replace(/[^\w:@.-]/g, '')).replace(/[.]/g, '\\.');
    re = new RegExp(
      `(?:^|[\\s<])${n}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|\\{\\s*(["'\`])([^"'\`]*)\\3\\s*\\})`,
    );
    if (attributePatterns.size >= 1_000) attributePatterns.clear();
    attributePatterns.set(name, re);
  }
  const m = re.exec(attrs);
  if (!m) return null;
  const value = (m[1] ?? m[2] ?? m[4] ?? '').trim();
  return interpolated.test(value) ? null : value;
}

/** Text a person sees in a piece of markup: expressions, tags and entities removed. */
export function visibleText(markup: string): string {
  let t = markup.replace(/\{\{[^{}]*\}\}/g, ' ');
  // The text outside braces, kept a run at a time (between two braces) rather than a
  // character at a time.
  let out = '';
  let depth = 0;
  let from = 0;
  for (let i = 0; i < t.length; i++) {
    const c = t.charCodeAt(i);
    if (c !== 123 && c !== 125) continue; // { }
    if (depth === 0) out += t.slice(from, i);
    depth = c === 123 ? depth + 1 : Math.max(0, depth - 1);
    from = i + 1;
  }
  if (depth === 0) out += t.slice(from);
  t = out
    .replace(/<[^<>]*>/g, ' ')
    .replace(/&nbsp;/g, ' ')
    .replace(/&amp;/g, '&')
    .replace(/&[a-z]+;/gi, '')
    // Brackets and quotes an expression stood in are left empty: `Back to "{{ gym }}"`.
    .replace(/\(\s*\)|\[\s*\]|"\s*"|'\s*'|“\s*”|‘\s*’|«\s*»/g, '')
    .replace(/ +([.,:;!?])/g, '$1');
  return collapseSpace(t);
}

export function splitFeature(line: string): { label: string | null; detail: string | null } {
  const bold = /^(\*\*|__)(.+?)\1\s*[:.—–-]?\s*(.*)$/.exec(line.trim());
  if (bold) {
    let label = cleanFeatureName(bold[2] as string);
    let rest = stripMarkdown(bold[3] as string);
    const part = /^\(([^)]{1,40})\)\s*[:—–-]\s*(.*)$/.exec(rest);
    if (part) {
      label = `${label} (${part[1] as string})`;
      rest = part[2] as string;
    }
    if (label !== '' && label.length <= maxFeatureLabel) {
      return { label, detail: hasWord(rest) ? firstSentence(rest, maxFeatureDetail) : null };
    }
  }
  const plain = stripMarkdown(line);
  const named = /^([^:]{2,40}):\s*(.*)$/.exec(plain);
  if (named && !/https?$/i.test(named[1] as string)) {
    const detail = firstSentence(named[2] as string, maxFeatureDetail);
    return { label: cleanFeatureName(named[1] as string), detail: detail === '' ? null : detail };
  }
  const detail = firstSentence(plain, maxFeatureDetail);
  return { label: null, detail: detail === '' ? null : detail };
}

interface Block {
  kind: 'paragraph' | 'item' | 'row';
  text: string;
  heading: string | null;
  afterSub: boolean;
}

function readmeBlocks(text: string): Block[] {
  const blocks: Block[] = [];
  let paragraph: string[] = [];
  let heading: string | null = null;
  let afterSub = false;
  let fence = false;
  let tableBody = false;
  let lastItem: Block | null = null;
  const endParagraph = () => {
    if (paragraph.length > 0)
      blocks.push({ kind: 'paragraph', text: paragraph.join(' '), heading, afterSub });
    paragraph = [];
  };
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    const trimmed = line.trimStart();
    if (trimmed.startsWith('```') || trimmed.startsWith('~~~')) {
      endParagraph();
      fence = !fence;
      lastItem = null;
      continue;
    }
    if (fence) continue;
    const h = /^(#{1,6})\s(.*)$/.exec(line);
    if (h) {
      endParagraph();
      let t = h[2] as string;
      let end = t.length;
      while (end > 0 && (t[end - 1] === '#' || t[end - 1] === ' ')) end--;
      t = stripMarkdown(t.slice(0, end));
      heading = t;
      if ((h[1] as string).length >= 2) afterSub = true;
      tableBody = false;
      lastItem = null;
      continue;
    }
    if (/^ ?[-*+]\s/.test(line)) {
      endParagraph();
      lastItem = { kind: 'item', text: line.replace(/^ ?[-*+]\s+/, '').trim(), heading, afterSub };
      blocks.push(lastItem);
      tableBody = false;
      continue;
    }
    if (trimmed.startsWith('|')) {
      endParagraph();
      lastItem = null;
      let inner = trimmed.trim();
      if (inner.startsWith('|')) inner = inner.slice(1);
      if (inner.endsWith('|')) inner = inner.slice(0, -1);
      const cells = inner.split('|').map((c) => c.trim());
      if (cells.every((c) => /^:?-{2,}:?$/.test(c))) tableBody = true;
      else if (tableBody && cells.length >= 2) {
        blocks.push({
          kind: 'row',
          text: `**${stripMarkdown(cells[0] as string)}** — ${cells[cells.length - 1] as string}`,
          heading,
          afterSub,
        });
      }
      continue;
    }
    tableBody = false;
    if (
      trimmed === '' ||
      ['>', '<', '![', '[![', '---', '___', '***'].some((p) => trimmed.startsWith(p)) ||
      /^\s{2,}[-*+]\s/.test(line)
    ) {
      endParagraph();
      lastItem = null;
      continue;
    }
    if (/^\s{2,}\S/.test(line) && lastItem !== null && paragraph.length === 0) {
      lastItem.text += ' ' + trimmed.trim();
      continue;
    }
    lastItem = null;
    paragraph.push(line.trim());
  }
  endParagraph();
  return blocks;
}

const boldLead = /^(\*\*|__)([^*_]{2,48})\1/;

// Sentences that tell where to look or how the repository stands, not what the system does:
// "Visit the website - …", "This repo is functionality complete -- PRs and issues welcome!".
const pointerStart =
  /^(?:check out|visit|see|read|go to|try|click|follow|join|star|download|install|please|note|warning|veja|acesse|confira|leia|visite|clique|baixe|instale|observação|aviso)\b/i;
const repositoryState =
  /^(?:this|the) (?:repo|repository|project|projeto|repositório) is (?:functionality complete|feature complete|complete|no longer|archived|deprecated|unmaintained|not maintained|a work in progress|under (?:active )?development)\b|\b(?:PRs?|pull requests?|issues|contributions?)\b[^.!?]*\bwelcome\b|\bcontribuições são bem-vindas\b/i;

/** Whether a README sentence says nothing of what the system does. */
function describesNothing(sentence: string): boolean {
  return pointerStart.test(sentence) || repositoryState.test(sentence);
}

export function parseReadme(text: string): ReadmeResult {
  const blocks = readmeBlocks(text);
  let about: string | null = null;
  for (const b of blocks) {
    if (b.kind !== 'paragraph' || b.afterSub) continue;
    const plain = stripMarkdown(b.text);
    if (plain.split(' ').filter((w) => w !== '').length >= 5 && hasWord(plain)) {
      const sentence = firstSentence(plain, maxAbout);
      if (describesNothing(sentence)) continue;
      about = sentence;
      break;
    }
  }
  const features: FoundFeature[] = [];
  const seen = new Set<string>();
  for (const b of blocks) {
    if (features.length >= maxFeatures) break;
    const featureHeading =
      b.heading !== null &&
      featureHeadingPattern.test(b.heading) &&
      !excludedHeadingPattern.test(b.heading);
    const counts = featureHeading
      ? boldLead.test(b.text)
      : b.kind === 'item' && !b.afterSub && (b.text.startsWith('**') || b.text.startsWith('__'));
    if (!counts) continue;
    const { label, detail } = splitFeature(b.text);
    const name = label ?? detail;
    if (name === null || !hasWord(name)) continue;
    const key = normKey(name);
    if (seen.has(key)) continue;
    seen.add(key);
    features.push({ label, detail, via: 'readme', ref: null });
  }
  return { about, features };
}

const buttonFile = /\.(jsx|tsx|vue|svelte|htm|html)$/i;
const clickHandler = /(?:^|\s)(?:onClick|onclick|@click|v-on:click|\(click\)|on:click)=/;
const containerTag = /<(form|button|input|select|textarea)\b/i;
// Every clickable tag has one of these words after its "<": its name ("button"), its role's
// value ("button"), an input's type ("button", "submit") or a click handler (all spell "lick").
// So a file without them has no button, and no tag after the last of them is one.
const clickWord = new RegExp(`${anyCase('button')}|${anyCase('submit')}|lick`, 'g');
const roleWord = new RegExp(anyCase('role'));

export function buttonFeatures(path: string, text: string): FoundFeature[] {
  if (!buttonFile.test(path)) return [];
  let lastWord = -1;
  clickWord.lastIndex = 0;
  for (let w = clickWord.exec(text); w !== null; w = clickWord.exec(text)) lastWord = w.index;
  if (lastWord < 0) return [];
  // A role or a click handler is looked for in a tag only when the file, and then the tag, has
  // its word: the full patterns then run on a few tags, not on every one.
  const mayHaveRole = roleWord.test(text);
  const mayHaveHandler = text.includes('lick');
  const line = lineIndex(text);
  const out: FoundFeature[] = [];
  const opening = /<([A-Za-z][\w.:-]*)/g;
  for (let m = opening.exec(text); m !== null; m = opening.exec(text)) {
    const start = m.index;
    if (start >= lastWord) break;
    const name = m[1] as string;
    const end = tagEnd(text, start);
    if (end < 0) break;
    const attrs = text.slice(start + 1 + name.length, end - 1);
    const lower = name.toLowerCase();
    const isInput = lower === 'input';
    const inputType = () => (attributeValue(attrs, 'type') ?? '').toLowerCase();
    const clickable =
      lower === 'button' ||
      (mayHaveRole &&
        roleWord.test(attrs) &&
        (attributeValue(attrs, 'role') ?? '').toLowerCase() === 'button') ||
      (mayHaveHandler && attrs.includes('lick') && clickHandler.test(attrs)) ||
      (isInput && ['button', 'submit'].includes(inputType()));
    if (!clickable) continue;
    let label = '';
    if (isInput) label = attributeValue(attrs, 'value') ?? '';
    else if (!attrs.trimEnd().endsWith('/')) {
      const close = text.slice(end, end + 2000).indexOf(`</${name}`);
      if (close >= 0) {
        const inner = text.slice(end, end + close);
        if (lower !== 'button' && containerTag.test(inner)) continue;
        label = visibleText(inner);
      }
    }
    label = cleanFeatureName(label);
    if (!hasWord(label))
      label = attributeValue(attrs, 'aria-label') ?? attributeValue(attrs, 'title') ?? '';
    if (
      !hasWord(label) ||
      label.length > maxFeatureLabel ||
      genericButtonLabels.has(normKey(label))
    )
      continue;
    out.push({ label, detail: null, via: 'button', ref: { file: path, line: line(start) } });
  }
  return out;
}

const commandFile = /\.(py|js|ts|mjs|cjs)$/i;
const chatBot = /telegram|telegraf|aiogram|discord|grammy/i;

interface CommandForm {
  starts: RegExp;
  pattern: RegExp;
  /** Text every match holds, when its start alone is too common to look for cheaply. */
  needs?: string;
  slash: 'yes' | 'no' | 'bot';
  detail: (m: RegExpExecArray) => string | undefined;
  name?: (m: RegExpExecArray) => string;
}

const commandForms: CommandForm[] = [
  {
    starts: /CommandHandler\(/g,
    pattern: /CommandHandler\(\s*["'](\w+)["']/,
    slash: 'yes',
    detail: () => undefined,
  },
  {
    starts: /Command\(/g,
    pattern: /Command\(\s*(?:commands\s*=\s*)?\[?\s*["'](\w+)["']/,
    slash: 'yes',
    detail: () => undefined,
  },
  {
    starts: /message_handler\(/g,
    pattern: /message_handler\(\s*commands\s*=\s*\[\s*["'](\w+)["']/,
    slash: 'yes',
    detail: () => undefined,
  },
  {
    starts: /@/g,
    needs: 'command(',
    pattern:
      /@\w+(?:\.tree)?\.(?:command|slash_command|hybrid_command)\(\s*name\s*=\s*["']([\w-]+)["'](?:[^)]*?description\s*=\s*["']([^"']+)["'])?/,
    slash: 'yes',
    detail: (m) => m[2],
  },
  {
    starts: /add_parser\(/g,
    pattern: /add_parser\(\s*["']([\w-]+)["'](?:[^)]*?help\s*=\s*["']([^"']+)["'])?/,
    slash: 'no',
    detail: (m) => m[2],
  },
  {
    starts: /\.command\(/g,
    pattern:
      /\.command\(\s*["'`]\/?([\w-]+)[^"'`]*["'`]\s*(?:,\s*["'`]([^"'`]+)["'`])?\s*\)(?:\s*\.description\(\s*["'`]([^"'`]+)["'`])?/,
    slash: 'bot',
    detail: (m) => m[2] ?? m[3],
  },
  {
    starts: /@/g,
    needs: '.command(',
    pattern:
      /@\w+\.command\([^)]*\)\s*\n(?:\s*@[^\n]*\n)*\s*def\s+(\w+)\s*\([^)]*\)[^:]*:\s*\n\s*(?:"""|''')\s*([^\n]*)/,
    slash: 'no',
    detail: (m) => (m[2] as string).replace(/("""|''')\s*$/, ''),
    name: (m) => (m[1] as string).replace(/_/g, '-'),
  },
];

// Every form's match holds one of these texts; most files hold none and are passed over after
// one quick search instead of a search for every form.
const commandWords = /ommand|add_parser\(|message_handler\(/;

export function commandFeatures(path: string, text: string): FoundFeature[] {
  if (!commandFile.test(path)) return [];
  if (!commandWords.test(text)) return [];
  // Whether the file is a chat bot matters only to a command it registers: asked then, once.
  let bot: boolean | null = null;
  const line = lineIndex(text);
  const seen = new Set<string>();
  const out: FoundFeature[] = [];
  for (const form of commandForms) {
    if (form.needs !== undefined && !text.includes(form.needs)) continue;
    for (const { index, m } of scan(text, form.starts, form.pattern, { window: 1500 })) {
      const name = form.name ? form.name(m) : (m[1] as string);
      const slash = form.slash === 'yes' || (form.slash === 'bot' && (bot ??= chatBot.test(text)));
      const label = slash ? `/${name.replace(/^\/+/, '')}` : name;
      if (seen.has(label)) continue;
      seen.add(label);
      const raw = form.detail(m)?.trim();
      const detail = raw ? firstSentence(raw, maxFeatureDetail) : null;
      out.push({
        label,
        detail: detail === '' ? null : detail,
        via: 'command',
        ref: { file: path, line: line(index) },
      });
    }
  }
  return out;
}

const templateTitles = new Set([
  'react app',
  'vite app',
  'document',
  'home',
  'index',
  'untitled',
  'my app',
  'app',
]);

function isTemplateTitle(title: string): boolean {
  const t = title.toLowerCase();
  if (templateTitles.has(t) || /^vite \+ \S+$/.test(t)) return true;
  return /^(?:vite|react|vue|svelte|angular|next|nuxt)\b.*\bapp\b/.test(t);
}

/** The text of the first title element, or null when it says nothing. */
export function htmlTitle(text: string): string | null {
  const lower = asciiLower(text);
  const open = lower.indexOf('<title');
  if (open < 0) return null;
  const start = lower.indexOf('>', open);
  if (start < 0) return null;
  const close = lower.indexOf('</title', start);
  if (close < 0) return null;
  const title = collapseSpace(text.slice(start + 1, close).replace(/&amp;/g, '&'));
  if (!hasWord(title) || isTemplateTitle(title)) return null;
  return title;
}

/**
 * README features that code also shows come first with the code's label and place, then the
 * other README features, then code features not yet used (commands before buttons); six at most.
 */
export function mergeFeatures(
  readme: readonly FoundFeature[],
  code: readonly FoundFeature[],
): FoundFeature[] {
  const keyOf = (f: FoundFeature) => normKey(f.label ?? f.detail ?? '');
  const index = new Map<string, FoundFeature>();
  for (const f of code)
    if (f.label !== null && !index.has(normKey(f.label))) index.set(normKey(f.label), f);
  const used = new Set<string>();
  const out: FoundFeature[] = [];
  for (const f of readme) {
    const c = index.get(keyOf(f));
    if (c === undefined) continue;
    used.add(keyOf(f));
    out.push({ label: c.label, detail: f.detail, via: c.via, ref: c.ref });
  }
  for (const f of readme) if (!index.has(keyOf(f))) out.push(f);
  for (const via of ['command', 'button'] as const) {
    for (const f of code) {
      if (f.via !== via) continue;
      const key = keyOf(f);
      if (used.has(key)) continue;
      used.add(key);
      out.push(f);
    }
  }
  return out.slice(0, maxFeatures);
}

function slashCount(p: string): number {
  let n = 0;
  for (let i = p.indexOf('/'); i >= 0; i = p.indexOf('/', i + 1)) n++;
  return n;
}

const unitOrder = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);

/** Files shallowest first, then in code-point order of their paths. */
function byDepth(files: FilesMap): [string, string][] {
  // Each path's depth counted once, not in every comparison of the sort; paths without
  // surrogates (nearly all) are compared by the built-in order, which is then the same.
  const entries = fileEntries(files).map((e) => ({ e, depth: slashCount(e[0]) }));
  const order = entries.some(({ e }) => hasSurrogate(e[0])) ? compareCodePoints : unitOrder;
  entries.sort((a, b) => a.depth - b.depth || order(a.e[0], b.e[0]));
  return entries.map(({ e }) => e);
}

export function readFeatures(files: FilesMap, description: string | null): ReadmeResult {
  const entries = byDepth(files);
  const readme = entries.find(([p]) => readmePattern.test(baseName(p)));
  const nothing: ReadmeResult = { about: null, features: [] };
  const parsed = readme ? guard(() => parseReadme(readme[1]), nothing) : nothing;
  // The page's title is read from the shallowest index.html.
  const index = entries.find(([p]) => baseName(p).toLowerCase() === 'index.html');
  const pageTitle = index ? guard(() => htmlTitle(index[1]), null) : null;
  // A file that cannot be read for features adds nothing.
  const code = entries.flatMap(([path, text]) =>
    guard(() => [...commandFeatures(path, text), ...buttonFeatures(path, text)], []),
  );
  const described = description?.trim() ?? '';
  // A page title of one word is the system's name, which says nothing of what it does.
  const titled = pageTitle !== null && /\S\s+\S/.test(pageTitle.trim()) ? pageTitle : null;
  const about = parsed.about ?? (described !== '' ? shorten(described, maxAbout) : titled);
  return { about, features: mergeFeatures(parsed.features, code) };
}
