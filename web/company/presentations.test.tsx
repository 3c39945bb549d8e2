// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { exampleModel } from '../studio/example';
import type { ProjetoInfo, SessaoInfo } from './api';
import type { PublishedOrigin } from './presentations';
import { answers, calls, resetBridge } from './__fixtures__/bridge';
vi.mock('../shell/bridge', () => import('./__fixtures__/bridge'));

const { companySlots, CompanyPresentations, openPublished, PublishDialog, publishBase } =
  await import('./presentations');

afterEach(() => {
  cleanup();
  resetBridge();
});

async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

const file = exampleModel(new Date(Date.UTC(2026, 0, 2)));
const fileText = JSON.stringify(file);

const eu = (papeis: SessaoInfo['membro']['papeis']): SessaoInfo => ({
  membro: { id: 'm1', nome: 'Ana', papeis, criado_em: 1, removido_em: null },
  empresa: { id: 'e1', nome: 'Firma' },
  endereco: 'http://10.0.0.2:4787',
  conectado: true,
});

const project = (id: string, numero: number): ProjetoInfo => ({
  id,
  nome: `Projeto ${id}`,
  ultima: { numero, publicada_em: 1_767_225_600, publicada_por: 'Bia' },
});

const origin = (projeto: string, numero: number): PublishedOrigin => ({
  projeto,
  numero,
  publicadaPor: 'Bia',
  publicadaEm: 1,
  conectado: true,
});

describe('opening a published version', () => {
  it('labels the file with the version its own answer names', async () => {
    answers.set('empresa_abrir', {
      arquivo: fileText,
      versao: { numero: 4, publicada_em: 99, publicada_por: 'Bia' },
      conectado: false,
    });
    const opened = await openPublished('acme/loja');
    expect(calls).toEqual([['empresa_abrir', { projeto: 'acme/loja' }]]);
    expect(opened.file.model.repo).toEqual(file.model.repo);
    expect(opened.origin).toEqual({
      projeto: 'acme/loja',
      numero: 4,
      publicadaPor: 'Bia',
      publicadaEm: 99,
      conectado: false,
    });
  });

  it.each([
    ['a file that is not a presentation', () => ({ arquivo: '{"kind":"x"}' }), 'resposta'],
    ['a text that is not JSON', () => ({ arquivo: '<b>' }), 'resposta'],
    ['the command’s own rejection', () => Promise.reject({ codigo: 'sem-cache' }), 'sem-cache'],
  ])('rejects on %s', async (_, answer, code) => {
    answers.set('empresa_abrir', answer);
    const expected = { codigo: code };
    await expect(openPublished('p')).rejects.toEqual(expected);
  });

  it.each([
    [origin('p', 3), 'p', 3],
    [origin('p', 3), 'q', null],
    [null, 'p', null],
  ])('publishBase(%o, %s) is %s', (from, id, expected) => {
    expect(publishBase(from, id)).toBe(expected);
  });
});

describe('company slots', () => {
  it.each([
    [['admin'], true],
    [['dev', 'vendedor'], true],
    [['gerente', 'vendedor'], false],
  ] as const)('roles %j may publish: %s', (roles, allowed) => {
    expect(companySlots(eu([...roles]), 'pt').canPublish).toBe(allowed);
  });

  it('without a company offers to host or join one, and cannot publish', () => {
    const slots = companySlots(null, 'en');
    expect(slots.canPublish).toBe(false);
    const opened: string[] = [];
    const listener = (e: Event) => opened.push(String((e as CustomEvent).detail));
    window.addEventListener('brindlecote:empresa-abrir', listener);
    render(<>{slots.start(() => undefined)}</>);
    fireEvent.click(screen.getByRole('button', { name: 'Make this computer the server' }));
    fireEvent.click(screen.getByRole('button', { name: 'Join a company' }));
    window.removeEventListener('brindlecote:empresa-abrir', listener);
    expect(opened).toEqual(['servidor', 'entrar']);
    expect(calls).toEqual([]);
  });
});

