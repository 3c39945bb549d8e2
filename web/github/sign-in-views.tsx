// The three ways of signing in to GitHub that the studio's sign-in screen lays out: the device
// code to approve on GitHub, a token of the user's own, and the GitHub command-line tool's
// login on this computer; and the plain truth about what the device flow's permission allows.
import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { isDesktop, openOutside } from '../shell/bridge';
import { HelpButton } from '../shell/help-button';
import { githubCliUrl, githubWebUrl } from './settings';
import { githubTexts as t, ownTokenSteps, signInErrorTexts, type SignInError } from './texts';
import { safeVerificationUri } from './vault';
import './sign-in.css';
import type { Lang } from '../analysis/bilingual';

export function GitHubMark() {
  return (
    <svg className="bc-gh-mark" viewBox="0 0 16 16" width="1.1em" height="1.1em" aria-hidden="true">
      <path
        fill="currentColor"
        d="M8 0C3.58 0 0 3.58 0 8c0 3.54 2.29 6.53 5.47 7.59.4.07.55-.17.55-.38l-.01-1.49c-2.01.37-2.53-.49-2.69-.94-.09-.23-.48-.94-.82-1.13-.28-.15-.68-.52-.01-.53.63-.01 1.08.58 1.23.82.72 1.21 1.87.87 2.33.66.07-.52.28-.87.51-1.07-1.78-.2-3.64-.89-3.64-3.95 0-.87.31-1.59.82-2.15-.08-.2-.36-1.02.08-2.12 0 0 .67-.21 2.2.82a7.6 7.6 0 0 1 4 0c1.53-1.04 2.2-.82 2.2-.82.44 1.1.16 1.92.08 2.12.51.56.82 1.27.82 2.15 0 3.07-1.87 3.75-3.65 3.95.29.25.54.73.54 1.48l-.01 2.2c0 .21.15.46.55.38A8.01 8.01 0 0 0 16 8c0-4.42-3.58-8-8-8z"
      />
    </svg>
  );
}

