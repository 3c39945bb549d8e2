// The project view's decisions, as pure functions it calls: the names and traits of a source,
// which tabs it offers and which one shows, the progress of a reading, the failure code of an
// error, and the three views of one model (as read or automatic, with the user's labels, and as
// the map names its parts). The view owns the state and the reading; nothing here reads the page.
import type { Lang } from '../analysis/bilingual';
import { overrideText, type StudioEdits } from '../analysis/edits';
import type { ProjectModel } from '../analysis/model';
import { failureCode } from '../shell/failure';
import type { PublishedOrigin } from '../shell/neighbours';
import { studioTabs, type StudioTab } from './controllers';
import type { PresentationFile } from './presentation';
import { localCacheName, localOwner, type FolderInfo } from './sources/local';

/** What a project view shows: a repository, a local folder or a presentation file. */
export type StudioSource =
  | { kind: 'repo'; owner: string; repo: string }
  | { kind: 'local'; folder: FolderInfo }
  | { kind: 'file'; file: PresentationFile; origin?: PublishedOrigin };

export function sourceNames(source: StudioSource): { owner: string; name: string } {
  if (source.kind === 'repo') return { owner: source.owner, name: source.repo };
  if (source.kind === 'local') return { owner: localOwner, name: source.folder.name };
  return { owner: source.file.model.repo.owner, name: source.file.model.repo.name };
}

/** The owner and name a readable source is kept under in the session cache. */
export function cacheNames(source: StudioSource): { owner: string; name: string } {
  if (source.kind === 'local') return { owner: localOwner, name: localCacheName(source.folder) };
  return sourceNames(source);
}

/** The company's project id of a repository reference. */
export function companyProjectId(repo: { owner: string; name: string }): string {
  if (repo.owner === localOwner) return `pasta/${repo.name.trim()}`;
  return `${repo.owner}/${repo.name}`.toLowerCase();
}

export interface SourceTraits {
  /** The source can be read again (a file holds its model and cannot). */
  readable: boolean;
  /** The source has commits to show: a repository, or a folder that is a git checkout. */
  hasHistory: boolean;
  /** The user may change it: all but a file opened from the company without the right to publish. */
  editable: boolean;
}

export function sourceTraits(source: StudioSource, canPublish: boolean): SourceTraits {
  return {
    readable: source.kind !== 'file',
    hasHistory:
      source.kind === 'repo' || (source.kind === 'local' && source.folder.branch !== null),
    editable: !(source.kind === 'file' && source.origin && !canPublish),
  };
}

/**
 * The tabs a source offers: the presentation always; the features when the model has guides or
 * requirements; the commits unless the source is a folder without history; the map always.
 */
export function projectTabs(
  kind: StudioSource['kind'],
  hasHistory: boolean,
  guides: number,
  requirements: number,
): StudioTab[] {
  const out: StudioTab[] = ['present'];
  if (guides > 0 || requirements > 0) out.push('features');
  if (!(kind === 'local' && !hasHistory)) out.push('commits');
  out.push('map');
  return out;
}

/** The tab shown: the chosen one, but the features tab goes once a read model offers none. */
export function shownTab(chosen: StudioTab, tabs: readonly StudioTab[], read: boolean): StudioTab {
  return chosen === 'features' && read && !tabs.includes('features') ? 'present' : chosen;
}

/** The tab the address asks for with `?tab=`, else the presentation. */
export function initialTab(search: string): StudioTab {
  const asked = new URLSearchParams(search).get('tab');
  return studioTabs.includes(asked as StudioTab) ? (asked as StudioTab) : 'present';
}

const stageOrder = ['tree', 'files', 'graph', 'flows'];

/** The progress of a reading over its four stages, 0 to 100. */
export function readingProgress(stage: string, done?: number, total?: number): number {
  const index = Math.max(0, stageOrder.indexOf(stage));
  const fraction = stage === 'files' && total ? (done ?? 0) / total : 0;
  return Math.round(((index + fraction) / 4) * 100);
}

/** The code an error carries, or "unavailable" when it carries none. */
export function codeOf(error: unknown): string {
  return failureCode(error) ?? 'unavailable';
}

/** The model as shown: its automatic scenes while the user looks at those, else as read. */
export function shownModelOf(model: ProjectModel, showingAutomatic: boolean): ProjectModel {
  if (showingAutomatic && model.automatic) return { ...model, flows: model.automatic };
  return model;
}

/** The model with each renamed component labelled by the user's name (a blank side kept). */
export function labelledModelOf(model: ProjectModel, actors: StudioEdits['actors']): ProjectModel {
  return {
    ...model,
    components: model.components.map((c) => {
      const override = actors[c.id];
      const pt = overrideText(override, 'pt');
      const en = overrideText(override, 'en');
      if (pt === null && en === null) return c;
      const old = c.label ?? { pt: c.name, en: c.name };
      return { ...c, label: { pt: pt ?? old.pt, en: en ?? old.en } };
    }),
  };
}

/** The map's model: with plain naming each part is named by its label in `lang`. */
export function mapModelOf(
  labelled: ProjectModel,
  naming: StudioEdits['naming'],
  lang: Lang,
): ProjectModel {
  if ((naming?.parts ?? 'plain') !== 'plain') return labelled;
  return {
    ...labelled,
    components: labelled.components.map((c) => ({
      ...c,
      name: (c.label ?? { pt: c.name, en: c.name })[lang],
    })),
  };
}
