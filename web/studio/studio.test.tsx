// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Studio } from './studio';
import { asksForExample, withoutExample } from './studio-route';
import { maxPresentationBytes } from './presentation';

vi.mock('./sources/local', async (original) => ({
  ...(await original<typeof import('./sources/local')>()),
  recentFolders: vi.fn(async () => []),
}));

// The real session unless a test signs in.
const github = vi.hoisted(() => ({ signedIn: false }));
vi.mock('../github/session', async (original) => {
  const real = await original<typeof import('../github/session')>();
  const signedIn = {
    state: {
      status: 'signed-in' as const,
      user: { login: 'ana', name: null, avatarUrl: '' },
      expiresAt: Number.MAX_SAFE_INTEGER,
    },
    install: null,
    signIn: () => {},
    paste: () => {},
    cancel: () => {},
    signOut: () => {},
  };
  return {
    ...real,
    useGitHubSession: () => (github.signedIn ? signedIn : real.useGitHubSession()),
  };
});

const props = {
  owner: null,
  repo: null,
  lang: 'en' as const,
  setLang: () => {},
  onGo: () => {},
  onTown: () => {},
  desktop: true,
  headerActions: null,
  slots: { start: () => null, canPublish: false, publish: () => null },
};
const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

afterEach(() => {
  cleanup();
  github.signedIn = false;
  history.replaceState(null, '', '/');
});

describe('the example parameter', () => {
  it.each([
    ['?example', true],
    ['?example=1', true],
    ['?example=0', false],
    ['?other=1', false],
  ])('%s opens the example: %s', (search, opens) => {
    expect(asksForExample(search)).toBe(opens);
  });

  it('leaves the other parameters and the fragment', () => {
    expect(withoutExample('http://x/studio?a=1&example=1&b=2#top')).toBe('/studio?a=1&b=2#top');
  });
});

describe('Studio', { timeout: 20_000 }, () => {
  it('opens the example from the address and takes the parameter away', async () => {
    history.replaceState(null, '', '/studio?example&tab=map#x');
    render(<Studio {...props} />);
    await settle();
    expect(document.querySelector('[data-project-view="file"]')).not.toBeNull();
    expect(location.pathname + location.search + location.hash).toBe('/studio?tab=map#x');
    expect(document.title).toBe('mercado · Studio');
  });

  it('keeps the screen and says so when a file is not a presentation, or too large to read', async () => {
    render(<Studio {...props} />);
    await settle();
    const input = document.querySelector('[data-open-file]') as HTMLInputElement;
    const bad = new File(['{"kind":"other"}'], 'x.json', { type: 'application/json' });
    fireEvent.change(input, { target: { files: [bad] } });
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(
      "That file isn't a Brindlecote presentation.",
    );
    expect(document.querySelector('[data-start-screen]')).not.toBeNull();

    const huge = new File(['{}'], 'big.json');
    Object.defineProperty(huge, 'size', { value: maxPresentationBytes + 1 });
    const read = vi.fn(async () => '{}');
    Object.defineProperty(huge, 'text', { value: read });
    fireEvent.change(input, { target: { files: [huge] } });
    await settle();
    expect(read).not.toHaveBeenCalled();
    expect(screen.getByRole('alert')).toBeTruthy();
  });

  it('tells a file of a newer version apart, and drops the message once the user moves on', async () => {
    const { rerender } = render(<Studio {...props} />);
    await settle();
    const input = document.querySelector('[data-open-file]') as HTMLInputElement;
    const newer = JSON.stringify({ kind: 'brindlecote-presentation', version: 2, model: {} });
    const file = new File([newer], 'next.json');
    Object.defineProperty(file, 'text', { value: async () => newer });
    fireEvent.change(input, { target: { files: [file] } });
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(
      'That presentation was saved by a newer version of Brindlecote. Update the app to open it.',
    );
    rerender(<Studio {...props} owner="~local" repo="Loja" />);
    await settle();
    rerender(<Studio {...props} />);
    await settle();
    expect(document.querySelector('[data-start-screen]')).not.toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('asks for a forgotten folder again on its route, preferring it', async () => {
    render(<Studio {...props} owner="~local" repo="Loja" />);
    await settle();
    expect(document.querySelector('[data-folder-gone]')?.textContent).toContain(
      'Open the folder again to keep going',
    );
    expect(document.title).toBe('Loja · Studio');
  });

  it.each([
    ['a signed-in repository view', true, 'ana', 'loja'],
    ['a local folder', false, '~local', 'Loja'],
  ])('offers the back arrow to all repositories in %s', async (_, signedIn, owner, repo) => {
    github.signedIn = signedIn;
    const onGo = vi.fn();
    render(<Studio {...props} owner={owner} repo={repo} onGo={onGo} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'All repositories' }));
    expect(onGo).toHaveBeenCalledWith('/studio');
  });
});
