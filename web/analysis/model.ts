// The project model, version 1: the one record an analysis produces and everything after it
// reads (studio, presentation file, player, AI snapshot, company server). It is a file format:
// field names, meanings and limits stay as they are, and the top-level keys are a closed set.

import type { FeatureVia, FileRef } from './text/text';
import { extensionOf, isBilingual, languageOf } from './text/text';
import type { ActorRole, Flow } from './scene';
import { isValidFlow } from './scene';
import type { BilingualText } from './bilingual';

export type { BilingualText, Lang } from './bilingual';

export type Layer =
  | 'interface'
  | 'api'
  | 'security'
  | 'logic'
  | 'ai'
  | 'jobs'
  | 'data'
  | 'shared'
  | 'infra'
  | 'tests';

/** The sixteen top-level keys, in their written order; no other key may exist. */
export const projectModelKeys = [
  'version',
  'repo',
  'generatedAt',
  'stats',
  'summary',
  'components',
  'dependencies',
  'externals',
  'endpoints',
  'agents',
  'pages',
  'flows',
  'guides',
  'authored',
  'automatic',
  'requirements',
] as const;

export type ProjectModelKey = (typeof projectModelKeys)[number];

/** Keys that are absent, never null, when they have nothing. */
export const optionalModelKeys: readonly ProjectModelKey[] = [
  'pages',
  'guides',
  'authored',
  'automatic',
  'requirements',
];

export const maxComponents = 16;
export const maxFlows = 6;
export const maxGuides = 6;
export const maxLanguages = 6;
export const maxComponentTech = 5;
export const maxSummaryLength = 400;
export const maxAgentInstructions = 400;
export const maxAgentTools = 30;

export interface RepoRef {
  owner: string;
  name: string;
  branch: string;
  sha: string;
  private: boolean;
  description: string | null;
}

export interface LanguageCount {
  name: string;
  files: number;
}

export interface ModelStats {
  files: number;
  analyzed: number;
  lines: number;
  truncated: boolean;
  languages: LanguageCount[];
}

export interface ModelComponent {
  id: string;
  name: string;
  path: string;
  direct: boolean;
  layer: Layer;
  files: number;
  lines: number;
  tech: string[];
  entry: boolean;
  summary: BilingualText;
  label: BilingualText;
}

export interface ModelDependency {
  from: string;
  to: string;
  weight: number;
}

export type ServiceKind =
  | 'database'
  | 'cache'
  | 'queue'
  | 'llm'
  | 'email'
  | 'payment'
  | 'messaging'
  | 'storage'
  | 'auth'
  | 'http';

export const serviceKinds: readonly ServiceKind[] = [
  'database',
  'cache',
  'queue',
  'llm',
  'email',
  'payment',
  'messaging',
  'storage',
  'auth',
  'http',
];

export interface ExternalService {
  id: string;
  name: string;
  kind: ServiceKind;
  usedBy: string[];
}

export interface Endpoint {
  method: string;
  path: string;
  file: string;
  line: number;
  component: string;
}

export interface AgentTool {
  name: string;
  description: string | null;
  file: string;
  line: number;
}

export type AgentNodeKind = 'start' | 'end' | 'llm' | 'tool' | 'node' | 'decision' | 'instructions';

export interface AgentNode {
  id: string;
  label: string;
  kind: AgentNodeKind;
  file?: string;
  line?: number;
}

export interface AgentLink {
  from: string;
  to: string;
  condition: string | null;
}

export interface AgentGraph {
  nodes: AgentNode[];
  links: AgentLink[];
  explicit: boolean;
}

export interface Agent {
  id: string;
  name: string;
  file: string;
  component: string;
  provider: string;
  model: string | null;
  framework: string | null;
  instructions: string | null;
  tools: AgentTool[];
  graph: AgentGraph;
  loop: boolean;
}

export interface Page {
  path: string;
  name: string;
  file: string | null;
  source: FileRef;
}

export interface Guide {
  name: BilingualText;
  does: BilingualText | null;
  why: BilingualText | null;
  use: BilingualText[];
  via: FeatureVia;
  ref: FileRef | null;
  scene: string | null;
}

/** One problem found while reading an author's script, in both languages. */
export interface ScriptProblem {
  where: string;
  level: 'warning' | 'error';
  message: BilingualText;
  detail?: string;
}

export interface AuthoredInfo {
  source: 'repo' | 'import';
  commit: string | null;
  writtenAt: string | null;
  stale: boolean;
  verified: number;
  unverified: number;
  problems: ScriptProblem[];
}

export interface RequirementStep {
  n: string;
  from: string | null;
  to: string | null;
  text: string;
}

export interface AlternativeFlow {
  n: string;
  when: string;
  steps: RequirementStep[];
  ends: 'next' | 'end' | { goto: string };
}

