// One slot each for the studio's controller (what the open project view shows and can do) and
// the shell's controller, through which the AI action runner reads and drives the app. The
// studio's slot holds a function read fresh on every call, so it always describes the view's
// latest render.
import type { ProjectModel } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import type { StudioEdits } from '../analysis/edits';

export type StudioTab = 'present' | 'features' | 'commits' | 'map';
export const studioTabs: readonly StudioTab[] = ['present', 'features', 'commits', 'map'];

/** The formats the export controller knows. */
export type ExportFormat =
  'apresentacao' | 'slides' | 'video' | 'video_curto' | 'legenda' | 'carrossel';

export interface StudioController {
  project: string;
  lang: 'pt' | 'en';
  model: ProjectModel | null;
  flows: Flow[];
  tab: StudioTab;
  tabs: StudioTab[];
  scene: string | null;
  analyzing: boolean;
  readable: boolean;
  edits: StudioEdits;
  navigate: (tab: StudioTab, scene?: string) => void;
  /** Null on success, "aborted" when a newer reading replaced it, else the error code. */
  analyze: () => Promise<string | null>;
  setEdits: (edits: StudioEdits) => void;
  export: (
    format: ExportFormat,
    feature: number | undefined,
    allowed: () => boolean,
  ) => Promise<void>;
}

let studioSlot: (() => StudioController) | null = null;

export function registerStudioController(get: () => StudioController): () => void {
  studioSlot = get;
  return () => {
    if (studioSlot === get) studioSlot = null;
  };
}

export function studioController(): StudioController | null {
  return studioSlot ? studioSlot() : null;
}

let shellSlot: unknown = null;

export function registerShellController<T>(controller: T): () => void {
  shellSlot = controller;
  return () => {
    if (shellSlot === controller) shellSlot = null;
  };
}

export function shellController<T>(): T | null {
  return shellSlot as T | null;
}
