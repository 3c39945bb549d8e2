// The trace view: which requirements the code shows, which only uncertainly, which not at all,
// and which of the code's features no requirement covers.
import './requirements.css';
import type { Guide, Lang, RequirementLink, RequirementSet } from '../analysis/model';
import { requirementKey } from '../analysis/requirements/requirements';
import { requirementTitle } from './requirement-flow';
import { traceDots, traceTexts } from './texts';

export interface RequirementLinksProps {
  requirements: RequirementSet;
  guides: Guide[];
  lang: Lang;
  onOpen: (key: string) => void;
}

const statuses = ['linked', 'uncertain', 'missing'] as const;

export function RequirementLinks({ requirements, guides, lang, onOpen }: RequirementLinksProps) {
  const t = traceTexts;
  const byKey = new Map(requirements.items.map((r) => [requirementKey(r), r]));
  const label = (link: RequirementLink) => {
    const item = byKey.get(link.requirement);
    return item ? requirementTitle(item) || item.name : link.requirement;
  };
  const unwritten = requirements.unwritten
    .map((i) => guides[i])
    .filter((g): g is Guide => g !== undefined);
  return (
    <section className="bc-card bc-trace">
      <h3>{t.heading[lang]}</h3>
      <p>{t.lead[lang]}</p>
      <div className="bc-trace-grid">
        {statuses.map((status) => {
          const links = requirements.links.filter((l) => l.status === status);
          return (
            <div key={status} className="bc-trace-box" data-trace={status}>
              <h4>
                <span className="bc-trace-dot" style={{ background: traceDots[status] }} />
                {`${t[status][lang]} (${links.length})`}
              </h4>
              {links.length === 0 ? (
                <p>{t.none[lang]}</p>
              ) : (
                <ul>
                  {links.map((l, i) => {
                    const guide = l.guide !== null ? guides[l.guide] : undefined;
                    return (
                      <li key={i}>
                        <button
                          type="button"
                          className="bc-trace-entry"
                          onClick={() => onOpen(l.requirement)}
                        >
                          <strong>{label(l)}</strong>
                          {guide ? <span>{`→ ${guide.name[lang]}`}</span> : null}
                        </button>
                      </li>
                    );
                  })}
                </ul>
              )}
            </div>
          );
        })}
        <div className="bc-trace-box" data-trace="unwritten">
          <h4>
            <span className="bc-trace-dot" style={{ background: traceDots.unwritten }} />
            {`${t.unwritten[lang]} (${unwritten.length})`}
          </h4>
          {unwritten.length === 0 ? (
            <p>{t.none[lang]}</p>
          ) : (
            <ul>
              {unwritten.map((g, i) => (
                <li key={i}>{g.name[lang]}</li>
              ))}
            </ul>
          )}
        </div>
      </div>
    </section>
  );
}
