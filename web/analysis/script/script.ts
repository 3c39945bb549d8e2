// Reading, merging and writing the author's script. Reading accepts any text (a file, an AI's
// whole answer, a proposal) and never fails: every defect becomes a two-language problem.
// Merging applies a reading to a model; writing turns the model on screen back into a script.
// All three are pure; the reader's work is linear in the text's length.
import type {
  AuthoredInfo,
  BilingualText,
  Guide,
  ModelComponent,
  ProjectModel,
  ScriptProblem,
} from '../model';
import { projectModelKeys } from '../model';
import type { Actor, ActorRole, Flow, Step, StepAction } from '../scene';
import { actorRoles, roleOfLayer, stepActions } from '../scene';
import type { ScriptFeature } from '../text/text';
import { componentOf, guideFromFeature, requirementDefaults, shorten } from '../text/text';
import { cleanFeatureName } from '../readers/features';
import {
  readBilingual,
  readId,
  readRepoPath,
  schemaAddress,
  scriptMaxLength,
  textLimits,
} from './scriptFormat';
import { scriptFeaturesScene } from '../story/story';
import { bilingual as m } from '../bilingual';

export interface ScriptPart {
  id: string;
  name: BilingualText;
  does: BilingualText | null;
  role: ActorRole | null;
  paths: string[];
}

export interface ScriptRequirements {
  paths: string[];
  prefixes: string[];
  required: string[];
}

export interface ReadScript {
  version: 1;
  commit: string | null;
  writtenAt: string | null;
  about: BilingualText | null;
  parts: ScriptPart[];
  features: ScriptFeature[];
  scenes: Flow[];
  castParts: Record<string, string>;
  requirements: ScriptRequirements;
}

export interface ScriptReading {
  script: ReadScript | null;
  problems: ScriptProblem[];
  verified: number;
  unverified: number;
}

// ---------------------------------------------------------------------------------------------
// Messages

type Msg = BilingualText;
const fill = (msg: Msg, values: Record<string, string>): Msg => {
  const f = (s: string) => s.replace(/\{(\w+)\}/g, (all, k: string) => values[k] ?? all);
  return { pt: f(msg.pt), en: f(msg.en) };
};

