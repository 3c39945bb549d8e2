// The pieces of the project view's screen: a tab's screen that fails alone, the reading's
// progress card, the time a model was read, and the save menu. Each shows what it is given; the
// view owns the state.
import type { ReactNode } from 'react';
import type { Lang } from '../analysis/bilingual';
import type { ExportRequest } from '../exports/requests';
import type { SaveOutcome } from '../exports/save-file';
import { savedToast } from '../player/export-plan';
import { useToast } from '../player/player-hooks';
import { FailSafe } from '../shell/fail-safe';
import { HelpButton } from '../shell/help-button';
import type { PublishFields, StudioSlots } from '../shell/neighbours';
import type { StudioTab } from './controllers';
import { useMenu } from './menu';
import { readingProgress } from './project-model';
import { studioNeighbours } from './tab-registry';
import { studioTexts } from './texts';

const stageLabels: Record<string, keyof typeof studioTexts> = {
  tree: 'stageTree',
  files: 'stageFiles',
  graph: 'stageGraph',
  flows: 'stageFlows',
};

/** One tab's screen fails alone: the others and the studio go on. */
export function TabBoundary({ lang, children }: { lang: Lang; children: ReactNode }) {
  const fallback = (
    <div className="bc-card bc-tab-failed" role="alert">
      {studioTexts.tabFailed[lang]}
    </div>
  );
  return <FailSafe fallback={fallback}>{children}</FailSafe>;
}

export function formatReadAt(iso: string, lang: Lang): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en', {
    dateStyle: 'medium',
    timeStyle: 'short',
  }).format(date);
}

export function ProgressCard({
  lang,
  stage,
  done,
  total,
}: {
  lang: Lang;
  stage: string;
  done?: number;
  total?: number;
}) {
  const value = readingProgress(stage, done, total);
  const label = studioTexts[stageLabels[stage] ?? 'stageTree'][lang];
  const count = stage === 'files' && total ? ` ${done ?? 0}/${total}` : '';
  return (
    <div className="bc-card bc-progress" data-reading={stage}>
      <div className="bc-big-icon bc-bounce" aria-hidden="true">
        🏗️
      </div>
      <p role="status">
        {label}
        {count}
      </p>
      <div
        className="bc-progress-track"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={value}
      >
        <div className="bc-progress-fill" style={{ width: `${value === 0 ? 0.5 : value}%` }} />
      </div>
    </div>
  );
}

export function SaveMenu({
  lang,
  tab,
  anySceneVisible,
  held,
  playerBuilt,
  save,
  slots,
  publish,
}: {
  lang: Lang;
  tab: StudioTab;
  anySceneVisible: boolean;
  held: boolean;
  playerBuilt: boolean;
  save: (anonymize: boolean) => Promise<SaveOutcome>;
  slots: StudioSlots;
  publish: PublishFields;
}) {
  const { details, summary, close, onToggle } = useMenu();
  const { toast, say } = useToast();
  const t = studioTexts;
  const send = (kind: ExportRequest['kind']) => {
    close();
    window.dispatchEvent(
      new CustomEvent('brindlecote:export', { detail: { kind } satisfies ExportRequest }),
    );
  };
  // Said as the exports say theirs: saved, or cancelled; a failure shows its own alert.
  const saveFile = (anonymize: boolean) => {
    close();
    void save(anonymize).then((outcome) => {
      const text = savedToast(outcome, t.presentationSaved[lang], lang);
      if (text) say(text);
    });
  };
  return (
    <>
      {toast ? (
        <div key={toast.key} className="bc-save-toast" role="status">
          {toast.text}
        </div>
      ) : null}
      <details ref={details} className="bc-menu-root" onToggle={onToggle}>
        <summary ref={summary} className="bc-button bc-button-primary" title={t.saveHint[lang]}>
          <span aria-hidden="true">⬇ </span>
          {t.save[lang]}
        </summary>
        <div className="bc-dropdown" role="group" aria-label={t.save[lang]}>
          <HelpButton topic="exportar" lang={lang} />
          {tab === 'present' && playerBuilt ? (
            <>
              <button
                type="button"
                className="bc-menu-item"
                disabled={!anySceneVisible}
                onClick={() => send('deck')}
              >
                {t.saveDeck[lang]}
              </button>
              {studioNeighbours.canRecordVideo() ? (
                <button
                  type="button"
                  className="bc-menu-item"
                  disabled={!anySceneVisible}
                  onClick={() => send('video')}
                >
                  {t.saveVideo[lang]}
                </button>
              ) : null}
              {!anySceneVisible ? <p className="bc-note">{t.noVisibleScene[lang]}</p> : null}
            </>
          ) : null}
          {held ? (
            <>
              <p className="bc-note">{t.saveNames[lang]}</p>
              <button type="button" className="bc-menu-item" onClick={() => saveFile(false)}>
                {t.saveWithNames[lang]}
              </button>
              <button type="button" className="bc-menu-item" onClick={() => saveFile(true)}>
                {t.saveWithoutNames[lang]}
              </button>
            </>
          ) : (
            <button
              type="button"
              className="bc-menu-item"
              data-save-json=""
              onClick={() => saveFile(false)}
            >
              {t.saveJson[lang]}
            </button>
          )}
          <p className="bc-note">{t.saveJsonNote[lang]}</p>
          {slots.canPublish ? slots.publish(publish) : null}
        </div>
      </details>
    </>
  );
}
