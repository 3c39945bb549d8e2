// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const mcp = vi.fn<() => Promise<{ ligado: boolean }>>();
vi.mock('./neighbours', () => ({
  mcpStatus: () => mcp(),
  AiPanel: () => <p data-testid="ai-panel" />,
}));

const { ShellBar } = await import('./shell-bar');

function renderBar(inCompany = false) {
  return render(
    <ShellBar
      lang="en"
      company={<button type="button">company</button>}
      inCompany={inCompany}
      name={inCompany ? 'Ana · Acme' : null}
      onLeave={() => {}}
    />,
  );
}

const menuButton = () => screen.getByRole('button', { name: /My account|Account for/ });
const items = () => screen.queryAllByRole('menuitem').map((i) => i.textContent);
const flush = () => act(async () => {});

// The first render of a file pays for jsdom and React warming up; shared machines are slow.
describe('ShellBar', { timeout: 30_000 }, () => {
  beforeEach(() => {
    localStorage.setItem('tour-visto', '1');
    mcp.mockResolvedValue({ ligado: true });
  });
  afterEach(() => {
    cleanup();
    localStorage.clear();
  });

  it('opens the menu on its last item with ArrowUp and gives the focus back on Escape', async () => {
    renderBar();
    await flush();
    fireEvent.keyDown(menuButton(), { key: 'ArrowUp' });
    await flush();
    expect(document.activeElement?.textContent).toBe('How to use');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' }); // wraps to the first
    expect(document.activeElement?.textContent).toBe('What’s new');
    fireEvent.keyDown(document.activeElement!, { key: 'End' });
    expect(document.activeElement?.textContent).toBe('How to use');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    await flush();
    expect(items()).toEqual([]);
    expect(document.activeElement).toBe(menuButton());
  });

  it.each([
    [false, ['What’s new', 'How to use'], 'My account'],
    [
      true,
      ['What’s new', 'How to use', 'Leave the company on this computer'],
      'Account for Ana · Acme',
    ],
  ])('in a company %s: items %j', async (inCompany, expected, name) => {
    renderBar(inCompany);
    await flush();
    expect(menuButton().getAttribute('aria-label')).toBe(name);
    fireEvent.click(menuButton());
    await flush();
    expect(items()).toEqual(expected);
    expect(screen.queryAllByRole('separator')).toHaveLength(inCompany ? 1 : 0);
  });

  it('answers help requests only for known topics, replacing another dialog', async () => {
    renderBar();
    await flush();
    fireEvent.click(screen.getByTitle('Integrate with AI'));
    await flush();
    expect(screen.getByTestId('ai-panel')).toBeTruthy();

    window.dispatchEvent(new CustomEvent('brindlecote:ajuda', { detail: 'no-such-topic' }));
    await flush();
    expect(screen.getByTestId('ai-panel')).toBeTruthy();

    window.dispatchEvent(new CustomEvent('brindlecote:ajuda', { detail: 'empresa-backup' }));
    await flush();
    expect(screen.queryByTestId('ai-panel')).toBeNull();
    expect(screen.getByRole('heading', { level: 3 }).textContent).toBe(
      'Backing up the company’s server',
    );
  });

  it('shows the AI status, and unavailable when the status fails', async () => {
    renderBar();
    await flush();
    expect(screen.getByRole('img', { name: 'On' })).toBeTruthy();
    mcp.mockRejectedValue('Command mcp_status not found');
    window.dispatchEvent(new Event('brindlecote:mcp-changed'));
    await flush();
    expect(screen.getByRole('img', { name: 'Status unavailable' })).toBeTruthy();
  });

  it('shows the tour at first start until closed, and marks it seen', async () => {
    localStorage.removeItem('tour-visto');
    renderBar();
    await flush();
    expect(screen.getByRole('heading', { name: 'Your AI can use the app' })).toBeTruthy();
    fireEvent.click(screen.getByText('Skip'));
    await flush();
    expect(screen.queryByRole('heading', { name: 'Your AI can use the app' })).toBeNull();
    expect(localStorage.getItem('tour-visto')).toBe('1');
  });
});