const messages = {
  tooLong: m(
    'The file is over 200 KB: it does not look like a script.',
    'O arquivo passa de 200 KB: não parece um roteiro.',
  ),
  notJson: m(
    "This isn't a script: the brindlecote.json file is missing (a block that starts with { and ends with }). Ask the AI to answer with the file only.",
    'Isso não é um roteiro: falta o arquivo brindlecote.json (um bloco que começa com { e termina com }). Peça para a IA responder só com o arquivo.',
  ),
  notObject: m(
    'The script must be a block between { and }, not a list or loose text.',
    'O roteiro precisa ser um bloco entre { e }, não uma lista nem um texto solto.',
  ),
  noVersion: m('No "version": read as version 1.', 'Sem "version": lido como versão 1.'),
  otherVersion: m(
    'Format version {value} is not supported: this studio reads version 1. Ask the AI to write the script in that version.',
    'Versão {value} do formato não aceita: este estúdio lê a versão 1. Peça à IA para gerar o roteiro nessa versão.',
  ),
  pathOutside: m(
    'Path outside the repo ignored: "{path}".',
    'Caminho fora do repositório ignorado: "{path}".',
  ),
  pathMissing: m(
    'The file "{path}" is not in the repo.',
    'O arquivo "{path}" não existe no repositório.',
  ),
  listTooLong: m(
    'Only the first {n} items of "{where}" are used.',
    'Só os primeiros {n} itens de "{where}" entram.',
  ),
  notList: m('"{where}" must be a list.', '"{where}" precisa ser uma lista.'),
  partNotObject: m('Part left out: invalid format.', 'Parte ignorada: formato inválido.'),
  partNoId: m(
    'Part left out: it needs an "id" and a "name".',
    'Parte ignorada: precisa de "id" e "name".',
  ),
  partRepeated: m(
    'Part left out: the id "{value}" is repeated.',
    'Parte ignorada: o id "{value}" se repete.',
  ),
  partRole: m('Unknown role "{value}".', 'Papel desconhecido "{value}".'),
  featureNotObject: m(
    'Feature left out: invalid format.',
    'Funcionalidade ignorada: formato inválido.',
  ),
  featureEmpty: m(
    'Feature left out: it needs a "name" or "does".',
    'Funcionalidade ignorada: precisa de "name" ou "does".',
  ),
  reqNotObject: m(
    '"requirements" must be a block between { and }: using the default.',
    '"requirements" precisa ser um bloco entre { e }: usando o padrão.',
  ),
  reqPaths: m(
    '"paths" must be a list of up to 20 repo paths: using the default.',
    '"paths" precisa ser uma lista de até 20 caminhos do repositório: usando o padrão.',
  ),
  reqPrefixes: m(
    '"prefixes" must be a list of up to 10 letter-only prefixes, like "RF": using the default.',
    '"prefixes" precisa ser uma lista de até 10 prefixos só com letras, como "RF": usando o padrão.',
  ),
  reqRequired: m(
    '"required" only takes actor, main, acceptance, pre and post: using the default.',
    '"required" aceita só actor, main, acceptance, pre e post: usando o padrão.',
  ),
  sceneNotObject: m('Scene left out: invalid format.', 'Cena ignorada: formato inválido.'),
  sceneNoTitle: m('Scene left out: it needs a "title".', 'Cena ignorada: precisa de "title".'),
  castNotObject: m('Character left out: invalid format.', 'Personagem ignorado: formato inválido.'),
  castPart: m('The part "{value}" is not in "parts".', 'A parte "{value}" não está em "parts".'),
  castNoId: m(
    'Character left out: it needs an "id" and a "name" (or a "part").',
    'Personagem ignorado: precisa de "id" e "name" (ou "part").',
  ),
  castRepeated: m(
    'Character left out: the id "{value}" is repeated.',
    'Personagem ignorado: o id "{value}" se repete.',
  ),
  castRole: m(
    'Unknown role "{value}": it becomes "service".',
    'Papel desconhecido "{value}": vira "service".',
  ),
  stepNotObject: m('Step left out: invalid format.', 'Passo ignorado: formato inválido.'),
  stepInvalid: m(
    'Step left out: the "text" is missing, or "from"/"to" are not characters in this scene.',
    'Passo ignorado: faltou o texto ("text"), ou "from"/"to" não são personagens desta cena.',
  ),
  stepAction: m(
    'Unknown action "{value}": it becomes "call".',
    'Ação desconhecida "{value}": vira "call".',
  ),
  sceneNoStep: m('Scene left out: no valid step.', 'Cena ignorada: nenhum passo válido.'),
  featureScene: m(
    'The scene "{value}" is not in "scenes".',
    'A cena "{value}" não está em "scenes".',
  ),
};

/** A script value written as text for a message. */
function valueText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value === undefined) return 'undefined';
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    // Too deep to write out; the message only needs to point at the place.
    return Array.isArray(value) ? '[…]' : typeof value === 'object' ? '{…}' : String(value);
  }
}

// ---------------------------------------------------------------------------------------------
// Finding the JSON inside a pasted text

const isSpace = (c: number) =>
  c === 0x20 ||
  (c >= 0x09 && c <= 0x0d) ||
  c === 0xa0 ||
  c === 0xfeff ||
  c === 0x2028 ||
  c === 0x2029 ||
  c === 0x1680 ||
  (c >= 0x2000 && c <= 0x200a) ||
  c === 0x202f ||
  c === 0x205f ||
  c === 0x3000;

/**
 * Content of the first fenced block: three backticks, an optional "json" (any case), optional
 * white space, a line break, the content, a line break, optional white space, three backticks.
 * Same answer as the obvious regular expression, but one pass over the text: the next closing
 * fence and the end of each white-space run are computed once from the right.
 */
