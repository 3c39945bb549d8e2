// What the page's modules import, read with the analyser's own import reader, for the tests that
// keep a folder's layout (which folders may use which, and that pure modules use no package).

import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { readImports } from '../analysis/readers/imports';

/** Every module below root ('/'-separated paths), leaving out tests and fixtures. */
export function modulesBelow(root: string): string[] {
  return readdirSync(root, { recursive: true, encoding: 'utf8' })
    .filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f) && !f.includes('__fixtures__'))
    .map((f) => f.split('\\').join('/'));
}

/** What a module imports: a path relative to root ('../…' when outside it), or "package <name>". */
export function importsOf(root: string, file: string): string[] {
  return readImports(file, readFileSync(join(root, file), 'utf8')).map(({ spec }) =>
    spec.startsWith('.')
      ? relative(root, join(root, dirname(file), spec))
          .split('\\')
          .join('/')
      : `package ${spec}`,
  );
}
