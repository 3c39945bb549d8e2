// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

// The picker itself is tested on its own; here it stands for a user who picks "loja nova".
vi.mock('./sources/folder-picker', () => ({
  FolderPicker: ({ onOpen }: { onOpen: (f: unknown) => void }) => (
    <button type="button" onClick={() => onOpen({ id: 4, name: 'loja nova', branch: null })}>
      pick
    </button>
  ),
}));

import { foundNoCode, NoCodeCard } from './no-code-card';
import { registerShellController } from './controllers';
import { component, model } from './map/__fixtures__/model';

const empty = (owner: string) =>
  model([], [], [], { repo: { ...model([]).repo, owner, name: 'vazia' } });

afterEach(cleanup);

describe('NoCodeCard', { timeout: 30_000 }, () => {
  it.each([
    ['no parts and no scenes', [], 0, true],
    ['parts but no scenes', [component('api', 'api')], 0, false],
    ['scenes without parts (a script or the README)', [], 2, false],
  ] as const)('%s: found no code %s', (_name, components, scenes, none) => {
    expect(foundNoCode(model([...components]), scenes)).toBe(none);
  });

  it('says no code was found in a folder and offers to pick another one', async () => {
    const go = vi.fn();
    const unregister = registerShellController({ go, setLang: () => {}, lang: 'en' });
    try {
      render(<NoCodeCard model={empty('~local')} lang="en" />);
      expect(screen.getByRole('heading').textContent).toBe('No code found in this folder');
      fireEvent.click(screen.getByRole('button', { name: 'pick' }));
      expect(go).toHaveBeenCalledWith('/studio/~local/loja%20nova');
    } finally {
      unregister();
    }
  });

  it('offers no folder for a repository', () => {
    render(<NoCodeCard model={empty('acme')} lang="pt" />);
    expect(screen.getByRole('heading').textContent).toBe(
      'Nenhum código encontrado neste repositório',
    );
    expect(screen.queryByRole('button')).toBeNull();
  });
});
