// The program's own zip writer for the carousel archive: entries stored as they are (no
// compression, no extra fields), dated with the archive's time, names in UTF-8, and the CRC-32
// every reader checks. Sizes and offsets are 32-bit and counts 16-bit: an archive past those limits is refused
// rather than written with fields that overflow.

export interface ZipEntry {
  name: string;
  data: Uint8Array;
}

let table: Uint32Array | null = null;

function crcTable(): Uint32Array {
  if (table) return table;
  table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
}

/** The CRC-32 of the zip format (reflected 0xEDB88320, start 0xFFFFFFFF, inverted), unsigned. */
export function crc32(bytes: Uint8Array): number {
  const t = crcTable();
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = t[(c ^ bytes[i]!) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const localSize = 30;
const centralSize = 46;
const endSize = 22;
const utf8Flag = 0x0800;

/**
 * The MS-DOS time and date fields of a local time: two-second steps, years 1980 to 2107 (a time
 * outside them is held at the nearest end). A zero date is no day at all: readers show it as
 * the last day of 1979.
 */
export function dosDateTime(when: Date): { time: number; date: number } {
  const year = when.getFullYear();
  if (!Number.isFinite(year) || year < 1980) return { time: 0, date: (1 << 5) | 1 };
  if (year > 2107) return { time: (23 << 11) | (59 << 5) | 29, date: (127 << 9) | (12 << 5) | 31 };
  return {
    time: (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1),
    date: ((year - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate(),
  };
}

/**
 * The archive of `entries`, in order, every entry dated `when`, as an "application/zip" blob.
 * Throws when it cannot be written in the plain format: more than 65,535 entries, or sizes or
 * offsets past 4 GiB − 1.
 */
export function writeZip(entries: readonly ZipEntry[], when: Date = new Date()): Blob {
  const { time, date } = dosDateTime(when);
  if (entries.length > 0xffff) throw new Error('zip: too many entries');
  const encoder = new TextEncoder();
  const names = entries.map((e) => encoder.encode(e.name));
  const parts: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  entries.forEach((entry, i) => {
    const name = names[i]!;
    const crc = crc32(entry.data);
    const size = entry.data.length;
    if (name.length > 0xffff) throw new Error('zip: name too long');
    if (size > 0xffffffff || offset > 0xffffffff) throw new Error('zip: too big');

    const local = new Uint8Array(localSize + name.length);
    const l = new DataView(local.buffer);
    l.setUint32(0, 0x04034b50, true);
    l.setUint16(4, 20, true);
    l.setUint16(6, utf8Flag, true);
    l.setUint16(8, 0, true);
    l.setUint16(10, time, true);
    l.setUint16(12, date, true);
    l.setUint32(14, crc, true);
    l.setUint32(18, size, true);
    l.setUint32(22, size, true);
    l.setUint16(26, name.length, true);
    l.setUint16(28, 0, true);
    local.set(name, localSize);
    parts.push(local, entry.data);

    const head = new Uint8Array(centralSize + name.length);
    const c = new DataView(head.buffer);
    c.setUint32(0, 0x02014b50, true);
    c.setUint16(4, 20, true);
    c.setUint16(6, 20, true);
    c.setUint16(8, utf8Flag, true);
    c.setUint16(10, 0, true);
    c.setUint16(12, time, true);
    c.setUint16(14, date, true);
    c.setUint32(16, crc, true);
    c.setUint32(20, size, true);
    c.setUint32(24, size, true);
    c.setUint16(28, name.length, true);
    // Extra, comment, disk, internal and external attributes stay 0.
    c.setUint32(42, offset, true);
    head.set(name, centralSize);
    central.push(head);

    offset += local.length + size;
  });
  const directorySize = central.reduce((sum, h) => sum + h.length, 0);
  if (offset > 0xffffffff || directorySize > 0xffffffff) throw new Error('zip: too big');

  const end = new Uint8Array(endSize);
  const e = new DataView(end.buffer);
  e.setUint32(0, 0x06054b50, true);
  e.setUint16(8, entries.length, true);
  e.setUint16(10, entries.length, true);
  e.setUint32(12, directorySize, true);
  e.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end] as BlobPart[], { type: 'application/zip' });
}
