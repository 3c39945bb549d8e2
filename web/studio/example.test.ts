import { describe, expect, it } from 'vitest';
import { requirementScenes } from '../player/requirement-scenes';
import { exampleModel } from './example';

describe('the example presentation', () => {
  // Its requirement document is Portuguese; an English session plays its scenes in English.
  it('plays its requirement scenes in each language', () => {
    const file = exampleModel(new Date(0));
    const pt = requirementScenes(file.model, 'pt', file.edits);
    const en = requirementScenes(file.model, 'en', file.edits);
    expect(pt.map((s) => s.title)).toEqual([
      'RF01 · Finalizar compra',
      'RF02 · Adicionar ao carrinho',
      'RF03 · Consultar pedidos',
    ]);
    expect(en.map((s) => s.title)).toEqual([
      'RF01 · Check out',
      'RF02 · Add to cart',
      'RF03 · Look up orders',
    ]);
    expect(pt[0]?.cast[0]?.name).toBe('Cliente');
    expect(en[0]?.cast[0]?.name).toBe('Customer');
    expect(pt[0]?.steps[0]).toBe('toca em Finalizar compra');
    expect(en[0]?.steps[0]).toBe('taps Check out');
    const ptSteps = pt.flatMap((s) => s.steps);
    const enSteps = en.flatMap((s) => s.steps);
    expect(enSteps).toHaveLength(ptSteps.length);
    enSteps.forEach((step, i) => expect(step).not.toBe(ptSteps[i]));
  });
});
