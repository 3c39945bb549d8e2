import { describe, expect, it } from 'vitest';
import schema from '../../assets/schema/brindlecote-1.json';
import { actorRoles, stepActions } from '../scene';
import { readBilingual, readRepoPath, schemaAddress, scriptCandidates } from './scriptFormat';

const blob = (path: string) => ({ path, type: 'blob', size: 10 });

describe('script file', () => {
  it('looks for the script at the root, in .brindlecote, then one level in apps/ or packages/', () => {
    const tree = [
      'packages/web/brindlecote.json',
      'apps/api/brindlecote.json',
      'apps/api/src/brindlecote.json',
      '.brindlecote/brindlecote.json',
      'brindlecote.json',
    ].map(blob);
    expect(scriptCandidates([...tree, { path: 'apps/x/brindlecote.json', type: 'tree' }])).toEqual([
      'brindlecote.json',
      '.brindlecote/brindlecote.json',
      'apps/api/brindlecote.json',
      'packages/web/brindlecote.json',
    ]);
    expect(scriptCandidates('nope' as unknown as unknown[])).toEqual([]);
  });

  it.each([
    ['string serves both', 'Loja', 28, { pt: 'Loja', en: 'Loja' }],
    ['English only', { en: 'Shop' }, 28, { pt: 'Shop', en: 'Shop' }],
    [
      'control chars and runs of blanks',
      { pt: 'a\u0000\tb\n\nc', en: '' },
      28,
      { pt: 'a b c', en: 'a b c' },
    ],
    [
      'cut at a word',
      'Uma parte com um nome comprido demais',
      28,
      { pt: 'Uma parte com um nome…', en: 'Uma parte com um nome…' },
    ],
    ['empty both', { pt: ' ', en: '' }, 28, null],
    ['other type', 12, 28, null],
  ])('bilingual text: %s', (_name, value, limit, expected) => {
    expect(readBilingual(value, limit)).toEqual(expected);
  });

  it.each([
    ['./src/api/', { kind: 'ok', path: 'src/api' }],
    ['src\\lib\\x.ts', { kind: 'ok', path: 'src/lib/x.ts' }],
    ['/etc/passwd', { kind: 'refused', path: '/etc/passwd' }],
    ['C:/x', { kind: 'refused', path: 'C:/x' }],
    ['a/../b', { kind: 'refused', path: 'a/../b' }],
    ['./', { kind: 'refused', path: '' }],
    ['  ', { kind: 'blank' }],
    [7, { kind: 'blank' }],
  ])('repository path %j', (value, expected) => {
    expect(readRepoPath(value)).toEqual(expected);
  });

  it('schema names the same roles, actions and address as the reader and writer', () => {
    const defs = schema.$defs;
    expect(schema.$id).toBe(schemaAddress);
    expect(defs.part.properties.role.enum).toEqual(actorRoles);
    expect(defs.character.properties.role.enum).toEqual(actorRoles);
    expect(defs.step.properties.action.enum).toEqual(stepActions);
    expect(defs.part.properties.name.oneOf[0]).toEqual({ type: 'string', maxLength: 28 });
  });
});
