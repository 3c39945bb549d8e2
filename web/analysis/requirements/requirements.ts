// Written requirements: parses the requirement documents of a repository (the bilingual
// template, plain identifier lists and user stories), grades how well each one is written,
// ties each one to the project's features, and attaches the result to the model.
// Only reads; every irregularity becomes a warning, a reason or a skipped path, never a failure.
import type {
  AlternativeFlow,
  BilingualText,
  ProjectModel,
  Requirement,
  RequirementLink,
  RequirementQuality,
  RequirementSet,
  RequirementStep,
  RequirementWarning,
} from '../model';
import { requirementDefaults } from '../text/text';
import { isRequirementDoc } from '../readers/fileChoice';

export interface RequirementsConfig {
  paths: readonly string[];
  prefixes: readonly string[];
  required: readonly string[];
}

/** A requirement as parsed, before it is graded. */
export type ParsedRequirement = Omit<Requirement, 'quality'> & { quality?: RequirementQuality };

/** The key that names a requirement everywhere: "{file}:{line}". */
export function requirementKey(r: { file: string; line: number }): string {
  return `${r.file}:${r.line}`;
}

const MAX_ITEMS = 300;
const MAX_STEPS = 40;
const MAX_LINE = 1000;

const warningTexts: Record<string, BilingualText> = {
  'plain-step': {
    pt: 'passo sem seta; use quem → para quem: o que faz.',
    en: 'step without an arrow; use sender → recipient: action.',
  },
  'duplicate-id': {
    pt: 'identificador repetido; já aparece em {first}.',
    en: 'duplicate identifier; first appears at {first}.',
  },
  'steps-truncated': {
    pt: 'mais de 40 passos neste fluxo; os demais foram ignorados.',
    en: 'more than 40 steps in this flow; remaining steps were ignored.',
  },
  'line-too-long': {
    pt: 'linha cortada em 1000 caracteres.',
    en: 'line truncated to 1000 characters.',
  },
  'invalid-id': {
    pt: 'identificador fora do formato; use RF01 · Nome com um prefixo configurado.',
    en: 'invalid identifier format; use RF01 · Name with a configured prefix.',
  },
  'missing-name': { pt: 'requisito sem nome.', en: 'requirement without a name.' },
  'duplicate-field': {
    pt: 'campo repetido; o primeiro valor foi preservado.',
    en: 'duplicate field; the first value was preserved.',
  },
  'invalid-alternative': {
    pt: 'fluxo alternativo sem condição.',
    en: 'alternative flow without a condition.',
  },
  'invalid-alternative-text': {
    pt: 'fluxo alternativo sem número ou condição; texto preservado.',
    en: 'alternative flow without a number or condition; text preserved.',
  },
};

function warning(
  code: string,
  line: number,
  values: Record<string, string> = {},
): RequirementWarning {
  const t = warningTexts[code]!;
  const f = (s: string) => s.replace(/\{(\w+)\}/g, (all, k: string) => values[k] ?? all);
  return {
    code: code === 'invalid-alternative-text' ? 'invalid-alternative' : code,
    text: { pt: `Linha ${line}: ${f(t.pt)}`, en: `Line ${line}: ${f(t.en)}` },
  };
}

/** Accents decomposed and dropped, lower case. */
function fold(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

// Keyed by words of the repository's documents: a Map, so no word finds a property of Object.
const fieldAliases: ReadonlyMap<string, Field> = new Map([
  ['ator', 'actor'],
  ['actor', 'actor'],
  ['pre-condicoes', 'pre'],
  ['preconditions', 'pre'],
  ['pre-conditions', 'pre'],
  ['pos-condicoes', 'post'],
  ['postconditions', 'post'],
  ['post-conditions', 'post'],
  ['criterio de aceite', 'acceptance'],
  ['criterios de aceite', 'acceptance'],
  ['acceptance criterion', 'acceptance'],
  ['acceptance criteria', 'acceptance'],
  ['fluxo principal', 'main'],
  ['main flow', 'main'],
  ['fluxo alternativo', 'alternatives'],
  ['fluxos alternativos', 'alternatives'],
  ['alternative flow', 'alternatives'],
  ['alternative flows', 'alternatives'],
]);

type Field = 'actor' | 'pre' | 'post' | 'acceptance' | 'main' | 'alternatives';

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const bullet = /^[-*+][ \t]+/;
const stripBullet = (s: string) => s.replace(bullet, '');
const looksLikeId = /^[a-z]{1,12}[-._]?\d+(?:\.\d+)*[ \t]*[·–—:-]/i;
const altStart = /^(\d+[a-z]+)[.)][ \t]*(.*)$/i;
const numbered = /^(\d+[a-z]?)[.)][ \t]*(.*)$/i;
const gotoEnd = /(?:^|[^\p{L}\p{N}_])((?:volta ao passo|back to step)[ \t]+(\d+[a-z]?))$/iu;

