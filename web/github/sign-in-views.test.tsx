// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({
  cliStatus: vi.fn<() => Promise<string>>(),
  cliToken: vi.fn<() => Promise<string>>(),
  openOutside: vi.fn<(url: string) => Promise<void>>(async () => {}),
}));
vi.mock('./desktop-bridge', () => ({ cliStatus: bridge.cliStatus, cliToken: bridge.cliToken }));
vi.mock('../shell/bridge', () => ({ isDesktop: () => true, openOutside: bridge.openOutside }));

import { DeviceCodeView, GitHubCliSignIn, OwnTokenForm } from './sign-in-views';
import { githubTexts } from './texts';

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('sign-in views', { timeout: 30_000 }, () => {
  it('hands the typed token on as typed, and ignores only spaces', () => {
    const onUse = vi.fn();
    render(<OwnTokenForm lang="en" onUse={onUse} />);
    const field = screen.getByLabelText('Your token') as HTMLInputElement;
    const submit = screen.getByRole('button', { name: 'Sign in with this token' });
    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.click(submit);
    expect(onUse).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: 'github_pat_abc ' } });
    fireEvent.click(submit);
    expect(onUse).toHaveBeenCalledWith('github_pat_abc ');
    expect(field.value).toBe('');
  });

  it('opens the verification page outside even when copying fails, and never a foreign one', async () => {
    Object.assign(navigator, {
      clipboard: { writeText: () => Promise.reject(new Error('denied')) },
    });
    const web = __BRINDLECOTE_GITHUB_WEB__;
    const { rerender } = render(
      <DeviceCodeView
        lang="pt"
        code={{ userCode: 'WDJB-MJHT', verificationUri: `${web}/login/device` }}
        onCancel={() => {}}
      />,
    );
    expect(screen.getByText('WDJB-MJHT')).toBeTruthy();
    await act(async () =>
      fireEvent.click(screen.getByRole('button', { name: githubTexts.deviceOpen.pt })),
    );
    expect(bridge.openOutside).toHaveBeenLastCalledWith(`${web}/login/device`);
    rerender(
      <DeviceCodeView
        lang="pt"
        code={{ userCode: 'X', verificationUri: 'https://evil.example/login/device' }}
        onCancel={() => {}}
      />,
    );
    await act(async () =>
      fireEvent.click(screen.getByRole('button', { name: githubTexts.deviceOpen.pt })),
    );
    expect(bridge.openOutside).toHaveBeenLastCalledWith(`${web}/login/device`);
    expect(screen.getByText(githubTexts.scopeTruth.pt)).toBeTruthy();
  });

  it('shows the CLI button when signed in there, and checks again after a failed token read', async () => {
    bridge.cliStatus.mockResolvedValue('ready');
    bridge.cliToken.mockRejectedValueOnce('logged-out');
    const onToken = vi.fn();
    render(<GitHubCliSignIn lang="en" onToken={onToken} />);
    const button = await screen.findByRole('button', { name: 'Sign in with the GitHub CLI' });
    await act(async () => fireEvent.click(button));
    expect(onToken).not.toHaveBeenCalled();
    expect(bridge.cliStatus).toHaveBeenCalledTimes(2);
    bridge.cliToken.mockResolvedValueOnce('gho_x');
    await act(async () =>
      fireEvent.click(await screen.findByRole('button', { name: 'Sign in with the GitHub CLI' })),
    );
    expect(onToken).toHaveBeenCalledWith('gho_x');
  });

  it('reads a failed status check as "missing", with the install link', async () => {
    bridge.cliStatus.mockRejectedValue(new Error('no bridge'));
    render(<GitHubCliSignIn lang="en" onToken={() => {}} />);
    expect(await screen.findByText(githubTexts.cliMissing.en)).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Get the GitHub CLI ↗' })).toBeTruthy();
  });
});

describe('the sign-in consent', () => {
  // The device flow asks for the "repo" scope, which covers every repository and writing: the
  // consent beside the scope notice must not promise read-only access to chosen repositories.
  it.each(['pt', 'en'] as const)('agrees with the scope notice in %s', (lang) => {
    const consent = githubTexts.consent[lang];
    expect(consent).not.toMatch(/\(only read\)|\(só ler\)|you choose|que escolher/);
    expect(consent).toMatch(lang === 'pt' ? /inclusive escrita/ : /writing included/);
  });
});
