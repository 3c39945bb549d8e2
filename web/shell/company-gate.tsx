// The company-aware frame of the shell: it loads this computer's membership at start, every five
// minutes, on focus after a minute and whenever the company screens announce a change, and shows
// the main view only once a load has succeeded. Overlapping loads are numbered so that only the
// newest answer counts: an old answer arriving after a leave or a join never brings back the
// wrong company. A keyring that could not be read (locked, or slow at start) is asked again by
// itself a few times, further apart each time, since it usually answers once it is unlocked.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { invoke } from './bridge';
import { CompanyButton, companyErrorText, loadCompanyState, type SessaoInfo } from './neighbours';
import { ShellBar } from './shell-bar';
import { shellTexts as t } from './shell-texts';
import type { Lang } from '../analysis/model';

export const COMPANY_RELOAD_MS = 300_000;
export const COMPANY_FOCUS_AFTER_MS = 60_000;
export const COMPANY_EVENT = 'brindlecote:empresa';
/** The waits before each new ask after a keyring failure; the regular loads go on after them. */
export const KEYRING_RETRY_MS = [2_000, 4_000, 8_000, 16_000, 32_000];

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
  const [busy, setBusy] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const sequence = useRef(0);
  const lastTimed = useRef(0);
  const keyringRetries = useRef(0);
  const [retryWait, setRetryWait] = useState<number | null>(null);

  const load = useCallback(async () => {
    const mine = ++sequence.current;
    setBusy(true);
    const answer = await loadCompanyState();
    if (mine !== sequence.current) return;
    setErro(answer.erro ?? null);
    if (answer.erro === undefined) {
      setEu(answer.eu);
      setLoaded(true);
    }
    setBusy(false);
    if (answer.erro !== 'keyring') keyringRetries.current = 0;
    setRetryWait(
      answer.erro === 'keyring' ? (KEYRING_RETRY_MS[keyringRetries.current++] ?? null) : null,
    );
  }, []);

  useEffect(() => {
    if (retryWait === null) return;
    const timer = window.setTimeout(() => void load(), retryWait);
    return () => window.clearTimeout(timer);
  }, [retryWait, load]);

  const timedLoad = useCallback(() => {
    lastTimed.current = Date.now();
    void load();
  }, [load]);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the first load starts with the gate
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
    // Whatever the server says, this computer no longer shows the company.
    sequence.current++;
    await invoke('empresa_sair').catch(() => undefined);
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
      company={<CompanyButton lang={lang} eu={eu} />}
      inCompany={eu !== null}
      name={eu ? `${eu.membro.nome} · ${eu.empresa.nome}` : null}
      onLeave={() => void leave()}
    />
  );
  return <div className="bc-main">{children(bar, eu)}</div>;
}
