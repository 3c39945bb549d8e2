// One requirement as a card: its fields, its flows, its grade with the reasons and a rewrite to
// copy, and the diagrams the features tab hands in.
import './requirements.css';
import { useState, type ReactNode } from 'react';
import type { AlternativeFlow, Lang, Requirement, RequirementStep } from '../analysis/model';
import { cardTexts, fill, gradeBadges } from './texts';

export interface RequirementCardProps {
  item: Requirement;
  lang: Lang;
  diagrams?: ReactNode;
  onPlay?: () => void;
}

/** How a step reads: "{from} → {to}: {text}", the bare text without ends, "…" for a missing end. */
export function stepText(s: RequirementStep): string {
  if (s.from === null && s.to === null) return s.text;
  return `${s.from ?? '…'} → ${s.to ?? '…'}: ${s.text}`;
}

function Steps({ steps }: { steps: RequirementStep[] }) {
  return (
    <ol className="bc-req-steps">
      {steps.map((s, i) => (
        <li key={i}>
          <span className="bc-req-step-n">{s.n === '' ? String(i + 1) : s.n}</span>
          <span>{stepText(s)}</span>
        </li>
      ))}
    </ol>
  );
}

function ending(a: AlternativeFlow, lang: Lang): string {
  if (a.ends === 'end') return cardTexts.endsHere[lang];
  if (typeof a.ends === 'object') return fill(cardTexts.backTo[lang], { goto: a.ends.goto });
  return cardTexts.backToMain[lang];
}

export function RequirementCard({ item, lang, diagrams, onPlay }: RequirementCardProps) {
  const [copy, setCopy] = useState<'idle' | 'ok' | 'failed'>('idle');
  const t = cardTexts;
  const badge = gradeBadges[item.quality.level] ?? gradeBadges.incomplete;
  const fields = [
    [t.actor, item.actor],
    [t.acceptance, item.acceptance],
    [t.pre, item.pre],
    [t.post, item.post],
  ] as const;
  const suggestion = item.quality.suggestion;

  const copySuggestion = async () => {
    try {
      await navigator.clipboard.writeText(suggestion ?? '');
      setCopy('ok');
    } catch {
      setCopy('failed');
    }
  };

  return (
    <article className="bc-card bc-req-card" data-requirement={`${item.file}:${item.line}`}>
      <div className="bc-req-top">
        {item.id !== '' ? <span className="bc-req-id">{item.id}</span> : null}
        <span className="bc-req-badge" style={{ color: badge.ink, background: badge.ground }}>
          {badge.text[lang]}
        </span>
        <span className="bc-req-where">
          {t.inFile[lang]}
          <code>{item.file}</code>
          {`:${item.line}`}
        </span>
      </div>
      <h3>{item.name}</h3>
      <dl className="bc-req-fields">
        {fields.map(([label, value]) => (
          <div key={label.en}>
            <dt>{label[lang]}</dt>
            <dd className="bc-req-multiline">
              {value && value.trim() !== '' ? value : <em>{t.notWritten[lang]}</em>}
            </dd>
          </div>
        ))}
      </dl>
      {item.main.length > 0 ? (
        <section>
          <h4>{t.main[lang]}</h4>
          <Steps steps={item.main} />
        </section>
      ) : null}
      {item.alternatives.length > 0 ? (
        <section>
          <h4>{t.alternatives[lang]}</h4>
          {item.alternatives.map((a, i) => (
            <div key={i} className="bc-req-alternative">
              <strong>{`${a.n}. ${a.when}`}</strong>
              <Steps steps={a.steps} />
              <p className="bc-req-ending">{ending(a, lang)}</p>
            </div>
          ))}
        </section>
      ) : null}
      {item.form !== 'template' ? <p className="bc-req-plain">{t.plainList[lang]}</p> : null}
      {item.main.length > 0 && onPlay ? (
        <div className="bc-req-play">
          <button type="button" className="bc-button" onClick={onPlay}>
            {t.play[lang]}
          </button>
          {item.main.length > 14 ? <p className="bc-req-note">{t.summarized[lang]}</p> : null}
        </div>
      ) : null}
      {diagrams ?? null}
      {item.quality.reasons.length > 0 || suggestion ? (
        <section className="bc-req-quality">
          <h4>{t.howWritten[lang]}</h4>
          {item.quality.reasons.length > 0 ? (
            <ul>
              {item.quality.reasons.map((r, i) => (
                <li key={i}>{r.text[lang]}</li>
              ))}
            </ul>
          ) : null}
          {suggestion ? (
            <>
              <button type="button" className="bc-button" onClick={() => void copySuggestion()}>
                {t.copySuggestion[lang]}
              </button>
              {copy !== 'idle' ? (
                <p role="status">{copy === 'ok' ? t.copied[lang] : t.copyFailed[lang]}</p>
              ) : null}
              <pre className="bc-req-suggestion">{suggestion}</pre>
            </>
          ) : null}
        </section>
      ) : null}
    </article>
  );
}