export interface RequirementWarning {
  code: string;
  text: BilingualText;
}

export interface RequirementQuality {
  level: 'good' | 'improve' | 'incomplete';
  reasons: { code: string; text: BilingualText }[];
  suggestion: string | null;
}

export interface Requirement {
  id: string;
  name: string;
  file: string;
  line: number;
  actor: string | null;
  pre: string | null;
  post: string | null;
  acceptance: string | null;
  main: RequirementStep[];
  alternatives: AlternativeFlow[];
  form: 'story' | 'list' | 'template';
  warnings: RequirementWarning[];
  quality: RequirementQuality;
}

export interface RequirementLink {
  requirement: string;
  status: 'linked' | 'uncertain' | 'missing';
  guide: number | null;
}

export interface RequirementSet {
  items: Requirement[];
  links: RequirementLink[];
  unwritten: number[];
  skipped: string[];
  truncated: boolean;
}

export interface ProjectModel {
  version: 1;
  repo: RepoRef;
  generatedAt: string;
  stats: ModelStats;
  summary: BilingualText;
  components: ModelComponent[];
  dependencies: ModelDependency[];
  externals: ExternalService[];
  endpoints: Endpoint[];
  agents: Agent[];
  pages?: Page[];
  flows: Flow[];
  guides?: Guide[];
  authored?: AuthoredInfo;
  automatic?: Flow[];
  requirements?: RequirementSet;
}

export type { ActorRole };

const languageNames = new Map<string, string>([
  ['ts', 'TypeScript'],
  ['tsx', 'TypeScript'],
  ['js', 'JavaScript'],
  ['jsx', 'JavaScript'],
  ['mjs', 'JavaScript'],
  ['cjs', 'JavaScript'],
  ['vue', 'Vue'],
  ['svelte', 'Svelte'],
  ['py', 'Python'],
  ['go', 'Go'],
  ['java', 'Java'],
  ['kt', 'Kotlin'],
  ['rb', 'Ruby'],
  ['php', 'PHP'],
  ['cs', 'C#'],
]);

/** The language name of a source file, by extension, or null for anything else. */
export function languageName(path: string): string | null {
  if (languageOf(path) === null) return null;
  return languageNames.get(extensionOf(path)) ?? null;
}

/** Source files counted per language: most first, ties by name in code-point order, at most 6. */
export function countLanguages(paths: Iterable<string>): LanguageCount[] {
  const counts = new Map<string, number>();
  for (const p of paths) {
    const name = languageName(p);
    if (name !== null) counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return [...counts]
    .map(([name, files]) => ({ name, files }))
    .sort((a, b) => b.files - a.files || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
    .slice(0, maxLanguages);
}

/** Pieces of the text split at "\n"; the empty text has none. */
export function lineCount(text: string): number {
  if (text === '') return 0;
  let n = 1;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) n++;
  return n;
}

/** The component id for a folder path: the path, with "#direct" for the files lying directly in it. */
export function componentId(path: string, direct: boolean): string {
  return direct ? `${path}#direct` : path;
}

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * The conditions on which readers of a stored or opened model rely: version 1, owner and name
 * texts, a bilingual summary, the array fields, each component with text id and name and a
 * bilingual summary, every scene sound, and the script problems well formed.
 */
export function isReadableModel(value: unknown): value is ProjectModel {
  if (!isObject(value) || value.version !== 1) return false;
  const repo = value.repo;
  if (!isObject(repo) || typeof repo.owner !== 'string' || typeof repo.name !== 'string') {
    return false;
  }
  if (!isBilingual(value.summary)) return false;
  for (const key of ['components', 'dependencies', 'externals', 'endpoints', 'agents', 'flows']) {
    if (!Array.isArray(value[key])) return false;
  }
  for (const c of value.components as unknown[]) {
    if (!isObject(c) || typeof c.id !== 'string' || typeof c.name !== 'string') return false;
    if (!isBilingual(c.summary)) return false;
  }
  if (!(value.flows as unknown[]).every(isValidFlow)) return false;
  if (value.automatic !== undefined) {
    if (!Array.isArray(value.automatic) || !value.automatic.every(isValidFlow)) return false;
  }
  if (value.authored !== undefined) {
    const a = value.authored;
    if (!isObject(a) || !Array.isArray(a.problems)) return false;
    for (const p of a.problems as unknown[]) {
      if (!isObject(p) || typeof p.where !== 'string' || !isBilingual(p.message)) return false;
    }
  }
  return true;
}

/** The top-level keys of a value that are not among the sixteen of the model. */
export function unknownModelKeys(value: Record<string, unknown>): string[] {
  const known = new Set<string>(projectModelKeys);
  return Object.keys(value).filter((k) => !known.has(k));
}
export { layers } from './text/text';
