// A folder on disk as a source for the reading plan, for the measuring tool: lists it the way
// the desktop back end's folder tree does (ignore files honoured, ".git" left out, links not
// followed, at most 60,000 entries) and reads files under the back end's folder-reader rules
// (confined to the folder, no sensitive files, at most 204,800 bytes, strict UTF-8, no NUL,
// at most 1,000 paths per read).
import {
  closeSync,
  constants,
  existsSync,
  fstatSync,
  lstatSync,
  openSync,
  readFileSync,
  readSync,
  readdirSync,
  realpathSync,
  type Dirent,
  type Stats,
} from 'node:fs';
import { homedir } from 'node:os';
import { basename, dirname, join, relative, sep } from 'node:path';
import ignore, { type Ignore } from 'ignore';
import type { RepoSource } from '../analysis/pipeline/readingPlan';

export const treeLimit = 60_000;
export const readLimit = 1_000;
export const fileLimit = 204_800;

export interface TreeEntry {
  path: string;
  type: 'tree' | 'blob';
  size: number;
}

/**
 * An entry of the listing. A file's size is looked up on first use: the file choice needs the
 * sizes of the few files it may read only, and on large trees one metadata call per file costs
 * more than the whole analysis. Folders and files share one shape, so that the readers going
 * through tens of thousands of entries see only one.
 */
class ListedEntry implements TreeEntry {
  readonly #folder: string;
  readonly #name: string;
  readonly #seen: Map<string, Stats> | null;
  #size: number;
  constructor(
    readonly path: string,
    readonly type: 'tree' | 'blob',
    folder: string,
    name: string,
    seen: Map<string, Stats> | null,
  ) {
    this.#folder = folder;
    this.#name = name;
    this.#seen = seen;
    this.#size = type === 'tree' ? 0 : -1;
  }
  get size(): number {
    if (this.#size < 0) {
      try {
        const st = lstatSync(`${this.#folder}/${this.#name}`);
        this.#seen?.set(this.path, st);
        this.#size = st.size;
      } catch {
        this.#size = 0;
      }
    }
    return this.#size;
  }
  toJSON(): TreeEntry {
    return { path: this.path, type: this.type, size: this.size };
  }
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

function readText(path: string): string | null {
  // Most of the files asked for (ignore files of every folder above the root, the user's
  // excludes) are not there, and a failed read costs a thrown error: several times a look.
  if (!existsSync(path)) return null;
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return null;
  }
}

/** The user's global excludes file: core.excludesfile of ~/.gitconfig, else git/ignore. */
function globalExcludes(): string | null {
  const home = homedir();
  const config = readText(join(home, '.gitconfig'));
  if (config) {
    let section = '';
    for (const raw of config.split('\n')) {
      const line = raw.trim();
      const head = /^\[([^\]]+)\]$/.exec(line);
      if (head) section = head[1]!.trim().toLowerCase();
      const kv = /^excludesfile\s*=\s*(.+)$/i.exec(line);
      if (section === 'core' && kv) {
        const value = kv[1]!.trim().replace(/^"|"$/g, '');
        return value.startsWith('~/') ? join(home, value.slice(2)) : value;
      }
    }
  }
  const base = process.env.XDG_CONFIG_HOME || join(home, '.config');
  return join(base, 'git', 'ignore');
}

interface Level {
  /** Folder the rules are relative to, as a path relative to the walked root ('' = root); null above it. */
  prefix: string | null;
  /** Absolute folder of the rules, for levels above the root. */
  abs: string;
  rules: Ignore[];
}

function rulesOf(folder: string, names?: ReadonlySet<string>): Ignore[] {
  const out: Ignore[] = [];
  for (const name of ['.gitignore', '.ignore']) {
    if (names && !names.has(name)) continue;
    const text = readText(join(folder, name));
    if (text !== null) out.push(ignore({ allowRelativePaths: true }).add(text));
  }
  return out;
}

