// Mounted once by the desktop shell beside the studio: lends the runner the shell's navigation
// and language, runs the request runner for as long as it is mounted, and shows its banner
// (while the AI may use the app) and its notices.
import { useEffect, useRef, useState } from 'react';
import { registerShellController } from '../studio/controllers';
import { ALLOW_EVENT, isAiAllowed, setAiAllowed, startActionRunner } from './runner';
import { aiTexts as t } from './texts';
import './ai.css';
import type { Lang } from '../analysis/bilingual';

const NOTICE_MS = 6000;

/** The permission as it changes, for a component. */
export function useAiAllowed(): boolean {
  const [allowed, setAllowed] = useState(isAiAllowed);
  useEffect(() => {
    const follow = () => setAllowed(isAiAllowed());
    window.addEventListener(ALLOW_EVENT, follow);
    return () => window.removeEventListener(ALLOW_EVENT, follow);
  }, []);
  return allowed;
}

export function AiRunnerHost({
  go,
  setLang,
  lang,
}: {
  go: (route: string) => void;
  setLang: (lang: Lang) => void;
  lang: Lang;
}) {
  const [notice, setNotice] = useState<{ text: string; n: number } | null>(null);
  const allowed = useAiAllowed();
  const counter = useRef(0);

  // Registered again at every render, so the runner always sees the current language.
  useEffect(() => registerShellController({ go, setLang, lang }));

  useEffect(() => {
    const stop = startActionRunner((text) => {
      counter.current += 1;
      setNotice({ text, n: counter.current });
    });
    return stop;
  }, []);

  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  return (
    <>
      {allowed ? (
        <div className="bc-ai-banner" role="status" data-ai-banner="">
          <span aria-hidden="true" className="bc-ai-robot">
            🤖
          </span>
          <span>{t.canUseApp[lang]}</span>
          <button type="button" className="bc-button" onClick={() => setAiAllowed(false)}>
            {t.turnOff[lang]}
          </button>
        </div>
      ) : null}
      {notice ? (
        <div className="bc-ai-notice" role="status" data-ai-notice="">
          {notice.text}
        </div>
      ) : null}
    </>
  );
}
