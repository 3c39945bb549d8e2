// Where the project view's screens plug in. Each tab's screen (the present tab with its player
// and 3-D building, the features tab, the commits tab, the map) and each neighbour the view
// calls (the GitHub reads, the AI integration's publishing, the company's publish dialog) is
// one entry here, filled in by the module that builds it. An empty entry makes the view show
// the plain "not built yet" panel in that tab, and the export controller refuse what needs it;
// nothing is ever faked.
import { lazy, type ComponentType } from 'react';
import type { Guide, ProjectModel, RequirementSet } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import type { StudioTab } from './controllers';
import type { Naming, StudioEdits } from '../analysis/edits';
import type { CommitDetail, Churn } from './records';
import { canRecordVideo } from '../exports/recorder';
import { buildCarousel, captionText } from '../exports/social';
import type { ShareKit, ShortVideoRequest } from '../exports/requests';
import type { Lang } from '../analysis/bilingual';

export interface PresentTabProps {
  lang: Lang;
  model: ProjectModel;
  /** The presentation's scenes (welcome, model and requirement scenes), without edits. */
  flows: Flow[];
  edits: StudioEdits;
  setEdits: (edits: StudioEdits) => void;
  startScene: string | null;
  startCounter: number;
  shortRequest: ShortVideoRequest | null;
  /** Called with the id of the scene that plays, or null. */
  onScene: (scene: string | null) => void;
  editable: boolean;
}

export interface FeaturesTabProps {
  lang: Lang;
  requirements: RequirementSet | undefined;
  model: ProjectModel;
  guides: Guide[];
  flows: Flow[];
  project: string;
  play: (scene: string) => void;
  short: (scene: string, kit: ShareKit) => void;
}

export interface CommitsTabProps {
  lang: Lang;
  owner: string;
  repo: string;
  defaultBranch: string;
  model: ProjectModel;
  naming: Naming | undefined;
  setNaming: (naming: Naming) => void;
  preloaded: CommitDetail[] | null;
  onSelect: (sha: string | null) => void;
  onChurn: (churn: Churn | null) => void;
  onCommits: (commits: CommitDetail[]) => void;
}

export interface MapTabProps {
  lang: Lang;
  model: ProjectModel;
  churn: Churn | null;
  /** Loads churn, switches to the commits tab, or is absent. */
  churnAction: (() => void) | null;
  churnLoading: boolean;
  selectedCommit: string | null;
  /** The selected commit's details, when the commits tab holds them. */
  commit: CommitDetail | null;
}

export interface TabScreens {
  present: ComponentType<PresentTabProps> | null;
  features: ComponentType<FeaturesTabProps> | null;
  commits: ComponentType<CommitsTabProps> | null;
  map: ComponentType<MapTabProps> | null;
}

/** A lazily loaded screen, for the entries below. */
export const lazyScreen = <P>(load: () => Promise<ComponentType<P>>) =>
  lazy(async () => ({ default: await load() })) as unknown as ComponentType<P>;

/** The tab screens that exist. Loaded on first use, so the studio opens without them. */
export const tabScreens: TabScreens = {
  present: lazyScreen(() => import('./present-tab').then((m) => m.PresentTab)),
  features: lazyScreen(() => import('./features-tab').then((m) => m.FeaturesTab)),
  commits: lazyScreen(() => import('./commits-tab').then((m) => m.CommitsTab)),
  map: lazyScreen(() => import('./map/map-tab').then((m) => m.MapTab)),
};

export function tabScreen<T extends StudioTab>(tab: T): TabScreens[T] {
  return tabScreens[tab];
}

export interface RepoReader {
  architecture: (
    owner: string,
    name: string,
    branch: undefined,
    onProgress: (progress: { stage: string; done?: number; total?: number }) => void,
    signal: AbortSignal,
    script?: string,
  ) => Promise<ProjectModel>;
  repo: (
    owner: string,
    name: string,
    signal: AbortSignal,
  ) => Promise<{ private: boolean; defaultBranch: string }>;
  churn: (owner: string, name: string, limit: number) => Promise<Churn>;
}

/** The neighbours the project view calls; absent ones are not built yet. */
export const studioNeighbours: {
  /** Repository reads on the code-hosting service. */
  repoReader: RepoReader | null;
  /** Publishes a read model to the AI integration; its answer is ignored. */
  publishToMcp: ((model: ProjectModel, lang: Lang) => Promise<unknown>) | null;
  /** Whether the present tab's player can record video. */
  canRecordVideo: () => boolean;
  /** The caption text and carousel archive of a feature's share kit. */
  social: {
    captionText: (kit: ShareKit) => string;
    buildCarousel: (kit: ShareKit) => Promise<Blob>;
  } | null;
} = {
  repoReader: null,
  publishToMcp: (model, lang) => import('../ai/snapshot').then((m) => m.publishToMcp(model, lang)),
  canRecordVideo,
  social: { captionText, buildCarousel },
};
