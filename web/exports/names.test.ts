import { describe, expect, it } from 'vitest';
import {
  carouselFileName,
  deckFileName,
  featureSlug,
  shortVideoFileName,
  videoFileName,
} from './names';

describe('file names', () => {
  it.each([
    ['Loja Virtual · commits', 'pt', 'mp4', 'Loja-Virtual-commits-apresentacao.mp4'],
    ['Relatório de vendas', 'en', 'webm', 'Relatorio-de-vendas-presentation.webm'],
    ['\u0301´`^~ ·—!', 'pt', 'mp4', 'brindlecote-apresentacao.mp4'],
    ['--a..b_c--', 'en', 'mp4', 'a..b_c-presentation.mp4'],
  ] as const)('video of %j (%s)', (title, lang, ext, name) => {
    expect(videoFileName(title, lang, ext)).toBe(name);
  });

  it.each([
    ['Relatório de vendas', 'pt', 'Relatorio-de-vendas-apresentacao.pptx'],
    ['★ ✓ !!', 'pt', 'deck-apresentacao.pptx'],
    ['Shop / API', 'en', 'Shop-API-presentation.pptx'],
  ] as const)('deck of %j (%s)', (title, lang, name) => {
    expect(deckFileName(title, lang)).toBe(name);
  });

  it.each([
    ['Ação rápida!', 'acao-rapida'],
    ['!!!', 'funcionalidade'],
    ['', 'funcionalidade'],
    ['snake_case Name', 'snake_case-name'],
    ['a'.repeat(60), 'a'.repeat(40)],
    // The cut comes after the ends are trimmed, so a cut may end on a dash.
    [`${'b'.repeat(39)} c`, `${'b'.repeat(39)}-`],
  ])('slug of %j', (name, slug) => {
    expect(featureSlug(name)).toBe(slug);
  });

  it('names the short video and the carousel after the slug, in the language', () => {
    expect(shortVideoFileName('Ação rápida!', 'pt', 'mp4')).toBe('acao-rapida-video-curto.mp4');
    expect(shortVideoFileName('Ação rápida!', 'en', 'webm')).toBe('acao-rapida-short.webm');
    expect(carouselFileName('Ação rápida!', 'pt')).toBe('acao-rapida-carrossel.zip');
    expect(carouselFileName('!!!', 'en')).toBe('funcionalidade-carousel.zip');
  });
});
