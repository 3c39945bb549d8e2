// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const backEnd = vi.hoisted(() => ({
  proposals: [] as unknown[],
  status: null as unknown,
  calls: [] as { command: string; args: Record<string, unknown> }[],
  held: null as Promise<unknown[]> | null,
}));
vi.mock('../shell/bridge', () => ({
  isDesktop: () => false,
  invoke: async (command: string, args: Record<string, unknown> = {}) => {
    backEnd.calls.push({ command, args });
    if (command === 'mcp_proposals') return backEnd.held ?? backEnd.proposals;
    if (command === 'mcp_status') return backEnd.status;
    return null;
  },
}));

const { ProposalBanner, ProposalWatcher } = await import('./proposal-watcher');
const { applyProposal } = await import('./proposals');
const { AiPanel } = await import('./panel');
const { isAiAllowed, setAiAllowed } = await import('./runner');

const proposal = {
  id: '1a',
  projeto: 'octo/site',
  roteiro: '{"version":1}',
  situacao: 'valido',
  problemas: ['a: um', 'b: dois'],
};

beforeEach(() => {
  vi.useFakeTimers();
  backEnd.calls = [];
  backEnd.proposals = [proposal];
  backEnd.held = null;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));

describe('ProposalBanner', () => {
  it("applies the person's choice at once, without the line kept for the AI's own apply", async () => {
    const onApply = vi.fn();
    render(<ProposalBanner project="octo/site" lang="pt" onApply={onApply} />);
    await flush();
    expect(screen.getByText('2 observações')).toBeTruthy();
    fireEvent.click(screen.getByText('Aplicar'));
    expect(onApply).toHaveBeenCalledWith('{"version":1}');
    expect(screen.queryByText(/A IA aplicou/)).toBeNull();
    expect(backEnd.calls.find((c) => c.command === 'mcp_proposal_set')?.args).toEqual({
      projeto: 'octo/site',
      id: '1a',
      situacao: 'aplicado',
      problemas: null,
      mensagem: null,
    });
  });

  it('shows the line for 8 seconds after the watcher applied a script for this project', async () => {
    backEnd.proposals = [];
    const onApply = vi.fn();
    render(<ProposalBanner project="octo/site" lang="en" onApply={onApply} />);
    await flush();
    act(() => applyProposal({ projeto: 'other/one', roteiro: 'x' }));
    expect(onApply).not.toHaveBeenCalled();
    act(() => applyProposal({ projeto: 'octo/site', roteiro: 'y' }));
    expect(onApply).toHaveBeenCalledWith('y');
    expect(screen.getByText(/The AI applied a new script/)).toBeTruthy();
    await act(async () => void (await vi.advanceTimersByTimeAsync(8000)));
    expect(screen.queryByText(/The AI applied a new script/)).toBeNull();
  });

  it('discards with null notes and message, and offers nothing for another project', async () => {
    render(<ProposalBanner project="octo/site" lang="en" onApply={() => {}} />);
    await flush();
    fireEvent.click(screen.getByText('Discard'));
    expect(screen.queryByText('Discard')).toBeNull();
    expect(backEnd.calls.find((c) => c.command === 'mcp_proposal_set')?.args).toMatchObject({
      situacao: 'descartado',
      problemas: null,
      mensagem: null,
    });
    cleanup();
    render(<ProposalBanner project="octo/other" lang="en" onApply={() => {}} />);
    await flush();
    expect(screen.queryByText('Apply')).toBeNull();
  });
});

describe('ProposalWatcher', () => {
  it('runs one pass at a time, also across a change of language', async () => {
    let release = () => {};
    backEnd.held = new Promise((resolve) => (release = () => resolve([])));
    const listings = () => backEnd.calls.filter((c) => c.command === 'mcp_proposals').length;
    const { rerender } = render(<ProposalWatcher lang="pt" />);
    await flush();
    rerender(<ProposalWatcher lang="en" />);
    await act(async () => void (await vi.advanceTimersByTimeAsync(4000)));
    expect(listings()).toBe(1);
    backEnd.held = null;
    await act(async () => release());
    await act(async () => void (await vi.advanceTimersByTimeAsync(2000)));
    expect(listings()).toBe(2);
  });
});

describe('AiPanel', () => {
  it('shows the snippet and the audit log as plain text, and sets the permission', async () => {
    backEnd.status = {
      ligado: true,
      comando: '/opt/brindlecote',
      ambiente: { XDG_DATA_HOME: '/home/ana/.local/share' },
      registro: [
        {
          em: 1_740_830_400,
          ferramenta: '<b>mapa</b>',
          projeto: '<img src=x onerror=alert(1)>',
          situacao: null,
        },
      ],
    };
    const { container } = render(<AiPanel lang="pt" validUntil="2030-01-01T00:00:00.000Z" />);
    await flush();
    const snippet = container.querySelector('[data-ai-snippet]')?.textContent ?? '';
    expect(JSON.parse(snippet).mcpServers.brindlecote).toEqual({
      command: '/opt/brindlecote',
      args: ['--mcp'],
      env: { XDG_DATA_HOME: '/home/ana/.local/share' },
    });
    const log = container.querySelector('.bc-ai-log');
    expect(log?.querySelector('b, img')).toBeNull();
    expect(log?.textContent).toContain('<b>mapa</b> · <img src=x onerror=alert(1)>');
    expect(isAiAllowed()).toBe(false);
    fireEvent.click(screen.getByLabelText(/Deixar a IA usar o app/));
    expect(isAiAllowed()).toBe(true);
    setAiAllowed(false);
  });

  it.each([
    ['en', 'feito', 'done'],
    ['en', 'erro', 'failed'],
    ['pt', 'erro', 'erro'],
    ['en', 'constructor', 'constructor'],
  ] as const)(
    'shows the status of an action in the log in %s: %s',
    async (lang, situacao, shown) => {
      backEnd.status = {
        ligado: true,
        comando: '/opt/brindlecote',
        registro: [{ em: 1_740_830_400, ferramenta: 'exportar', projeto: 'octo/site', situacao }],
      };
      const { container } = render(<AiPanel lang={lang} validUntil="2030-01-01T00:00:00.000Z" />);
      await flush();
      expect(container.querySelector('.bc-ai-log')?.textContent).toMatch(
        new RegExp(`exportar · octo/site · ${shown}$`),
      );
    },
  );

  it('turns the integration on until the end its host gave', async () => {
    backEnd.status = { ligado: false, comando: '/opt/brindlecote', registro: [] };
    render(<AiPanel lang="en" validUntil="2030-01-01T00:00:00.000Z" />);
    await flush();
    expect(screen.queryByText(/Paste this/)).toBeNull();
    fireEvent.click(screen.getByText('Turn on'));
    await flush();
    expect(backEnd.calls.find((c) => c.command === 'mcp_set')?.args).toEqual({
      on: true,
      until: '2030-01-01T00:00:00.000Z',
    });
  });
});