/** The actor of a Portuguese user story ("Como …, quero … para …"), or null. */
function storyActor(text: string): string | null {
  if (!/^como[ \t]/i.test(text)) return null;
  const lower = text.toLowerCase();
  const q = lower.indexOf(' quero ', 5);
  if (q < 0 || q > 205) return null;
  const p = lower.indexOf(' para ', q + 7);
  if (p < 0 || p - (q + 7) > 207) return null;
  if (lower.slice(p + 6).trim() === '') return null;
  let actor = text.slice(5, q).trim();
  if (actor.endsWith(',')) actor = actor.slice(0, -1);
  return actor.trim() === '' ? null : actor;
}

/** One step text: its number when written, arrow and colon when present. */
function readStep(raw: string, defaultN: string): { step: RequirementStep; plain: boolean } {
  let n = defaultN;
  let rest = raw;
  const num = numbered.exec(raw);
  if (num) {
    n = num[1]!;
    rest = num[2]!;
  }
  rest = rest.trim();
  const a1 = rest.indexOf('→');
  const a2 = rest.indexOf('->');
  const at = a1 < 0 ? a2 : a2 < 0 ? a1 : Math.min(a1, a2);
  if (at >= 0) {
    const from = rest.slice(0, at).trim();
    const after = rest.slice(at + (at === a1 ? 1 : 2));
    const colon = after.indexOf(':');
    if (colon >= 0) {
      const to = after.slice(0, colon).trim();
      const text = after.slice(colon + 1).trim();
      if (from && to && text) return { step: { n, from, to, text }, plain: false };
    }
  }
  return { step: { n, from: null, to: null, text: rest }, plain: true };
}

interface Current {
  req: ParsedRequirement;
  content: boolean;
  field: Field | null;
  alt: AlternativeFlow | null;
  seen: Set<Field>;
  warned: Set<unknown>;
  ignoring: boolean;
}

/** The identifier patterns of the configured prefixes: a requirement's, and a broken one's. */
interface IdPatterns {
  idExpr: RegExp | null;
  invalidExpr: RegExp | null;
}

function idPatterns(config: RequirementsConfig): IdPatterns {
  const prefixes = config.prefixes.filter((p) => p !== '');
  if (prefixes.length === 0) return { idExpr: null, invalidExpr: null };
  return {
    idExpr: new RegExp(
      `^((?:${prefixes.map(escapeRegExp).join('|')})[-._]?\\d+(?:\\.\\d+)*)[ \\t]*[·–—:-][ \\t]*(.*)$`,
      'i',
    ),
    invalidExpr: new RegExp(
      `^(?:${prefixes.map((p) => escapeRegExp(p.toLowerCase())).join('|')})(?:$|\\d|\\W|_)`,
    ),
  };
}

/** What the documents read so far gave: the requirements, the first place of each id, a cut. */
interface Collected {
  out: ParsedRequirement[];
  firstSeen: Map<string, string>;
  truncated: boolean;
}