export function firstFencedBlock(text: string): string | null {
  const n = text.length;
  // wsEnd[i]: first index at or after i that is not white space.
  const wsEnd = new Int32Array(n + 2);
  wsEnd[n] = n;
  wsEnd[n + 1] = n;
  for (let i = n - 1; i >= 0; i--) wsEnd[i] = isSpace(text.charCodeAt(i)) ? wsEnd[i + 1]! : i;
  // nextClose[i]: smallest r >= i with a line break at r followed by white space and ```.
  const nextClose = new Int32Array(n + 1);
  nextClose[n] = -1;
  for (let r = n - 1; r >= 0; r--) {
    const closes = text.charCodeAt(r) === 0x0a && text.startsWith('```', wsEnd[r + 1]!);
    nextClose[r] = closes ? r : nextClose[r + 1]!;
  }
  for (let o = text.indexOf('```'); o >= 0; o = text.indexOf('```', o + 1)) {
    const afterTicks = o + 3;
    const heads =
      text.slice(afterTicks, afterTicks + 4).toLowerCase() === 'json'
        ? [afterTicks + 4, afterTicks]
        : [afterTicks];
    for (const h of heads) {
      const runEnd = wsEnd[h]!;
      // The line break that ends the opening line: the last one of the white-space run first.
      for (let b = runEnd - 1; b >= h; b--) {
        if (text.charCodeAt(b) !== 0x0a) continue;
        const start = b + 1;
        const close = start <= n ? nextClose[Math.min(start, n)]! : -1;
        if (close >= 0) return text.slice(start, close).trim();
      }
    }
  }
  return null;
}

/** The JSON text to parse out of a file or a pasted answer. */
export function extractScriptJson(text: string): string {
  let t = text.startsWith('\ufeff') ? text.slice(1) : text;
  t = t.trim();
  if (t.startsWith('{')) return t;
  const block = firstFencedBlock(t);
  if (block !== null) return block;
  const first = t.indexOf('{');
  const last = t.lastIndexOf('}');
  if (first >= 0 && first < last) return t.slice(first, last + 1);
  return t;
}

// ---------------------------------------------------------------------------------------------
// readScript

const roleSet = new Set<string>(actorRoles);
const actionSet = new Set<string>(stepActions);
const requiredNames = new Set(['actor', 'main', 'acceptance', 'pre', 'post']);

const isObject = (v: unknown): v is Record<string, unknown> =>
  v !== null && typeof v === 'object' && !Array.isArray(v);

const lineOf = (v: unknown) => (typeof v === 'number' && Number.isInteger(v) && v >= 1 ? v : 1);

function errorReading(problem: ScriptProblem): ScriptReading {
  return { script: null, problems: [problem], verified: 0, unverified: 0 };
}

class Reader {
  problems: ScriptProblem[] = [];
  verified = 0;
  unverified = 0;
  private folders: Set<string> | null = null;

  constructor(private readonly paths: ReadonlySet<string> | null) {}

  warn(where: string, message: Msg, values: Record<string, string> = {}) {
    this.problems.push({ where, level: 'warning', message: fill(message, values) });
  }

  list(value: unknown, where: string, limit: number): unknown[] {
    if (value === undefined) return [];
    if (!Array.isArray(value)) {
      this.warn(where, messages.notList, { where });
      return [];
    }
    if (value.length > limit) {
      this.warn(where, messages.listTooLong, { n: String(limit), where });
      return value.slice(0, limit);
    }
    return value;
  }

  private folderSet(): Set<string> {
    if (!this.folders) {
      this.folders = new Set();
      for (const p of this.paths ?? []) {
        for (let i = p.indexOf('/'); i >= 0; i = p.indexOf('/', i + 1))
          this.folders.add(p.slice(0, i));
      }
    }
    return this.folders;
  }

