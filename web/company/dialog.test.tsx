// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Convite, Membro, ServidorStatus, SessaoInfo } from './api';
import { answers, calls, resetBridge } from './__fixtures__/bridge';
vi.mock('../shell/bridge', () => import('./__fixtures__/bridge'));

const { CompanyButton, CompanyDialog, CompanyJoinForm, CompanyServerForm } =
  await import('./dialog');

afterEach(() => {
  cleanup();
  resetBridge();
});

const status = (over: Partial<ServidorStatus> = {}): ServidorStatus => ({
  ligado: true,
  porta: 4787,
  nome_empresa: 'Firma',
  enderecos: ['http://192.168.0.5:4787'],
  enderecos_erro: null,
  local: 'http://127.0.0.1:4787',
  pasta: '/home/ana/.local/share/dev.tarvokine.brindlecote/empresa',
  pessoas: 2,
  erro: null,
  inicio_automatico: true,
  inicio_automatico_erro: null,
  ...over,
});

const member = (id: string, nome: string, papeis: Membro['papeis']): Membro => ({
  id,
  nome,
  papeis,
  criado_em: 1,
  removido_em: null,
});

const invite = (id: string, over: Partial<Convite>): Convite => ({
  id,
  papeis: ['dev'],
  criado_em: 1,
  expira_em: Math.floor(Date.now() / 1000) + 3600,
  usado_em: null,
  revogado_em: null,
  ...over,
});

async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

describe('join form', () => {
  it('sends the three fields as typed once complete, and shows the failure', async () => {
    answers.set('empresa_entrar', () => Promise.reject({ codigo: 'convite-vencido' }));
    render(<CompanyJoinForm lang="en" onJoined={() => undefined} />);
    const join = screen.getByRole('button', { name: 'Join' });
    fireEvent.change(screen.getByLabelText('Server address'), { target: { value: ' 10.0.0.2 ' } });
    fireEvent.change(screen.getByLabelText('Invite code'), { target: { value: 'abcd-efgh' } });
    expect(join).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText('Your name'), { target: { value: '   ' } });
    expect(join).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText('Your name'), { target: { value: 'Bia' } });
    fireEvent.click(join);
    await settle();
    expect(calls).toEqual([
      ['empresa_entrar', { endereco: ' 10.0.0.2 ', codigo: 'abcd-efgh', nome: 'Bia' }],
    ]);
    expect(screen.getByRole('alert').textContent).toBe(
      'That invite has expired (it lasts seven days). Ask for a new one.',
    );
  });
});

describe('server form', () => {
  it('asks for a name only on the first start, and keeps only digits in the port', async () => {
    answers.set('empresa_servidor_ligar', status());
    const onStatus = vi.fn();
    const { unmount } = render(
      <CompanyServerForm
        lang="pt"
        status={status({ ligado: false, nome_empresa: '' })}
        onStatus={onStatus}
      />,
    );
    const port = screen.getByLabelText('Porta');
    fireEvent.change(port, { target: { value: '47a87' } });
    expect((port as HTMLInputElement).value).toBe('4787');
    fireEvent.change(screen.getByLabelText('Nome da empresa'), { target: { value: 'Firma' } });
    const on = screen.getByRole('button', { name: 'Ligar o servidor' });
    expect(on).toHaveProperty('disabled', true); // "Seu nome" is still blank
    fireEvent.change(screen.getByLabelText('Seu nome'), { target: { value: 'Ana' } });
    for (const [value, enabled] of [
      ['80', false],
      ['70000', false],
      ['1024', true],
    ] as const) {
      fireEvent.change(port, { target: { value } });
      expect(on).toHaveProperty('disabled', !enabled);
    }
    fireEvent.click(on);
    await settle();
    expect(calls.at(-1)).toEqual([
      'empresa_servidor_ligar',
      { nomeEmpresa: 'Firma', nomeAdmin: 'Ana', porta: 1024 },
    ]);
    expect(onStatus).toHaveBeenCalledWith(status());
    unmount();

    // Once the file holds a company name the field is gone and the name goes empty; a failed
    // start at boot shows when the form opens.
    render(
      <CompanyServerForm
        lang="pt"
        status={status({ ligado: false, erro: 'Informe seu nome.' })}
        onStatus={onStatus}
      />,
    );
    expect(screen.queryByLabelText('Seu nome')).toBeNull();
    expect(screen.getByRole('alert').textContent).toBe('Informe seu nome.');
    fireEvent.click(screen.getByRole('button', { name: 'Ligar o servidor' }));
    await settle();
    expect(calls.at(-1)?.[1]).toEqual({ nomeEmpresa: 'Firma', nomeAdmin: '', porta: 4787 });
  });
});

