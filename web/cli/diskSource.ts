// A folder on disk as a source for the reading plan, for the measuring tool: lists it with the
// desktop back end's own folder lister (the walk, ignore rules, order and cap of its folder tree
// command, run as a program), and reads files under the back end's folder-reader rules
// (confined to the folder, no sensitive files, at most 204,800 bytes, strict UTF-8, no NUL, at
// most 1,000 paths per read).
import {
  closeSync,
  constants,
  existsSync,
  fstatSync,
  lstatSync,
  openSync,
  readSync,
  realpathSync,
  statSync,
} from 'node:fs';
import { execFileSync } from 'node:child_process';
import { basename, dirname, join, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { RepoSource } from '../analysis/pipeline/readingPlan';

export const readLimit = 1_000;
export const fileLimit = 204_800;

export interface TreeEntry {
  path: string;
  type: 'tree' | 'blob';
  size: number;
}

/** Names that typically hold credentials; never read. */
export function isSensitiveFile(path: string): boolean {
  const name = path.slice(path.lastIndexOf('/') + 1).replace(/[A-Z]/g, (c) => c.toLowerCase());
  if (name === '.env') return true;
  if (name.startsWith('.env.') && name !== '.env.sample' && name !== '.env.example') return true;
  if (name.startsWith('id_rsa') || name.startsWith('id_ed25519')) return true;
  if (name === '.pypirc' || name === '.npmrc' || name === '.netrc') return true;
  return ['.pem', '.key', '.p12', '.pfx', '.keystore', '.jks', '.crt', '.cer'].some((e) =>
    name.endsWith(e),
  );
}

const listerName = 'brindlecote-tree';

/**
 * The back end's folder lister: the program named by BRINDLECOTE_TREE, else the newest of the
 * ones beside a built executable (build-run/, build/, build-ci/ of the checkout this file lies
 * in; the newest, so that a stale build's older rules are not used). Throws when none is built.
 */
export function folderLister(): string {
  const named = process.env.BRINDLECOTE_TREE;
  if (named) return named;
  // The checkout's top is looked for upwards: this module also runs bundled from elsewhere
  // inside it (the tool runner's cache folder).
  let top = dirname(fileURLToPath(import.meta.url));
  while (!existsSync(join(top, 'CMakePresets.json')) && dirname(top) !== top) top = dirname(top);
  let best: { path: string; mtime: number } | null = null;
  for (const build of ['build-run', 'build', 'build-ci']) {
    const path = join(top, build, listerName);
    try {
      const mtime = statSync(path).mtimeMs;
      if (!best || mtime > best.mtime) best = { path, mtime };
    } catch {
      continue;
    }
  }
  if (!best)
    throw new Error(
      `the back end's folder lister is not built: run make build, or name it in BRINDLECOTE_TREE`,
    );
  return best.path;
}

/**
 * Lists a folder exactly as the back end's folder tree command does, in its walk order:
 * [entries, truncated]. Throws, with the lister's own line, when the folder cannot be listed.
 */
export function walkFolder(root: string): { entries: TreeEntry[]; truncated: boolean } {
  let answer: string;
  try {
    answer = execFileSync(folderLister(), [root], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'pipe'],
      // 60,000 entries with long paths stay far below this.
      maxBuffer: 256 << 20,
    });
  } catch (e) {
    const said = String((e as { stderr?: unknown }).stderr ?? '').trim();
    throw new Error(said || (e as Error).message, { cause: e });
  }
  const [entries, truncated] = JSON.parse(answer) as [TreeEntry[], boolean];
  return { entries, truncated };
}

const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

/**
 * Real paths of the folders below `realRoot`, each found once per read: a folder's real path is
 * its parent's real path plus its name unless it is a link, which one look at its metadata
 * tells. Only a link costs a whole resolution (one system call per part of the path); most
 * files share a few folders, and none of them is a link.
 */