  /** A cited path, checked against the repository when its paths are known. */
  path(value: unknown, where: string, folderOk: boolean): string | null {
    const r = readRepoPath(value);
    if (r.kind === 'blank') return null;
    const shown = shorten(r.path, 60);
    if (r.kind === 'refused') {
      this.warn(where, messages.pathOutside, { path: shown });
      return null;
    }
    if (!this.paths) {
      this.unverified++;
      return r.path;
    }
    if (this.paths.has(r.path) || (folderOk && this.folderSet().has(r.path))) {
      this.verified++;
      return r.path;
    }
    this.unverified++;
    this.warn(where, messages.pathMissing, { path: shown });
    return null;
  }
}

/** The script's JSON object, or the reading of the one error that stops the reading. */
function parseDocument(text: string): { doc: Record<string, unknown> } | { failed: ScriptReading } {
  const error = (problem: Omit<ScriptProblem, 'where' | 'level'>) => ({
    failed: errorReading({ where: '', level: 'error', ...problem }),
  });
  if (text.length > scriptMaxLength) return error({ message: messages.tooLong });
  let doc: unknown;
  try {
    doc = JSON.parse(extractScriptJson(text));
  } catch (e) {
    return error({ message: messages.notJson, detail: e instanceof Error ? e.message : String(e) });
  }
  if (!isObject(doc)) return error({ message: messages.notObject });
  if (typeof doc.version === 'number' && doc.version !== 1)
    return error({ message: fill(messages.otherVersion, { value: valueText(doc.version) }) });
  return { doc };
}

/** The parts: named groups of repository paths that the scenes' cast may stand for. */
function readParts(rd: Reader, doc: Record<string, unknown>): Map<string, ScriptPart> {
  const partById = new Map<string, ScriptPart>();
  rd.list(doc.parts, 'parts', 16).forEach((raw, i) => {
    const where = `parts[${i}]`;
    if (!isObject(raw)) return rd.warn(where, messages.partNotObject);
    const id = readId(raw.id);
    const name = readBilingual(raw.name, textLimits.name);
    if (!id || !name) return rd.warn(where, messages.partNoId);
    if (partById.has(id)) return rd.warn(where, messages.partRepeated, { value: id });
    let role: ActorRole | null = null;
    if (raw.role !== undefined) {
      if (typeof raw.role === 'string' && roleSet.has(raw.role)) role = raw.role as ActorRole;
      else rd.warn(`${where}.role`, messages.partRole, { value: valueText(raw.role) });
    }
    const partPaths: string[] = [];
    rd.list(raw.paths, `${where}.paths`, 20).forEach((p, j) => {
      const ok = rd.path(p, `${where}.paths[${j}]`, true);
      if (ok !== null) partPaths.push(ok);
    });
    const part = {
      id,
      name,
      does: readBilingual(raw.does, textLimits.does),
      role,
      paths: partPaths,
    };
    partById.set(id, part);
  });

  return partById;
}

/** The features, in the found-feature shape; their scene links are settled after the scenes. */
function readScriptFeatures(rd: Reader, doc: Record<string, unknown>): ScriptFeature[] {
  const features: ScriptFeature[] = [];
  rd.list(doc.features, 'features', 6).forEach((raw, i) => {
    const where = `features[${i}]`;
    if (!isObject(raw)) return rd.warn(where, messages.featureNotObject);
    let name = readBilingual(raw.name, textLimits.featureName);
    if (name) {
      const pt = cleanFeatureName(name.pt);
      if (pt) name = { pt, en: cleanFeatureName(name.en) || pt };
    }
    const does = readBilingual(raw.does, textLimits.does);
    if (!name && !does) return rd.warn(where, messages.featureEmpty);
    const via = raw.how === 'button' || raw.how === 'command' ? raw.how : 'readme';
    const use: BilingualText[] = [];
    for (const u of rd.list(raw.use, `${where}.use`, 6)) {
      const t = readBilingual(u, textLimits.use);
      if (t) use.push(t);
    }
    const scene =
      typeof raw.scene === 'number' && Number.isFinite(raw.scene)
        ? String(raw.scene)
        : readId(raw.scene);
    const file = rd.path(raw.file, where, false);
    features.push({
      label: name?.pt ?? null,
      detail: does?.pt ?? null,
      via,
      ref: file !== null ? { file, line: lineOf(raw.line) } : null,
      text: { label: name, detail: does },
      why: readBilingual(raw.why, textLimits.why),
      use,
      scene,
    });
  });

  return features;
}

