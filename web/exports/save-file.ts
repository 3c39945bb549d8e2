// Saving a file the page made (a video, a deck, a picture, a JSON file): through the back end's
// save dialog in the desktop shell, as a download in a plain browser, reporting whether the save
// was made, cancelled or failed. A failed save shows its own alert, so callers only report it.

export type SaveOutcome = 'saved' | 'cancelled' | 'failed';

const saveFailed = {
  pt: 'Não deu para salvar o arquivo. Tente de novo ou escolha outra pasta.',
  en: 'Couldn’t save the file. Try again, or choose another folder.',
};

/** The 8-second alert of a failed save, in the document's language. */
export function showSaveFailed(doc: Document = document): void {
  const alert = doc.createElement('div');
  alert.setAttribute('role', 'alert');
  alert.dataset.saveFailed = '';
  alert.textContent = doc.documentElement.lang.startsWith('en') ? saveFailed.en : saveFailed.pt;
  Object.assign(alert.style, {
    position: 'fixed',
    left: '50%',
    bottom: '24px',
    transform: 'translateX(-50%)',
    background: '#a12d2d',
    color: '#fff',
    fontWeight: '700',
    padding: '10px 16px',
    borderRadius: '12px',
    zIndex: '1000',
  });
  doc.body.append(alert);
  setTimeout(() => alert.remove(), 8000);
}

interface SaveDeps {
  desktop: boolean;
  saveFile: (name: string, blob: Blob, saveId?: string) => Promise<unknown>;
  saveProgress?: (saveId: string) => Promise<unknown>;
}

async function defaultDeps(): Promise<SaveDeps> {
  const bridge = await import('../shell/bridge');
  return {
    desktop: bridge.isDesktop(),
    saveFile: bridge.saveFile,
    saveProgress: bridge.saveProgress,
  };
}

/**
 * A save the page follows: the desktop writes a recorded video again at the export's bit rate
 * after the save dialog, and that takes a while. `id` names the save for the back end (unique
 * per save); `onProgress` gets the share of that re-encoding done, 0 to 1, as it goes.
 */
export interface SaveFollow {
  id: string;
  onProgress: (share: number) => void;
}

/** How often a followed save's progress is asked for, in milliseconds. */
export const saveProgressInterval = 250;

/** Waits for `saving`, asking for the followed save's progress meanwhile. */
async function followed<T>(
  saving: Promise<T>,
  follow: SaveFollow,
  ask: (saveId: string) => Promise<unknown>,
): Promise<T> {
  let over = false;
  const timer = setInterval(() => {
    ask(follow.id).then(
      (share) => {
        if (!over && typeof share === 'number') follow.onProgress(share);
      },
      () => {},
    );
  }, saveProgressInterval);
  try {
    return await saving;
  } finally {
    over = true;
    clearInterval(timer);
  }
}

/** Cancels a followed save in the desktop shell; nothing to do in a browser. */
export async function cancelSave(saveId: string): Promise<void> {
  try {
    const bridge = await import('../shell/bridge');
    if (bridge.isDesktop()) await bridge.cancelSave(saveId);
  } catch {
    // The save has ended already.
  }
}

/**
 * Saves a file of the page. In the desktop shell through the back end's save dialog: "saved"
 * when it was written, "cancelled" when the user closed the dialog (or `follow`'s save was
 * cancelled), "failed" (with the alert) otherwise. In a plain browser it starts a download and
 * answers "saved".
 */
export async function saveBlob(
  name: string,
  blob: Blob,
  deps?: SaveDeps,
  follow?: SaveFollow,
): Promise<SaveOutcome> {
  let outcome: SaveOutcome;
  try {
    const { desktop, saveFile, saveProgress } = deps ?? (await defaultDeps());
    if (desktop) {
      const answer =
        follow && saveProgress
          ? await followed(saveFile(name, blob, follow.id), follow, saveProgress)
          : await saveFile(name, blob);
      outcome = answer === true ? 'saved' : answer === false ? 'cancelled' : 'failed';
    } else {
      download(name, blob);
      outcome = 'saved';
    }
  } catch {
    outcome = 'failed';
  }
  if (outcome === 'failed') showSaveFailed();
  return outcome;
}

function download(name: string, blob: Blob): void {
  const address = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = address;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), 60_000);
}

/** Saves `value` as JSON indented by 2 spaces. */
export async function saveJson(
  name: string,
  value: unknown,
  deps?: SaveDeps,
): Promise<SaveOutcome> {
  let body: string;
  try {
    body = JSON.stringify(value, null, 2);
  } catch {
    showSaveFailed();
    return 'failed';
  }
  return saveBlob(name, new Blob([body], { type: 'application/json' }), deps);
}
