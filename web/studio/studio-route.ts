// The studio root's decisions, as pure functions it calls: whether the address asks for the
// example, the window's title, and which source a project view opens (and the key that starts
// it afresh). The root owns the state and the GitHub session.
import type { Lang } from '../analysis/bilingual';
import type { PublishedOrigin } from '../shell/neighbours';
import type { PresentationFile } from './presentation';
import type { StudioSource } from './project-model';
import { localOwner, type FolderInfo } from './sources/local';
import { studioTexts } from './texts';

export const productName = 'Brindlecote';

/** A presentation file the user opened, with the company's record when it came from there. */
export interface OpenFile {
  file: PresentationFile;
  origin: PublishedOrigin | null;
}

/** True when the address asks for the example: an `example` parameter other than "0". */
export function asksForExample(search: string): boolean {
  const value = new URLSearchParams(search).get('example');
  return value !== null && value !== '0';
}

/** The address without its `example` parameter, other parameters and the fragment kept. */
export function withoutExample(href: string): string {
  const url = new URL(href);
  url.searchParams.delete('example');
  return url.pathname + url.search + url.hash;
}

/** The window's title: the open file's project, the routed project, or the studio itself. */
export function studioTitle(
  open: OpenFile | null,
  owner: string | null,
  repo: string | null,
  lang: Lang,
): string {
  const studio = studioTexts.studio[lang];
  if (open) return `${open.file.model.repo.name} · ${studio}`;
  if (owner !== null && repo !== null) {
    return `${owner === localOwner ? repo : `${owner}/${repo}`} · ${studio}`;
  }
  return `${studio} · ${productName}`;
}

export interface StudioPlace {
  open: OpenFile | null;
  /** The route names a local folder (desktop only). */
  localRoute: boolean;
  /** The folder the route names, when the folder list still has it. */
  folder: FolderInfo | null;
  signedIn: boolean;
  owner: string | null;
  repo: string | null;
}

/**
 * The source a project view opens, in order: an open file, the routed folder, the routed
 * repository once signed in; with the key that gives each its own view. Null: no project view.
 */
export function studioSource(p: StudioPlace): { source: StudioSource; key: string } | null {
  if (p.open) {
    const { file, origin } = p.open;
    return {
      source: { kind: 'file', file, ...(origin ? { origin } : {}) },
      key: origin ? `company:${origin.projeto}#${origin.numero}` : 'file',
    };
  }
  if (p.localRoute && p.folder) {
    return { source: { kind: 'local', folder: p.folder }, key: `local:${p.folder.id}` };
  }
  if (!p.localRoute && p.signedIn && p.owner !== null && p.repo !== null) {
    return {
      source: { kind: 'repo', owner: p.owner, repo: p.repo },
      key: `repo:${p.owner}/${p.repo}`,
    };
  }
  return null;
}