const fenceOpen = (t: string) => {
  const f = /^(`{3,}|~{3,})/.exec(t);
  return f ? { ch: f[1]![0]!, len: f[1]!.length } : null;
};

/** One requirement document read line by line: each line starts a requirement or adds to it. */
class DocumentReader {
  private cur: Current | null = null;
  /** warnings met before the requirement they belong to starts */
  private pending: RequirementWarning[] = [];
  private fence: { ch: string; len: number } | null = null;
  private inComment = false;

  constructor(
    private readonly file: string,
    private readonly patterns: IdPatterns,
    private readonly all: Collected,
  ) {}

  read(text: string) {
    const lines = text.split('\n');
    for (let i = 0; i < lines.length; i++) {
      const ln = i + 1;
      const line = this.visibleText(lines[i]!, ln);
      if (line !== null) this.readLine(line, ln);
    }
    this.end();
  }

  /** Closes the requirement being read: kept when it has content, else its warnings wait. */
  private end() {
    if (!this.cur) return;
    const c: Current = this.cur;
    this.cur = null;
    if (!c.content) {
      this.pending = c.req.warnings.concat(this.pending);
      return;
    }
    if (this.all.out.length >= MAX_ITEMS) {
      this.all.truncated = true;
      return;
    }
    if (c.req.id) {
      const key = c.req.id.toLowerCase();
      const first = this.all.firstSeen.get(key);
      if (first !== undefined) c.req.warnings.push(warning('duplicate-id', c.req.line, { first }));
      else this.all.firstSeen.set(key, requirementKey(c.req));
    }
    if (c.req.warnings.some((w) => w.code === 'line-too-long')) this.all.truncated = true;
    this.all.out.push(c.req);
  }

  private warn(w: RequirementWarning) {
    if (this.cur) this.cur.req.warnings.push(w);
    else this.pending.push(w);
  }

  /**
   * The line's text with code fences and HTML comments (also across lines) taken out and
   * trimmed; null when nothing of it is left to read.
   */
  private visibleText(raw: string, ln: number): string | null {
    let line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    if (line.length > MAX_LINE) {
      line = line.slice(0, MAX_LINE);
      this.warn(warning('line-too-long', ln));
    }
    // Code fences hide everything inside them.
    if (this.fence) {
      const t = line.trimStart();
      let k = 0;
      while (k < t.length && t[k] === this.fence.ch) k++;
      if (k >= this.fence.len && t.slice(k).trim() === '') this.fence = null;
      return null;
    }
    if (!this.inComment) {
      const f = fenceOpen(line.trim());
      if (f) {
        this.fence = f;
        return null;
      }
    }
    // HTML comments disappear, also across lines.
    if (this.inComment) {
      const close = line.indexOf('-->');
      if (close < 0) return null;
      line = line.slice(close + 3);
      this.inComment = false;
    }
    for (let open = line.indexOf('<!--'); open >= 0; open = line.indexOf('<!--', open)) {
      const close = line.indexOf('-->', open + 4);
      if (close < 0) {
        line = line.slice(0, open);
        this.inComment = true;
        break;
      }
      line = line.slice(0, open) + line.slice(close + 3);
    }
    if (!this.inComment) {
      const f = fenceOpen(line.trim());
      if (f) {
        this.fence = f;
        return null;
      }
    }
    const trimmed = line.trim();
    return trimmed === '' ? null : trimmed;
  }

  private readLine(trimmed: string, ln: number) {
    const heading = /^#{1,6}[ \t]+(.*)$/.exec(trimmed);
    let lineText = heading ? heading[1]!.replace(/[ \t]+#+[ \t]*$/, '') : trimmed;
    lineText = stripBullet(lineText).trim();

    // A field's name before a colon (or as a heading), in any of its spellings.
    let field: Field | null = null;
    let value = '';
    const plainText = lineText.replace(/\*\*|__/g, '');
    const colon = plainText.indexOf(':');
    if (colon >= 0 || heading) {
      const key = colon >= 0 ? plainText.slice(0, colon) : plainText;
      field = fieldAliases.get(fold(key).trim()) ?? null;
      value = colon >= 0 ? plainText.slice(colon + 1).trim() : '';
    }
    if (!field && this.startsRequirement(lineText, heading !== null, ln)) return;

    const c = this.cur;
    if (!c) return;
    let addition: string;
    if (field) {
      c.content = true;
      if (c.req.form !== 'story') c.req.form = 'template';
      c.alt = null;
      if (c.seen.has(field)) {
        c.req.warnings.push(warning('duplicate-field', ln));
        c.ignoring = true;
        c.field = null;
        return;
      }
      c.seen.add(field);
      c.field = field;
      c.ignoring = false;
      addition = value;
    } else {
      if (c.ignoring || !c.field) return;
      addition = trimmed;
    }
    if (addition === '') return;
    if (c.field === 'main') {
      this.addStep(c, c.req.main, stripBullet(addition), String(c.req.main.length + 1), ln);
    } else if (c.field === 'alternatives') {
      this.addAlternativeLine(c, stripBullet(addition), ln);
    } else {
      const f = c.field;
      const piece = stripBullet(addition);
      const prev = c.req[f];
      c.req[f] = prev ? `${prev}\n${piece}` : piece;
    }
  }

  /**
   * Starts a requirement at a heading, an identifier, a user story or a broken identifier;
   * tells whether the line was taken.
   */
  private startsRequirement(lineText: string, heading: boolean, ln: number): boolean {
    const { idExpr, invalidExpr } = this.patterns;
    const idm = idExpr ? idExpr.exec(lineText) : null;
    const c0 = this.cur;
    const storyTested = !c0 || !c0.content || c0.req.form !== 'template' || heading;
    const actor = storyTested ? storyActor(idm ? idm[2]! : lineText) : null;
    const invalid = !idm && invalidExpr !== null && invalidExpr.test(lineText.toLowerCase());
    if (!heading && !idm && actor === null && !invalid) return false;
    this.end();
    if (!idm && !invalid && looksLikeId.test(lineText)) return true;
    const req: ParsedRequirement = {
      id: idm ? idm[1]! : '',
      name: idm ? idm[2]!.trim() : lineText,
      file: this.file,
      line: ln,
      actor,
      pre: null,
      post: null,
      acceptance: null,
      main: [],
      alternatives: [],
      form: actor !== null ? 'story' : 'list',
      warnings: this.pending,
    };
    this.pending = [];
    if (invalid) req.warnings.push(warning('invalid-id', ln));
    if (idm && req.name === '') req.warnings.push(warning('missing-name', ln));
    this.cur = {
      req,
      content: idm !== null || invalid || actor !== null,
      field: null,
      alt: null,
      seen: new Set(),
      warned: new Set(),
      ignoring: false,
    };
    return true;
  }

  /** A line of the alternative flows: a new alternative ("2a. when: step") or its next step. */
  private addAlternativeLine(c: Current, body: string, ln: number) {
    const start = altStart.exec(body);
    let stepText: string;
    if (start) {
      const rest = start[2]!;
      const k = rest.indexOf(':');
      const alt: AlternativeFlow = {
        n: start[1]!,
        when: (k >= 0 ? rest.slice(0, k) : rest).trim(),
        steps: [],
        ends: 'next',
      };
      if (alt.when === '') c.req.warnings.push(warning('invalid-alternative', ln));
      c.req.alternatives.push(alt);
      c.alt = alt;
      stepText = k >= 0 ? rest.slice(k + 1) : '';
    } else {
      if (!c.alt) {
        c.alt = { n: '', when: '', steps: [], ends: 'next' };
        c.req.alternatives.push(c.alt);
        c.req.warnings.push(warning('invalid-alternative-text', ln));
      }
      stepText = body;
    }
    const alt = c.alt!;
    let t = stepText.replace(/\s+$/, '').replace(/[.!]$/, '');
    if (/\((?:fim|end)\)$/i.test(t)) {
      alt.ends = 'end';
      t = t.slice(0, -5);
    } else {
      const g = gotoEnd.exec(t);
      if (g) {
        alt.ends = { goto: g[2]! };
        t = t.slice(0, t.length - g[1]!.length).replace(/[;, \t]+$/, '');
      }
    }
    t = t.trim();
    if (t !== '') this.addStep(c, alt.steps, t, alt.n || String(alt.steps.length + 1), ln);
  }

  private addStep(c: Current, list: RequirementStep[], raw: string, n: string, ln: number) {
    if (list.length >= MAX_STEPS) {
      this.all.truncated = true;
      if (!c.warned.has(list)) {
        c.warned.add(list);
        c.req.warnings.push(warning('steps-truncated', ln));
      }
      return;
    }
    const { step, plain } = readStep(raw, n);
    if (plain) c.req.warnings.push(warning('plain-step', ln));
    list.push(step);
  }
}

/**
 * Parses the requirement documents among `files` (path → text, in the caller's order).
 * Identifiers are remembered across documents; at most 300 requirements are kept.
 */
export function readRequirements(
  files: Record<string, string>,
  config: RequirementsConfig,
): { requirements: ParsedRequirement[]; truncated: boolean } {
  const patterns = idPatterns(config);
  const all: Collected = { out: [], firstSeen: new Map(), truncated: false };
  for (const [file, text] of Object.entries(files)) {
    if (!/\.md$/i.test(file) || typeof text !== 'string') continue;
    new DocumentReader(file, patterns, all).read(text);
  }
  return { requirements: all.out, truncated: all.truncated };
}

// ---------------------------------------------------------------------------------------------
// Grading

const fieldLabels: ReadonlyMap<string, BilingualText> = new Map([
  ['actor', { pt: 'Ator', en: 'Actor' }],
  ['main', { pt: 'Fluxo principal', en: 'Main flow' }],
  ['acceptance', { pt: 'Critério de aceite', en: 'Acceptance criterion' }],
  ['pre', { pt: 'Pré-condições', en: 'Preconditions' }],
  ['post', { pt: 'Pós-condições', en: 'Postconditions' }],
]);

const vagueTerms: [string, string][] = [
  ['rapido', 'rápido'],
  ['facil', 'fácil'],
  ['adequado', 'adequado'],
  ['etc.', 'etc.'],
  ['e/ou', 'e/ou'],
  ['se possivel', 'se possível'],
  ['user-friendly', 'user-friendly'],
  ['fast', 'fast'],
  ['easy', 'easy'],
];

const wordChar = /[\p{L}\p{N}_]/u;

/** First index at or after `from` where `word` stands as a whole word in `text`, or -1. */
function wholeWord(text: string, word: string, from = 0): number {
  for (let i = text.indexOf(word, from); i >= 0; i = text.indexOf(word, i + 1)) {
    const before = i > 0 ? text[i - 1]! : '';
    const after = text[i + word.length] ?? '';
    if ((before === '' || !wordChar.test(before)) && (after === '' || !wordChar.test(after)))
      return i;
  }
  return -1;
}

const normalise = (t: string) => fold(t).replace(/\s+/g, ' ');
const nameKey = (t: string) =>
  fold(t)
    .replace(/[^\p{L}\p{N}]+/gu, ' ')
    .trim();

/**
 * How a participant's name is compared with the project's part names: its first 200
 * characters, accents dropped, lower case, every run of other characters one blank, trimmed.
 */
export const participantKey = (name: string): string =>
  nameKey(Array.from(name).slice(0, 200).join(''));

/** The names a requirement step may use for the project's own parts. */
export function partNames(model: ProjectModel): Set<string> {
  const names = new Set<string>();
  const add = (s: string | undefined | null) => {
    if (s) names.add(s);
  };
  for (const c of model.components) {
    add(c.label?.pt);
    add(c.label?.en);
    add(c.name);
    add(c.path.split('/').filter(Boolean).pop());
  }
  for (const e of model.externals) add(e.name);
  return names;
}

const stepLine = (s: RequirementStep) =>
  s.from === null && s.to === null ? s.text : `${s.from ?? ''} → ${s.to ?? ''}: ${s.text}`;

function suggestion(r: ParsedRequirement, idMissing: boolean): string {
  const v = (s: string | null | undefined) => (s && s.trim() ? s.trim() : '…');
  const lines = [
    `## ${idMissing ? '…' : v(r.id)} · ${v(r.name)}`,
    `**Ator:** ${v(r.actor)}`,
    `**Pré-condições:** ${v(r.pre)}`,
    '**Fluxo principal:**',
  ];
  if (r.main.length === 0) lines.push('1. … → …: …');
  for (const s of r.main) lines.push(`${v(s.n)}. ${v(stepLine(s))}`);
  lines.push('**Fluxos alternativos:**');
  if (r.alternatives.length === 0) lines.push('- …');
  for (const a of r.alternatives) {
    const own = [`- ${v(a.n)}. ${v(a.when)}: ${a.steps[0] ? v(stepLine(a.steps[0])) : '…'}`];
    for (const s of a.steps.slice(1)) own.push(`  ${v(s.n)}. ${v(stepLine(s))}`);
    if (a.ends === 'end') own[own.length - 1] += ' (fim)';
    else if (typeof a.ends === 'object') own[own.length - 1] += `; volta ao passo ${a.ends.goto}`;
    lines.push(...own);
  }
  lines.push(`**Pós-condições:** ${v(r.post)}`, `**Critério de aceite:** ${v(r.acceptance)}`);
  return lines.join('\n');
}

