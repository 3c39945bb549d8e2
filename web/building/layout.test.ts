// The building's staging, planning, street, facade, camera and release modules are pure: they
// import no package (no React, no three) and none of the building's components, so they test and
// bench without a canvas. The walk planner and story builder stand on nothing else at all.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { importsOf as importsBelow, modulesBelow } from '../cli/moduleImports';

const root = dirname(fileURLToPath(import.meta.url));
const pureFolders = ['planner', 'staging', 'street', 'facade', 'camera', 'release'];
const modules = modulesBelow(root).filter((file) =>
  pureFolders.some((folder) => file.startsWith(`${folder}/`)),
);

/** What a module imports: a path below building/ ('../…' when outside it), or a package. */
const importsOf = (file: string): string[] => importsBelow(root, file);

describe('the building’s pure modules', () => {
  it('exist', () => {
    expect(modules.length).toBeGreaterThan(10);
  });

  it('import no package and only each other and the project model’s types', () => {
    const allowedOutside = ['../analysis/model', '../analysis/scene'];
    const wrong = modules.flatMap((file) =>
      importsOf(file)
        .filter((target) =>
          target.startsWith('package ') || target.startsWith('..')
            ? !allowedOutside.includes(target)
            : !pureFolders.some((folder) => target.startsWith(`${folder}/`)),
        )
        .map((target) => `${file} → ${target}`),
    );
    expect(wrong).toEqual([]);
  });

  it('leave the walk planner and the story builder standing on nothing else', () => {
    const wrong = modules
      .filter((file) => file.startsWith('planner/'))
      .flatMap((file) =>
        importsOf(file)
          .filter((target) => !target.startsWith('planner/'))
          .map((target) => `${file} → ${target}`),
      );
    expect(wrong).toEqual([]);
  });
});
