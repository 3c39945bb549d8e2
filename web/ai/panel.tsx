// The "Integrar com IA" panel that the bottom bar opens: the integration's switch, the snippet
// an assistant takes, the two settings (scripts applied by themselves, the AI's permission to
// use the app) and the latest entries of the audit log, each shown as plain text.
import { useCallback, useEffect, useRef, useState } from 'react';
import { HelpButton } from '../shell/help-button';
import { mcpConfig, mcpStatus, setMcp, type AuditEntry, type McpStatus } from './mcp';
import { autoApply, setAutoApply } from './proposals';
import { useAiAllowed } from './runner-host';
import { setAiAllowed } from './runner';
import { aiTexts as t, auditStatuses } from './texts';
import './ai.css';
import type { Lang } from '../analysis/bilingual';

const errorText = (reason: unknown) =>
  typeof reason === 'string' ? reason : reason instanceof Error ? reason.message : String(reason);

const present = (value: unknown): value is string | number =>
  (typeof value === 'string' && value !== '') || typeof value === 'number';

function entryTime(em: unknown, lang: Lang): string {
  if (typeof em !== 'number' || !Number.isFinite(em)) return '';
  return new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en', {
    dateStyle: 'short',
    timeStyle: 'short',
  }).format(new Date(em * 1000));
}

function AuditLine({ entry, lang }: { entry: AuditEntry; lang: Lang }) {
  const status =
    typeof entry.situacao === 'string' && Object.hasOwn(auditStatuses, entry.situacao)
      ? auditStatuses[entry.situacao]?.[lang]
      : entry.situacao;
  const rest = [entry.projeto, status, entry.mensagem].filter(present);
  return (
    <li>
      {entryTime(entry.em, lang)}
      {' · '}
      <code>{String(entry.ferramenta ?? '')}</code>
      {rest.map((part, i) => (
        <span key={i}>
          {' · '}
          {String(part)}
        </span>
      ))}
    </li>
  );
}

export function AiPanel({ lang, validUntil }: { lang: Lang; validUntil: string }) {
  const [status, setStatus] = useState<McpStatus | null>(null);
  const [statusError, setStatusError] = useState<string | null>(null);
  const [switchError, setSwitchError] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const [auto, setAuto] = useState(autoApply);
  const allowed = useAiAllowed();
  const alive = useRef(true);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const load = useCallback(() => {
    mcpStatus().then(
      (s) => {
        if (!alive.current) return;
        setStatus(s);
        setStatusError(null);
      },
      (reason: unknown) => {
        if (!alive.current) return;
        setStatus(null);
        setStatusError(errorText(reason));
      },
    );
  }, []);

  useEffect(() => {
    alive.current = true;
    load();
    return () => {
      alive.current = false;
      clearTimeout(copyTimer.current);
    };
  }, [load]);

  const toggle = async () => {
    if (!status) return;
    setSwitchError(null);
    const on = !status.ligado;
    try {
      await setMcp(on, on ? validUntil : null);
    } catch (reason) {
      if (alive.current) setSwitchError(errorText(reason));
    }
    if (alive.current) load();
  };

  const snippet = status ? mcpConfig(status.comando, status.ambiente ?? {}) : '';
  const copy = () => {
    navigator.clipboard.writeText(snippet).then(
      () => {
        setCopied(true);
        clearTimeout(copyTimer.current);
        copyTimer.current = setTimeout(() => setCopied(false), 1500);
      },
      () => {},
    );
  };
  const log = status?.registro ?? [];

  return (
    <section className="bc-ai-panel" aria-label={t.section[lang]}>
      <div className="bc-ai-heading">
        <strong>{t.heading[lang]}</strong>
        <HelpButton topic="mcp" lang={lang} />
        {status ? (
          <span className={`bc-ai-chip ${status.ligado ? 'bc-ai-chip-on' : ''}`} data-ai-chip="">
            {status.ligado ? t.chipOn[lang] : t.chipOff[lang]}
          </span>
        ) : null}
      </div>
      <p className="bc-lead">{t.lead[lang]}</p>
      <p className="bc-ai-highlight">{t.localOnly[lang]}</p>
      <div className="bc-ai-switch">
        <button
          type="button"
          className="bc-button bc-button-primary"
          disabled={!status}
          onClick={() => void toggle()}
          data-ai-switch=""
        >
          {status?.ligado ? t.turnOff[lang] : t.turnOn[lang]}
        </button>
        {!status && !statusError ? <span className="bc-note">{t.checking[lang]}</span> : null}
      </div>
      {switchError !== null ? (
        <p className="bc-error" role="alert">
          {t.switchFailed[lang]} ({switchError})
        </p>
      ) : null}
      {statusError !== null ? (
        <div className="bc-error" role="alert">
          {t.statusFailed[lang]} ({statusError}){' '}
          <button type="button" className="bc-button" onClick={load}>
            {t.tryAgain[lang]}
          </button>
        </div>
      ) : null}
      {status?.ligado ? (
        <>
          <p>{t.paste[lang]}</p>
          <div className="bc-ai-snippet">
            <pre data-ai-snippet="">{snippet}</pre>
            <button type="button" className="bc-button" onClick={copy}>
              {copied ? t.copied[lang] : t.copy[lang]}
            </button>
          </div>
          <p className="bc-note">{t.thenOpen[lang]}</p>
          <label className="bc-ai-check">
            <input
              type="checkbox"
              checked={auto}
              onChange={(event) => {
                setAutoApply(event.target.checked);
                setAuto(event.target.checked);
              }}
            />
            <span>
              {t.autoApply[lang]}
              <span className="bc-note bc-ai-hint">{t.autoApplyHint[lang]}</span>
            </span>
          </label>
          <label className="bc-ai-check">
            <input
              type="checkbox"
              checked={allowed}
              onChange={(event) => setAiAllowed(event.target.checked)}
              data-ai-allow=""
            />
            <span>
              {t.allow[lang]}
              <span className="bc-note bc-ai-hint">{t.allowHint[lang]}</span>
            </span>
          </label>
          {log.length > 0 ? (
            <>
              <h3 className="bc-ai-log-title">{t.lastActions[lang]}</h3>
              <ul className="bc-ai-log">
                {log.map((entry, i) => (
                  <AuditLine key={i} entry={entry} lang={lang} />
                ))}
              </ul>
            </>
          ) : null}
        </>
      ) : null}
    </section>
  );
}
