// The GitHub half of the studio's sign-in screen and of its header: what the studio root shows
// while signed out (the command-line sign-in in the desktop shell, the last error, the sign-in
// button with the truth about its permission, consent and the own-token form), and the
// signed-in user with the sign-out button.
import {
  GitHubCliSignIn,
  GitHubMark,
  OwnTokenForm,
  ScopeNotice,
  SignInErrorText,
} from './sign-in-views';
import type { GitHubSession } from './session';
import { githubTexts as t } from './texts';
import type { VaultUser } from './vault';
import type { Lang } from '../analysis/bilingual';

type SignedOut = Extract<GitHubSession, { status: 'signed-out' }>;

export function GitHubSignIn({
  lang,
  desktop,
  session,
  signIn,
  paste,
  privacyNote,
}: {
  lang: Lang;
  desktop: boolean;
  session: SignedOut;
  signIn: () => void;
  paste: (token: string) => void;
  /** The studio's privacy note, shown under the sign-in button. */
  privacyNote?: string;
}) {
  const canSignIn = session.enabled || session.devLogin || session.web;
  return (
    <div className="bc-gh-sign-in" data-github-sign-in="">
      {desktop ? <GitHubCliSignIn lang={lang} onToken={paste} /> : null}
      <SignInErrorText lang={lang} error={session.error} />
      {canSignIn ? (
        <button type="button" className="bc-button bc-gh-primary" onClick={signIn}>
          <GitHubMark /> {t.signIn[lang]}
        </button>
      ) : null}
      {privacyNote ? <p className="bc-gh-note">{privacyNote}</p> : null}
      {session.enabled ? (
        <>
          <p className="bc-gh-note">
            {t.consent[lang]}{' '}
            <a href={lang === 'pt' ? '/privacidade' : '/privacy'}>{t.privacyPolicy[lang]}</a>
          </p>
          <ScopeNotice lang={lang} />
        </>
      ) : null}
      <OwnTokenForm lang={lang} onUse={paste} />
    </div>
  );
}

export function SignedInUser({
  lang,
  user,
  onSignOut,
}: {
  lang: Lang;
  user: VaultUser;
  onSignOut: () => void;
}) {
  return (
    <span className="bc-gh-user" data-github-user={user.login}>
      {user.avatarUrl ? <img src={user.avatarUrl} alt="" width={24} height={24} /> : null}
      <span>{user.login}</span>
      <button type="button" className="bc-button" onClick={onSignOut}>
        {t.signOut[lang]}
      </button>
    </span>
  );
}
