// The commits tab's scenes, as pure functions: a commit told as a scene in which its author
// visits the parts of the system it changed, the logbook scene of the parts that changed most
// across the shown commits, the churn of those commits for the map, and the paging arithmetic
// of the window of 12 commits read in pages of 40.
import type { BilingualText, ModelComponent, ProjectModel } from '../analysis/model';
import { componentOf } from '../analysis/text/text';
import type { Actor, Flow, Step } from '../analysis/scene';
import { roleOfLayer } from '../analysis/scene';
import type { Churn, CommitDetail, CommitFilters } from './records';
import { both, bilingual as t, type Lang } from '../analysis/bilingual';

/** Words for the conventional-commit types, by the type before the colon, lower-cased. */
export const commitKinds: Readonly<Record<string, BilingualText>> = Object.freeze({
  feat: t('something new', 'uma novidade'),
  fix: t('a fix', 'uma correção'),
  docs: t('documentation', 'documentação'),
  refactor: t('a tidy-up', 'uma reorganização'),
  perf: t('a speed-up', 'uma melhoria de velocidade'),
  test: t('more tests', 'mais testes'),
  style: t('a visual touch-up', 'um ajuste visual'),
  security: t('a security fix', 'uma melhoria de segurança'),
  chore: t('some upkeep', 'uma manutenção'),
  build: t('some upkeep', 'uma manutenção'),
  ci: t('some upkeep', 'uma manutenção'),
  revert: t('an undo', 'um desfazer'),
});
export const otherKind = t('a change', 'uma mudança');

/** The size of a change of n lines. */
export function changeSize(lines: number): BilingualText {
  if (lines <= 20) return t('small change', 'mudança pequena');
  if (lines <= 150) return t('medium change', 'mudança média');
  return t('big change', 'mudança grande');
}

export function fileCount(n: number): BilingualText {
  return n === 1 ? t('1 file', '1 arquivo') : t(`${n} files`, `${n} arquivos`);
}

const headlinePattern = /^([A-Za-z0-9_]+)(\([^)]*\))?!?:\s*(.+)$/s;

/** A headline's conventional-commit kind and its text (first letter upper-cased, "…" when empty). */
export function parseHeadline(headline: string): { kind: BilingualText; text: string } {
  const trimmed = headline.trim();
  const match = headlinePattern.exec(trimmed);
  const type = match?.[1]?.toLowerCase();
  const known = type !== undefined && Object.hasOwn(commitKinds, type);
  const rest = known ? match![3]! : trimmed;
  const text = rest === '' ? '…' : rest.charAt(0).toUpperCase() + rest.slice(1);
  return { kind: known ? commitKinds[type]! : otherKind, text };
}

/** A text cut to n characters: its first n − 1, trimmed at the end, and "…". */
export function shorten(text: string, n: number): string {
  if (text.length <= n) return text;
  return `${text.slice(0, n - 1).trimEnd()}…`;
}

/** "@" and the login, else the name, else "?". */
export function authorHandle(author: { name: string; login: string | null }): string {
  if (author.login) return `@${author.login}`;
  return author.name || '?';
}

/** The initials of a name: "?" for none, the first letter of one word, else first and last. */
export function initials(name: string): string {
  const words = name.split(/\s+/).filter((w) => w !== '');
  if (words.length === 0) return '?';
  const first = [...words[0]!][0]!;
  if (words.length === 1) return first.toUpperCase();
  return (first + [...words[words.length - 1]!][0]!).toUpperCase();
}

const labelColours = [
  '#2f8fe6',
  '#3f9c8f',
  '#a855f7',
  '#f2a65a',
  '#e2554f',
  '#37814a',
  '#7c5cff',
  '#d46eb3',
] as const;

/** A colour picked from eight by a 31-multiplier hash of the lower-cased text. */
export function labelColor(text: string): string {
  let h = 0;
  const lower = text.toLowerCase();
  for (let i = 0; i < lower.length; i++) h = (Math.imul(h, 31) + lower.charCodeAt(i)) >>> 0;
  return labelColours[h % 8]!;
}

/** The changed files of one or more commits that fall in one component (or in none). */
export interface PartGroup {
  actor: Actor;
  files: number;
  lines: number;
  added: number;
  removed: number;
  commits: Set<string>;
}

export const otherActor: Actor = Object.freeze({
  id: 'other',
  name: t('Other files', 'Outros arquivos'),
  kind: 'external',
  component: null,
  external: null,
  note: t(
    'Files outside the parts the analysis found.',
    'Arquivos fora das partes encontradas pela análise.',
  ),
}) as Actor;

function memberOf(component: ModelComponent, index: number): Actor {
  const name = t(component.name, component.name);
  return {
    id: `part${index}`,
    name: component.label ?? name,
    technical: name,
    kind: roleOfLayer[component.layer],
    component: component.id,
    external: null,
    note: component.summary,
  };
}