/** How well a requirement is written, with the reasons and a rewrite to copy. */
export function gradeRequirement(
  r: ParsedRequirement,
  config: RequirementsConfig,
  parts: ReadonlySet<string>,
): RequirementQuality {
  let level: RequirementQuality['level'] = 'good';
  const reasons: RequirementQuality['reasons'] = [];
  const idMissing = r.id.trim() === '' || r.warnings.some((w) => w.code === 'invalid-id');
  if (idMissing) {
    level = 'incomplete';
    reasons.push({
      code: 'no-id',
      text: {
        pt: 'Escreva um identificador válido com um prefixo configurado, como RF01.',
        en: 'Write a valid identifier using a configured prefix, such as RF01.',
      },
    });
  }
  for (const f of new Set(config.required)) {
    const filled =
      f === 'main'
        ? r.main.some((s) => s.text.trim() !== '')
        : ((r as unknown as Record<string, string | null>)[f] ?? '').trim() !== '';
    const label = fieldLabels.get(f);
    if (filled || !label) continue;
    level = 'incomplete';
    reasons.push({
      code: `missing-${f}`,
      text: { pt: `Preencha o campo “${label.pt}”.`, en: `Fill in the “${label.en}” field.` },
    });
  }
  const allSteps = r.main.concat(...r.alternatives.map((a) => a.steps));
  const texts = [r.name, r.actor, r.pre, r.post, r.acceptance, ...allSteps.map((s) => s.text)]
    .concat(r.alternatives.map((a) => a.when))
    .filter((t): t is string => typeof t === 'string' && t !== '')
    .map(normalise);
  const vague = vagueTerms.filter(([term]) => texts.some((t) => wholeWord(t, term) >= 0));
  if (vague.length > 0) {
    const terms = vague.map(([, shown]) => shown).join(', ');
    reasons.push({
      code: 'vague',
      text: {
        pt: `Termos vagos: ${terms}. Troque por uma medida ou condição verificável.`,
        en: `Vague terms: ${terms}. Replace them with a measurable target or verifiable condition.`,
      },
    });
    if (level === 'good') level = 'improve';
  }
  const compound = texts.some((t) => {
    if (wholeWord(t, 'e tambem') >= 0 || wholeWord(t, 'and also') >= 0) return true;
    const d = wholeWord(t, 'deve');
    return d >= 0 && wholeWord(t, 'e deve', d + 4) >= 0;
  });
  if (compound) {
    reasons.push({
      code: 'compound',
      text: {
        pt: 'Há mais de uma ação na mesma frase; separe as ações em requisitos verificáveis.',
        en: 'There is more than one action in the same sentence; split them into verifiable requirements.',
      },
    });
    if (level === 'good') level = 'improve';
  }
  if (parts.size > 0) {
    const known = new Set([...parts].map(nameKey));
    const reported = new Set<string>();
    for (const s of allSteps) {
      for (const who of [s.from, s.to]) {
        if (!who || who.trim() === '') continue;
        const key = nameKey(who);
        if (known.has(key) || reported.has(key)) continue;
        reported.add(key);
        reasons.push({
          code: 'unknown-part',
          text: {
            pt: `“${who}” não foi encontrado entre as partes do código; confira o nome ou mantenha como participante externo.`,
            en: `“${who}” was not found among the code parts; check the name or keep it as an external participant.`,
          },
        });
      }
    }
  }
  for (const w of r.warnings)
    if (w.code !== 'invalid-id') reasons.push({ code: w.code, text: w.text });
  return {
    level,
    reasons,
    suggestion: reasons.length > 0 || r.form !== 'template' ? suggestion(r, idMissing) : null,
  };
}