/** Opens `url` outside the app: the system browser in the desktop shell, else a new tab. */
function openExternal(url: string): void {
  if (isDesktop()) {
    void openOutside(url).catch(() => {});
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

/** What the device flow's permission allows (writing too) and how to take it back. */
export function ScopeNotice({ lang }: { lang: Lang }) {
  const settings = `${githubWebUrl}/settings/applications`;
  return (
    <div className="bc-gh-scope" data-scope-notice="">
      <strong>{t.scopeTitle[lang]}</strong>
      <p>{t.scopeTruth[lang]}</p>
      <p>
        {t.scopeRevoke[lang]}{' '}
        <a href={settings} target="_blank" rel="noopener noreferrer">
          {t.scopeRevokeLink[lang]} ↗
        </a>
      </p>
    </div>
  );
}

export function SignInErrorText({ lang, error }: { lang: Lang; error: SignInError | undefined }) {
  if (!error) return null;
  return (
    <p className="bc-gh-error" role="alert" data-sign-in-error={error}>
      {signInErrorTexts[error][lang]}
    </p>
  );
}

export function DeviceCodeView({
  code,
  lang,
  onCancel,
}: {
  code: { userCode: string; verificationUri: string };
  lang: Lang;
  onCancel: () => void;
}) {
  const [copied, setCopied] = useState(false);
  const open = async () => {
    try {
      await navigator.clipboard.writeText(code.userCode);
      setCopied(true);
    } catch {
      // The label stays; the page opens all the same.
    }
    openExternal(safeVerificationUri(code.verificationUri));
  };
  return (
    <section className="bc-card bc-gh-device" aria-live="polite" data-device-code="">
      <div className="bc-gh-lock" aria-hidden="true">
        🔒
      </div>
      <h2>{t.deviceTitle[lang]}</h2>
      <p>{t.deviceLead[lang]}</p>
      <p className="bc-gh-code" data-user-code="">
        {code.userCode}
      </p>
      <button type="button" className="bc-button bc-gh-primary" onClick={() => void open()}>
        <GitHubMark /> {copied ? t.deviceCopied[lang] : t.deviceOpen[lang]}
      </button>
      <p className="bc-gh-waiting">
        <span className="bc-gh-dot" aria-hidden="true" /> {t.deviceWaiting[lang]}
      </p>
      <ScopeNotice lang={lang} />
      <button type="button" className="bc-button" onClick={onCancel}>
        {t.cancel[lang]}
      </button>
    </section>
  );
}

/** The page on GitHub that creates a read-only fine-grained token for the studio. */
export function ownTokenAddress(webUrl: string = githubWebUrl): string {
  const query = new URLSearchParams([
    ['name', 'Brindlecote'],
    ['description', 'Read-only access for the Brindlecote studio'],
    ['expires_in', '7'],
    ['contents', 'read'],
  ]);
  return `${webUrl}/settings/personal-access-tokens/new?${query}`;
}

export function OwnTokenForm({ lang, onUse }: { lang: Lang; onUse: (token: string) => void }) {
  const [value, setValue] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (value.trim() === '') return;
    onUse(value);
    setValue('');
  };
  return (
    <details className="bc-gh-own" data-own-token="">
      <summary>
        <span aria-hidden="true">🛡</span> {t.ownTokenTitle[lang]}
      </summary>
      <HelpButton topic="token-proprio" lang={lang} />
      <ol>
        {ownTokenSteps.map((step) => (
          <li key={step.en}>{step[lang]}</li>
        ))}
      </ol>
      <a href={ownTokenAddress()} target="_blank" rel="noopener noreferrer">
        {t.ownTokenCreate[lang]} ↗
      </a>
      <form onSubmit={submit}>
        <input
          type="password"
          aria-label={t.ownTokenLabel[lang]}
          placeholder="github_pat_…"
          autoComplete="off"
          spellCheck={false}
          value={value}
          onChange={(event) => setValue(event.target.value)}
        />
        <button type="submit" className="bc-button">
          {t.ownTokenUse[lang]}
        </button>
      </form>
      <p className="bc-gh-note">{t.ownTokenWhy[lang]}</p>
    </details>
  );
}

type CliState = 'checking' | 'ready' | 'missing' | 'logged-out';

export function GitHubCliSignIn({
  lang,
  onToken,
}: {
  lang: Lang;
  onToken: (token: string) => void;
}) {
  const [status, setStatus] = useState<CliState>('checking');
  // The status as the back end tells it; any failure reads as "missing".
  const probe = useCallback(async () => {
    let next: CliState;
    try {
      next = await (await import('./desktop-bridge')).cliStatus();
    } catch {
      next = 'missing';
    }
    setStatus(next);
  }, []);
  const check = () => {
    setStatus('checking');
    void probe();
  };
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the first check runs on mount
    void probe();
  }, [probe]);

  if (status === 'checking') {
    return (
      <p className="bc-gh-checking" aria-busy="true">
        …
      </p>
    );
  }
  if (status === 'ready') {
    const use = async () => {
      try {
        const bridge = await import('./desktop-bridge');
        onToken(await bridge.cliToken());
      } catch {
        void check();
      }
    };
    return (
      <div className="bc-gh-cli" data-cli="ready">
        <button type="button" className="bc-button bc-gh-primary" onClick={() => void use()}>
          <GitHubMark /> {t.signInCli[lang]}
        </button>
        <p className="bc-gh-note">
          {t.signInCliLead[lang]} <HelpButton topic="github-cli" lang={lang} />
        </p>
      </div>
    );
  }
  return (
    <div className="bc-gh-cli" data-cli={status}>
      <p className="bc-gh-note">
        {status === 'missing' ? t.cliMissing[lang] : t.cliLoggedOut[lang]}{' '}
        <HelpButton topic="github-cli" lang={lang} />
      </p>
      {status === 'missing' ? (
        <a href={githubCliUrl} target="_blank" rel="noopener noreferrer">
          {t.cliInstall[lang]} ↗
        </a>
      ) : null}
      <button type="button" className="bc-button" onClick={() => void check()}>
        {t.cliRetry[lang]}
      </button>
    </div>
  );
}
