// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { ArchitectureMap, type ArchitectureMapProps } from './architecture-map';
import { component, dep, model } from './__fixtures__/model';
import type { Agent } from '../../analysis/model';
import type { Churn, CommitDetail } from '../records';

afterEach(cleanup);
// Rendering in jsdom can outlast the default 5 s on a loaded machine.

const agent: Agent = {
  id: 'seller',
  name: 'Sales assistant',
  file: 'ai/seller.ts',
  component: 'ai',
  provider: 'OpenAI',
  model: 'gpt-x',
  framework: null,
  instructions: 'Help the seller.',
  tools: [{ name: 'findDeal', description: 'Looks a deal up', file: 'ai/seller.ts', line: 3 }],
  graph: {
    nodes: [
      { id: 's', kind: 'start', label: 'Pedido' },
      { id: 'l', kind: 'llm', label: 'Pensa' },
    ],
    links: [{ from: 's', to: 'l', condition: null }],
    explicit: false,
  },
  loop: true,
};

const shop = model(
  [
    component('web', 'interface', { entry: true, name: 'Loja web' }),
    component('api', 'api'),
    component('ai', 'ai'),
    component('db', 'data'),
    component('tests', 'tests'),
  ],
  [dep('web', 'api', 3), dep('api', 'db'), dep('api', 'ai'), dep('tests', 'api'), dep('db', 'db')],
  [{ id: 'pg', name: 'Postgres', kind: 'database', usedBy: ['db'] }],
  {
    agents: [agent],
    endpoints: [{ method: 'GET', path: '/orders', file: 'api/x.ts', line: 1, component: 'api' }],
  },
);

const commit = (files: { path: string; previousPath: string | null }[]): CommitDetail => ({
  sha: 'c1',
  headline: 'Move the orders',
  body: '',
  author: { name: 'Ana', login: null, avatarUrl: null },
  date: '2026-01-01T00:00:00Z',
  parents: 1,
  url: '',
  stats: { additions: 1, deletions: 1, total: 2 },
  files: files.map((f) => ({
    ...f,
    status: 'renamed',
    additions: 1,
    deletions: 1,
    patch: null,
    truncated: false,
  })),
  filesTruncated: false,
});

const box = (id: string) => document.querySelector(`[data-box="${id}"]`)!;
const props = {
  lang: 'en' as const,
  churn: null,
  onLoadChurn: null,
  churnLoading: false,
  commit: null,
};