/** The part groups of the commits' files, largest first (lines, then files; ties keep order). */
export function groupByPart(commits: readonly CommitDetail[], model: ProjectModel): PartGroup[] {
  const groups = new Map<string, PartGroup>();
  const order: string[] = [];
  for (const commit of commits) {
    for (const file of commit.files) {
      const component = componentOf(file.path, model.components);
      const key = component ? `c:${component.id}` : 'other';
      let group = groups.get(key);
      if (!group) {
        const actor = component ? memberOf(component, groups.size) : otherActor;
        group = { actor, files: 0, lines: 0, added: 0, removed: 0, commits: new Set() };
        groups.set(key, group);
        order.push(key);
      }
      group.files++;
      group.lines += file.additions + file.deletions;
      if (file.status === 'added') group.added++;
      if (file.status === 'removed') group.removed++;
      group.commits.add(commit.sha);
    }
  }
  return order
    .map((k) => groups.get(k)!)
    .map((g, i) => ({ g, i }))
    .sort((a, b) => b.g.lines - a.g.lines || b.g.files - a.g.files || a.i - b.i)
    .map((x) => x.g);
}

/** Each member's lines over the largest lines among the groups (at least 1). */
export function heatOf(groups: readonly PartGroup[]): Map<string, number> {
  const top = Math.max(1, ...groups.map((g) => g.lines));
  return new Map(groups.map((g) => [g.actor.id, g.lines / top]));
}

export interface CommitScene {
  flow: Flow;
  heat: Map<string, number>;
  label: { name: string; color: string };
}

const mediumDate = (iso: string, lang: Lang) => {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en', { dateStyle: 'medium' }).format(
    date,
  );
};

/** A commit as a scene: the author announces it, visits each changed part, and is done. */
export function commitScene(
  commit: CommitDetail,
  model: ProjectModel,
  lang: Lang = 'pt',
): CommitScene {
  const groups = groupByPart([commit], model);
  const parts = groups.slice(0, 6);
  const handle = authorHandle(commit.author);
  const date = mediumDate(commit.date, lang);
  const who = commit.author.name || handle;
  const author: Actor = {
    id: 'author',
    name: t(handle, handle),
    kind: 'person',
    component: null,
    external: null,
    note: t(`${who}, on ${date}`, `${who}, em ${date}`),
  };
  const { kind, text } = parseHeadline(commit.headline);
  const quote = shorten(text, 90);
  const steps: Step[] = [
    {
      from: 'author',
      to: 'author',
      action: 'think',
      text:
        commit.parents > 1
          ? t(
              `${handle} brings in work from another branch: “${quote}”`,
              `${handle} junta o trabalho de outro ramo: “${quote}”`,
            )
          : t(`${handle} brings ${kind.en}: “${quote}”`, `${handle} traz ${kind.pt}: “${quote}”`),
      say: t("let's go!", 'mãos à obra!'),
    },
  ];
  for (const g of parts) {
    const name = g.actor.name;
    const count = fileCount(g.files);
    const size = changeSize(g.lines);
    if (g.added === g.files) {
      steps.push({
        from: 'author',
        to: g.actor.id,
        action: 'save',
        text: both((l) =>
          l === 'en'
            ? `${handle} adds ${count.en} to ${name.en}`
            : `${handle} cria ${count.pt} em ${name.pt}`,
        ),
        say: t('new!', 'novo!'),
      });
    } else if (g.removed === g.files) {
      steps.push({
        from: 'author',
        to: g.actor.id,
        action: 'save',
        text: both((l) =>
          l === 'en'
            ? `${handle} takes ${count.en} out of ${name.en}`
            : `${handle} tira ${count.pt} de ${name.pt}`,
        ),
        say: t('out!', 'fora!'),
      });
    } else {
      steps.push({
        from: 'author',
        to: g.actor.id,
        action: 'save',
        text: both((l) =>
          l === 'en'
            ? `${handle} works on ${name.en}: a ${size.en} (${count.en})`
            : `${handle} mexe em ${name.pt}: ${size.pt} (${count.pt})`,
        ),
        say: size,
      });
    }
  }
  const files = groups.reduce((n, g) => n + g.files, 0);
  const partsText =
    groups.length === 1
      ? t('in 1 part of the system', 'em 1 parte do sistema')
      : t(`in ${groups.length} parts of the system`, `em ${groups.length} partes do sistema`);
  steps.push({
    from: 'author',
    to: 'author',
    action: 'reply',
    text: t(
      `Done! ${fileCount(files).en} changed ${partsText.en}`,
      `Pronto! ${files === 1 ? '1 arquivo mudou' : `${files} arquivos mudaram`} ${partsText.pt}`,
    ),
    say: t('done!', 'pronto!'),
  });
  const total = commit.stats.additions + commit.stats.deletions;
  const commitFiles = fileCount(commit.files.length);
  const size = changeSize(total);
  const title = shorten(text, 60);
  return {
    flow: {
      id: `commit:${commit.sha}`,
      kind: 'commit',
      title: t(title, title),
      summary: t(
        `${handle} · ${date} · ${commitFiles.en}, a ${size.en}`,
        `${handle} · ${date} · ${commitFiles.pt}, ${size.pt}`,
      ),
      actors: [author, ...parts.map((g) => g.actor)],
      steps,
    },
    heat: heatOf(parts),
    label: { name: handle, color: labelColor(handle) },
  };
}

