import { describe, expect, it } from 'vitest';
import type { ShareKit } from './requests';
import type { Ctx } from './draw';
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

/**
 * A drawing context that keeps the texts drawn, measuring every character as half the font's
 * size wide: enough to see what a slide says and where it wraps.
 */
function recordingContext(): { ctx: Ctx; texts: string[] } {
  const texts: string[] = [];
  const state: Record<string | symbol, unknown> = { font: '10px sans-serif' };
  const size = () => Number(/(\d+)px/.exec(String(state.font))?.[1] ?? 10);
  const ctx = new Proxy(state, {
    get: (target, key) => {
      if (key === 'fillText') return (text: string) => texts.push(text);
      if (key === 'measureText') return (text: string) => ({ width: text.length * size() * 0.5 });
      if (key === 'createLinearGradient') return () => ({ addColorStop: () => {} });
      if (key in target) return target[key];
      return () => {};
    },
    set: (target, key, value) => {
      target[key] = value;
      return true;
    },
  }) as unknown as Ctx;
  return { ctx, texts };
}

describe('the carousel slide of the steps inside', () => {
  const steps = (n: number) =>
    Array.from({ length: n }, (_, i) => ({
      who: i % 2 === 0 ? 'Checkout counter' : 'Doorman',
      whom: i % 2 === 0 ? 'Doorman' : 'Checkout counter',
      text: `what happens in step ${i + 1}, told in a line or two of text that wraps`,
      color: '#3f9c8f',
    }));
  const drawSteps = (kitSteps: ShareKit['steps']) => {
    const slides = carouselSlides({ ...bare, steps: kitSteps });
    const { ctx, texts } = recordingContext();
    slides[1]!(ctx, 170);
    return texts;
  };

  it('names both ends of a step, and one for a step done alone', () => {
    const texts = drawSteps([
      { who: 'Checkout counter', whom: 'Doorman', text: 'The doorman checks', color: '#000000' },
      { who: 'Doorman', text: 'The doorman looks it up', color: '#000000' },
    ]);
    expect(texts).toContain('1. Checkout counter → Doorman');
    expect(texts).toContain('2. Doorman');
    expect(texts).not.toContain('…');
  });

  it.each([
    ['a flow that fits', 3, false],
    ["a flow cut by the slide's room", 12, true],
  ])('%s ends with "…" only when cut', (_, n, cut) => {
    const texts = drawSteps(steps(n));
    const labels = texts.filter((t) => /^\d+\. /.test(t));
    expect(labels.length < n).toBe(cut);
    expect(texts.at(-1) === '…').toBe(cut);
  });
});