describe('ArchitectureMap', { timeout: 30_000 }, () => {
  it('counts what it shows and drops the tests with their edges until asked', () => {
    render(<ArchitectureMap model={shop} {...props} />);
    expect(screen.getByText('4 parts')).toBeTruthy();
    expect(screen.getByText('3 connections')).toBeTruthy();
    expect(screen.getByText('1 route')).toBeTruthy();
    expect(screen.getByText('1 agent')).toBeTruthy();
    expect(document.querySelector('[data-edge="tests>api"]')).toBeNull();
    fireEvent.click(screen.getByLabelText('Show tests'));
    expect(screen.getByText('5 parts')).toBeTruthy();
    expect(document.querySelector('[data-edge="tests>api"]')).not.toBeNull();
    expect(document.querySelector('[data-edge="db>db"]')).toBeNull();
  });

  it('lights the neighbours of the box under the pointer and dims the rest', () => {
    render(<ArchitectureMap model={shop} {...props} />);
    fireEvent.pointerEnter(box('api'));
    expect(box('web').getAttribute('opacity')).toBe('1');
    expect(box('db').getAttribute('opacity')).toBe('1');
    expect(box('ext:pg').getAttribute('opacity')).toBe('0.25');
    const lit = document.querySelector('[data-edge="web>api"]')!;
    expect(lit.getAttribute('stroke')).toBe('#2f8fe6');
    expect(document.querySelector('[data-edge="db>ext:pg"]')!.getAttribute('opacity')).toBe('0.3');
    fireEvent.pointerLeave(box('api'));
    expect(box('ext:pg').getAttribute('opacity')).toBe('1');
  });

  it('opens the panel from a box with the keyboard, follows its links, and closes on Escape', () => {
    render(<ArchitectureMap model={shop} {...props} />);
    expect(box('web').getAttribute('aria-label')).toBe('Loja web. Screens. 3 files. entry point');
    fireEvent.keyDown(box('api'), { key: 'Enter' });
    const panel = screen.getByRole('complementary');
    expect(within(panel).getByRole('heading', { name: 'api' })).toBeTruthy();
    expect(within(panel).getByText('/orders')).toBeTruthy();
    fireEvent.click(within(panel).getByRole('button', { name: 'ai' }));
    const aiPanel = screen.getByRole('complementary');
    fireEvent.click(within(aiPanel).getByRole('button', { name: '🤖 See how it decides' }));
    expect(within(aiPanel).getByText('Loops until done')).toBeTruthy();
    expect(within(aiPanel).getByText('Drawn from the tool loop in the code.')).toBeTruthy();
    expect(within(aiPanel).getByRole('group', { name: 'Decision graph' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('complementary')).toBeNull();
  });

  it('starts in commit mode with a commit and badges both ends of a rename', () => {
    const c = commit([{ path: 'db/orders.ts', previousPath: 'api/orders.ts' }]);
    render(<ArchitectureMap model={shop} {...props} commit={c} />);
    expect(screen.getByText('Showing the commit: Move the orders')).toBeTruthy();
    expect(box('api').querySelector('[data-badge="1"]')).not.toBeNull();
    expect(box('db').querySelector('[data-badge="1"]')).not.toBeNull();
    expect(box('web').getAttribute('opacity')).toBe('0.35');
  });

  it('fills boxes by heat once churn is given, and offers to compute it before', () => {
    const load = vi.fn();
    const { rerender } = render(<ArchitectureMap model={shop} {...props} onLoadChurn={load} />);
    fireEvent.click(screen.getByLabelText('Commit heat'));
    fireEvent.click(screen.getByRole('button', { name: 'Compute' }));
    expect(load).toHaveBeenCalledOnce();
    const churn = {
      files: [
        { path: 'api/a.ts', commits: 2, additions: 30, deletions: 10 },
        { path: 'db/b.ts', commits: 1, additions: 10, deletions: 0 },
      ],
      commits: 30,
      filters: {},
    };
    rerender(<ArchitectureMap model={shop} {...props} churn={churn} />);
    expect(screen.getByText('· last 30 commits')).toBeTruthy();
    expect(box('api').querySelector('rect')!.getAttribute('fill')).toBe('#c2410c');
    expect(box('db').querySelector('rect')!.getAttribute('fill')).toBe('#f28c28');
    expect(box('web').querySelector('rect')!.getAttribute('fill')).toBe('#fff');
  });

  const counted: Churn = { files: [], commits: 3, filters: {} };
  it.each<[string, Partial<ArchitectureMapProps>, boolean]>([
    ['history to count', { onLoadChurn: () => {} }, true],
    ['churn already counted', { churn: counted }, true],
    ['no history', {}, false],
  ])('offers commit heat only with %s', (_name, over, offered) => {
    render(<ArchitectureMap model={shop} {...props} {...over} />);
    const heat = screen.getByLabelText<HTMLInputElement>('Commit heat');
    expect(heat.disabled).toBe(!offered);
  });

  it.each([
    ['en', 'Database: Database', 'Database: Postgres'],
    ['pt', 'Banco de dados: Banco de dados', 'Banco de dados: Postgres'],
  ] as const)(
    'names a database the code leaves unnamed in the page language (%s)',
    (lang, generic, named) => {
      const both = model(
        [component('db', 'data')],
        [],
        [
          { id: 'banco-de-dados', name: 'Banco de dados', kind: 'database', usedBy: ['db'] },
          { id: 'pg', name: 'Postgres', kind: 'database', usedBy: ['db'] },
        ],
      );
      render(<ArchitectureMap model={both} {...props} lang={lang} />);
      expect(screen.getByRole('img', { name: generic })).toBeTruthy();
      expect(screen.getByRole('img', { name: named })).toBeTruthy();
    },
  );

  it('shows the no-parts card for a model with only outside services', () => {
    render(
      <ArchitectureMap
        model={model([], [], [{ id: 'pg', name: 'Postgres', kind: 'database', usedBy: [] }])}
        {...props}
        lang="pt"
      />,
    );
    expect(
      screen.getByText('Ainda não encontramos partes neste projeto para desenhar.'),
    ).toBeTruthy();
    expect(screen.queryByRole('group', { name: 'Mapa da arquitetura' })).toBeNull();
  });
});
