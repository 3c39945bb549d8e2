// The analyser runs the same in Node, the page and a worker: nothing under analysis/ may import
// a module from outside it (the shell's bridge, the studio, React), and the stage folders import
// one another only downwards.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { readImports } from './readers/imports';

const root = dirname(fileURLToPath(import.meta.url));
const modules = readdirSync(root, { recursive: true, encoding: 'utf8' })
  .filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f) && !f.includes('__fixtures__'))
  .map((f) => f.split('\\').join('/'));

/** What each module imports: a path below analysis/ ('../…' when outside it), or a package. */
const importsOf = (file: string): string[] =>
  readImports(file, readFileSync(join(root, file), 'utf8')).map(({ spec }) =>
    spec.startsWith('.')
      ? relative(root, join(root, dirname(file), spec))
          .split('\\')
          .join('/')
      : `package ${spec}`,
  );

describe('the analyser’s layout', () => {
  it('imports nothing from outside its folder and no package', () => {
    const outside = modules.flatMap((file) =>
      importsOf(file)
        .filter((target) => target.startsWith('..') || target.startsWith('package '))
        .map((target) => `${file} → ${target}`),
    );
    expect(outside).toEqual([]);
  });

  // A stage may use the ones before it, never one after it.
  const order = ['text', 'readers', 'story', 'script', 'requirements', 'pipeline'];
  it.each(order)('%s imports no later stage', (stage) => {
    const later = order.slice(order.indexOf(stage) + 1);
    const wrong = modules
      .filter((file) => file.startsWith(`${stage}/`))
      .flatMap((file) =>
        importsOf(file)
          .filter((target) => later.some((l) => target.startsWith(`${l}/`)))
          .map((target) => `${file} → ${target}`),
      );
    expect(wrong).toEqual([]);
  });
});
