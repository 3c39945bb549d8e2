// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { RequirementDiagrams } from './diagrams';
import { layoutKey } from './diagram-store';
import { snapped } from './board-view';
import { byId, items, shopModel } from './__fixtures__/shop';

beforeEach(() => localStorage.clear());
afterEach(cleanup);
// Rendering in jsdom can outlast the default 5 s on a loaded machine.

const key = layoutKey('acme', 'loja', byId('RF01'));
const stored = () => JSON.parse(localStorage.getItem(key) ?? 'null');
const tabs = () => screen.queryAllByRole('tab').map((t) => t.textContent);

describe('RequirementDiagrams', { timeout: 30_000 }, () => {
  it('offers the kinds a requirement has, and nothing for a plain list without steps', () => {
    const { unmount } = render(
      <RequirementDiagrams req={byId('RF01')} model={shopModel} lang="en" />,
    );
    expect(tabs()).toEqual(['Sequence', 'Use case', 'Expanded use case', 'Activity']);
    unmount();
    const { container } = render(
      <RequirementDiagrams req={byId('RF03')} model={shopModel} lang="en" />,
    );
    expect(container.textContent).toBe('');
    cleanup();
    render(<RequirementDiagrams req={items[3]!} model={shopModel} lang="pt" />);
    expect(tabs()).toEqual(['Caso de uso']);
  });

  it('keeps the chosen kind and shows the uncertain tie under the sequence', () => {
    render(<RequirementDiagrams req={byId('RF01')} model={shopModel} lang="en" />);
    expect(screen.getByText('Uncertain tie to the code: Kitchen')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Activity' }));
    expect(localStorage.getItem('requisito-diagrama')).toBe('activity');
    cleanup();
    render(<RequirementDiagrams req={byId('RF01')} model={shopModel} lang="en" />);
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Activity');
  });

  it('shows the generated diagram when what is stored is malformed', () => {
    localStorage.setItem(key, '{"moved":{"activity":{"m0":"far"}},"order":"c:x","texts":[]}');
    localStorage.setItem('requisito-diagrama', 'activity');
    render(<RequirementDiagrams req={byId('RF01')} model={shopModel} lang="en" />);
    expect(document.querySelector('[data-node="m0"] rect')!.getAttribute('x')).toBe('50');
    expect(screen.queryByRole('button', { name: 'Back to automatic' })).toBeNull();
  });

  it('stores a dragged box on a grid of 10 at release, and goes back to automatic', () => {
    localStorage.setItem('requisito-diagrama', 'activity');
    render(<RequirementDiagrams req={byId('RF01')} model={shopModel} lang="en" />);
    fireEvent.click(screen.getByRole('button', { name: '✋ Organize' }));
    const frame = screen.getByRole('group', { name: /Diagram board/ });
    const node = document.querySelector('[data-node="m0"] rect')!;
    fireEvent.pointerDown(node, { button: 0, pointerId: 1, clientX: 100, clientY: 100 });
    fireEvent.pointerMove(frame, { pointerId: 1, clientX: 137, clientY: 100 });
    expect(stored()).toBeNull();
    fireEvent.pointerUp(frame, { pointerId: 1, clientX: 137, clientY: 100 });
    expect(stored().moved.activity).toEqual({ m0: { x: 40, y: 0 } });
    fireEvent.click(screen.getByRole('button', { name: 'Back to automatic' }));
    expect(stored().moved.activity).toBeUndefined();
  });

  it('ends a cancelled drag where the box was, and the next drag starts from there', () => {
    localStorage.setItem('requisito-diagrama', 'activity');
    render(<RequirementDiagrams req={byId('RF01')} model={shopModel} lang="en" />);
    fireEvent.click(screen.getByRole('button', { name: '✋ Organize' }));
    const frame = screen.getByRole('group', { name: /Diagram board/ });
    const x = (id: string) => document.querySelector(`[data-node="${id}"] rect`)!.getAttribute('x');
    const before = x('m0');
    fireEvent.pointerDown(document.querySelector('[data-node="m0"] rect')!, {
      button: 0,
      pointerId: 1,
      clientX: 100,
      clientY: 100,
    });
    fireEvent.pointerMove(frame, { pointerId: 1, clientX: 180, clientY: 100 });
    expect(x('m0')).not.toBe(before);
    fireEvent.pointerCancel(frame, { pointerId: 1 });
    expect(x('m0')).toBe(before);
    expect(stored()).toBeNull();
    fireEvent.pointerDown(document.querySelector('[data-node="m1"] rect')!, {
      button: 0,
      pointerId: 2,
      clientX: 100,
      clientY: 100,
    });
    fireEvent.pointerMove(frame, { pointerId: 2, clientX: 100, clientY: 120 });
    fireEvent.pointerUp(frame, { pointerId: 2, clientX: 100, clientY: 120 });
    expect(stored().moved.activity).toEqual({ m1: { x: 0, y: 20 } });
  });

  it.each([
    [37, 1, 40],
    [37, 2, 20],
    [-14, 1, -10],
    [4, 1, 0],
  ])('snaps a drag of %i px at scale %s to %i', (px, scale, units) => {
    expect(snapped(px, scale)).toBe(units);
  });

  it('rewords a box, removes the rewording when saved back, and refuses a read-only box', async () => {
    localStorage.setItem('requisito-diagrama', 'activity');
    render(<RequirementDiagrams req={byId('RF01')} model={shopModel} lang="en" />);
    fireEvent.click(screen.getByRole('button', { name: '✋ Organize' }));
    const frame = screen.getByRole('group', { name: /Diagram board/ });
    const pick = (id: string) => {
      const el = document.querySelector(`[data-node="${id}"] rect, [data-node="${id}"] polygon`)!;
      fireEvent.pointerDown(el, { button: 0, pointerId: 2, clientX: 5, clientY: 5 });
      fireEvent.pointerUp(frame, { pointerId: 2, clientX: 5, clientY: 5 });
    };
    pick('d1');
    expect(screen.getByText('This comes from the .md; change it there.')).toBeTruthy();
    pick('m2');
    const box = screen.getByLabelText('Box text') as HTMLTextAreaElement;
    expect(box.value).toBe('guarda o pedido');
    fireEvent.change(box, { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(stored()).toBeNull();
    pick('m2');
    fireEvent.change(screen.getByLabelText('Box text'), { target: { value: ' grava ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(stored().texts).toEqual({ m2: { from: 'guarda o pedido', to: 'grava' } });
    expect(screen.getByRole('note').textContent).toContain(
      'You changed texts on this diagram only.',
    );
    expect(document.querySelector('[data-node="m2"]')!.textContent).toContain('grava');
    pick('m2');
    fireEvent.change(screen.getByLabelText('Box text'), { target: { value: 'guarda o pedido' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(stored().texts).toEqual({});
    expect(screen.queryByRole('note')).toBeNull();
    await act(async () => {});
  });

  it('reorders the sequence columns with the arrows and stores the whole order', () => {
    render(<RequirementDiagrams req={byId('RF01')} model={shopModel} lang="pt" />);
    fireEvent.click(screen.getByRole('button', { name: '✋ Organizar' }));
    fireEvent.click(screen.getByRole('button', { name: 'Cliente: Levar para a direita' }));
    expect(stored().order).toEqual(['c:web/orders', 'name:cliente', 'c:kitchen', 'e:pg']);
    expect(
      screen.getByRole('button', { name: 'Tela de pedidos: Levar para a esquerda' }),
    ).toHaveProperty('disabled', true);
  });
});
