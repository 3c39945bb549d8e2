// The small "?" button that any screen places beside a feature: it asks the shell to open the
// help on that feature's topic. Shown only in the desktop application, where the help lives.
import { isDesktop } from './bridge';
import { HELP_EVENT, helpTitles, type HelpTopicId } from './help-titles';
import { shellTexts } from './shell-texts';
import type { Lang } from '../analysis/model';

export function HelpButton({ topic, lang }: { topic: HelpTopicId; lang: Lang }) {
  if (!isDesktop()) return null;
  const name = `${shellTexts.help[lang]}: ${helpTitles[topic][lang]}`;
  return (
    <button
      type="button"
      className="bc-help-button"
      aria-label={name}
      title={name}
      onClick={(event) => {
        // Inside a card or a summary the click must not also activate the card or fold it.
        event.preventDefault();
        event.stopPropagation();
        event.currentTarget.focus();
        window.dispatchEvent(new CustomEvent(HELP_EVENT, { detail: topic }));
      }}
    >
      ?
    </button>
  );
}