// ---------------------------------------------------------------------------------------------
// Linking to the features

const stopWords = new Set(
  'de da do das dos em no na nos nas um uma o a os as e ou para por com ao the of to and or in on for with an'.split(
    ' ',
  ),
);

function wordSet(text: string): Set<string> {
  const out = new Set<string>();
  for (let w of nameKey(text.slice(0, 200)).split(' ')) {
    if (w.length < 3 || stopWords.has(w)) continue;
    if (w.length > 4 && w.endsWith('s')) w = w.slice(0, -1);
    out.add(w);
  }
  return out;
}

function overlap(a: Set<string>, b: Set<string>): number {
  if (a.size === 0 || b.size === 0) return 0;
  let n = 0;
  for (const w of b) if (a.has(w)) n++;
  return n / Math.min(a.size, b.size);
}

/** Ties each requirement to the feature (guide) it describes, when one can be told. */
export function linkRequirements(
  items: readonly { name: string; file: string; line: number }[],
  model: ProjectModel,
): { links: RequirementLink[]; unwritten: number[] } {
  const guides = model.guides ?? [];
  const guideKeys = guides.map((g) => [
    nameKey(g.name.pt.slice(0, 200)),
    nameKey(g.name.en.slice(0, 200)),
  ]);
  const guideWords = guides.map((g) => wordSet(`${g.name.pt} ${g.name.en}`));
  const others = [
    ...(model.pages ?? []).map((p) => wordSet(`${p.name} ${p.path}`)),
    ...model.endpoints.map((e) => wordSet(e.path)),
  ];
  const covered = new Set<number>();
  const links = items.map((r): RequirementLink => {
    const key = nameKey(r.name.slice(0, 200));
    const requirement = requirementKey(r);
    if (key !== '') {
      const exact = guideKeys.findIndex(([pt, en]) => pt === key || en === key);
      if (exact >= 0) {
        covered.add(exact);
        return { requirement, status: 'linked', guide: exact };
      }
    }
    const words = wordSet(r.name);
    let best = -1;
    let bestValue = 0;
    guideWords.forEach((g, i) => {
      const v = overlap(g, words);
      if (best < 0 || v > bestValue) {
        best = i;
        bestValue = v;
      }
    });
    if (best >= 0 && bestValue >= 0.5) {
      covered.add(best);
      return { requirement, status: 'uncertain', guide: best };
    }
    if (others.some((o) => overlap(o, words) > 0))
      return { requirement, status: 'uncertain', guide: null };
    return { requirement, status: 'missing', guide: null };
  });
  const unwritten = guides.map((_, i) => i).filter((i) => !covered.has(i));
  return { links, unwritten };
}