/** Whether `rel` (relative to the root, "/" separated) is left out by the levels in force. */
function ignored(levels: Level[], root: string, rel: string, isDir: boolean): boolean {
  let state = false;
  for (const level of levels) {
    let sub: string;
    if (level.prefix === null) sub = relative(level.abs, join(root, rel)).split(sep).join('/');
    else if (level.prefix === '') sub = rel;
    else if (rel.startsWith(level.prefix + '/')) sub = rel.slice(level.prefix.length + 1);
    else continue;
    if (sub === '' || sub.startsWith('..')) continue;
    const probe = isDir ? sub + '/' : sub;
    for (const r of level.rules) {
      const t = r.test(probe);
      if (t.ignored) state = true;
      else if (t.unignored) state = false;
    }
  }
  return state;
}

/** The ignore levels in force at the root: global excludes, the exclude file, folders above. */
function rootLevels(root: string): Level[] {
  const levels: Level[] = [];
  // Lowest precedence first: global excludes, the repository's exclude file, then the ignore
  // files of the folders above the root (outermost first); the root and below come later.
  const global = globalExcludes();
  const globalText = global ? readText(global) : null;
  if (globalText)
    levels.push({
      prefix: '',
      abs: root,
      rules: [ignore({ allowRelativePaths: true }).add(globalText)],
    });
  const exclude = readText(join(root, '.git', 'info', 'exclude'));
  if (exclude)
    levels.push({
      prefix: '',
      abs: root,
      rules: [ignore({ allowRelativePaths: true }).add(exclude)],
    });
  const above: Level[] = [];
  for (let dir = dirname(root); ; dir = dirname(dir)) {
    const rules = rulesOf(dir);
    if (rules.length > 0) above.unshift({ prefix: null, abs: dir, rules });
    if (dirname(dir) === dir) break;
  }
  levels.push(...above);
  return levels;
}

/**
 * Lists a folder like the back end's folder tree, in its walk order: [entries, truncated]. The
 * metadata of the files whose size is asked for goes to `seen`, keyed by path.
 */
export function walkFolder(
  root: string,
  seen: Map<string, Stats> | null = null,
): { entries: TreeEntry[]; truncated: boolean } {
  const entries: TreeEntry[] = [];
  let truncated = false;
  // Folders below the root by plain joining: the parts are names read from the disk.
  const top = join(root);
  const base = top.endsWith('/') ? top : `${top}/`;
  // Depth-first, each folder right before its contents; stops at the first entry past the cap.
  const walk = (rel: string, active: Level[]): boolean => {
    const abs = rel === '' ? root : base + rel;
    let list: Dirent[];
    try {
      list = readdirSync(abs, { withFileTypes: true });
    } catch {
      return true;
    }
    const own = rulesOf(abs, new Set(list.map((d) => d.name)));
    const here = own.length > 0 ? [...active, { prefix: rel, abs, rules: own }] : active;
    for (const d of list) {
      if (d.name === '.git') continue;
      const path = rel === '' ? d.name : `${rel}/${d.name}`;
      const isDir = d.isDirectory();
      if (here.length > 0 && ignored(here, root, path, isDir)) continue;
      if (entries.length >= treeLimit) {
        truncated = true;
        return false;
      }
      if (isDir) {
        entries.push(new ListedEntry(path, 'tree', abs, d.name, seen));
        if (!walk(path, here)) return false;
        continue;
      }
      entries.push(new ListedEntry(path, 'blob', abs, d.name, seen));
    }
    return true;
  };
  walk('', rootLevels(root));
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
  known: Stats | undefined,
): number | null {
  const folder = folderOf(dirname(abs));
  if (folder === null) return null;
  const inside = realRoot.endsWith(sep) ? realRoot : realRoot + sep;
  try {
    let real = folder + sep + basename(abs);
    let st = known ?? lstatSync(real);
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

/**
 * Reads files like the back end's folder reader: {path: text} for the paths that pass.
 * `seen` holds metadata the listing already read, by path; the size is checked again by
 * what the read gives.
 */
export function readFolderFiles(
  root: string,
  paths: string[],
  seen: ReadonlyMap<string, Stats> | null = null,
): Record<string, string> {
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
    const fd = openInside(realRoot, abs, folderOf, seen?.get(p));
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
  const seen = new Map<string, Stats>();
  return {
    tree: async () => walkFolder(root, seen),
    read: async (paths, progress) => {
      const answer = readFolderFiles(root, paths, seen);
      progress?.(paths.length);
      return answer;
    },
  };
}
