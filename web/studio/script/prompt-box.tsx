// The prompt for the user's AI assistant, shown whole so they see what they hand over, with a
// button that copies it.
import { CopyButton } from './copy-button';
import { scriptTexts } from './script-texts';
import type { Lang } from '../../analysis/bilingual';

export const promptFileName = 'brindlecote-prompt.txt';

export function PromptBox({ prompt, lang }: { prompt: string; lang: Lang }) {
  const t = scriptTexts;
  return (
    <div className="bc-prompt-box">
      <p className="bc-note">{t.promptLead[lang]}</p>
      <label className="bc-field">
        <span>{t.promptLabel[lang]}</span>
        <textarea
          readOnly
          rows={8}
          value={prompt}
          onFocus={(event) => event.currentTarget.select()}
        />
      </label>
      <CopyButton
        text={() => prompt}
        fileName={promptFileName}
        label={t.copyPrompt[lang]}
        title={t.copyTitle[lang]}
        lang={lang}
        className="bc-button"
      />
    </div>
  );
}
