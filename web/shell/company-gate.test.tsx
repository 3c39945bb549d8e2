// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CompanyState, SessaoInfo } from './neighbours';

const load = vi.fn<() => Promise<CompanyState>>();
const invoke = vi.fn<(command: string) => Promise<unknown>>();

vi.mock('./neighbours', () => ({
  loadCompanyState: () => load(),
  companyErrorText: () => 'company trouble',
  CompanyButton: () => null,
}));
vi.mock('./bridge', () => ({ invoke: (command: string) => invoke(command) }));
vi.mock('./shell-bar', () => ({ ShellBar: () => null }));

const { CompanyGate, COMPANY_RELOAD_MS, KEYRING_RETRY_MS } = await import('./company-gate');

function member(id: string): SessaoInfo {
  return {
    membro: { id: 'm', nome: 'Ana', papeis: ['dev'], criado_em: 1, removido_em: null },
    empresa: { id, nome: `Empresa ${id}` },
    endereco: 'http://192.168.0.5:4787',
    conectado: true,
  };
}

/** A load whose answer the test gives later. */
function deferred() {
  let answer!: (state: CompanyState) => void;
  const promise = new Promise<CompanyState>((ok) => (answer = ok));
  return { promise, answer };
}

function renderGate() {
  return render(
    <CompanyGate lang="en">
      {(_, eu) => <p data-testid="main">{eu ? eu.empresa.id : 'pessoal'}</p>}
    </CompanyGate>,
  );
}

const flush = () => act(async () => {});

describe('CompanyGate', { timeout: 30_000 }, () => {
  beforeEach(() => {
    vi.useFakeTimers();
    load.mockReset();
    invoke.mockReset();
    load.mockResolvedValue({ eu: null, removido: false });
    invoke.mockResolvedValue(null);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('loads at mount, every five minutes, and on focus only after a minute', async () => {
    renderGate();
    await flush();
    expect(load).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('main').textContent).toBe('pessoal');

    await act(async () => vi.advanceTimersByTime(59_000));
    fireEvent.focus(window);
    await flush();
    expect(load).toHaveBeenCalledTimes(1);

    await act(async () => vi.advanceTimersByTime(2_000)); // 61 s since the last timed load
    fireEvent.focus(window);
    await flush();
    expect(load).toHaveBeenCalledTimes(2);

    // the focus load counts as a timed load: another focus right away does nothing
    fireEvent.focus(window);
    await flush();
    expect(load).toHaveBeenCalledTimes(2);

    await act(async () => vi.advanceTimersByTime(300_000));
    expect(load).toHaveBeenCalledTimes(3);
  });

  it('loads on every company event, whatever the time', async () => {
    renderGate();
    await flush();
    window.dispatchEvent(new CustomEvent('brindlecote:empresa', { detail: { removido: true } }));
    window.dispatchEvent(new Event('brindlecote:empresa'));
    await flush();
    expect(load).toHaveBeenCalledTimes(3);
  });

  it('shows nothing of the main view before the first load succeeds', async () => {
    const first = deferred();
    load.mockReturnValueOnce(first.promise);
    renderGate();
    expect(screen.queryByTestId('main')).toBeNull();
    first.answer({ eu: member('acme'), removido: false });
    await flush();
    expect(screen.getByTestId('main').textContent).toBe('acme');
  });

  it('discards an answer that arrives after a newer load', async () => {
    const slow = deferred();
    const fast = deferred();
    load.mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise);
    renderGate();
    window.dispatchEvent(new Event('brindlecote:empresa'));
    fast.answer({ eu: null, removido: false }); // after a leave, say
    await flush();
    expect(screen.getByTestId('main').textContent).toBe('pessoal');
    slow.answer({ eu: member('old'), removido: false });
    await flush();
    expect(screen.getByTestId('main').textContent).toBe('pessoal');
  });

  it('shows the trouble screen on an error, and leaving still returns to personal use', async () => {
    load.mockResolvedValueOnce({ eu: null, removido: false, erro: 'sem-conexao' });
    invoke.mockRejectedValue({ codigo: 'sem-conexao' });
    renderGate();
    await flush();
    expect(screen.getByText('company trouble')).toBeTruthy();
    expect(screen.queryByTestId('main')).toBeNull();

    fireEvent.click(screen.getByText('Leave the company on this computer'));
    await flush();
    expect(invoke).toHaveBeenCalledWith('empresa_sair');
    expect(screen.getByTestId('main').textContent).toBe('pessoal');
  });

  it('retries from the trouble screen, the button disabled while loading', async () => {
    const retry = deferred();
    load
      .mockResolvedValueOnce({ eu: null, removido: false, erro: 'interno' })
      .mockReturnValueOnce(retry.promise);
    renderGate();
    await flush();
    const button = screen.getByText('Try again') as HTMLButtonElement;
    fireEvent.click(button);
    await flush();
    expect(button.disabled).toBe(true);
    retry.answer({ eu: member('acme'), removido: false });
    await flush();
    expect(screen.getByTestId('main').textContent).toBe('acme');
  });

  it('asks again by itself after a keyring failure, and ends in the company', async () => {
    load
      .mockResolvedValueOnce({ eu: null, removido: false, erro: 'keyring' })
      .mockResolvedValueOnce({ eu: member('acme'), removido: false });
    renderGate();
    await flush();
    expect(screen.getByText('company trouble')).toBeTruthy();
    expect(screen.queryByTestId('main')).toBeNull();
    await act(async () => vi.advanceTimersByTime(KEYRING_RETRY_MS[0]!));
    expect(load).toHaveBeenCalledTimes(2);
    expect(screen.getByTestId('main').textContent).toBe('acme');
  });

  it('asks again after a keyring failure only a few times, further apart', async () => {
    load.mockResolvedValue({ eu: null, removido: false, erro: 'keyring' });
    renderGate();
    await flush();
    for (const [i, wait] of KEYRING_RETRY_MS.entries()) {
      await act(async () => vi.advanceTimersByTime(wait - 1));
      expect(load).toHaveBeenCalledTimes(i + 1);
      await act(async () => vi.advanceTimersByTime(1));
      expect(load).toHaveBeenCalledTimes(i + 2);
    }
    // Then only the regular loads: the five-minute one comes next.
    const retries = KEYRING_RETRY_MS.length;
    const waited = KEYRING_RETRY_MS.reduce((a, b) => a + b, 0);
    await act(async () => vi.advanceTimersByTime(COMPANY_RELOAD_MS - waited - 1));
    expect(load).toHaveBeenCalledTimes(retries + 1);
  });

  it('drops a pending keyring retry when it goes away', async () => {
    load.mockResolvedValue({ eu: null, removido: false, erro: 'keyring' });
    const view = renderGate();
    await flush();
    view.unmount();
    await act(async () => vi.advanceTimersByTime(KEYRING_RETRY_MS[0]!));
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('does not ask again by itself after other failures', async () => {
    load.mockResolvedValue({ eu: null, removido: false, erro: 'interno' });
    renderGate();
    await flush();
    await act(async () => vi.advanceTimersByTime(COMPANY_RELOAD_MS - 1));
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('stops its timer and listeners when it goes away', async () => {
    const view = renderGate();
    await flush();
    view.unmount();
    await act(async () => vi.advanceTimersByTime(600_000));
    fireEvent.focus(window);
    window.dispatchEvent(new Event('brindlecote:empresa'));
    expect(load).toHaveBeenCalledTimes(1);
  });
});