/** The logbook: the parts that changed most across the commits; null when nothing changed. */
export function logbookScene(
  commits: readonly CommitDetail[],
  model: ProjectModel,
): { flow: Flow; heat: Map<string, number> } | null {
  const groups = groupByPart(commits, model).slice(0, 6);
  if (groups.length === 0) return null;
  const keeper: Actor = {
    id: 'keeper',
    name: t('Logbook', 'Diário de obras'),
    kind: 'person',
    component: null,
    external: null,
    note: t(
      'Keeps track of every change made to the building.',
      'Anota cada mudança feita no prédio.',
    ),
  };
  const n = commits.length;
  const steps: Step[] = [
    {
      from: 'keeper',
      to: 'keeper',
      action: 'think',
      text: t(
        `Over the last ${n === 1 ? 'commit' : `${n} commits`}, these are the parts that changed the most`,
        `${n === 1 ? 'No último commit' : `Nos últimos ${n} commits`}, estas foram as partes que mais mudaram`,
      ),
      say: t('the logbook', 'o diário'),
    },
    ...groups.map((g, i): Step => {
      const c = g.commits.size;
      const lead = i === 0 ? t('The busiest: ', 'A mais movimentada: ') : t('', '');
      return {
        from: 'keeper',
        to: g.actor.id,
        action: 'check',
        text: t(
          `${lead.en}${g.actor.name.en}, changed in ${c === 1 ? '1 commit' : `${c} commits`}`,
          `${lead.pt}${g.actor.name.pt}, mexida em ${c === 1 ? '1 commit' : `${c} commits`}`,
        ),
        say: t(`🔥 ${c}`, `🔥 ${c}`),
      };
    }),
  ];
  return {
    flow: {
      id: 'activity',
      kind: 'activity',
      title: t('Where the work happens', 'Onde o trabalho acontece'),
      summary: t(
        'The parts of the system that changed the most in these commits: the warmer the room, the more it changed.',
        'As partes do sistema que mais mudaram nestes commits: quanto mais quente o cômodo, mais ele mudou.',
      ),
      actors: [keeper, ...groups.map((g) => g.actor)],
      steps,
    },
    heat: heatOf(groups),
  };
}

/** The commits' churn: one entry per path, largest change first. */
export function churnOf(commits: readonly CommitDetail[], filters: CommitFilters): Churn {
  const byPath = new Map<
    string,
    { path: string; commits: number; additions: number; deletions: number }
  >();
  for (const commit of commits) {
    const seen = new Set<string>();
    for (const file of commit.files) {
      let entry = byPath.get(file.path);
      if (!entry) {
        entry = { path: file.path, commits: 0, additions: 0, deletions: 0 };
        byPath.set(file.path, entry);
      }
      if (!seen.has(file.path)) {
        seen.add(file.path);
        entry.commits++;
      }
      entry.additions += file.additions;
      entry.deletions += file.deletions;
    }
  }
  const files = [...byPath.values()].sort(
    (a, b) => b.additions + b.deletions - (a.additions + a.deletions),
  );
  return { files, commits: commits.length, filters };
}

export const windowSize = 12;
export const pageSize = 40;

/**
 * Where the window at `offset` starts reading: the first page of 40 and how many of the gathered
 * commits come before the window. Reading goes on while fewer than `need` are gathered and the
 * last page said there is a next one.
 */
export function windowReads(offset: number): { firstPage: number; skip: number; need: number } {
  const skip = offset % pageSize;
  return { firstPage: Math.floor(offset / pageSize) + 1, skip, need: skip + windowSize + 1 };
}

/** The window of 12 among the gathered commits, and whether older commits remain. */
export function windowOf<T>(
  gathered: readonly T[],
  offset: number,
  lastHasNext: boolean,
): { window: T[]; more: boolean } {
  const skip = offset % pageSize;
  return {
    window: gathered.slice(skip, skip + windowSize),
    more: gathered.length > skip + windowSize || lastHasNext,
  };
}