describe('company presentations card', () => {
  it('lists, notes the offline list, keeps it on a failed refresh and opens one at a time', async () => {
    answers.set('empresa_projetos', {
      projetos: [project('a', 2), project('b', 7)],
      conectado: false,
    });
    let finish: (value: unknown) => void = () => undefined;
    answers.set('empresa_abrir', () => new Promise((ok) => (finish = ok)));
    const open = vi.fn();
    render(<CompanyPresentations lang="pt" eu={eu(['gerente'])} open={open} />);
    expect(screen.getByRole('region', { name: 'Apresentações da Firma' })).toBeTruthy();
    await settle();
    expect(screen.getByRole('status').textContent).toContain('Sem conexão com o servidor');
    expect(
      screen.getAllByRole('listitem').map((li) => li.querySelector('small')?.textContent),
    ).toEqual([
      expect.stringMatching(/^a · Versão 2 · Bia · /),
      expect.stringMatching(/^b · Versão 7 · Bia · /),
    ]);

    fireEvent.click(screen.getAllByRole('button', { name: 'Abrir' })[1]!);
    await settle();
    expect(screen.getByRole('button', { name: 'Abrindo…' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Abrir' })).toHaveProperty('disabled', true);
    finish({
      arquivo: fileText,
      versao: { numero: 8, publicada_em: 5, publicada_por: 'Caio' },
      conectado: true,
    });
    await settle();
    expect(open).toHaveBeenCalledWith(expect.objectContaining({ kind: file.kind }), {
      projeto: 'b',
      numero: 8,
      publicadaPor: 'Caio',
      publicadaEm: 5,
      conectado: true,
    });
    expect(screen.getAllByRole('button', { name: 'Abrir' })).toHaveLength(2);

    // A failed refresh shows why and keeps what was listed.
    answers.set('empresa_projetos', () => Promise.reject({ codigo: 'resposta' }));
    fireEvent.click(screen.getByRole('button', { name: /Atualizar/ }));
    await settle();
    expect(screen.getByRole('alert').textContent).toContain('O servidor respondeu algo inesperado');
    expect(screen.getAllByRole('listitem')).toHaveLength(2);
  });

  it('says when nothing is published, and refreshes on focus and on a language change', async () => {
    answers.set('empresa_projetos', { projetos: [], conectado: true });
    const { rerender } = render(<CompanyPresentations lang="en" eu={eu(['dev'])} open={vi.fn()} />);
    expect(screen.getByText('…')).toBeTruthy();
    await settle();
    expect(screen.getByText(/^Nothing published yet\./)).toBeTruthy();
    expect(screen.getByRole('region', { name: "Firma's presentations" })).toBeTruthy();
    fireEvent.focus(window);
    rerender(<CompanyPresentations lang="pt" eu={eu(['dev'])} open={vi.fn()} />);
    await settle();
    expect(calls.filter(([c]) => c === 'empresa_projetos')).toHaveLength(3);
    expect(screen.getByText(/^Nada publicado ainda\./)).toBeTruthy();
  });

  it('shows the "removido" message and tells the shell', async () => {
    answers.set('empresa_projetos', () => Promise.reject({ codigo: 'removido' }));
    const told = vi.fn();
    window.addEventListener('brindlecote:empresa', told);
    render(<CompanyPresentations lang="en" eu={eu(['dev'])} open={vi.fn()} />);
    await settle();
    window.removeEventListener('brindlecote:empresa', told);
    expect(screen.getByRole('alert').textContent).toBe('You are no longer part of this company.');
    expect(told).toHaveBeenCalledTimes(1);
  });
});

describe('publish dialog', () => {
  const conflict = { codigo: 'conflito', numero: 4, publicada_por: 'Bia' };

  it('refuses over a newer version, publishes anyway, then builds on its own version', async () => {
    let next: () => unknown = () => Promise.reject(conflict);
    answers.set('empresa_publicar', () => next());
    const build = vi.fn(() => file);
    render(<PublishDialog lang="pt" file={build} projectId="p" origin={origin('p', 3)} />);
    expect((screen.getByLabelText('Nome para a equipe') as HTMLInputElement).value).toBe(
      file.model.repo.name,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Publicar' }));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(
      'Bia publicou a versão 4 depois da que você abriu. Abra a mais nova antes, ou publique mesmo assim (as duas ficam guardadas).',
    );
    expect(screen.queryByRole('button', { name: 'Publicar' })).toBeNull();

    next = () => 5;
    fireEvent.click(screen.getByRole('button', { name: 'Publicar mesmo assim' }));
    await settle();
    expect(screen.getByRole('status').textContent).toBe('Publicada como versão 5.');
    next = () => 6;
    fireEvent.click(screen.getByRole('button', { name: 'Publicar' }));
    await settle();
    const sent = calls.map(([, a]) => [a.projeto, a.base, a.forcar]);
    expect(sent).toEqual([
      ['p', 3, false],
      ['p', 3, true],
      ['p', 5, false],
    ]);
    expect(calls[0]?.[1].arquivo).toBe(fileText);
    // The file is built at each publication, as the studio holds it then.
    expect(build.mock.calls.length).toBeGreaterThanOrEqual(4);
  });

  it('drops the conflict button when the id changes, with no base for another project', async () => {
    answers.set('empresa_publicar', () => Promise.reject(conflict));
    render(<PublishDialog lang="en" file={() => file} projectId="p" origin={origin('p', 3)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Publish' }));
    await settle();
    expect(screen.getByRole('button', { name: 'Publish anyway' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Project'), { target: { value: ' q ' } });
    answers.set('empresa_publicar', 1);
    fireEvent.click(screen.getByRole('button', { name: 'Publish' }));
    await settle();
    expect(calls.at(-1)?.[1]).toMatchObject({ projeto: 'q', base: null, forcar: false });
    expect(screen.getByRole('status').textContent).toBe('Published as version 1.');
  });

  it('publishes nothing while the id or the name is blank, or while one runs', async () => {
    let finish: (n: number) => void = () => undefined;
    answers.set('empresa_publicar', () => new Promise((ok) => (finish = ok)));
    render(<PublishDialog lang="en" file={() => file} projectId="  " origin={null} />);
    const submit = screen.getByRole('button', { name: 'Publish' });
    expect(submit).toHaveProperty('disabled', true);
    fireEvent.submit(submit.closest('form')!);
    fireEvent.change(screen.getByLabelText('Project'), { target: { value: 'p' } });
    fireEvent.change(screen.getByLabelText('Name for the team'), { target: { value: ' Loja ' } });
    fireEvent.submit(submit.closest('form')!);
    fireEvent.submit(submit.closest('form')!);
    await settle();
    expect(screen.getByRole('button', { name: 'Publishing…' })).toHaveProperty('disabled', true);
    finish(1);
    await settle();
    expect(calls).toEqual([
      [
        'empresa_publicar',
        { projeto: 'p', nome: 'Loja', arquivo: fileText, base: null, forcar: false },
      ],
    ]);
  });
});
