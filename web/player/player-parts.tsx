// The pieces of the scene player's screen: the toolbar, the floor list and a scene's details in
// the side panel, the show's title, caption and scene dots, and an export's status card. Each
// shows what it is given and reports presses; the player owns the state.
import type { ReactNode } from 'react';
import type { BilingualText } from '../analysis/model';
import type { Lang } from '../analysis/bilingual';
import type { Flow } from '../analysis/scene';
import type { Flat, StageCaption } from '../building/staging/types';
import { FloorButton, floorRows, type FloorClasses } from './floor-button';
import type { ExportMode } from './player-exports';
import type { PlayerCommand } from './step-clock';
import { rateLabel } from './step-clock';
import { playerTexts } from './texts';
import { sceneSteps } from './timeline';

/** Four corners: the full-screen glyph, drawn, since the page's fonts lack one. */
const fullscreenIcon = (
  <svg width="16" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="2">
    <path d="M1 6V1h5M10 1h5v5M15 10v5h-5M6 15H1v-5" />
  </svg>
);

export function Toolbar({
  lang,
  paused,
  rate,
  fullscreen,
  onCommand,
  onCycleRate,
}: {
  lang: Lang;
  paused: boolean;
  rate: number;
  fullscreen: boolean;
  onCommand: (command: PlayerCommand) => void;
  onCycleRate: () => void;
}) {
  const T = playerTexts;
  const button = (command: PlayerCommand, icon: ReactNode, label: BilingualText, big = false) => (
    <button
      type="button"
      className={`bc-tool${big ? ' bc-tool-big' : ''}`}
      aria-label={label[lang]}
      title={label[lang]}
      data-command={command}
      onClick={() => onCommand(command)}
    >
      <span aria-hidden="true">{icon}</span>
    </button>
  );
  return (
    <div className="bc-toolbar bc-player-card" role="toolbar" aria-label={T.controls[lang]}>
      {button('start', '⏮', T.toStart)}
      {button('previous-step', '⏪', T.previousStep)}
      {button('play-pause', paused ? '▶' : '⏸', paused ? T.play : T.pause, true)}
      {button('next-step', '⏩', T.nextStep)}
      {button('end', '⏭', T.toEnd)}
      {button('stop', '⏹', T.stop)}
      <span className="bc-tool-separator" aria-hidden="true" />
      <button
        type="button"
        className={`bc-tool bc-tool-speed${rate !== 1 ? ' bc-tool-on' : ''}`}
        title={`${T.speed[lang]}: ${rateLabel(rate)}`}
        onClick={onCycleRate}
      >
        {rateLabel(rate)}
      </button>
      {button('toggle-fullscreen', fullscreenIcon, fullscreen ? T.exitFullscreen : T.fullscreen)}
      {button('shortcuts', '⌨', T.shortcuts)}
    </div>
  );
}

const floorClasses: FloorClasses = {
  button: 'bc-player-floor',
  hover: 'bc-player-floor-hover',
  number: 'bc-player-floor-number',
};

export function SceneList({
  lang,
  flats,
  intro,
  title,
  lead,
  footer,
  hovered,
  onHover,
  onEnter,
}: {
  lang: Lang;
  flats: readonly Flat[];
  intro?: ReactNode;
  title: string;
  lead?: string;
  footer?: ReactNode;
  hovered: string | null;
  onHover: (id: string | null) => void;
  onEnter: (id: string) => void;
}) {
  const T = playerTexts;
  return (
    <div className="bc-player-list">
      {intro}
      <h2 className="bc-player-list-title">{title}</h2>
      {lead ? <p className="bc-lead">{lead}</p> : null}
      <ol className="bc-player-floors">
        {floorRows(flats).map(({ flat, floor }) => {
          const count = sceneSteps(flat).length;
          return (
            <li key={flat.id}>
              <FloorButton
                id={flat.id}
                floor={floor}
                hovered={hovered === flat.id}
                classes={floorClasses}
                onHover={onHover}
                onEnter={onEnter}
              >
                <span className="bc-player-floor-text">
                  <span className="bc-player-floor-title">{flat.repo}</span>
                  <span className="bc-player-floor-kind">
                    <span
                      className="bc-dot"
                      style={{ background: flat.language.color }}
                      aria-hidden="true"
                    />
                    {flat.language.name}
                    {' · '}
                    {count === 1 ? T.oneStep[lang] : `${count} ${T.steps[lang]}`}
                  </span>
                </span>
              </FloorButton>
            </li>
          );
        })}
      </ol>
      {footer}
    </div>
  );
}

