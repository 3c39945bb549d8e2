// The proposal watcher, mounted once by the desktop shell, gives every new proposed script the
// studio's verdict every two seconds; the banner over an open project offers a sound proposal
// that was not applied by itself, and says so for a while when one was.
import { useEffect, useRef, useState } from 'react';
import {
  answerProposal,
  applyProposal,
  APPLIED_EVENT,
  checkPass,
  listProposals,
  newWatcherMemory,
  type Proposta,
} from './proposals';
import { ACTION_ERROR_EVENT } from './runner';
import { aiTexts as t } from './texts';
import './ai.css';
import type { Lang } from '../analysis/bilingual';

const PASS_MS = 2000;
const APPLIED_MS = 8000;

export function ProposalWatcher({ lang }: { lang: Lang }) {
  // The memory outlives a change of language, so a script applied is never applied twice.
  const memory = useRef(newWatcherMemory());
  // One pass at a time for the watcher, across the effects that a change of language restarts.
  const running = useRef(false);
  useEffect(() => {
    let stopped = false;
    const tell = (text: string) =>
      window.dispatchEvent(new CustomEvent(ACTION_ERROR_EVENT, { detail: text }));
    const pass = () => {
      if (running.current || stopped) return;
      running.current = true;
      void checkPass(lang, memory.current, tell).finally(() => {
        running.current = false;
      });
    };
    pass();
    const timer = setInterval(pass, PASS_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [lang]);
  return null;
}

export function ProposalBanner({
  project,
  lang,
  onApply,
}: {
  project: string;
  lang: Lang;
  onApply: (script: string) => void;
}) {
  const [proposal, setProposal] = useState<Proposta | null>(null);
  const [applied, setApplied] = useState(false);
  const latestApply = useRef(onApply);
  useEffect(() => {
    latestApply.current = onApply;
  });
  const hidden = useRef(new Set<string>());

  useEffect(() => {
    let alive = true;
    const look = () => {
      void listProposals().then((list) => {
        if (!alive) return;
        const found = list.find(
          (p) => p.projeto === project && p.situacao === 'valido' && !hidden.current.has(p.id),
        );
        setProposal(found ?? null);
      });
    };
    look();
    const timer = setInterval(look, PASS_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [project]);

  useEffect(() => {
    const onApplied = (event: Event) => {
      const detail = (event as CustomEvent<{ projeto?: unknown; roteiro?: unknown }>).detail;
      if (detail?.projeto !== project || typeof detail.roteiro !== 'string') return;
      setApplied(true);
      latestApply.current(detail.roteiro);
    };
    window.addEventListener(APPLIED_EVENT, onApplied);
    return () => window.removeEventListener(APPLIED_EVENT, onApplied);
  }, [project]);

  useEffect(() => {
    if (!applied) return;
    const timer = setTimeout(() => setApplied(false), APPLIED_MS);
    return () => clearTimeout(timer);
  }, [applied]);

  const decide = (verdict: 'aplicado' | 'descartado') => {
    if (!proposal) return;
    hidden.current.add(proposal.id);
    setProposal(null);
    void answerProposal(proposal, verdict);
    if (verdict === 'aplicado') {
      applyProposal(proposal);
      // The person applied it: the project is read again at once, without the AI's line.
      setApplied(false);
    }
  };

  if (!proposal) {
    return applied ? (
      <p className="bc-ai-applied" role="status">
        {t.appliedLine[lang]}
      </p>
    ) : null;
  }
  const notes = proposal.problemas ?? [];
  return (
    <div className="bc-ai-proposal" role="status" data-ai-proposal="">
      <strong>{t.proposed[lang]}</strong>
      <p className="bc-note">{t.proposedText[lang]}</p>
      {notes.length > 0 ? (
        <details>
          <summary>
            {notes.length === 1 ? t.oneNote[lang] : `${notes.length}${t.notes[lang]}`}
          </summary>
          <ul>
            {notes.map((n, i) => (
              <li key={i}>{n}</li>
            ))}
          </ul>
        </details>
      ) : null}
      <div className="bc-ai-actions">
        <button
          type="button"
          className="bc-button bc-button-primary"
          onClick={() => decide('aplicado')}
        >
          {t.apply[lang]}
        </button>
        <button type="button" className="bc-button" onClick={() => decide('descartado')}>
          {t.discard[lang]}
        </button>
      </div>
    </div>
  );
}
