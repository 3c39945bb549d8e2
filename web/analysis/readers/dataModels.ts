// The data models declared in code (Django, SQLAlchemy, Prisma, Mongoose, Sequelize, TypeORM),
// each with the first fields that may be shown.

import { matchingCloses, scan, wordStart, type ScanMatch } from '../text/scan';
import { languageOf, lineFrom, lineIndex, stripComments } from '../text/text';
import { maxFields, objectWindow, fieldAllowed, pickFields, objectKeys } from './fields';

export interface DataModel {
  name: string;
  fields: string[];
  line: number;
}

const pythonBases = /\b(?:models\.Model|db\.Model|DeclarativeBase|Base|Model)\b/;
const prismaTypes = /^\s*(\w+)\s+(String|Int|Float|Boolean|DateTime|Decimal|BigInt|Json|Bytes)\b/;

function pythonModels(text: string): DataModel[] {
  const out: DataModel[] = [];
  const line = lineIndex(text);
  // A class statement starts a line: only the word at the start or after a line break is read.
  const nextClass = (from: number): number => {
    const i = text.indexOf('\nclass', from);
    return i < 0 ? -1 : i + 1;
  };
  for (let at = text.startsWith('class') ? 0 : nextClass(0); at >= 0; at = nextClass(at)) {
    const { line: first, end } = lineFrom(text, at);
    const head = /^class\s+(\w+)\s*\(([^)]*)\)\s*:/.exec(first);
    if (!head || !pythonBases.test(head[2] as string)) continue;
    const fields: string[] = [];
    // The lines after it, while they are blank or indented.
    for (let lineEnd = end; lineEnd < text.length;) {
      const next = lineFrom(text, lineEnd + 1);
      const l = next.line;
      lineEnd = next.end;
      if (l.trim() === '') continue;
      if (!/^\s/.test(l)) break;
      const django = /^\s+(\w+)\s*=\s*models\.(\w+)/.exec(l);
      const alchemy =
        /^\s+(\w+)\s*(?::[^=]*)?=\s*(?:(?:sa|sqlalchemy)\.)?(?:Column|mapped_column)\(/.exec(l);
      const m = django ?? alchemy;
      if (!m) continue;
      if (django && /^(ForeignKey|OneToOneField|ManyToManyField)$/.test(django[2] as string))
        continue;
      fields.push(m[1] as string);
    }
    out.push({ name: head[1] as string, fields: pickFields(fields), line: line(at) });
  }
  return out;
}