/** Where the requirement documents are and how they are read; the defaults where not valid. */
function readRequirementSettings(rd: Reader, doc: Record<string, unknown>): ScriptRequirements {
  const requirements: ScriptRequirements = {
    paths: [...requirementDefaults.paths],
    prefixes: [...requirementDefaults.prefixes],
    required: [...requirementDefaults.required],
  };
  if (doc.requirements !== undefined) {
    const req = doc.requirements;
    if (!isObject(req)) rd.warn('requirements', messages.reqNotObject);
    else {
      const strings = (v: unknown) => Array.isArray(v) && v.every((s) => typeof s === 'string');
      if (req.paths !== undefined) {
        const ok =
          strings(req.paths) &&
          (req.paths as string[]).length >= 1 &&
          (req.paths as string[]).length <= 20 &&
          (req.paths as string[]).every(
            (p) =>
              p.length >= 1 &&
              p.length <= 200 &&
              !p.startsWith('/') &&
              !p.split('/').includes('..'),
          );
        if (ok) requirements.paths = [...(req.paths as string[])];
        else rd.warn('requirements.paths', messages.reqPaths);
      }
      if (req.prefixes !== undefined) {
        const ok =
          strings(req.prefixes) &&
          (req.prefixes as string[]).length >= 1 &&
          (req.prefixes as string[]).length <= 10 &&
          (req.prefixes as string[]).every((p) => /^[A-Za-z]{1,12}$/.test(p));
        if (ok) requirements.prefixes = [...(req.prefixes as string[])];
        else rd.warn('requirements.prefixes', messages.reqPrefixes);
      }
      if (req.required !== undefined) {
        const ok =
          strings(req.required) &&
          (req.required as string[]).length <= 5 &&
          (req.required as string[]).every((p) => requiredNames.has(p));
        if (ok) requirements.required = [...(req.required as string[])];
        else rd.warn('requirements.required', messages.reqRequired);
      }
    }
  }

  return requirements;
}

