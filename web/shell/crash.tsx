// What the user sees when something in the page goes wrong: a card with a short, path-free
// report. The boundary stops the studio's area; the watcher reports window errors and unhandled
// rejections, each distinct text once, at most three per page life.
import { Component, useEffect, useId, useState, type ReactNode } from 'react';
import { acceptError, reduceError, shownErrors } from './errors';
import { shellTexts as t } from './shell-texts';
import type { Lang } from '../analysis/model';

export function CrashCard({
  lang,
  report,
  onDismiss,
  stopped = false,
}: {
  lang: Lang;
  report: string;
  onDismiss?: () => void;
  stopped?: boolean;
}) {
  const titleId = useId();
  return (
    <div className="bc-crash" role="alertdialog" aria-labelledby={titleId}>
      <h2 id={titleId}>{t.crashTitle[lang]}</h2>
      {stopped ? <p>{t.crashStopped[lang]}</p> : null}
      <pre className="bc-crash-report">
        <code>{report}</code>
      </pre>
      <div className="bc-crash-actions">
        {stopped ? (
          <button
            type="button"
            className="bc-button bc-button-primary"
            onClick={() => location.reload()}
          >
            {t.reload[lang]}
          </button>
        ) : null}
        {onDismiss ? (
          <button type="button" className="bc-button" onClick={onDismiss}>
            {t.notNow[lang]}
          </button>
        ) : null}
      </div>
    </div>
  );
}

interface BoundaryProps {
  lang: Lang;
  children: ReactNode;
}

export class CrashBoundary extends Component<BoundaryProps, { report: string | null }> {
  override state: { report: string | null } = { report: null };

  static getDerivedStateFromError(error: unknown): { report: string } {
    const report = reduceError(error) ?? 'Error';
    // The watcher must not show the same failure a second time.
    shownErrors.add(report);
    return { report };
  }

  override render() {
    if (this.state.report === null) return this.props.children;
    return (
      <div className="bc-crash-stopped">
        <CrashCard lang={this.props.lang} report={this.state.report} stopped />
      </div>
    );
  }
}

export function CrashWatcher({ lang }: { lang: Lang }) {
  const [report, setReport] = useState<string | null>(null);
  useEffect(() => {
    if (report !== null) return;
    const take = (value: unknown) => {
      const text = reduceError(value);
      if (text !== null && acceptError(text)) setReport(text);
    };
    const onError = (event: ErrorEvent) => take(event.error ?? event.message);
    const onRejection = (event: PromiseRejectionEvent) => take(event.reason);
    window.addEventListener('error', onError);
    window.addEventListener('unhandledrejection', onRejection);
    return () => {
      window.removeEventListener('error', onError);
      window.removeEventListener('unhandledrejection', onRejection);
    };
  }, [report]);
  if (report === null) return null;
  return (
    <div className="bc-crash-corner">
      <CrashCard lang={lang} report={report} onDismiss={() => setReport(null)} />
    </div>
  );
}
