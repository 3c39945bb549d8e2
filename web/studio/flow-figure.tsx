// A scene drawn as a sequence chart: one column per resident with a dashed lifeline under its
// chip, one row per step with an arrow from the acting resident to the one it acts on. The
// features tab shows scenes with it, and the requirement diagrams their sequence.
import type { BilingualText, Lang } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import { kindColors } from '../building/staging/tables';
import './flow-figure.css';
import { bilingual as t } from '../analysis/bilingual';

export const flowFigureTexts = {
  self: t('on its own', 'por conta própria'),
  moveLeft: t('Move left', 'Levar para a esquerda'),
  moveRight: t('Move right', 'Levar para a direita'),
} satisfies Record<string, BilingualText>;

export interface FlowFigureProps {
  flow: Flow;
  lang: Lang;
  organizing?: boolean;
  onShift?: (actorId: string, by: -1 | 1) => void;
}

export function FlowFigure({ flow, lang, organizing = false, onShift }: FlowFigureProps) {
  const columns = flow.actors.length;
  const column = new Map(flow.actors.map((a, i) => [a.id, i]));
  const kindOf = new Map(flow.actors.map((a) => [a.id, a.kind]));
  const grid = { gridTemplateColumns: `repeat(${Math.max(1, columns)}, minmax(6.5rem, 1fr))` };
  const shifting = organizing && onShift !== undefined;
  const tx = flowFigureTexts;
  return (
    <figure className="bc-flow-figure" style={{ minWidth: `${Math.max(1, columns) * 6.5}rem` }}>
      <figcaption>{flow.title[lang]}</figcaption>
      <div className="bc-flow-chips" style={grid}>
        {flow.actors.map((a, i) => (
          <div key={a.id} className="bc-flow-chip" data-actor={a.id}>
            <span className="bc-flow-dot" style={{ background: kindColors[a.kind] ?? '#9aa0ae' }} />
            <span className="bc-flow-name">{a.name[lang]}</span>
            {shifting ? (
              <span className="bc-flow-shift">
                <button
                  type="button"
                  aria-label={`${a.name[lang]}: ${tx.moveLeft[lang]}`}
                  title={tx.moveLeft[lang]}
                  disabled={i === 0}
                  onClick={() => onShift(a.id, -1)}
                >
                  ←
                </button>
                <button
                  type="button"
                  aria-label={`${a.name[lang]}: ${tx.moveRight[lang]}`}
                  title={tx.moveRight[lang]}
                  disabled={i === columns - 1}
                  onClick={() => onShift(a.id, 1)}
                >
                  →
                </button>
              </span>
            ) : null}
          </div>
        ))}
      </div>
      <div className="bc-flow-body">
        <div className="bc-flow-lifelines" style={grid} aria-hidden="true">
          {flow.actors.map((a) => (
            <span key={a.id} />
          ))}
        </div>
        <ol className="bc-flow-steps">
          {flow.steps.map((s, i) => {
            const a = column.get(s.from) ?? 0;
            const b = column.has(s.to) ? column.get(s.to)! : a;
            const lo = Math.min(a, b);
            const span = Math.abs(a - b) + 1;
            const text = `${i + 1}. ${s.text[lang]}`;
            const colour = kindColors[kindOf.get(s.from) ?? 'person'] ?? '#9aa0ae';
            const node = organizing ? { 'data-node': `m${i}` } : {};
            return (
              <li key={i} className="bc-flow-row" style={grid} {...node}>
                {a === b ? (
                  <div className="bc-flow-self" style={{ gridColumn: `${a + 1} / span 1` }}>
                    {`${text} (${tx.self[lang]})`}
                  </div>
                ) : (
                  <div
                    className="bc-flow-call"
                    style={{
                      gridColumn: `${lo + 1} / span ${span}`,
                      marginInline: `${50 / span}%`,
                    }}
                  >
                    <span>{text}</span>
                    <span
                      className={
                        b > a ? 'bc-flow-arrow bc-flow-right' : 'bc-flow-arrow bc-flow-left'
                      }
                      style={{ color: colour }}
                      aria-hidden="true"
                    />
                  </div>
                )}
              </li>
            );
          })}
        </ol>
      </div>
    </figure>
  );
}
