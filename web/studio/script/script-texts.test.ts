import { describe, expect, it } from 'vitest';
import { checkedText, placeLabel } from './script-texts';

describe('script texts', () => {
  it.each([
    [1, 1, 'pt', '1 arquivo citado encontrado no repositório, 1 não encontrado.'],
    [1, 1, 'en', '1 cited file found in the repo, 1 not found.'],
    [3, 0, 'pt', '3 arquivos citados encontrados no repositório.'],
    [0, 2, 'pt', '0 arquivos citados encontrados no repositório, 2 não encontrados.'],
  ] as const)('%i verified and %i unverified in %s', (v, u, lang, text) => {
    expect(checkedText(v, u, lang)).toBe(text);
  });

  it('names places by list and position', () => {
    expect(placeLabel('scenes[0].steps[5].action', 'pt')).toBe('Cena 1, passo 6');
    expect(placeLabel('scenes[0].steps[5].action', 'en')).toBe('Scene 1, step 6');
    expect(placeLabel('about', 'en')).toBe('');
  });
});
