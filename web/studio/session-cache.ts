// The studio's session cache: the read model, the edits and an imported author's script of each
// project, kept in the page's session storage so they last while the window's page lives and
// are gone when the application closes. A repository is kept under its owner and name; a local
// folder under "~local" and its cache name, which tells two folders of the same name apart. Every access swallows its own storage errors: the
// studio then simply works without a cache.
import type { ProjectModel } from '../analysis/model';
import { emptyEdits, type StudioEdits } from '../analysis/edits';
import { normalizeModel } from './normalize';
import { isProjectModel, normalizeEdits, withinDepth } from './presentation';

const keyOf = (prefix: string, owner: string, name: string) =>
  `studio:${prefix}:${owner.toLowerCase()}/${name.toLowerCase()}`;

function storage(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

function read(key: string): unknown {
  try {
    const raw = storage()?.getItem(key);
    if (raw == null) return null;
    const value: unknown = JSON.parse(raw);
    return withinDepth(value) ? value : null;
  } catch {
    return null;
  }
}

function write(key: string, value: unknown): void {
  try {
    storage()?.setItem(key, JSON.stringify(value));
  } catch {
    // A full or refused storage: the studio goes on without its cache.
  }
}

function remove(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // As above.
  }
}

export const sessionCache = {
  /** The cached model of a project when it is sound, else null. */
  model(owner: string, name: string): ProjectModel | null {
    const value = read(keyOf('model', owner, name));
    return isProjectModel(value) ? normalizeModel(value) : null;
  },
  saveModel(owner: string, name: string, model: ProjectModel): void {
    write(keyOf('model', owner, name), model);
  },
  forgetModel(owner: string, name: string): void {
    remove(keyOf('model', owner, name));
  },
  /** The cached edits laid over the empty ones; the empty edits when nothing is stored. */
  edits(owner: string, name: string): StudioEdits {
    const value = read(keyOf('edits', owner, name));
    if (typeof value !== 'object' || value === null) return emptyEdits;
    return normalizeEdits({ ...emptyEdits, ...value });
  },
  saveEdits(owner: string, name: string, edits: StudioEdits): void {
    write(keyOf('edits', owner, name), edits);
  },
  /** The imported author's script text, or null. */
  authored(owner: string, name: string): string | null {
    const value = read(keyOf('authored', owner, name));
    return typeof value === 'string' ? value : null;
  },
  saveAuthored(owner: string, name: string, script: string | null): void {
    if (script === null) remove(keyOf('authored', owner, name));
    else write(keyOf('authored', owner, name), script);
  },
};