/** The scenes, with which cast member stands for which part and what each scene is called by. */
function readScenes(
  rd: Reader,
  doc: Record<string, unknown>,
  partById: Map<string, ScriptPart>,
): { scenes: Flow[]; castParts: Record<string, string>; pointers: Map<string, string> } {
  const scenes: Flow[] = [];
  const castParts: Record<string, string> = {};
  const pointers = new Map<string, string>();
  rd.list(doc.scenes, 'scenes', 6).forEach((raw, i) => {
    const where = `scenes[${i}]`;
    if (!isObject(raw)) return rd.warn(where, messages.sceneNotObject);
    const title = readBilingual(raw.title, textLimits.sceneTitle);
    if (!title) return rd.warn(where, messages.sceneNoTitle);
    const flowId = `author-${i + 1}`;
    const actors: Actor[] = [];
    const links: Record<string, string> = {};
    rd.list(raw.cast, `${where}.cast`, 7).forEach((c, j) => {
      const at = `${where}.cast[${j}]`;
      if (!isObject(c)) return rd.warn(at, messages.castNotObject);
      let part: ScriptPart | null = null;
      if (c.part !== undefined) {
        const pid = typeof c.part === 'string' ? c.part : null;
        part = pid !== null && readId(pid) === pid ? (partById.get(pid) ?? null) : null;
        if (!part) rd.warn(`${at}.part`, messages.castPart, { value: valueText(c.part) });
      }
      const id = readId(c.id);
      const name = readBilingual(c.name, textLimits.name) ?? part?.name ?? null;
      if (!id || !name) return rd.warn(at, messages.castNoId);
      if (actors.some((a) => a.id === id)) return rd.warn(at, messages.castRepeated, { value: id });
      let role: ActorRole | null = null;
      if (c.role !== undefined) {
        if (typeof c.role === 'string' && roleSet.has(c.role)) role = c.role as ActorRole;
        else rd.warn(`${at}.role`, messages.castRole, { value: valueText(c.role) });
      }
      const actor: Actor = {
        id,
        name,
        kind: role ?? part?.role ?? 'service',
        component: null,
        external: null,
        note: readBilingual(c.does, textLimits.does) ?? part?.does ?? { pt: '', en: '' },
      };
      if (part) {
        actor.technical = { pt: part.id, en: part.id };
        links[`${flowId}:${id}`] = part.id;
      }
      actors.push(actor);
    });
    const castIds = new Set(actors.map((a) => a.id));
    const steps: Step[] = [];
    rd.list(raw.steps, `${where}.steps`, 14).forEach((s, k) => {
      const at = `${where}.steps[${k}]`;
      if (!isObject(s)) return rd.warn(at, messages.stepNotObject);
      const from = typeof s.from === 'string' ? s.from : null;
      const to = s.to === undefined ? from : typeof s.to === 'string' ? s.to : null;
      const text = readBilingual(s.text, textLimits.stepText);
      if (from === null || to === null || !castIds.has(from) || !castIds.has(to) || !text)
        return rd.warn(at, messages.stepInvalid);
      let action: StepAction = 'call';
      if (typeof s.action === 'string' && actionSet.has(s.action)) action = s.action as StepAction;
      else rd.warn(`${at}.action`, messages.stepAction, { value: valueText(s.action) });
      const step: Step = { from, to, action, text };
      const say = readBilingual(s.say, textLimits.say);
      if (say) step.say = say;
      const file = rd.path(s.file, at, false);
      if (file !== null) step.ref = { file, line: lineOf(s.line) };
      steps.push(step);
    });
    if (steps.length === 0) return rd.warn(where, messages.sceneNoStep);
    Object.assign(castParts, links);
    scenes.push({
      id: flowId,
      kind: 'authored',
      title,
      summary: readBilingual(raw.summary, textLimits.sceneSummary) ?? title,
      actors,
      steps,
    });
    const own = readId(raw.id);
    if (own !== null && !pointers.has(own)) pointers.set(own, flowId);
    pointers.set(String(i + 1), flowId);
  });

  return { scenes, castParts, pointers };
}

/** Points each feature's scene at the scene's flow id, or drops a link to no scene. */
function linkFeatureScenes(rd: Reader, features: ScriptFeature[], pointers: Map<string, string>) {
  features.forEach((f, i) => {
    if (f.scene === null || f.scene === undefined) return;
    const target = pointers.get(f.scene);
    if (target === undefined) {
      rd.warn(`features[${i}].scene`, messages.featureScene, { value: f.scene });
      f.scene = null;
    } else f.scene = target;
  });
}

/**
 * Reads a script out of any text. With a set of repository paths, cited paths must exist;
 * without one, every well-formed path is accepted and counted unverified. Never throws.
 */
export function readScript(text: string, paths?: ReadonlySet<string> | null): ScriptReading {
  if (typeof text !== 'string') text = '';
  const parsed = parseDocument(text);
  if ('failed' in parsed) return parsed.failed;
  const { doc } = parsed;
  const rd = new Reader(paths ?? null);
  if (typeof doc.version !== 'number') rd.warn('version', messages.noVersion);
  const partById = readParts(rd, doc);
  const features = readScriptFeatures(rd, doc);
  const requirements = readRequirementSettings(rd, doc);
  const { scenes, castParts, pointers } = readScenes(rd, doc, partById);
  linkFeatureScenes(rd, features, pointers);

  const commit =
    typeof doc.commit === 'string' && /^[0-9a-fA-F]{4,40}$/.test(doc.commit.trim())
      ? doc.commit.trim().toLowerCase()
      : null;
  const writtenAt =
    typeof doc.writtenAt === 'string' && /^\d{4}-\d{2}-\d{2}/.test(doc.writtenAt)
      ? doc.writtenAt.slice(0, 10)
      : null;
  return {
    script: {
      version: 1,
      commit,
      writtenAt,
      about: readBilingual(doc.about, textLimits.about),
      parts: [...partById.values()],
      features,
      scenes,
      castParts,
      requirements,
    },
    problems: rd.problems,
    verified: rd.verified,
    unverified: rd.unverified,
  };
}

