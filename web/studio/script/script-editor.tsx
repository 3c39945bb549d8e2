// The dialog in which the user renames residents, re-titles scenes, rewrites step texts and
// hides scenes by hand. Only the language on screen changes; the other language's edit stays.
import { useMemo } from 'react';
import type { Actor, Flow } from '../../analysis/scene';
import { Modal } from '../../shell/modal';
import { applyEdits, emptyEdits, type Override, type StudioEdits } from '../../analysis/edits';
import { PromptBox } from './prompt-box';
import { scriptTexts, stepLabel } from './script-texts';
import type { Lang } from '../../analysis/bilingual';

export interface ScriptEditorProps {
  flows: Flow[];
  edits: StudioEdits;
  onChange: (edits: StudioEdits) => void;
  lang: Lang;
  onClose: () => void;
  keyOf: (actor: Actor) => string;
  prompt: string | null;
}

const sideOf = (override: Override | undefined, lang: Lang) =>
  typeof override?.[lang] === 'string' ? (override[lang] as string) : undefined;

export function ScriptEditor({
  flows,
  edits,
  onChange,
  lang,
  onClose,
  keyOf,
  prompt,
}: ScriptEditorProps) {
  const t = scriptTexts;
  // Base texts: renamed residents shown, no title or step edit laid over.
  const base = useMemo(
    () => applyEdits(flows, { ...edits, steps: {}, titles: {} }),
    [flows, edits],
  );
  const residents = useMemo(() => {
    const seen = new Map<string, Actor>();
    for (const flow of base)
      for (const actor of flow.actors) if (!seen.has(keyOf(actor))) seen.set(keyOf(actor), actor);
    return [...seen];
  }, [base, keyOf]);

  const setSide = (group: 'actors' | 'titles' | 'steps', key: string, value: string) => {
    const entry = { ...(edits[group][key] ?? {}), [lang]: value };
    onChange({ ...edits, [group]: { ...edits[group], [key]: entry } });
  };
  const setHidden = (id: string, hidden: boolean) => {
    const rest = edits.hidden.filter((h) => h !== id);
    onChange({ ...edits, hidden: hidden ? [...rest, id] : rest });
  };

  return (
    <Modal
      label={t.editorTitle[lang]}
      onClose={onClose}
      size="lg"
      footer={
        <button
          type="button"
          className="bc-button bc-button-primary"
          data-autofocus=""
          onClick={onClose}
        >
          {t.done[lang]}
        </button>
      }
    >
      <div className="bc-editor">
        <p className="bc-note">
          <span aria-hidden="true">✏️ </span>
          {t.editorLead[lang]}
        </p>
        {prompt ? (
          <details>
            <summary>
              <span aria-hidden="true">🤖 </span>
              {t.askAi[lang]}
            </summary>
            <PromptBox prompt={prompt} lang={lang} />
          </details>
        ) : null}
        <h3>{t.people[lang]}</h3>
        <p className="bc-note">{t.peopleLead[lang]}</p>
        <div className="bc-editor-people">
          {residents.map(([key, actor]) => (
            <label key={key} className="bc-field">
              <span>{actor.name[lang]}</span>
              <input
                data-resident={key}
                value={sideOf(edits.actors[key], lang) ?? actor.name[lang]}
                onChange={(e) => setSide('actors', key, e.target.value)}
              />
            </label>
          ))}
        </div>
        <h3>{t.scenes[lang]}</h3>
        {base.map((flow) => {
          const hidden = edits.hidden.includes(flow.id);
          return (
            <section
              key={flow.id}
              className={`bc-editor-scene${hidden ? ' bc-dim' : ''}`}
              data-scene={flow.id}
            >
              <label className="bc-check">
                <input
                  type="checkbox"
                  checked={!hidden}
                  onChange={(e) => setHidden(flow.id, !e.target.checked)}
                />
                {t.show[lang]}
              </label>
              <label className="bc-field">
                <span>{t.sceneTitle[lang]}</span>
                <input
                  value={sideOf(edits.titles[flow.id], lang) ?? flow.title[lang]}
                  onChange={(e) => setSide('titles', flow.id, e.target.value)}
                />
              </label>
              <ol className="bc-editor-steps">
                {flow.steps.map((step, index) => {
                  const key = `${flow.id}#${index}`;
                  return (
                    <li key={key}>
                      <label className="bc-field">
                        <span>{stepLabel(index + 1, lang)}</span>
                        <textarea
                          rows={2}
                          value={sideOf(edits.steps[key], lang) ?? step.text[lang]}
                          onChange={(e) => setSide('steps', key, e.target.value)}
                        />
                      </label>
                    </li>
                  );
                })}
              </ol>
            </section>
          );
        })}
        <button type="button" className="bc-button" onClick={() => onChange(emptyEdits)}>
          <span aria-hidden="true">↺ </span>
          {t.restore[lang]}
        </button>
      </div>
    </Modal>
  );
}
