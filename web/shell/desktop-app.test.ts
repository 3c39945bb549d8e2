// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { initialLang } from './desktop-app';

describe('initialLang', () => {
  afterEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it.each<[string | null, string[], 'pt' | 'en']>([
    ['pt', ['en-US'], 'pt'],
    ['en', ['pt-BR'], 'en'],
    ['fr', ['pt-PT'], 'pt'], // anything else stored is ignored
    ['PT', ['en-GB'], 'en'],
    [null, ['PT-br'], 'pt'], // Portuguese of any country, any case
    [null, ['pt'], 'pt'],
    [null, ['es-ES', 'pt-BR'], 'en'],
    [null, [], 'en'],
  ])('stored %s, browser %j: %s', (stored, languages, expected) => {
    if (stored !== null) localStorage.setItem('lang', stored);
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(languages);
    expect(initialLang()).toBe(expected);
  });

  it('falls back to the browser when the storage is unavailable', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('off');
    });
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['pt-BR']);
    expect(initialLang()).toBe('pt');
  });
});
