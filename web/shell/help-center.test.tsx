// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HelpButton } from './help-button';
import { HelpCenter } from './help-center';

const shown = () => document.getElementById('help-topic-title')?.textContent;

describe('HelpCenter', { timeout: 30_000 }, () => {
  afterEach(cleanup);

  it('shows the first match when the search hides the selected topic, and brings it back', () => {
    render(<HelpCenter lang="pt" request={{ topic: 'mcp' }} onClose={() => {}} />);
    const field = screen.getByLabelText('Buscar na ajuda');
    expect(document.activeElement).toBe(field);
    expect(shown()).toBe('Integrar com IA pelo MCP');
    fireEvent.change(field, { target: { value: 'VIDEO' } });
    expect(shown()).toBe('Salvar apresentação, slides e vídeo');
    fireEvent.change(field, { target: { value: '' } });
    expect(shown()).toBe('Integrar com IA pelo MCP');
    fireEvent.change(field, { target: { value: 'xyzzy' } });
    expect(shown()).toBeUndefined();
    expect(screen.getByRole('status').textContent).toBe('Nenhum tópico encontrado.');
  });

  it('starts afresh at a new request and closes on Escape', () => {
    const onClose = vi.fn();
    const view = render(<HelpCenter lang="en" request={{ topic: null }} onClose={onClose} />);
    expect(shown()).toBe('Sign in with the GitHub CLI');
    fireEvent.change(screen.getByLabelText('Search help'), { target: { value: 'backup' } });
    view.rerender(<HelpCenter lang="en" request={{ topic: 'atualizador' }} onClose={onClose} />);
    expect((screen.getByLabelText('Search help') as HTMLInputElement).value).toBe('');
    expect(shown()).toBe('Update the app');
    fireEvent.keyDown(screen.getByLabelText('Search help'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  // The only other way to the privacy page is the GitHub sign-in, which a build without a
  // client id does not show.
  it.each([
    ['pt', 'Privacidade', '/privacidade'],
    ['en', 'Privacy', '/privacy'],
  ] as const)('links the privacy page in %s', (lang, name, address) => {
    render(<HelpCenter lang={lang} request={{ topic: null }} onClose={() => {}} />);
    expect(screen.getByRole('link', { name }).getAttribute('href')).toBe(address);
  });
});

describe('HelpButton', { timeout: 30_000 }, () => {
  afterEach(() => {
    cleanup();
    delete window.__BRINDLECOTE__;
  });

  it('is not shown in an ordinary browser', () => {
    render(<HelpButton topic="mcp" lang="en" />);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('asks for its topic without toggling the summary it sits in', () => {
    window.__BRINDLECOTE__ = { ipc: '/ipc/' };
    const asked: unknown[] = [];
    const onHelp = (e: Event) => asked.push((e as CustomEvent).detail);
    window.addEventListener('brindlecote:ajuda', onHelp);
    render(
      <details>
        <summary>
          <HelpButton topic="empresa-backup" lang="pt" />
        </summary>
      </details>,
    );
    const button = screen.getByRole('button', {
      name: 'Ajuda: Cópia de segurança do servidor da empresa',
    });
    fireEvent.click(button);
    window.removeEventListener('brindlecote:ajuda', onHelp);
    expect(asked).toEqual(['empresa-backup']);
    expect(document.querySelector('details')?.open).toBe(false);
    expect(document.activeElement).toBe(button);
  });
});
