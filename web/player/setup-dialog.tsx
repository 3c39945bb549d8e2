// "Before presenting": the choices shown before a presentation starts (simpler names, moving on
// by itself, the speed, which scenes), and the buttons that save it as a video or a deck instead.
import type { NamingGroup } from '../analysis/edits';
import { Modal } from '../shell/modal';
import type { SetupOptions } from './scene-player';
import { rateLabel } from './step-clock';
import { playerTexts } from './texts';
import { rates } from './timeline';
import type { Lang } from '../analysis/bilingual';

const groupQuestions: readonly [NamingGroup, keyof typeof playerTexts][] = [
  ['parts', 'swapParts'],
  ['tools', 'swapTools'],
  ['services', 'swapServices'],
];

function YesNo({
  lang,
  value,
  onChange,
  label,
}: {
  lang: Lang;
  value: boolean;
  onChange: (on: boolean) => void;
  label: string;
}) {
  const T = playerTexts;
  return (
    <div className="bc-yes-no" role="radiogroup" aria-label={label}>
      {[true, false].map((on) => (
        <button
          key={String(on)}
          type="button"
          role="radio"
          aria-checked={value === on}
          className={`bc-yes-no-option${value === on ? ' bc-yes-no-on' : ''}`}
          onClick={() => onChange(on)}
        >
          {on ? T.yes[lang] : T.no[lang]}
        </button>
      ))}
    </div>
  );
}

export function SetupDialog({
  lang,
  setup,
  auto,
  onAuto,
  rate,
  onRate,
  canExport,
  onClose,
  onStart,
  onVideo,
  onDeck,
}: {
  lang: Lang;
  setup: SetupOptions;
  auto: boolean;
  onAuto: (on: boolean) => void;
  rate: number;
  onRate: (rate: number) => void;
  canExport: boolean;
  onClose: () => void;
  onStart: () => void;
  onVideo: () => void;
  onDeck: () => void;
}) {
  const T = playerTexts;
  const noScene = setup.scenes !== undefined && !setup.scenes.some((s) => s.on);
  const footer = (
    <div className="bc-setup-footer">
      {canExport ? (
        <span className="bc-setup-save">
          <span className="bc-note">{T.orSaveAs[lang]}</span>
          <button
            type="button"
            className="bc-button"
            title={T.videoHint[lang]}
            disabled={noScene}
            onClick={onVideo}
          >
            <span aria-hidden="true">🎬 </span>
            {T.video[lang]}
          </button>
          <button
            type="button"
            className="bc-button"
            title={T.deckHint[lang]}
            disabled={noScene}
            onClick={onDeck}
          >
            <span aria-hidden="true">📊 </span>
            {T.deck[lang]}
          </button>
        </span>
      ) : null}
      <button type="button" className="bc-button" onClick={onClose}>
        {T.cancel[lang]}
      </button>
      <button
        type="button"
        className="bc-button bc-button-primary"
        data-autofocus=""
        disabled={noScene}
        onClick={onStart}
      >
        <span aria-hidden="true">▶ </span>
        {T.start[lang]}
      </button>
    </div>
  );
  return (
    <Modal
      label={`▶ ${T.setupTitle[lang]}`}
      onClose={onClose}
      footer={footer}
      closeLabel={T.close[lang]}
    >
      <p className="bc-lead">{T.setupLead[lang]}</p>
      <div className="bc-setup-rows">
        {groupQuestions.map(([group, question]) => {
          const example = setup.examples[group];
          if (!example) return null;
          const text = playerTexts[question][lang];
          return (
            <div key={group} className="bc-setup-row">
              <div>
                <p className="bc-setup-question">{text}</p>
                <p className="bc-note">
                  {T.forExample[lang]}“{example.code[lang]}”{T.becomes[lang]}“{example.plain[lang]}”
                </p>
              </div>
              <YesNo
                lang={lang}
                label={text}
                value={setup.naming[group] === 'plain'}
                onChange={(on) =>
                  setup.onNaming({ ...setup.naming, [group]: on ? 'plain' : 'code' })
                }
              />
            </div>
          );
        })}
        <div className="bc-setup-row">
          <div>
            <p className="bc-setup-question">{T.autoQuestion[lang]}</p>
            <p className="bc-note">{T.autoHint[lang]}</p>
          </div>
          <YesNo lang={lang} label={T.autoQuestion[lang]} value={auto} onChange={onAuto} />
        </div>
        <div className="bc-setup-row">
          <div>
            <p className="bc-setup-question">{T.speedQuestion[lang]}</p>
            <p className="bc-note">{T.speedHint[lang]}</p>
          </div>
          <div className="bc-yes-no" role="radiogroup" aria-label={T.speedQuestion[lang]}>
            {rates.map((r) => (
              <button
                key={r}
                type="button"
                role="radio"
                aria-checked={rate === r}
                className={`bc-yes-no-option${rate === r ? ' bc-yes-no-on' : ''}`}
                onClick={() => onRate(r)}
              >
                {rateLabel(r)}
              </button>
            ))}
          </div>
        </div>
        {setup.scenes && setup.onScene ? (
          <fieldset className="bc-setup-scenes">
            <legend className="bc-setup-question">{T.scenesQuestion[lang]}</legend>
            {setup.scenes.map((scene) => (
              <label key={scene.id} className="bc-setup-scene">
                <input
                  type="checkbox"
                  checked={scene.on}
                  onChange={(e) => setup.onScene!(scene.id, e.target.checked)}
                />
                {scene.title}
              </label>
            ))}
          </fieldset>
        ) : null}
      </div>
    </Modal>
  );
}