/**
 * The model with its `requirements`: the requirement documents among `files` parsed, graded
 * and linked. Documents that the reading quota left out are reported in `skipped` even when
 * nothing could be read, so the user learns why no requirement shows.
 */
export function attachRequirements(
  model: ProjectModel,
  files: Record<string, string>,
  config: RequirementsConfig = requirementDefaults,
  skipped: string[] = [],
): ProjectModel {
  const docs: Record<string, string> = {};
  let any = false;
  for (const [path, text] of Object.entries(files)) {
    if (isRequirementDoc(path, config)) {
      docs[path] = text;
      any = true;
    }
  }
  if (!any && skipped.length === 0) return model;
  const { requirements, truncated } = readRequirements(docs, config);
  if (requirements.length === 0 && skipped.length === 0) return model;
  const parts = partNames(model);
  const items: Requirement[] = requirements.map((r) => ({
    ...r,
    quality: gradeRequirement(r, config, parts),
  }));
  const { links, unwritten } = linkRequirements(items, model);
  const set: RequirementSet = { items, links, unwritten, skipped: [...skipped], truncated };
  return { ...model, requirements: set };
}

/** The requirement template, in each language, that the features tab copies. */
export const requirementsTemplate: BilingualText = {
  pt: [
    '## RF01 · Nome da funcionalidade',
    '**Ator:** quem faz',
    '**Pré-condições:** o que precisa ser verdade antes',
    '**Fluxo principal:**',
    '1. Ator → Parte: o que faz',
    '2. Parte → Outra parte: o que faz',
    '**Fluxos alternativos:**',
    '- 2a. Quando algo dá errado: Parte → Ator: o que acontece (fim)',
    '**Pós-condições:** o que fica verdade depois',
    '**Critério de aceite:** como saber que funcionou',
  ].join('\n'),
  en: [
    '## RF01 · Feature name',
    '**Actor:** who does it',
    '**Preconditions:** what must be true before',
    '**Main flow:**',
    '1. Actor → Part: what it does',
    '2. Part → Other part: what it does',
    '**Alternative flows:**',
    '- 2a. When something goes wrong: Part → Actor: what happens (end)',
    '**Postconditions:** what is true afterwards',
    '**Acceptance criterion:** how to tell it worked',
  ].join('\n'),
};
