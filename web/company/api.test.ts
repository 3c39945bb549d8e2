// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn<(command: string, args?: unknown) => Promise<unknown>>();
vi.mock('../shell/bridge', () => ({
  invoke: (command: string, args?: unknown) => invoke(command, args),
}));

const { companyErrorText, companyFailureText, loadCompanyState, roleLabels, COMPANY_EVENT } =
  await import('./api');

afterEach(() => invoke.mockReset());

describe('companyErrorText', () => {
  it.each([
    [
      { codigo: 'sem-conexao' },
      'pt',
      'Não foi possível falar com o servidor da empresa. Confira se ele está ligado e na mesma rede.',
    ],
    [
      { codigo: 'convite-usado' },
      'en',
      'That invite was already used. Ask the company admin for a new one.',
    ],
    [
      { codigo: 'conflito', numero: 4, publicada_por: 'Bia' },
      'pt',
      'Bia publicou a versão 4 depois da que você abriu. Abra a mais nova antes, ou publique mesmo assim (as duas ficam guardadas).',
    ],
    [
      { codigo: 'conflito', numero: 4, publicada_por: 'Bia' },
      'en',
      'Bia published version 4 after the one you opened. Open the newest first, or publish anyway (both are kept).',
    ],
    // Host-side sentences and system texts show as they stand; short texts do not.
    ['Ligue o servidor da empresa primeiro.', 'pt', 'Ligue o servidor da empresa primeiro.'],
    ['interno', 'en', 'Something went wrong on this computer. Try again.'],
    [{ erro: 'x' }, 'pt', 'Algo deu errado neste computador. Tente de novo.'],
    [{ codigo: 'desconhecido' }, 'pt', 'Algo deu errado neste computador. Tente de novo.'],
    [null, 'en', 'Something went wrong on this computer. Try again.'],
  ] as const)('%j in %s', (reason, lang, text) => {
    expect(companyErrorText(reason, lang)).toBe(text);
  });

  it('tells the shell once when this computer was removed', () => {
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener(COMPANY_EVENT, listener);
    expect(companyFailureText({ codigo: 'removido' }, 'pt')).toBe(
      'Você não faz mais parte desta empresa.',
    );
    companyFailureText({ codigo: 'resposta' }, 'pt');
    window.removeEventListener(COMPANY_EVENT, listener);
    expect(seen).toEqual([{ removido: true }]);
  });
});

describe('loadCompanyState', () => {
  it.each([
    [() => Promise.resolve(null), { eu: null, removido: false }],
    [() => Promise.reject({ codigo: 'removido' }), { eu: null, removido: true }],
    [() => Promise.reject({ codigo: 'resposta' }), { eu: null, removido: false, erro: 'resposta' }],
    [() => Promise.reject('failed'), { eu: null, removido: false, erro: 'interno' }],
  ])('%#', async (answer, state) => {
    invoke.mockImplementation(answer);
    await expect(loadCompanyState()).resolves.toEqual(state);
    expect(invoke).toHaveBeenCalledWith('empresa_eu', undefined);
  });
});

it('labels roles in the order given', () => {
  expect(roleLabels(['dev', 'admin'], 'pt')).toBe('Dev (publica) · Administra');
  expect(roleLabels(['vendedor', 'gerente'], 'en')).toBe('Sales · Manager');
});
