// The row of step dots under a playing scene: one dot per caption with its icon, the current one
// raised, earlier ones solid and later ones faded, a loop mark at the end, and the current
// caption below as a polite live region. With onPick each dot jumps to its step.
import type { StageCaption } from '../building/staging/types';

export interface StepControlProps {
  steps: readonly StageCaption[];
  current: number;
  text: string;
  loopLabel: string;
  /** The label of a dot, given its number from 1. */
  dotLabel?: (n: number) => string;
  onPick?: (index: number) => void;
}

export function StepControl({
  steps,
  current,
  text,
  loopLabel,
  dotLabel,
  onPick,
}: StepControlProps) {
  return (
    <div className="bc-step-control bc-player-card">
      <div className="bc-step-row">
        {steps.map((caption, i) => {
          const state = i === current ? 'current' : i < current ? 'done' : 'later';
          const icon = caption.icon || '•';
          const label = dotLabel ? dotLabel(i + 1) : String(i + 1);
          return (
            <span key={i} className="bc-step-cell">
              {i > 0 ? <span className="bc-step-link" aria-hidden="true" /> : null}
              {onPick ? (
                <button
                  type="button"
                  className={`bc-step-dot bc-step-${state}`}
                  aria-label={label}
                  aria-current={i === current ? 'step' : undefined}
                  onClick={() => onPick(i)}
                >
                  <span aria-hidden="true">{icon}</span>
                </button>
              ) : (
                <span className={`bc-step-dot bc-step-${state}`} aria-hidden="true">
                  {icon}
                </span>
              )}
            </span>
          );
        })}
        <span className="bc-step-loop" title={loopLabel} aria-label={loopLabel} role="img">
          ↺
        </span>
      </div>
      <p className="bc-step-text" aria-live="polite">
        {text}
      </p>
    </div>
  );
}