// ---------------------------------------------------------------------------------------------
// mergeScript

function matchPart(part: ScriptPart, components: ModelComponent[]): ModelComponent | null {
  for (const p of part.paths) {
    const exact = components.find((c) => c.path === p && !c.direct);
    if (exact) return exact;
    const found = componentOf(p.includes('.') ? p : p + '/x', components);
    if (found) return found;
  }
  return null;
}

/** Applies a script reading to a model; `source` says where the script text came from. */
export function mergeScript(
  model: ProjectModel,
  reading: ScriptReading,
  source: 'repo' | 'import',
): ProjectModel {
  const generated = model.automatic ?? model.flows;
  const script = reading.script;
  const info: AuthoredInfo = {
    source,
    commit: script?.commit ?? null,
    writtenAt: script?.writtenAt ?? null,
    stale: false,
    verified: reading.verified,
    unverified: reading.unverified,
    problems: reading.problems,
  };
  const base: ProjectModel = { ...model };
  delete base.automatic;
  if (!script) return { ...base, flows: generated, authored: info };

  const sha = model.repo.sha.toLowerCase();
  info.stale =
    script.commit !== null &&
    sha !== '' &&
    !sha.startsWith(script.commit) &&
    !script.commit.startsWith(sha);

  // Parts rename the components they match; the first part in script order wins.
  const partComponent = new Map<string, ModelComponent>();
  const firstPart = new Map<string, ScriptPart>();
  for (const part of script.parts) {
    const c = matchPart(part, model.components);
    if (!c) continue;
    partComponent.set(part.id, c);
    if (!firstPart.has(c.id)) firstPart.set(c.id, part);
  }
  const components = model.components.map((c) => {
    const part = firstPart.get(c.id);
    if (!part) return c;
    return { ...c, label: part.name, summary: part.does ?? c.summary };
  });
  const byId = new Map(components.map((c) => [c.id, c]));

  const scenes = script.scenes.map((flow) => {
    const taken = new Set<string>();
    const actors = flow.actors.map((a) => {
      const partId = script.castParts[`${flow.id}:${a.id}`];
      const matched = partId !== undefined ? partComponent.get(partId) : undefined;
      if (!matched || taken.has(matched.id)) return a;
      taken.add(matched.id);
      const c = byId.get(matched.id)!;
      return { ...a, component: c.id, technical: { pt: c.name, en: c.name } };
    });
    return { ...flow, actors };
  });

  const featuresScene =
    script.features.length > 0 ? scriptFeaturesScene(components, script.features) : null;
  const shown = (featuresScene ? [featuresScene] : []).concat(scenes).slice(0, 6);
  const shownIds = new Set(shown.map((f) => f.id));

  let guides = model.guides;
  if (script.features.length > 0) {
    const made = script.features
      .map((f) => guideFromFeature(f, f.scene && shownIds.has(f.scene) ? f.scene : null))
      .filter((g): g is Guide => g !== null);
    if (made.length > 0) guides = made;
  }

  const out: ProjectModel = { ...base, components, authored: info };
  if (script.about) out.summary = script.about;
  if (shown.length > 0) {
    out.flows = shown;
    out.automatic = generated;
  } else out.flows = generated;
  if (guides) out.guides = guides;
  else delete out.guides;
  return orderModelKeys(out);
}

/** The model with its keys in the file order (spreads append changed keys at the end). */
function orderModelKeys(model: ProjectModel): ProjectModel {
  const out: Record<string, unknown> = {};
  const src = model as unknown as Record<string, unknown>;
  for (const k of projectModelKeys) if (src[k] !== undefined) out[k] = src[k];
  return out as unknown as ProjectModel;
}

// ---------------------------------------------------------------------------------------------
// writeScript

const idChars = /[^A-Za-z0-9_.-]+/g;

