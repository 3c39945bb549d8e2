import { describe, expect, it } from 'vitest';
import { helpTitles } from './help-titles';
import { foldText, helpTopics, searchHelp } from './help-topics';

const ids = (query: string, lang: 'pt' | 'en') => searchHelp(query, lang).map((t) => t.id);

describe('searchHelp', () => {
  it.each<[string, 'pt' | 'en', string[]]>([
    // accents are folded on both sides: "video" finds "vídeo"
    ['video', 'pt', ['exportar', 'funcionalidades']],
    ['vídeo', 'pt', ['exportar', 'funcionalidades']],
    ['  VÍDEO ', 'pt', ['exportar', 'funcionalidades']],
    ['ZIP', 'pt', ['funcionalidades']],
    ['empresa.db', 'en', ['empresa-backup']],
    ['firewall', 'en', ['empresa-servidor']],
    ['túnel', 'pt', ['empresa-fora-do-escritorio']],
    ['no such thing anywhere', 'en', []],
  ])('%j in %s', (query, lang, expected) => {
    expect(ids(query, lang)).toEqual(expected);
  });

  it('keeps every topic, in list order, for an empty query', () => {
    expect(ids('', 'en')).toEqual(Object.keys(helpTitles));
    expect(ids('   ', 'pt')).toHaveLength(14);
  });

  it('searches only the chosen language', () => {
    expect(ids('tunnel', 'pt')).toEqual([]);
    expect(ids('tunnel', 'en')).toEqual(['empresa-fora-do-escritorio']);
  });
});

describe('help topics', () => {
  it('have the same number of steps in both languages and the shared titles', () => {
    for (const topic of helpTopics) {
      expect(topic.pt.steps.length, topic.id).toBe(topic.en.steps.length);
      expect(topic.pt.title).toBe(helpTitles[topic.id].pt);
      expect(topic.en.title).toBe(helpTitles[topic.id].en);
    }
    expect(helpTopics[0]?.id).toBe('github-cli');
  });

  it('fold accents, case and surrounding blanks', () => {
    expect(foldText('  Ação Rápida À VÍDEO ')).toBe('acao rapida a video');
  });
});
