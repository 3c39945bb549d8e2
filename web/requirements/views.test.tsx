// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { RequirementSet } from '../analysis/model';
import { RequirementCard } from './requirement-card';
import { RequirementLinks } from './requirement-links';
import { RequirementFlowNote } from './flow-note';
import { requirementFlow } from './requirement-flow';
import { byId, shopModel } from './__fixtures__/shop';

afterEach(cleanup);
// Rendering in jsdom can outlast the default 5 s on a loaded machine.

describe('RequirementCard', { timeout: 30_000 }, () => {
  it('shows the fields, both flows with their endings, and plays the scene', () => {
    const play = vi.fn();
    render(
      <RequirementCard
        item={byId('RF01')}
        lang="pt"
        onPlay={play}
        diagrams={<p>diagramas aqui</p>}
      />,
    );
    expect(screen.getByRole('heading', { name: 'Fazer pedido' })).toBeTruthy();
    expect(screen.getByText('Bem escrito')).toBeTruthy();
    expect(screen.getByText('docs/requisitos.md').tagName).toBe('CODE');
    expect(screen.getByText('Cliente → Tela de pedidos: escolhe os pratos')).toBeTruthy();
    expect(screen.getByText('2a. Sem pratos')).toBeTruthy();
    expect(screen.getByText('termina aqui')).toBeTruthy();
    expect(screen.getByText('volta ao passo 7')).toBeTruthy();
    expect(screen.getByText('diagramas aqui')).toBeTruthy();
    expect(screen.queryByText(/lista simples/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '▶ Ver na apresentação' }));
    expect(play).toHaveBeenCalledOnce();
  });

  it('marks a plain list, leaves empty fields as not written, and reports a refused copy', async () => {
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: vi.fn().mockRejectedValue(new Error('no')) },
    });
    render(<RequirementCard item={byId('RF03')} lang="en" />);
    expect(screen.getAllByText('Not written')).toHaveLength(4);
    expect(screen.getByText(/Written as a plain list/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: /See it in the presentation/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Copy the suggested snippet' }));
    expect(await screen.findByRole('status')).toHaveProperty(
      'textContent',
      'Couldn’t copy. Select the snippet below.',
    );
  });
});

describe('RequirementLinks', { timeout: 30_000 }, () => {
  it('sorts links into their boxes, names a missing item by its key, and opens a card', () => {
    const set: RequirementSet = {
      ...shopModel.requirements!,
      links: [
        { requirement: 'docs/requisitos.md:1', status: 'linked', guide: 0 },
        { requirement: 'docs/requisitos.md:14', status: 'uncertain', guide: null },
        { requirement: 'gone.md:3', status: 'missing', guide: null },
      ],
      unwritten: [1],
    };
    const guides = [0, 1].map((i) => ({
      name: { pt: `Recurso ${i}`, en: `Feature ${i}` },
      does: null,
      why: null,
      use: [],
      via: 'readme' as const,
      ref: null,
      scene: null,
    }));
    const open = vi.fn();
    render(<RequirementLinks requirements={set} guides={guides} lang="en" onOpen={open} />);
    const box = (key: string) => document.querySelector(`[data-trace="${key}"]`) as HTMLElement;
    expect(within(box('linked')).getByText('RF01 · Fazer pedido')).toBeTruthy();
    expect(within(box('linked')).getByText('→ Feature 0')).toBeTruthy();
    expect(within(box('uncertain')).getByText('RF02 · Cadastrar prato')).toBeTruthy();
    expect(within(box('missing')).getByText('gone.md:3')).toBeTruthy();
    expect(within(box('unwritten')).getByText('Feature 1')).toBeTruthy();
    expect(within(box('unwritten')).queryByRole('button')).toBeNull();
    fireEvent.click(within(box('missing')).getByRole('button'));
    expect(open).toHaveBeenCalledWith('gone.md:3');
  });
});

describe('RequirementFlowNote', { timeout: 30_000 }, () => {
  it('names the uncertain residents by the flag, even when a renaming changed their note', () => {
    const flow = requirementFlow(byId('RF01'), shopModel);
    const renamed = {
      ...flow,
      actors: flow.actors.map((a) =>
        a.id === 'c:kitchen'
          ? {
              ...a,
              name: { pt: 'Cozinha central', en: 'Main kitchen' },
              note: { pt: 'Ligação incerta', en: 'Loose tie' },
            }
          : a,
      ),
    };
    render(<RequirementFlowNote flow={renamed} model={shopModel} lang="en" />);
    expect(screen.getByRole('note').textContent).toBe('Main kitchen: Loose tie');
  });

  it('says nothing for a short, certain scene or a scene of no requirement', () => {
    const { container } = render(
      <>
        <RequirementFlowNote
          flow={requirementFlow(byId('RF02'), shopModel)}
          model={shopModel}
          lang="pt"
        />
        <RequirementFlowNote
          flow={{ ...requirementFlow(byId('RF01'), shopModel), id: 'x' }}
          model={shopModel}
          lang="pt"
        />
      </>,
    );
    expect(container.textContent).toBe('');
  });
});
