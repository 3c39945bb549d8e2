// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Guide, ProjectModel } from '../analysis/model';
import { orders } from '../player/__fixtures__/scenes';
import { featuresTexts, FeaturesTab, searchRequirements } from './features-tab';
import { studioNeighbours } from './tab-registry';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const text = (s: string) => ({ en: s, pt: s });
const guide = (name: string, scene: string | null): Guide => ({
  name: text(name),
  does: text(`${name} does`),
  why: null,
  use: [],
  via: 'button',
  ref: null,
  scene,
});

const model = { repo: { owner: 'acme', name: 'shop' } } as unknown as ProjectModel;

function show(guides: Guide[]) {
  const play = vi.fn();
  const short = vi.fn();
  render(
    <FeaturesTab
      lang="en"
      requirements={undefined}
      model={model}
      guides={guides}
      flows={[orders]}
      project="acme/shop"
      play={play}
      short={short}
    />,
  );
  return { play, short };
}

describe('FeaturesTab', () => {
  it('shows a guide whose scene names no flow without a drawing or a short video', () => {
    vi.spyOn(studioNeighbours, 'canRecordVideo').mockReturnValue(true);
    show([guide('Lost', 'nowhere')]);
    expect(screen.getByText(featuresTexts.noDiagram.en)).toBeTruthy();
    expect(screen.queryByText(featuresTexts.short.en)).toBeNull();
    expect(screen.queryByText(featuresTexts.play.en)).toBeNull();
    expect(screen.getByText(featuresTexts.noUse.en)).toBeTruthy();
  });

  it('plays and records the scene of a guide that has one', () => {
    vi.spyOn(studioNeighbours, 'canRecordVideo').mockReturnValue(true);
    const { play, short } = show([guide('Lost', null), guide('Orders', 'orders')]);
    fireEvent.click(screen.getByRole('button', { name: 'Orders' }));
    fireEvent.click(screen.getByRole('button', { name: featuresTexts.play.en }));
    expect(play).toHaveBeenCalledWith('orders');
    fireEvent.click(screen.getByRole('button', { name: featuresTexts.short.en }));
    expect(short.mock.calls[0]![0]).toBe('orders');
    expect(short.mock.calls[0]![1].name).toBe('Orders');
  });

  it('says video cannot be recorded here instead of offering it', () => {
    vi.spyOn(studioNeighbours, 'canRecordVideo').mockReturnValue(false);
    show([guide('Orders', 'orders')]);
    expect(screen.queryByText(featuresTexts.short.en)).toBeNull();
    expect(document.body.textContent).toContain(featuresTexts.noVideo[0]!.en);
  });
});

describe('searchRequirements', () => {
  const items = [
    { id: 'RF01', name: 'Sign in' },
    { id: 'RF02', name: 'Pay' },
  ];
  it.each([
    ['rf01', ['RF01']],
    ['  PAY ', ['RF02']],
    ['rf0', ['RF01', 'RF02']],
    ['nothing', []],
  ])('%j finds %j', (search, ids) => {
    expect(searchRequirements(items, search).map((r) => r.id)).toEqual(ids);
  });
});
