// The "Script" menu: the prompt to copy for the user's AI assistant, importing or pasting the
// script it returns, exporting the script on screen, switching to the scenes read from the
// code, and removing an imported script.
import { useRef, useState } from 'react';
import type { ProjectModel } from '../../analysis/model';
import type { Flow } from '../../analysis/scene';
import { writeScript } from '../../analysis/script/script';
import { HelpButton } from '../../shell/help-button';
import { useMenu } from '../menu';
import { saveBlob } from '../../exports/save-file';
import { CopyButton } from './copy-button';
import { PromptBox, promptFileName } from './prompt-box';
import { scriptPrompt } from './script-prompt';
import { hasScriptError } from './script-problems';
import { scriptTexts } from './script-texts';
import type { Lang } from '../../analysis/bilingual';

export interface ScriptPanelProps {
  model: ProjectModel;
  flows: Flow[];
  lang: Lang;
  showingAutomatic: boolean;
  onShowAutomatic: (showing: boolean) => void;
  onImport: (text: string) => void;
  onRemoveImport: (() => void) | null;
}

export function ScriptPanel({
  model,
  flows,
  lang,
  showingAutomatic,
  onShowAutomatic,
  onImport,
  onRemoveImport,
}: ScriptPanelProps) {
  const { details, summary, close: closeMenu, onToggle } = useMenu();
  const [showPrompt, setShowPrompt] = useState(false);
  const [showPaste, setShowPaste] = useState(false);
  const [pasted, setPasted] = useState('');
  const [readError, setReadError] = useState<string | null>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const t = scriptTexts;

  const close = () => {
    closeMenu();
    setShowPrompt(false);
    setShowPaste(false);
  };
  const authoredShown = model.authored !== undefined && !showingAutomatic && !hasScriptError(model);

  return (
    <details
      ref={details}
      className={`bc-menu-root bc-script-menu${showPrompt ? ' bc-script-menu-wide' : ''}`}
      onToggle={() => {
        onToggle();
        if (!details.current?.open) {
          setShowPrompt(false);
          setShowPaste(false);
        }
      }}
    >
      <summary ref={summary} className="bc-button">
        <span aria-hidden="true">📝 </span>
        {t.script[lang]} · {authoredShown ? t.fromAuthor[lang] : t.fromCode[lang]}
      </summary>
      <div className="bc-dropdown" role="group" aria-label={t.script[lang]}>
        <p className="bc-note">
          {t.copyHint[lang]} <HelpButton topic="roteiro" lang={lang} />
        </p>
        <CopyButton
          text={() => scriptPrompt(model)}
          fileName={promptFileName}
          label={t.copyPrompt[lang]}
          title={t.copyTitle[lang]}
          lang={lang}
        />
        <button
          type="button"
          className="bc-menu-item"
          aria-expanded={showPrompt}
          onClick={() => setShowPrompt((s) => !s)}
        >
          <span aria-hidden="true">👁 </span>
          {t.view[lang]}
        </button>
        {showPrompt ? <PromptBox prompt={scriptPrompt(model)} lang={lang} /> : null}
        <button
          type="button"
          className="bc-menu-item"
          title={t.importTitle[lang]}
          onClick={() => chooser.current?.click()}
        >
          <span aria-hidden="true">📂 </span>
          {t.import[lang]}
        </button>
        <input
          ref={chooser}
          type="file"
          accept=".json,application/json,text/plain"
          hidden
          data-script-file=""
          onChange={async (event) => {
            const input = event.currentTarget;
            const file = input.files?.[0];
            input.value = '';
            if (!file) return;
            try {
              const text = await file.text();
              setReadError(null);
              close();
              onImport(text);
            } catch (error) {
              setReadError(error instanceof Error ? error.message : String(error));
            }
          }}
        />
        {readError !== null ? (
          <p className="bc-error" role="alert" title={readError}>
            {t.readFailed[lang]} {readError}
          </p>
        ) : null}
        <button
          type="button"
          className="bc-menu-item"
          title={t.importTitle[lang]}
          aria-expanded={showPaste}
          onClick={() => setShowPaste((s) => !s)}
        >
          <span aria-hidden="true">📥 </span>
          {t.paste[lang]}
        </button>
        {showPaste ? (
          <div className="bc-paste">
            <label className="bc-field">
              <span className="bc-sr-only">{t.paste[lang]}</span>
              <textarea
                rows={5}
                aria-label={t.paste[lang]}
                value={pasted}
                onChange={(e) => setPasted(e.target.value)}
              />
            </label>
            <p className="bc-note">{t.pasteHint[lang]}</p>
            <button
              type="button"
              className="bc-button bc-button-primary"
              disabled={pasted.trim() === ''}
              onClick={() => {
                const text = pasted;
                setPasted('');
                close();
                onImport(text);
              }}
            >
              {t.use[lang]}
            </button>
          </div>
        ) : null}
        <button
          type="button"
          className="bc-menu-item"
          title={t.exportHint[lang]}
          onClick={() => {
            close();
            void saveBlob(
              'brindlecote.json',
              new Blob([writeScript(model, flows)], { type: 'application/json' }),
            );
          }}
        >
          <span aria-hidden="true">💾 </span>
          {t.export[lang]}
        </button>
        {model.automatic ? (
          <button
            type="button"
            className="bc-menu-item"
            onClick={() => {
              close();
              onShowAutomatic(!showingAutomatic);
            }}
          >
            <span aria-hidden="true">🔎 </span>
            {showingAutomatic ? t.authoredScenes[lang] : t.automatic[lang]}
          </button>
        ) : null}
        {onRemoveImport ? (
          <button
            type="button"
            className="bc-menu-item"
            onClick={() => {
              close();
              onRemoveImport();
            }}
          >
            <span aria-hidden="true">✕ </span>
            {t.remove[lang]}
          </button>
        ) : null}
      </div>
    </details>
  );
}