export function SceneDetails({
  lang,
  flow,
  flat,
  index,
  kicker,
  listTitle,
  onBack,
  extra,
  notice,
  current,
}: {
  lang: Lang;
  flow: Flow;
  flat: Flat;
  index: number;
  kicker: string;
  listTitle: string;
  onBack: () => void;
  extra: ReactNode;
  notice: ReactNode;
  current: number;
}) {
  const T = playerTexts;
  const colours = new Map(flat.cast.map((m) => [m.id, m.color]));
  const cast = flow.actors.filter((a) => colours.has(a.id));
  const steps = sceneSteps(flat);
  return (
    <div className="bc-player-details" data-scene-index={index}>
      <button type="button" className="bc-player-back" onClick={onBack}>
        ← {listTitle}
      </button>
      <p className="bc-player-kicker">{kicker}</p>
      <h2 className="bc-player-title">{flow.title[lang]}</h2>
      <p className="bc-lead">{flow.summary[lang]}</p>
      {notice}
      {extra}
      {cast.length > 0 ? (
        <>
          <h3 className="bc-small-heading">{T.whoTakesPart[lang]}</h3>
          <ul className="bc-player-cast">
            {cast.map((a) => (
              <li key={a.id}>
                <span
                  className="bc-dot"
                  style={{ background: colours.get(a.id) }}
                  aria-hidden="true"
                />
                <strong>{a.name[lang]}</strong>
                {a.note[lang] ? <span className="bc-note"> {a.note[lang]}</span> : null}
              </li>
            ))}
          </ul>
        </>
      ) : null}
      {steps.length > 0 ? (
        <>
          <h3 className="bc-small-heading">{T.stepByStep[lang]}</h3>
          <ol className="bc-player-steps">
            {steps.map((s) => (
              <li
                key={s.index}
                className={s.index === current ? 'bc-player-step-current' : undefined}
                aria-current={s.index === current ? 'step' : undefined}
              >
                {s.caption[lang]}
              </li>
            ))}
          </ol>
        </>
      ) : null}
    </div>
  );
}

export function PresentingScreen({
  lang,
  controls,
  auto,
  onAuto,
  kicker,
  flow,
  caption,
  sceneIndex,
  total,
  toolbar,
  onHide,
  onExit,
  onPrevious,
  onNext,
  exporting,
}: {
  lang: Lang;
  controls: boolean;
  auto: boolean;
  onAuto: (on: boolean) => void;
  kicker: string;
  flow: Flow;
  caption: StageCaption | null;
  sceneIndex: number;
  total: number;
  toolbar: ReactNode;
  onHide: () => void;
  onExit: () => void;
  onPrevious: () => void;
  onNext: () => void;
  exporting: boolean;
}) {
  const T = playerTexts;
  return (
    <>
      <div className="bc-present-top">
        <div className="bc-player-card bc-present-title">
          <p className="bc-player-kicker">{kicker}</p>
          <h2 className="bc-player-title">{flow.title[lang]}</h2>
          <p className="bc-lead">{flow.summary[lang]}</p>
        </div>
        {controls && !exporting ? (
          <div className="bc-present-actions">
            <label className="bc-player-card bc-present-auto">
              <input type="checkbox" checked={auto} onChange={(e) => onAuto(e.target.checked)} />
              {T.autoAdvance[lang]}
            </label>
            <button type="button" className="bc-button" onClick={onHide}>
              {T.hideControls[lang]}
            </button>
            <button type="button" className="bc-button bc-button-primary" onClick={onExit}>
              {T.exit[lang]}
            </button>
          </div>
        ) : null}
      </div>
      <div className="bc-present-bottom">
        {caption ? (
          <p className="bc-present-caption bc-player-card" aria-live="polite">
            {caption.icon ? <span aria-hidden="true">{caption.icon} </span> : null}
            {caption[lang]}
          </p>
        ) : null}
        {controls && !exporting ? (
          <div className="bc-present-nav">
            <button
              type="button"
              className="bc-tool"
              aria-label={T.previous[lang]}
              title={`${T.previous[lang]} (PgUp)`}
              disabled={sceneIndex <= 0}
              onClick={onPrevious}
            >
              ←
            </button>
            {toolbar}
            <button
              type="button"
              className="bc-tool"
              aria-label={T.next[lang]}
              title={`${T.next[lang]} (PgDn)`}
              disabled={sceneIndex + 1 >= total}
              onClick={onNext}
            >
              →
            </button>
          </div>
        ) : null}
        <div className="bc-present-dots" aria-hidden="true">
          {Array.from({ length: total }, (_, i) => (
            <span
              key={i}
              className={`bc-present-dot${i === sceneIndex ? ' bc-present-dot-on' : ''}`}
            />
          ))}
        </div>
      </div>
    </>
  );
}

const exportTitle = {
  video: playerTexts.recording,
  short: playerTexts.recordingShort,
  deck: playerTexts.makingDeck,
} as const;

export function ExportStatus({
  lang,
  mode,
  kicker,
  progress,
  onCancel,
}: {
  lang: Lang;
  mode: ExportMode;
  kicker: string;
  progress: number;
  onCancel: () => void;
}) {
  const T = playerTexts;
  return (
    <div className="bc-export-status bc-player-card" role="status">
      <p>
        <span className="bc-export-dot" aria-hidden="true" />
        {exportTitle[mode][lang]}
        {kicker ? ` · ${kicker}` : ''} · {Math.floor(100 * progress)}%
      </p>
      <p className="bc-note">{T.exportHint[lang]}</p>
      <button type="button" className="bc-button" onClick={onCancel}>
        {`${T.cancel[lang]} (Esc)`}
      </button>
    </div>
  );
}