function todayUtc(): string {
  return new Date().toISOString().slice(0, 10);
}

/** Gives out unique ids of at most `max` characters, suffixing "-2", "-3" … on collisions. */
function uniqueIds(max: number, keep: number) {
  const given = new Set<string>();
  return (raw: string): string => {
    let id = raw.slice(0, max);
    for (let n = 2; given.has(id); n++) {
      const suffix = `-${n}`;
      id = raw.slice(0, Math.min(keep, max - suffix.length)) + suffix;
    }
    given.add(id);
    return id;
  };
}

/**
 * Writes the model and the given scenes as a script text. Cast ids are cut to the length the
 * reader accepts (and kept unique), so a written script reads back with every scene and step.
 */
export function writeScript(model: ProjectModel, flows: Flow[], date: string = todayUtc()): string {
  const partIds = new Map<string, string>();
  const nextPartId = uniqueIds(36, 33);
  const partIdOf = (c: ModelComponent) => {
    let id = partIds.get(c.id);
    if (id === undefined) {
      let raw = (c.path || 'root').replace(idChars, '-');
      if (raw.startsWith('-')) raw = raw.slice(1);
      if (raw.endsWith('-')) raw = raw.slice(0, -1);
      raw = raw.toLowerCase() || 'root';
      id = nextPartId(raw);
      partIds.set(c.id, id);
    }
    return id;
  };
  const byId = new Map(model.components.map((c) => [c.id, c]));

  const parts = model.components
    .filter((c) => c.layer !== 'tests')
    .map((c) => ({
      id: partIdOf(c),
      name: c.label ?? { pt: c.name, en: c.name },
      does: c.summary,
      role: roleOfLayer[c.layer],
      paths: c.path ? [c.path] : [],
    }));

  const guides = model.guides ?? [];
  const written = flows
    .filter((f) => f.kind !== 'commit' && f.kind !== 'activity')
    .filter((f) => !(f.kind === 'features' && guides.length > 0))
    .slice(0, 6);
  const sceneIdOf = new Map(written.map((f, i) => [f.id, `cena-${i + 1}`]));

  const features = guides.slice(0, 6).map((g) => ({
    name: g.name,
    does: g.does ?? undefined,
    why: g.why ?? undefined,
    use: g.use.length > 0 ? g.use : undefined,
    how: g.via,
    scene: g.scene !== null ? sceneIdOf.get(g.scene) : undefined,
    file: g.ref?.file,
    line: g.ref?.line,
  }));

  const scenes = written.map((f, i) => {
    const castId = new Map<string, string>();
    const nextCastId = uniqueIds(40, 37);
    for (const a of f.actors) {
      if (!castId.has(a.id)) castId.set(a.id, nextCastId(a.id.replace(idChars, '-')));
    }
    // A step naming an actor outside the cast keeps its id in the same written form.
    const ref = (id: string) => castId.get(id) ?? id.replace(idChars, '-').slice(0, 40);
    return {
      id: `cena-${i + 1}`,
      title: f.title,
      summary: f.summary,
      cast: f.actors.map((a) => {
        const c = a.component !== null ? byId.get(a.component) : undefined;
        return {
          id: castId.get(a.id)!,
          name: a.name,
          role: a.kind,
          // Only parts that are written can be named, so the reader finds every one.
          part: c && c.layer !== 'tests' ? partIdOf(c) : undefined,
          does: a.note,
        };
      }),
      steps: f.steps.map((s) => ({
        from: ref(s.from),
        to: ref(s.to),
        action: s.action,
        text: s.text,
        say: s.say,
        file: s.ref?.file,
        line: s.ref?.line,
      })),
    };
  });

  const doc = {
    $schema: schemaAddress,
    version: 1,
    commit: model.repo.sha ? model.repo.sha.slice(0, 7) : undefined,
    writtenAt: date,
    about: model.summary,
    parts,
    features: features.length > 0 ? features : undefined,
    scenes,
  };
  return JSON.stringify(doc, (_k, v: unknown) => (v === null ? undefined : v), 2) + '\n';
}
