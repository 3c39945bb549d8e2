// The start screens' two buttons for presentations that need no reading: the built-in example
// and a presentation file saved earlier. The chooser is cleared after each choice, so the same
// file can be chosen again. A file that cannot be opened is said so under the buttons, brought
// into view: the buttons may sit below a long start screen.
import { useEffect, useRef } from 'react';
import { studioTexts } from '../texts';
import type { PresentationRefusal } from '../presentation';
import type { Lang } from '../../analysis/bilingual';

export function OpenFileButtons({
  lang,
  onOpen,
  error,
  onExample,
}: {
  lang: Lang;
  onOpen: (file: File) => void;
  error: PresentationRefusal | null;
  onExample: () => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const message = useRef<HTMLParagraphElement>(null);
  const t = studioTexts;
  useEffect(() => {
    if (error !== null) message.current?.scrollIntoView?.({ block: 'nearest' });
  }, [error]);
  return (
    <div className="bc-open-files">
      <div className="bc-row">
        <button type="button" className="bc-button" title={t.exampleLead[lang]} onClick={onExample}>
          <span aria-hidden="true">✨ </span>
          {t.example[lang]}
        </button>
        <button type="button" className="bc-button" onClick={() => input.current?.click()}>
          <span aria-hidden="true">📂 </span>
          {t.openFile[lang]}
        </button>
        <input
          ref={input}
          type="file"
          accept="application/json,.json"
          hidden
          data-open-file=""
          onChange={(event) => {
            const file = event.currentTarget.files?.[0];
            event.currentTarget.value = '';
            if (file) onOpen(file);
          }}
        />
      </div>
      {error !== null ? (
        <p ref={message} className="bc-error" role="alert">
          {(error === 'newer' ? t.newerFile : t.badFile)[lang]}
        </p>
      ) : null}
    </div>
  );
}
