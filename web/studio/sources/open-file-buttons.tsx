// The start screens' two buttons for presentations that need no reading: the built-in example
// and a presentation file saved earlier. The chooser is cleared after each choice, so the same
// file can be chosen again.
import { useRef } from 'react';
import { studioTexts } from '../texts';
import type { Lang } from '../../analysis/bilingual';

export function OpenFileButtons({
  lang,
  onOpen,
  error,
  onExample,
}: {
  lang: Lang;
  onOpen: (file: File) => void;
  error: boolean;
  onExample: () => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const t = studioTexts;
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
      {error ? (
        <p className="bc-error" role="alert">
          {t.badFile[lang]}
        </p>
      ) : null}
    </div>
  );
}
