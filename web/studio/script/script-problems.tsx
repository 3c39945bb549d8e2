// The banner that says how an author's script was read: what refused it, with a correction
// request to copy for the AI; or where it came from, how many cited files were found, whether
// it was written for older code, and its notes.
import type { ProjectModel } from '../../analysis/model';
import type { ScriptProblem } from '../../analysis/model';
import { CopyButton } from './copy-button';
import { correctionText } from './script-prompt';
import {
  checkedText,
  notesText,
  placeLabel,
  scriptTexts,
  staleText,
  writtenDate,
} from './script-texts';
import type { Lang } from '../../analysis/bilingual';

export const correctionFileName = 'brindlecote-correcao.txt';

/** True when the model's author's script was refused. */
export function hasScriptError(model: ProjectModel | null): boolean {
  return ((model?.authored?.problems ?? []) as ScriptProblem[]).some((p) => p.level === 'error');
}

export function ScriptProblems({ model, lang }: { model: ProjectModel; lang: Lang }) {
  const authored = model.authored;
  if (!authored) return null;
  const t = scriptTexts;
  const problems = authored.problems as ScriptProblem[];
  const errors = problems.filter((p) => p.level === 'error');
  const warnings = problems.filter((p) => p.level !== 'error');
  const copyFix = (
    <CopyButton
      text={() => correctionText(problems, lang)}
      fileName={correctionFileName}
      label={t.copyFix[lang]}
      lang={lang}
      className="bc-button"
    />
  );
  if (errors.length > 0) {
    const details = errors.map((e) => e.detail).filter((d): d is string => Boolean(d));
    return (
      <div className="bc-script-box bc-script-refused">
        <p>
          <strong>{t.refused[lang]}</strong> {errors.map((e) => e.message[lang]).join(' ')}
        </p>
        {copyFix}
        {details.length > 0 ? (
          <details>
            <summary>{t.technical[lang]}</summary>
            <p>{details.join(' · ')}</p>
          </details>
        ) : null}
      </div>
    );
  }
  return (
    <div className="bc-script-box">
      <p>
        <span aria-hidden="true">📝 </span>
        {t.fromAuthor[lang]} · {authored.source === 'repo' ? t.fromRepo[lang] : t.imported[lang]}{' '}
        {checkedText(authored.verified, authored.unverified, lang)}
      </p>
      {authored.stale && authored.commit ? (
        <p>
          <span aria-hidden="true">⚠ </span>
          {staleText(
            authored.commit,
            authored.writtenAt ? writtenDate(authored.writtenAt, lang) : '',
            lang,
          )}
        </p>
      ) : null}
      {warnings.length > 0 ? (
        <details>
          <summary>{notesText(warnings.length, lang)}</summary>
          <ul>
            {warnings.map((w, i) => {
              const place = placeLabel(w.where, lang);
              return (
                <li key={i}>
                  {place ? <strong>{place}: </strong> : null}
                  {w.message[lang]}
                  {w.where ? (
                    <>
                      {' '}
                      <code>{w.where}</code>
                    </>
                  ) : null}
                </li>
              );
            })}
          </ul>
          {copyFix}
        </details>
      ) : null}
    </div>
  );
}
