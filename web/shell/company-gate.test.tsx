// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CompanyState, SessaoInfo } from './neighbours';
import type { KeyringTrouble } from '../company/dialog';

const load = vi.fn<() => Promise<CompanyState>>();
const invoke = vi.fn<(command: string) => Promise<unknown>>();
const openDialog = vi.fn<(view: string) => void>();

// The company button stands in as what it is told about the keyring: a retry button while the
// keyring cannot be read.
vi.mock('./neighbours', async () => ({
  loadCompanyState: () => load(),
  companyErrorText: () => 'company trouble',
  rejectionCode: (await import('../company/api')).rejectionCode,
  openCompanyDialog: (view: string) => openDialog(view),
  CompanyButton: ({ keyring }: { keyring: KeyringTrouble | null }) =>
    keyring ? (
      <button type="button" disabled={keyring.retrying} onClick={keyring.onRetry}>
        keyring retry
      </button>
    ) : null,
}));
vi.mock('./bridge', () => ({ invoke: (command: string) => invoke(command) }));
vi.mock('./shell-bar', () => ({
  ShellBar: ({ company, onLeave }: { company: ReactNode; onLeave: () => void }) => (
    <div>
      {company}
      <button type="button" onClick={onLeave}>
        bar leave
      </button>
    </div>
  ),
}));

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
      {(bar, eu) => (
        <>
          {bar}
          <p data-testid="main">{eu ? eu.empresa.id : 'pessoal'}</p>
        </>
      )}
    </CompanyGate>,
  );
}

const flush = () => act(async () => {});

describe('CompanyGate', { timeout: 30_000 }, () => {
  beforeEach(() => {
    vi.useFakeTimers();
    load.mockReset();
    invoke.mockReset();
    openDialog.mockReset();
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

  it('shows the studio in no company while the keyring cannot be read, then the company', async () => {
    load
      .mockResolvedValueOnce({ eu: null, removido: false, erro: 'keyring' })
      .mockResolvedValueOnce({ eu: null, removido: false, erro: 'keyring' })
      .mockResolvedValueOnce({ eu: member('acme'), removido: false });
    renderGate();
    await flush();
    expect(screen.getByTestId('main').textContent).toBe('pessoal');
    expect(screen.queryByText('company trouble')).toBeNull();
    expect(screen.getByText('keyring retry')).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(KEYRING_RETRY_MS[0]!));
    expect(screen.getByTestId('main').textContent).toBe('pessoal');
    await act(async () => vi.advanceTimersByTime(KEYRING_RETRY_MS[1]!));
    expect(load).toHaveBeenCalledTimes(3);
    expect(screen.getByTestId('main').textContent).toBe('acme');
    expect(screen.queryByText('keyring retry')).toBeNull();
  });

  it('asks again further apart, then once a minute for as long as the keyring fails', async () => {
    load.mockResolvedValue({ eu: null, removido: false, erro: 'keyring' });
    renderGate();
    await flush();
    const last = KEYRING_RETRY_MS[KEYRING_RETRY_MS.length - 1]!;
    const waits = [...KEYRING_RETRY_MS, last, last];
    for (const [i, wait] of waits.entries()) {
      await act(async () => vi.advanceTimersByTime(wait - 1));
      expect(load).toHaveBeenCalledTimes(i + 1);
      await act(async () => vi.advanceTimersByTime(1));
      expect(load).toHaveBeenCalledTimes(i + 2);
    }
  });

  it.each([
    ['the trouble screen', 'interno', 'Try again'],
    ['the company button', 'keyring', 'keyring retry'],
  ])('asks again from %s, which waits while the load runs', async (_, erro, label) => {
    const retry = deferred();
    load
      .mockResolvedValueOnce({ eu: null, removido: false, erro })
      .mockReturnValueOnce(retry.promise);
    renderGate();
    await flush();
    const button = screen.getByText(label) as HTMLButtonElement;
    fireEvent.click(button);
    await flush();
    expect(button.disabled).toBe(true);
    retry.answer({ eu: member('acme'), removido: false });
    await flush();
    expect(screen.getByTestId('main').textContent).toBe('acme');
    // The answer cancelled a timed retry: no further load comes of it.
    await act(async () => vi.advanceTimersByTime(KEYRING_RETRY_MS[0]!));
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('keeps the company it shows when a later load cannot read the keyring', async () => {
    load
      .mockResolvedValueOnce({ eu: member('acme'), removido: false })
      .mockResolvedValueOnce({ eu: null, removido: false, erro: 'keyring' });
    renderGate();
    await flush();
    window.dispatchEvent(new Event('brindlecote:empresa'));
    await flush();
    expect(screen.getByTestId('main').textContent).toBe('acme');
    expect(screen.getByText('keyring retry')).toBeTruthy();
  });

  it('keeps the company and opens its dialog when the keyring refuses a leave', async () => {
    load.mockResolvedValue({ eu: member('acme'), removido: false });
    invoke.mockRejectedValue({ codigo: 'keyring' });
    renderGate();
    await flush();
    fireEvent.click(screen.getByText('bar leave'));
    await flush();
    expect(invoke).toHaveBeenCalledWith('empresa_sair');
    expect(screen.getByTestId('main').textContent).toBe('acme');
    expect(openDialog).toHaveBeenCalledWith('inicio');
    expect(screen.getByText('keyring retry')).toBeTruthy();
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
