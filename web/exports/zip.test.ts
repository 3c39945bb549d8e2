import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { crc32, dosDateTime, writeZip } from './zip';

const bytes = (text: string) => new TextEncoder().encode(text);

describe('crc32', () => {
  it.each([
    ['', 0],
    ['abc', 0x352441c2],
    ['123456789', 0xcbf43926],
    ['The quick brown fox jumps over the lazy dog', 0x414fa339],
  ])('of %j is its zip checksum', (text, crc) => {
    expect(crc32(bytes(text))).toBe(crc);
  });

  it('is unsigned for checksums with the top bit set', () => {
    expect(crc32(new Uint8Array([0xff]))).toBe(0xff000000);
  });
});

describe('writeZip', () => {
  it('lays out one 3-byte entry in 111 bytes with the directory at its offset', async () => {
    const zip = writeZip([{ name: 'a.txt', data: bytes('abc') }]);
    expect(zip.type).toBe('application/zip');
    const data = new Uint8Array(await zip.arrayBuffer());
    expect(data.length).toBe(30 + 5 + 3 + 46 + 5 + 22);
    const view = new DataView(data.buffer);
    expect(view.getUint32(0, true)).toBe(0x04034b50);
    expect(view.getUint16(6, true)).toBe(0x0800);
    expect(view.getUint32(14, true)).toBe(0x352441c2);
    expect(view.getUint32(38, true)).toBe(0x02014b50);
    const end = data.length - 22;
    expect(view.getUint32(end, true)).toBe(0x06054b50);
    expect(view.getUint16(end + 8, true)).toBe(1);
    expect(view.getUint16(end + 10, true)).toBe(1);
    expect(view.getUint32(end + 12, true)).toBe(51);
    expect(view.getUint32(end + 16, true)).toBe(38);
  });

  // Independent readers: unzip tests every entry's checksum, fflate reads names and contents back.
  const entries = [
    { name: 'relatório-1.png', data: new Uint8Array(4096).map((_, i) => (i * 7) & 0xff) },
    { name: 'b/empty.txt', data: new Uint8Array(0) },
    { name: 'legenda.txt', data: bytes('Olá 👋\n#tech') },
  ];

  it('is read back by unzip -t and by a JS zip reader, names in UTF-8', async () => {
    const data = new Uint8Array(await writeZip(entries).arrayBuffer());
    const dir = mkdtempSync(join(tmpdir(), 'zip-'));
    const file = join(dir, 'out.zip');
    writeFileSync(file, data);
    const report = execFileSync('unzip', ['-t', file], { encoding: 'utf8' });
    expect(report).toMatch(/No errors detected/);
    // Info-ZIP reads names of entries made on "MS-DOS" as code page 437 despite the UTF-8
    // flag, so only the ASCII names are compared here; the JS reader checks them all.
    const listing = execFileSync('unzip', ['-Z1', file], { encoding: 'utf8' });
    expect(listing.trim().split('\n').slice(1)).toEqual(entries.slice(1).map((e) => e.name));

    const read = unzipSync(data);
    expect(Object.keys(read)).toEqual(entries.map((e) => e.name));
    for (const e of entries) expect(read[e.name]).toEqual(e.data);
  });

  it("dates every entry with the archive's time, as unzip lists it", async () => {
    const when = new Date(2026, 11, 17, 14, 5, 31);
    const data = new Uint8Array(await writeZip(entries, when).arrayBuffer());
    const dir = mkdtempSync(join(tmpdir(), 'zip-'));
    const file = join(dir, 'dated.zip');
    writeFileSync(file, data);
    const listing = execFileSync('unzip', ['-l', file], { encoding: 'utf8' });
    const dates = listing.split('\n').filter((line) => /\.txt|\.png/.test(line));
    expect(dates).toHaveLength(entries.length);
    for (const line of dates) expect(line).toMatch(/(2026-12-17|12-17-2026) 14:05/);
  });

  it.each([
    [
      'a time in range, seconds in two-second steps',
      new Date(2026, 11, 17, 14, 5, 31),
      14,
      5,
      30,
      2026,
      12,
      17,
    ],
    [
      'before 1980: the first day the format has',
      new Date(1975, 5, 1, 10, 0, 0),
      0,
      0,
      0,
      1980,
      1,
      1,
    ],
    ['past 2107: the last moment it has', new Date(2200, 0, 1), 23, 59, 58, 2107, 12, 31],
    ['an invalid date: the first day', new Date(Number.NaN), 0, 0, 0, 1980, 1, 1],
  ])('writes the MS-DOS fields of %s', (_, when, h, m, sec, y, mon, d) => {
    const { time, date } = dosDateTime(when);
    expect([time >> 11, (time >> 5) & 63, (time & 31) * 2]).toEqual([h, m, sec]);
    expect([(date >> 9) + 1980, (date >> 5) & 15, date & 31]).toEqual([y, mon, d]);
  });

  it('writes an empty archive as the end record alone', async () => {
    const data = new Uint8Array(await writeZip([]).arrayBuffer());
    expect(data.length).toBe(22);
    expect(unzipSync(data)).toEqual({});
  });
});