function realFolders(realRoot: string): (folder: string) => string | null {
  const top = realRoot.length > 1 && realRoot.endsWith(sep) ? realRoot.slice(0, -1) : realRoot;
  const known = new Map<string, string | null>([[top, top]]);
  const find = (folder: string): string | null => {
    let real = known.get(folder);
    if (real !== undefined) return real;
    real = null;
    // Every folder asked for lies below the root, so the walk up ends there.
    if (folder.length > top.length) {
      const cut = folder.lastIndexOf(sep);
      const realParent = find(cut === 0 ? sep : folder.slice(0, cut));
      if (realParent !== null) {
        const here =
          (realParent.endsWith(sep) ? realParent : realParent + sep) + folder.slice(cut + 1);
        try {
          const st = lstatSync(here);
          if (st.isSymbolicLink()) real = realpathSync.native(here);
          else if (st.isDirectory()) real = here;
        } catch {
          real = null;
        }
      }
    }
    known.set(folder, real);
    return real;
  };
  return find;
}

const oddPart = /(?:^|\/)\.?(?:\/|$)/;

const openFlags =
  constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK | constants.O_NOCTTY;

/**
 * Opens the real file behind `abs` when it is a regular file of at most `fileLimit` bytes
 * inside `realRoot` and not sensitive there, else null. A file that is a link is resolved
 * whole; any other file is its real folder plus its name. Kind and size come from the
 * metadata first, so large and special files are never opened; opening refuses a link
 * swapped in meanwhile.
 */
function openInside(
  realRoot: string,
  abs: string,
  folderOf: (folder: string) => string | null,
): number | null {
  const folder = folderOf(dirname(abs));
  if (folder === null) return null;
  const inside = realRoot.endsWith(sep) ? realRoot : realRoot + sep;
  try {
    let real = folder + sep + basename(abs);
    let st = lstatSync(real);
    if (st.isSymbolicLink()) {
      real = realpathSync.native(abs);
      st = lstatSync(real);
    }
    if (!st.isFile() || st.size > fileLimit) return null;
    if (!real.startsWith(inside) || isSensitiveFile(real.slice(inside.length))) return null;
    return openSync(real, openFlags);
  } catch {
    return null;
  }
}

/**
 * The whole content of an open file of at most `fileLimit` bytes, else null, read into `buf`
 * (one byte longer than the limit, so that a file grown past it shows). The file was a
 * regular file by its metadata before it was opened (and opening follows no link), so a read
 * that stops short of the buffer is its end and needs no look at the descriptor; an empty read
 * is checked, since a file swapped meanwhile for a pipe or a device reads empty too.
 */
function readSmallFile(fd: number, buf: Buffer): Buffer | null {
  const got = readSync(fd, buf, 0, buf.length, null);
  if (got === 0) {
    const st = fstatSync(fd);
    return st.isFile() && st.size === 0 ? buf.subarray(0, 0) : null;
  }
  return got > fileLimit ? null : buf.subarray(0, got);
}

/** Reads files like the back end's folder reader: {path: text} for the paths that pass. */
export function readFolderFiles(root: string, paths: string[]): Record<string, string> {
  let realRoot: string;
  try {
    realRoot = realpathSync.native(root);
  } catch {
    return {};
  }
  const folderOf = realFolders(realRoot);
  // One buffer for every file: the text is decoded out of it before the next read.
  const buf = Buffer.allocUnsafe(fileLimit + 1);
  const inside = realRoot.endsWith(sep) ? realRoot : realRoot + sep;
  const out: Record<string, string> = {};
  for (const p of paths.slice(0, readLimit)) {
    if (typeof p !== 'string' || isSensitiveFile(p) || p === '' || p.includes('\\')) continue;
    const parts = p.split('/');
    if (p.startsWith('/') || /^[A-Za-z]:/.test(p) || parts[0] === '.' || parts.includes('..'))
      continue;
    // A path ending in "/" names a folder, never a file.
    if (p.endsWith('/') || Object.hasOwn(out, p)) continue;
    // Only empty and "." parts are left to normalise (".." and leading "/" are refused above).
    const abs = sep === '/' && !oddPart.test(p) ? inside + p : join(realRoot, p);
    const fd = openInside(realRoot, abs, folderOf);
    if (fd === null) continue;
    try {
      const bytes = readSmallFile(fd, buf);
      if (bytes === null) continue;
      const text = strictUtf8.decode(bytes);
      if (!text.includes('\u0000')) out[p] = text;
    } catch {
      continue;
    } finally {
      closeSync(fd);
    }
  }
  return out;
}

/** The folder as a source for the reading plan. */
export function diskSource(root: string): RepoSource {
  return {
    tree: async () => walkFolder(root),
    read: async (paths, progress) => {
      const answer = readFolderFiles(root, paths);
      progress?.(paths.length);
      return answer;
    },
  };
}
