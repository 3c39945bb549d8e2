// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const local = vi.hoisted(() => ({
  recentFolders: vi.fn(),
  reopenFolder: vi.fn(),
  forgetFolder: vi.fn(),
  pickFolder: vi.fn(),
}));
vi.mock('./local', () => local);

import { FolderPicker, pickFailure } from './folder-picker';

const entry = (name: string, exists = true) => ({ name, path: `/home/ana/${name}`, exists });
const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe('FolderPicker', () => {
  beforeEach(() => {
    for (const f of Object.values(local)) f.mockReset();
  });
  afterEach(cleanup);

  it('shows the first 5 of the recent folders, a moved one disabled', async () => {
    local.recentFolders.mockResolvedValue([
      entry('a', false),
      ...'bcdefgh'.split('').map((n) => entry(n)),
    ]);
    render(<FolderPicker lang="en" onOpen={() => {}} />);
    await settle();
    const rows = screen.getAllByRole('listitem');
    expect(rows).toHaveLength(5);
    const first = rows[0]?.querySelector('button') as HTMLButtonElement;
    expect(first.disabled).toBe(true);
    expect(first.textContent).toContain('This folder was moved or deleted.');
    expect(screen.getByRole('button', { name: 'Remove from recent: b' })).toBeTruthy();
  });

  it('reopens the preferred folder at once, but not a moved one', async () => {
    const onOpen = vi.fn();
    local.recentFolders.mockResolvedValue([entry('Loja', false), entry('Loja')]);
    local.reopenFolder.mockResolvedValue({ id: 3, name: 'Loja', branch: null });
    render(<FolderPicker lang="en" onOpen={onOpen} prefer="Loja" />);
    await settle();
    expect(local.reopenFolder).toHaveBeenCalledWith(1);
    expect(onOpen).toHaveBeenCalledWith({ id: 3, name: 'Loja', branch: null });
    cleanup();
    local.reopenFolder.mockClear();
    local.recentFolders.mockResolvedValue([entry('Loja', false)]);
    render(<FolderPicker lang="en" onOpen={onOpen} prefer="Loja" />);
    await settle();
    expect(local.reopenFolder).not.toHaveBeenCalled();
  });

  it('reads the list again after a pick, a reopen and a forget, and says when a reopen fails', async () => {
    local.recentFolders.mockResolvedValue([entry('a'), entry('b')]);
    local.pickFolder.mockResolvedValue(null);
    local.reopenFolder.mockRejectedValue('gone');
    local.forgetFolder.mockResolvedValue(null);
    render(<FolderPicker lang="pt" onOpen={() => {}} />);
    await settle();
    expect(local.recentFolders).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: /Abrir uma pasta deste computador/ }));
    await settle();
    expect(local.recentFolders).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByText('b').closest('button') as HTMLButtonElement);
    await settle();
    expect(local.reopenFolder).toHaveBeenCalledWith(1);
    expect(screen.getByRole('alert').textContent).toBe('Esta pasta foi movida ou apagada.');
    expect(local.recentFolders).toHaveBeenCalledTimes(3);
    fireEvent.click(screen.getByRole('button', { name: 'Tirar dos recentes: a' }));
    await settle();
    expect(local.forgetFolder).toHaveBeenCalledWith(0);
    expect(local.recentFolders).toHaveBeenCalledTimes(4);
  });

  it('says why a pick failed, and clears it at the next pick', async () => {
    local.recentFolders.mockResolvedValue([]);
    local.pickFolder.mockRejectedValueOnce('denied').mockResolvedValueOnce(null);
    render(<FolderPicker lang="en" onOpen={() => {}} />);
    await settle();
    const button = screen.getByRole('button', { name: /Open a folder on this computer/ });
    fireEvent.click(button);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(
      "Couldn't open that folder: this computer doesn't let the app read it.",
    );
    fireEvent.click(button);
    await settle();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    [
      'busy',
      'pt',
      'Não deu para abrir essa pasta: o app está ocupado com outras pastas; tente de novo daqui a pouco.',
    ],
    [
      'not-local',
      'pt',
      'Não deu para abrir essa pasta: a pasta escolhida não está neste computador.',
    ],
    ['not-local', 'en', "Couldn't open that folder: the chosen folder is not on this computer."],
    ['gone', 'pt', 'Não deu para abrir essa pasta: a pasta não existe mais.'],
    [
      'denied',
      'pt',
      'Não deu para abrir essa pasta: este computador não deixa o app ler essa pasta.',
    ],
    ['unreadable', 'pt', 'Não deu para abrir essa pasta.'],
    ['failed', 'en', "Couldn't open that folder."],
    [{ not: 'a text' }, 'en', "Couldn't open that folder."],
    // An English text of the system never reaches a Portuguese page.
    ['No such file or directory', 'pt', 'Não deu para abrir essa pasta.'],
  ] as const)('words the reason %j in %s', (reason, lang, text) => {
    expect(pickFailure(reason, lang)).toBe(text);
  });
});
