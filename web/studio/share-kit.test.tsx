// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { exampleModel } from './example';
import { loadCallToAction, saveCallToAction, shareKit, useCallToAction } from './share-kit';

function Shown({ project }: { project: string }) {
  const [pair] = useCallToAction(project);
  return <p>{pair.cta}</p>;
}

describe('call to action', () => {
  afterEach(() => {
    cleanup();
    localStorage.clear();
  });

  it('is stored under the lower-cased project name and read back in any case', () => {
    saveCallToAction('Acme/Shop', { cta: 'Fale com a gente', link: 'https://acme.example' });
    expect(localStorage.getItem('social:cta:acme/shop')).not.toBeNull();
    expect(loadCallToAction('acme/shop')).toEqual({
      cta: 'Fale com a gente',
      link: 'https://acme.example',
    });
  });

  it('reads empty texts for unreadable or odd values', () => {
    localStorage.setItem('social:cta:x', '{"cta": 3');
    expect(loadCallToAction('x')).toEqual({ cta: '', link: '' });
    localStorage.setItem('social:cta:x', '{"cta": 3, "link": "ok"}');
    expect(loadCallToAction('x')).toEqual({ cta: '', link: 'ok' });
  });

  it('shows a change made elsewhere (the AI) in every open view without reloading', () => {
    render(<Shown project="acme/shop" />);
    act(() => saveCallToAction('acme/shop', { cta: 'Agende uma demonstração', link: '' }));
    expect(screen.getByText('Agende uma demonstração')).toBeTruthy();
  });
});

describe('shareKit', () => {
  const { model } = exampleModel(new Date('2026-12-01T12:00:00Z'));
  const guide = model.guides![0]!;
  const scene = model.flows.find((f) => f.id === guide.scene);

  it('gathers the guide, its scene steps and the trimmed call to action', () => {
    const kit = shareKit(
      guide,
      scene,
      'exemplo/mercado',
      'en',
      { cta: ' Buy now ', link: ' x.example ' },
      () => '#123456',
    );
    expect(kit).toMatchObject({
      lang: 'en',
      project: 'exemplo/mercado',
      name: 'Check out',
      cta: 'Buy now',
      link: 'x.example',
    });
    expect(kit.use).toHaveLength(3);
    expect(kit.steps.length).toBe(scene?.steps.length);
    expect(kit.steps[0]).toMatchObject({ color: '#123456' });
    // Each step names who does it and, when it is someone else, who it is done to.
    const name = (id: string) => scene!.actors.find((a) => a.id === id)!.name.en;
    expect(kit.steps.map((s) => [s.who, s.whom])).toEqual(
      scene!.steps.map((s) => [name(s.from), s.to === s.from ? undefined : name(s.to)]),
    );
  });

  it('gives no steps for a guide without a scene', () => {
    expect(shareKit(guide, undefined, 'p', 'pt', { cta: '', link: '' }).steps).toEqual([]);
  });
});
