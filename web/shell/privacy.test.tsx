// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PrivacyPage } from './privacy';
import type { Lang } from '../analysis/model';

function Host({ onGo }: { onGo: (path: string) => void }) {
  const [lang, setLang] = useState<Lang>('pt');
  return <PrivacyPage lang={lang} setLang={setLang} onGo={onGo} />;
}

describe('PrivacyPage', { timeout: 30_000 }, () => {
  afterEach(cleanup);

  it('switches every text and the date to the other language in place', () => {
    const onGo = vi.fn();
    render(<Host onGo={onGo} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Privacidade');
    expect(screen.getByText('Atualizada em 26 de outubro de 2026')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'PT' }).getAttribute('aria-pressed')).toBe('true');

    fireEvent.click(screen.getByRole('button', { name: 'EN' }));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Privacy');
    expect(screen.getByText('Last updated on October 26, 2026')).toBeTruthy();
    expect(screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual([
      'Who is responsible',
      'What is handled, what for and for how long',
      'Who else is involved',
      'Your rights',
      'Security',
      'Changes to this policy',
    ]);
    expect(screen.queryByText(/Quem é responsável/)).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: /Back to Brindlecote/ }));
    expect(onGo).toHaveBeenCalledWith('/');
  });

  it('opens its links in a new window without the referrer', () => {
    render(<Host onGo={() => {}} />);
    for (const name of ['Contato sobre seus dados', 'Revogar o acesso do app no GitHub']) {
      const link = screen.getByRole('link', { name });
      expect(link.getAttribute('target')).toBe('_blank');
      expect(link.getAttribute('rel')).toContain('noreferrer');
    }
    expect(
      screen.getByRole('link', { name: 'Revogar o acesso do app no GitHub' }).getAttribute('href'),
    ).toBe('https://github.com/settings/applications');
  });
});
