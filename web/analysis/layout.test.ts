// The analyser runs the same in Node, the page and a worker: nothing under analysis/ may import
// a module from outside it (the shell's bridge, the studio, React), and the stage folders import
// one another only downwards.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { importsOf as importsBelow, modulesBelow } from '../cli/moduleImports';

const root = dirname(fileURLToPath(import.meta.url));
const modules = modulesBelow(root);

/** What each module imports: a path below analysis/ ('../…' when outside it), or a package. */
const importsOf = (file: string): string[] => importsBelow(root, file);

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