describe('administration', () => {
  function host(members: Membro[], invites: Convite[]) {
    answers.set('empresa_servidor_status', status());
    answers.set('empresa_membros', members);
    answers.set('empresa_convites', invites);
    answers.set('empresa_membro_papeis', null);
  }

  it('lists open invitations and active members only, and offers saving changed roles', async () => {
    host(
      [member('a', 'Ana', ['admin', 'dev']), { ...member('x', 'Xavier', ['dev']), removido_em: 5 }],
      [
        invite('open', { papeis: ['gerente', 'vendedor'] }),
        invite('used', { usado_em: 2 }),
        invite('revoked', { revogado_em: 2 }),
        invite('expired', { expira_em: Math.floor(Date.now() / 1000) - 1 }),
      ],
    );
    render(
      <CompanyDialog
        lang="pt"
        eu={null}
        view="inicio"
        onView={() => undefined}
        onDone={() => undefined}
      />,
    );
    await settle();
    expect(screen.getByText('Convites abertos')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Cancelar' })).toHaveLength(1);
    expect(screen.getByText(/Gerente · Vendas/)).toBeTruthy();
    expect(screen.getByText('Pessoas (1)')).toBeTruthy();
    expect(screen.queryByText('Xavier')).toBeNull();
    expect(screen.getByText('http://192.168.0.5:4787')).toBeTruthy();

    // Unchecking and re-checking "admin" moves it to the end: the order differs, so the roles
    // may be saved although the set is the same.
    const admin = screen.getByLabelText('Administra', { selector: '#membro-a-admin' });
    expect(screen.queryByRole('button', { name: 'Salvar papéis' })).toBeNull();
    fireEvent.click(admin);
    fireEvent.click(admin);
    fireEvent.click(screen.getByRole('button', { name: 'Salvar papéis' }));
    await settle();
    expect(calls).toContainEqual(['empresa_membro_papeis', { id: 'a', papeis: ['dev', 'admin'] }]);
  });

  it('shows a host-side refusal as it stands, and an address error in place of the address', async () => {
    host([], []);
    answers.set('empresa_servidor_status', status({ enderecos: [], enderecos_erro: 'Sem rede.' }));
    answers.set('empresa_membros', new Error('Este computador não administra mais a empresa.'));
    render(
      <CompanyDialog
        lang="en"
        eu={null}
        view="inicio"
        onView={() => undefined}
        onDone={() => undefined}
      />,
    );
    await settle();
    expect(screen.getByText('Sem rede.')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe(
      'Este computador não administra mais a empresa.',
    );
  });
});

describe('views', () => {
  const eu: SessaoInfo = {
    membro: member('b', 'Bia', ['gerente']),
    empresa: { id: 'e', nome: 'Firma' },
    endereco: 'http://192.168.0.5:4787',
    conectado: false,
  };

  it.each([
    ['no server and no company', null, 'inicio', 'Fazer deste computador o servidor'],
    ['a member', eu, 'inicio', 'Você faz parte de'],
    ['the join view', eu, 'entrar', 'Endereço do servidor'],
  ] as const)('%s', async (_, who, view, text) => {
    answers.set('empresa_servidor_status', new Error('failed')); // counts as no server
    render(
      <CompanyDialog
        lang="pt"
        eu={who}
        view={view}
        onView={() => undefined}
        onDone={() => undefined}
      />,
    );
    await settle();
    expect(screen.getAllByText(new RegExp(text)).length).toBeGreaterThan(0);
  });

  it('leaves the company after the question, whatever the answer', async () => {
    answers.set('empresa_servidor_status', status({ ligado: false }));
    answers.set('empresa_sair', new Error('interno'));
    const onDone = vi.fn();
    const changed = vi.fn();
    window.addEventListener('brindlecote:empresa', changed);
    render(
      <CompanyDialog lang="en" eu={eu} view="inicio" onView={() => undefined} onDone={onDone} />,
    );
    await settle();
    expect(screen.getByRole('status').textContent).toBe(
      'No connection to the company server: only what was downloaded here opens.',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Leave the company' }));
    const confirm = screen.getAllByRole('button', { name: 'Leave the company' }).at(-1)!;
    fireEvent.click(confirm);
    await settle();
    window.removeEventListener('brindlecote:empresa', changed);
    expect(calls.map(([c]) => c)).toContain('empresa_sair');
    expect(changed).toHaveBeenCalledTimes(1);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('keeps the member in the company and says why when the keyring refuses the leave', async () => {
    answers.set('empresa_servidor_status', status({ ligado: false }));
    answers.set('empresa_sair', () => Promise.reject({ codigo: 'keyring' }));
    const onDone = vi.fn();
    const changed = vi.fn();
    window.addEventListener('brindlecote:empresa', changed);
    render(
      <CompanyDialog lang="pt" eu={eu} view="inicio" onView={() => undefined} onDone={onDone} />,
    );
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Sair da empresa' }));
    fireEvent.click(screen.getAllByRole('button', { name: 'Sair da empresa' }).at(-1)!);
    await settle();
    window.removeEventListener('brindlecote:empresa', changed);
    expect(screen.getByRole('alert').textContent).toMatch(/^O chaveiro deste computador/);
    expect(changed).not.toHaveBeenCalled();
    expect(onDone).not.toHaveBeenCalled();
  });
});

describe('keyring that cannot be read', () => {
  it.each([
    ['pt', 'O chaveiro deste computador não respondeu: a empresa fica em espera', 'Tentar de novo'],
    ['en', "This computer's keyring didn't answer: the company waits", 'Try again'],
  ] as const)('the button says why and its dialog asks again (%s)', async (lang, mark, again) => {
    answers.set('empresa_servidor_status', new Error('failed'));
    const onRetry = vi.fn();
    const view = render(
      <CompanyButton lang={lang} eu={null} keyring={{ retrying: false, onRetry }} />,
    );
    expect(screen.getByRole('img', { name: mark })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Empresa|Company/ }));
    await settle();
    // The start view stays reachable below the notice: joining is what says the keyring again.
    expect(
      screen.getAllByText(lang === 'pt' ? /Entrar numa empresa/ : /Join a company/).length,
    ).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole('button', { name: again }));
    expect(onRetry).toHaveBeenCalledTimes(1);
    view.rerender(<CompanyButton lang={lang} eu={null} keyring={{ retrying: true, onRetry }} />);
    expect((screen.getByRole('button', { name: again }) as HTMLButtonElement).disabled).toBe(true);
    view.rerender(<CompanyButton lang={lang} eu={null} keyring={null} />);
    expect(screen.queryByRole('img', { name: mark })).toBeNull();
    expect(screen.queryByRole('button', { name: again })).toBeNull();
  });
});