// Where each kind of declaration may start, and the whole declaration from there.
const mongooseModel = [
  /model\(/g,
  /model\(\s*['"](\w+)['"]\s*,\s*new\s+(?:mongoose\.)?Schema\(\s*\{/,
] as const;
const mongooseSchema = [
  /const|let|var/g,
  /(?:const|let|var)\s+(\w+)Schema\s*=\s*new\s+(?:mongoose\.)?Schema\(\s*\{/,
] as const;
const sequelizeDefine = [/\.define\(/g, /\.define\(\s*['"](\w+)['"]\s*,\s*\{/] as const;
const entityClass = [
  /@Entity/g,
  /@Entity\b(?:\([^)]*\))?\s*(?:export\s+)?(?:default\s+)?(?:abstract\s+)?class\s+(\w+)[^{]*\{/,
] as const;
const entityColumn = [
  /@(?:Column|PrimaryColumn|PrimaryGeneratedColumn)\b/g,
  /@(?:Column|PrimaryColumn|PrimaryGeneratedColumn)\b(?:\([^)]*\))?\s*(?:@\w+(?:\([^)]*\))?\s*)*(?:readonly\s+|public\s+|private\s+)?(\w+)[?!]?\s*:/,
] as const;

const modelWindow = 50_000;

/**
 * The fields of the schema blocks "model <Name> {" whose "{" stand at `opens` (closes as
 * `matchingCloses` gives them): the first 6 allowed names, each once, of the block's lines that
 * declare a field of a schema type. Each line of the text is read once, however many blocks
 * hold it; a block then looks only at the names its lines were found to give.
 */
function schemaFields(
  text: string,
  opens: readonly number[],
  closes: readonly number[],
): string[][] {
  if (opens.length === 0) return [];
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  const lineAt = (offset: number): number => {
    let lo = 0;
    let hi = starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if ((starts[mid] as number) <= offset) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  const allowed = new Map<string, boolean>();
  const allowedName = (from: number, to: number): string | null => {
    const name = prismaTypes.exec(text.slice(from, to))?.[1];
    if (name === undefined) return null;
    let ok = allowed.get(name);
    if (ok === undefined) {
      ok = fieldAllowed(name);
      allowed.set(name, ok);
    }
    return ok ? name : null;
  };
  const lineEnd = (l: number) =>
    l + 1 < starts.length ? (starts[l + 1] as number) - 1 : text.length;
  const names = starts.map((start, l) => allowedName(start, lineEnd(l)));
  return opens.map((open, k) => {
    const close = closes[k] as number;
    if (close < 0) return [];
    const first = lineAt(open);
    const last = lineAt(close);
    // The block's first and last lines are cut at its braces; a field line never holds "}", so
    // its last line reads as the whole line does.
    const head = allowedName(open + 1, first === last ? close : lineEnd(first));
    const fields = head === null ? [] : [head];
    for (let l = first + 1; l <= last && fields.length < maxFields; l++) {
      const name = names[l] as string | null;
      if (name !== null && !fields.includes(name)) fields.push(name);
    }
    return fields;
  });
}

function otherModels(text: string): DataModel[] {
  // Every declaration first, with where it starts: only the first of each name is kept (as
  // `readModels` keeps it), so the fields of the others are never read.
  const schemas = [...text.matchAll(/^model\s+(\w+)\s*\{/gm)];
  const objects: { index: number; open: number; name: string }[] = [];
  for (const { index, m } of scan(text, mongooseModel[0], mongooseModel[1], {
    window: 500,
  })) {
    objects.push({ index, open: index + m[0].length - 1, name: m[1] as string });
  }
  // Every declaration is a possible start; only a text that builds a schema can match.
  const withSchemas = text.includes('Schema(');
  for (const { index, m } of scan(withSchemas ? text : '', mongooseSchema[0], mongooseSchema[1], {
    before: wordStart,
    window: 500,
  })) {
    const n = m[1] as string;
    objects.push({
      index,
      open: index + m[0].length - 1,
      name: n.charAt(0).toUpperCase() + n.slice(1),
    });
  }
  for (const { index, m } of scan(text, sequelizeDefine[0], sequelizeDefine[1], {
    window: 500,
  })) {
    objects.push({ index, open: index + m[0].length - 1, name: m[1] as string });
  }
  const entities = scan(text, entityClass[0], entityClass[1], { window: 1000 });
  const firstAt = new Map<string, number>();
  const note = (name: string, at: number) => {
    const known = firstAt.get(name);
    if (known === undefined || at < known) firstAt.set(name, at);
  };
  for (const m of schemas) note(m[1] as string, m.index);
  for (const o of objects) note(o.name, o.index);
  for (const { index, m } of entities) note(m[1] as string, index);
  const kept = (name: string, at: number) => firstAt.get(name) === at;

  const out: { at: number; model: DataModel }[] = [];
  const line = lineIndex(text);
  const add = (at: number, name: string, fields: string[]) =>
    out.push({ at, model: { name, fields, line: line(at) } });
  // Blocks are often nested in hostile text: their closes are found together, in one pass.
  const schemaOpens = schemas.map((m) => m.index + m[0].length - 1);
  const schemaCloses = matchingCloses(text, schemaOpens, modelWindow);
  const keptSchemas = schemas.flatMap((m, k) => (kept(m[1] as string, m.index) ? [k] : []));
  const fields = schemaFields(
    text,
    keptSchemas.map((k) => schemaOpens[k] as number),
    keptSchemas.map((k) => schemaCloses[k] as number),
  );
  keptSchemas.forEach((k, i) => {
    const m = schemas[k] as RegExpExecArray;
    add(m.index, m[1] as string, fields[i] as string[]);
  });
  const objectCloses = matchingCloses(
    text,
    objects.map((o) => o.open),
    objectWindow,
  );
  objects.forEach((o, k) => {
    if (!kept(o.name, o.index)) return;
    add(o.index, o.name, pickFields(objectKeys(text, o.open, objectCloses[k] as number)));
  });
  const entityCloses = matchingCloses(
    text,
    entities.map(({ index, m }) => index + m[0].length - 1),
    modelWindow,
  );
  // The columns of the whole text, found once: a class's columns are those within its braces,
  // as a scan of its body alone finds them, unless a column read over the whole text runs
  // across one of its braces; only such a class is scanned on its own.
  const columns =
    entities.length > 0 && text.includes('Column')
      ? scan(text, entityColumn[0], entityColumn[1], { window: 1000 })
      : [];
  const columnAt = (offset: number): number => {
    let lo = 0;
    let hi = columns.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if ((columns[mid] as ScanMatch).index < offset) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  const ends = (c: ScanMatch | undefined) => (c === undefined ? -1 : c.index + c.m[0].length);
  entities.forEach(({ index, m }, k) => {
    if (!kept(m[1] as string, index)) return;
    const open = index + m[0].length - 1;
    const close = entityCloses[k] as number;
    let names: string[] = [];
    if (close >= 0) {
      const from = columnAt(open + 1);
      const to = columnAt(close);
      if (ends(columns[from - 1]) > open + 1 || ends(columns[to - 1]) > close) {
        const body = text.slice(open + 1, close);
        names = scan(body, entityColumn[0], entityColumn[1], { window: 1000 }).map(
          (f) => f.m[1] as string,
        );
      } else {
        for (let c = from; c < to; c++) names.push((columns[c] as ScanMatch).m[1] as string);
      }
    }
    add(index, m[1] as string, pickFields(names));
  });
  return out.sort((a, b) => a.at - b.at).map((x) => x.model);
}

/**
 * Whether a text holds a word every declaration of a model holds (none has a space, so blanking
 * comments cannot make one): a file without them has no model, and its comments need not be
 * blanked.
 */
const mayDeclareModel = (kind: string | null, text: string): boolean =>
  kind === 'py'
    ? text.includes('class')
    : text.includes('model') ||
      text.includes('Schema(') ||
      text.includes('.define(') ||
      text.includes('@Entity');

export function readModels(path: string, text: string): DataModel[] {
  const kind = languageOf(path);
  if (!mayDeclareModel(kind, text)) return [];
  const found =
    kind === 'py'
      ? pythonModels(stripComments(text, 'hash'))
      : otherModels(stripComments(text, 'slash'));
  if (found.length === 0) return found;
  const seen = new Set<string>();
  return found.filter((m) => {
    if (seen.has(m.name)) return false;
    seen.add(m.name);
    return true;
  });
}
