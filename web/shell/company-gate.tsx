// The company-aware frame of the shell: it loads this computer's membership at start, every five
// minutes, on focus after a minute and whenever the company screens announce a change, and shows
// the main view only once a load has succeeded. Overlapping loads are numbered so that only the
// newest answer counts: an old answer arriving after a leave or a join never brings back the
// wrong company. A keyring that cannot be read (locked, slow at start, or no Secret Service at
// all) does not stop the program: the studio shows as in no company, the company button says
// why, and the gate asks again by itself, further apart each time and then once a minute, so
// the company comes in as soon as the keyring answers.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { invoke } from './bridge';
import {
  CompanyButton,
  companyErrorText,
  loadCompanyState,
  openCompanyDialog,
  rejectionCode,
  type SessaoInfo,
} from './neighbours';
import { ShellBar } from './shell-bar';
import { shellTexts as t } from './shell-texts';
import type { Lang } from '../analysis/model';

export const COMPANY_RELOAD_MS = 300_000;
export const COMPANY_FOCUS_AFTER_MS = 60_000;
export const COMPANY_EVENT = 'brindlecote:empresa';
/** The waits before each new ask after a keyring failure; the last one repeats while it lasts. */
export const KEYRING_RETRY_MS = [2_000, 4_000, 8_000, 16_000, 32_000, 60_000];

/** The wait before the next ask after `failures` keyring failures in a row (1 or more). */
export function keyringRetryWait(failures: number): number {
  return KEYRING_RETRY_MS[Math.min(failures, KEYRING_RETRY_MS.length) - 1] ?? 60_000;
}

export function ScreenFrame({ children }: { children: ReactNode }) {
  return <div className="bc-screen">{children}</div>;
}

export function NoticeScreen({
  icon,
  title,
  lead,
  actions,
}: {
  icon: string;
  title: string;
  lead: string;
  actions: ReactNode;
}) {
  return (
    <ScreenFrame>
      <div className="bc-card bc-notice">
        <div className="bc-notice-icon" aria-hidden="true">
          {icon}
        </div>
        <h1>{title}</h1>
        <p className="bc-notice-lead">{lead}</p>
        <div className="bc-notice-actions">{actions}</div>
      </div>
    </ScreenFrame>
  );
}

export function LoadingScreen({ lang }: { lang: Lang }) {
  return (
    <ScreenFrame>
      <div className="bc-card bc-loading" aria-busy="true" aria-label={t.loading[lang]}>
        {[0, 1, 2, 3, 4, 5].map((i) => (
          <span key={i} className="bc-loading-bar" />
        ))}
      </div>
    </ScreenFrame>
  );
}

export function CompanyGate({
  lang,
  children,
}: {
  lang: Lang;
  children: (bar: ReactNode, eu: SessaoInfo | null) => ReactNode;
}) {
  const [eu, setEu] = useState<SessaoInfo | null>(null);
  const [erro, setErro] = useState<string | null>(null);
  const [keyring, setKeyring] = useState(false);
  const [busy, setBusy] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const sequence = useRef(0);
  const lastTimed = useRef(0);
  const keyringFailures = useRef(0);
  const retryTimer = useRef<number | undefined>(undefined);
  const alive = useRef(true);

  const load = useCallback(async function load(): Promise<void> {
    const mine = ++sequence.current;
    window.clearTimeout(retryTimer.current);
    setBusy(true);
    const answer = await loadCompanyState();
    if (mine !== sequence.current || !alive.current) return;
    const unreadable = answer.erro === 'keyring';
    // Unreadable is not "no company": a membership already shown stays, and none is taken away.
    setKeyring(unreadable);
    setErro(unreadable ? null : (answer.erro ?? null));
    if (answer.erro === undefined) setEu(answer.eu);
    if (answer.erro === undefined || unreadable) setLoaded(true);
    setBusy(false);
    keyringFailures.current = unreadable ? keyringFailures.current + 1 : 0;
    if (unreadable)
      retryTimer.current = window.setTimeout(
        () => void load(),
        keyringRetryWait(keyringFailures.current),
      );
  }, []);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      window.clearTimeout(retryTimer.current);
    };
  }, []);

  const timedLoad = useCallback(() => {
    lastTimed.current = Date.now();
    void load();
  }, [load]);

  useEffect(() => {
    // The first load starts with the gate.
    timedLoad();
    const timer = window.setInterval(timedLoad, COMPANY_RELOAD_MS);
    const onFocus = () => {
      if (document.visibilityState === 'hidden') return;
      if (Date.now() - lastTimed.current > COMPANY_FOCUS_AFTER_MS) timedLoad();
    };
    const onChange = () => void load();
    window.addEventListener('focus', onFocus);
    document.addEventListener('visibilitychange', onFocus);
    window.addEventListener(COMPANY_EVENT, onChange);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener('focus', onFocus);
      document.removeEventListener('visibilitychange', onFocus);
      window.removeEventListener(COMPANY_EVENT, onChange);
    };
  }, [load, timedLoad]);

  const leave = useCallback(async () => {
    // Whatever the server says, this computer no longer shows the company; but a keyring that
    // did not forget the session would bring it back, so then the company dialog says why.
    sequence.current++;
    const failure = await invoke('empresa_sair').then(
      () => null,
      (reason: unknown) => rejectionCode(reason) ?? 'interno',
    );
    if (failure === 'keyring') {
      setKeyring(true);
      openCompanyDialog('inicio');
      return;
    }
    setEu(null);
    setLoaded(false);
    await load();
  }, [load]);

  if (erro !== null) {
    return (
      <NoticeScreen
        icon="🏢"
        title={t.companyTroubleTitle[lang]}
        lead={companyErrorText({ codigo: erro }, lang)}
        actions={
          <>
            <button
              type="button"
              className="bc-button bc-button-primary"
              disabled={busy}
              onClick={() => void load()}
            >
              {t.tryAgain[lang]}
            </button>
            <button type="button" className="bc-button" onClick={() => void leave()}>
              {t.leaveCompany[lang]}
            </button>
          </>
        }
      />
    );
  }
  if (!loaded) return <LoadingScreen lang={lang} />;

  const bar = (
    <ShellBar
      lang={lang}
      company={
        <CompanyButton
          lang={lang}
          eu={eu}
          keyring={keyring ? { retrying: busy, onRetry: () => void load() } : null}
        />
      }
      inCompany={eu !== null}
      name={eu ? `${eu.membro.nome} · ${eu.empresa.nome}` : null}
      onLeave={() => void leave()}
    />
  );
  return <div className="bc-main">{children(bar, eu)}</div>;
}
