// A button that copies a text for the user's AI assistant. When the clipboard refuses, the
// text is saved as a file instead, and the button says for a moment what happened: copied,
// saved, or neither (the save was cancelled or failed).
import { useEffect, useRef, useState } from 'react';
import { saveBlob } from '../../exports/save-file';
import { scriptTexts } from './script-texts';
import type { Lang } from '../../analysis/bilingual';

export type CopyOutcome = 'copied' | 'saved' | 'neither';

/**
 * Copies `text`, or saves it as `fileName` when the clipboard refuses it. "neither" when the
 * save was then cancelled or failed (a failed save also shows the save's own failure notice).
 */
export async function copyOrSave(text: string, fileName: string): Promise<CopyOutcome> {
  try {
    await navigator.clipboard.writeText(text);
    return 'copied';
  } catch {
    const saved = await saveBlob(fileName, new Blob([text], { type: 'text/plain;charset=utf-8' }));
    return saved === 'saved' ? 'saved' : 'neither';
  }
}

export function CopyButton({
  text,
  fileName,
  label,
  title,
  lang,
  className = 'bc-menu-item',
}: {
  text: () => string;
  fileName: string;
  label: string;
  title?: string;
  lang: Lang;
  className?: string;
}) {
  const [state, setState] = useState<CopyOutcome | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const shown =
    state === 'copied'
      ? scriptTexts.copied[lang]
      : state === 'saved'
        ? scriptTexts.savedAsFile[lang]
        : state === 'neither'
          ? scriptTexts.notCopied[lang]
          : label;
  return (
    <button
      type="button"
      className={className}
      title={title}
      onClick={async () => {
        const outcome = await copyOrSave(text(), fileName);
        setState(outcome);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setState(null), 2400);
      }}
    >
      <span aria-hidden="true">📋 </span>
      {shown}
    </button>
  );
}
