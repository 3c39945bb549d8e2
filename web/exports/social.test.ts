import { describe, expect, it } from 'vitest';
import type { ShareKit } from './requests';
import { captionText, carouselSlides } from './social';

const full: ShareKit = {
  lang: 'pt',
  project: 'acme/loja-virtual',
  name: 'Ação rápida!',
  does: 'Fecha o pedido num toque',
  why: 'Ninguém gosta de esperar',
  use: ['Abra o carrinho', 'Toque em "comprar"'],
  steps: [{ who: 'Cliente', text: 'pede', color: '#ff0000' }],
  cta: 'Fale com a gente',
  link: 'https://acme.example/contato',
};

const bare: ShareKit = {
  ...full,
  lang: 'en',
  project: 'Loja',
  does: '',
  why: '',
  use: [],
  steps: [],
  cta: '',
  link: '',
};

describe('captionText', () => {
  it('writes every block of a full kit, separated by empty lines', () => {
    expect(captionText(full)).toBe(
      [
        'Ação rápida!: Fecha o pedido num toque',
        '🎯 Ninguém gosta de esperar',
        '👆 Como usar:\n1. Abra o carrinho\n2. Toque em "comprar"',
        'Fale com a gente 👉 https://acme.example/contato',
        '#lojavirtual #acaorapida #tecnologia #automacao #produtividade',
      ].join('\n\n'),
    );
  });

  it('leaves out empty blocks and falls back to the default call to action', () => {
    expect(captionText(bare)).toBe(
      [
        'Ação rápida!',
        'Want this working in your business?',
        '#loja #acaorapida #tech #automation #productivity',
      ].join('\n\n'),
    );
  });

  it('lists a hashtag once when the project and the feature slug agree', () => {
    const text = captionText({ ...bare, project: 'owner/Tech', name: 'tech' });
    expect(text.split('\n\n').pop()).toBe('#tech #automation #productivity');
  });
});

describe('carouselSlides', () => {
  it.each([
    ['a kit without why, use and steps', bare, 2],
    ['a kit with all of them', full, 5],
    ['a kit with only steps', { ...bare, steps: full.steps }, 3],
  ])('%s makes %s slides', (_, kit, n) => {
    expect(carouselSlides(kit)).toHaveLength(n);
  });
});
