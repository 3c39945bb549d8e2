// The root of the page inside the desktop application: language (kept, and told to the back
// end so the tray follows it), routes, the company-aware frame with the studio, and the crash
// card. The studio and the privacy page are loaded on demand, so the privacy route never loads
// the studio.
import { lazy, Suspense, useCallback, useEffect, useState } from 'react';
import { invoke } from './bridge';
import { CompanyGate } from './company-gate';
import { CrashBoundary, CrashWatcher } from './crash';
import { AiRunnerHost, companySlots, ProposalWatcher } from './neighbours';
import { parseRoute, type Route } from './routes';
import { readStored, writeStored } from './storage';
import type { Lang } from '../analysis/model';
import { browserLang } from './texts';
import './shell.css';

const Studio = lazy(() => import('../studio/studio').then((m) => ({ default: m.Studio })));
const PrivacyPage = lazy(() => import('./privacy').then((m) => ({ default: m.PrivacyPage })));

const LANG_KEY = 'lang';

/** The stored language when it is one of ours, else the browser's. */
export function initialLang(): Lang {
  const stored = readStored(LANG_KEY);
  if (stored === 'pt' || stored === 'en') return stored;
  return browserLang();
}

function documentLang(lang: Lang): string {
  return lang === 'pt' ? 'pt-BR' : 'en';
}

/** Tells the back end the page's language, for the tray; failures leave the tray as it was. */
export function setLanguage(lang: Lang): Promise<void> {
  return invoke('app_idioma', { lang }).then(
    () => {
      document.documentElement.dataset.bridge = 'ok';
    },
    () => {
      document.documentElement.dataset.bridge = 'failed';
    },
  );
}

export function DesktopApp() {
  const [lang, setLangState] = useState<Lang>(initialLang);
  const [route, setRoute] = useState<Route>(() => parseRoute(location.pathname));

  useEffect(() => {
    document.documentElement.lang = documentLang(lang);
    void setLanguage(lang);
  }, [lang]);

  useEffect(() => {
    const onPop = () => setRoute(parseRoute(location.pathname));
    window.addEventListener('popstate', onPop);
    return () => window.removeEventListener('popstate', onPop);
  }, []);

  const setLang = useCallback((next: Lang) => {
    setLangState(next);
    document.documentElement.lang = documentLang(next);
    writeStored(LANG_KEY, next);
  }, []);

  const go = useCallback((address: string) => {
    const target = address === '/' ? '/studio' : address;
    history.pushState(null, '', target);
    setRoute(parseRoute(target));
  }, []);

  if (route.privacy) {
    return (
      <div data-app="desktop" className="bc-app">
        <Suspense fallback={null}>
          <PrivacyPage lang={lang} setLang={setLang} onGo={go} />
        </Suspense>
      </div>
    );
  }

  const owner = route.studio?.owner ?? null;
  const repo = route.studio?.repo ?? null;
  return (
    <div data-app="desktop" className="bc-app">
      <CompanyGate lang={lang}>
        {(bar, eu) => (
          <>
            <CrashBoundary lang={lang}>
              <Suspense fallback={null}>
                <Studio
                  key={eu?.empresa.id ?? 'pessoal'}
                  owner={owner}
                  repo={repo}
                  lang={lang}
                  setLang={setLang}
                  onGo={go}
                  onTown={() => go('/studio')}
                  desktop
                  headerActions={bar}
                  slots={companySlots(eu, lang)}
                />
              </Suspense>
            </CrashBoundary>
            <CrashWatcher lang={lang} />
            <ProposalWatcher lang={lang} />
            <AiRunnerHost go={go} setLang={setLang} lang={lang} />
          </>
        )}
      </CompanyGate>
    </div>
  );
}
