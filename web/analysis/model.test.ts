import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  countLanguages,
  isReadableModel,
  lineCount,
  projectModelKeys,
  unknownModelKeys,
  type ProjectModel,
} from './model';
import { componentOf } from './text/text';

// The same sound model is loaded by the back end's presentation check.
const soundPath = new URL('../../tests/fixtures/project-model/sound.json', import.meta.url);
const sound = (): ProjectModel => JSON.parse(readFileSync(soundPath, 'utf8')) as ProjectModel;

describe('the shared sound model', () => {
  it('is readable and uses only the model keys, in their order', () => {
    const m = sound();
    expect(isReadableModel(m)).toBe(true);
    expect(Object.keys(m)).toEqual([...projectModelKeys]);
    expect(unknownModelKeys(m as unknown as Record<string, unknown>)).toEqual([]);
  });

  it('refers only to components and actors that exist', () => {
    const m = sound();
    const ids = new Set(m.components.map((c) => c.id));
    expect(ids.size).toBe(m.components.length);
    for (const d of m.dependencies)
      expect(ids.has(d.from) && ids.has(d.to) && d.from !== d.to).toBe(true);
    for (const e of m.endpoints) expect(componentOf(e.file, m.components)?.id).toBe(e.component);
    for (const x of m.externals) for (const u of x.usedBy) expect(ids.has(u)).toBe(true);
  });
});

describe('isReadableModel', () => {
  const without = (key: string) => {
    const m = sound() as unknown as Record<string, unknown>;
    delete m[key];
    return m;
  };
  it.each([
    ['no pages or guides', () => without('guides'), true],
    ['version 2', () => ({ ...sound(), version: 2 }), false],
    ['summary as text', () => ({ ...sound(), summary: 'x' }), false],
    ['no flows', () => without('flows'), false],
    [
      'a component without id',
      () => ({ ...sound(), components: [{ name: 'x', summary: { pt: '', en: '' } }] }),
      false,
    ],
    ['a broken scene', () => ({ ...sound(), flows: [{ id: 'x' }] }), false],
    ['a broken automatic scene', () => ({ ...sound(), automatic: [{}] }), false],
    ['a malformed problem', () => ({ ...sound(), authored: { problems: [{ where: 1 }] } }), false],
    ['an array', () => [], false],
  ])('%s', (_n, make, ok) => expect(isReadableModel(make())).toBe(ok));

  it('names the keys outside the sixteen', () => {
    expect(unknownModelKeys({ ...sound(), extra: 1, __proto__x: 2 })).toEqual([
      'extra',
      '__proto__x',
    ]);
  });
});

describe('stats helpers', () => {
  it.each([
    ['', 0],
    ['a', 1],
    ['a\n', 2],
    ['a\nb\nc', 3],
  ])('lineCount(%j)', (t, n) => expect(lineCount(t)).toBe(n));

  it('counts languages by extension, most first, ties by name, at most six', () => {
    const paths = [
      'a.ts',
      'b.TSX',
      'c.js',
      'd.py',
      'e.go',
      'f.rb',
      'g.php',
      'h.cs',
      'i.kt',
      'README.md',
      'x.d',
    ];
    expect(countLanguages(paths)).toEqual([
      { name: 'TypeScript', files: 2 },
      { name: 'C#', files: 1 },
      { name: 'Go', files: 1 },
      { name: 'JavaScript', files: 1 },
      { name: 'Kotlin', files: 1 },
      { name: 'PHP', files: 1 },
    ]);
  });
});
