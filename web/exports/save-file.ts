// Saving a file the page made (a video, a deck, a picture, a JSON file): through the back end's
// save dialog in the desktop shell, as a download in a plain browser, reporting whether the save
// was made, cancelled or failed. A failed save shows its own alert, and a video saved without
// the desktop's size reduction its own notice, so callers only report the outcome.

import type { Lang } from '../analysis/bilingual';

export type SaveOutcome = 'saved' | 'cancelled' | 'failed';

const refusedTail = {
  pt: ' Nenhum arquivo foi substituído.',
  en: ' No file was replaced.',
};

/** What a save's alerts and notices say, in both languages. */
export const saveTexts = {
  failed: {
    pt: 'Não deu para salvar o arquivo. Tente de novo ou escolha outra pasta.',
    en: 'Couldn’t save the file. Try again, or choose another folder.',
  },
  tooBig: {
    pt: 'O arquivo não foi salvo: passa de 2 GB, o máximo que o programa recebe.',
    en: 'The file wasn’t saved: it is over 2 GB, the most the program takes.',
  },
  /** A video the desktop refused to decode: not one the page's recorder makes. */
  refused: {
    'video-codec': {
      pt: 'O vídeo não foi salvo: não é um vídeo que o Brindlecote grava (H.264 em MP4, VP8 ou VP9 em WebM, sem som).',
      en: 'The video wasn’t saved: it isn’t one Brindlecote records (H.264 in MP4, VP8 or VP9 in WebM, no sound).',
    },
    'video-size': {
      pt: 'O vídeo não foi salvo: a imagem dele é maior que a de uma exportação (1920 × 1080).',
      en: 'The video wasn’t saved: its picture is larger than an export’s (1920 × 1080).',
    },
    'video-length': {
      pt: 'O vídeo não foi salvo: tem mais quadros do que a exportação gravou.',
      en: 'The video wasn’t saved: it has more frames than the export recorded.',
    },
    'video-empty': {
      pt: 'O vídeo não foi salvo: não tem nenhum quadro que se possa mostrar.',
      en: 'The video wasn’t saved: it holds no frame that can be shown.',
    },
    'video-unreadable': {
      pt: 'O vídeo não foi salvo: o arquivo está danificado ou incompleto.',
      en: 'The video wasn’t saved: the file is damaged or cut short.',
    },
  } as Record<string, { pt: string; en: string }>,
  /** A recorded video written as recorded: the desktop could not make it smaller. */
  unreducedMissing: {
    pt: (missing: string) =>
      `Vídeo salvo como foi gravado, sem a redução de tamanho (o arquivo fica maior): falta neste computador o componente ${missing} do GStreamer.`,
    en: (missing: string) =>
      `Video saved as recorded, without the size reduction (so the file is larger): this computer lacks the GStreamer component ${missing}.`,
  },
  unreducedFailed: {
    pt: 'Vídeo salvo como foi gravado, sem a redução de tamanho (o arquivo fica maior): a recodificação não deu certo neste computador.',
    en: 'Video saved as recorded, without the size reduction (so the file is larger): re-encoding it didn’t work on this computer.',
  },
};

const documentLang = (doc: Document): Lang =>
  doc.documentElement.lang.startsWith('en') ? 'en' : 'pt';

/** What a failed save's alert says for the back end's rejection `reason`. */
export function saveFailedText(reason: unknown, lang: Lang): string {
  if (reason === 'too-big') return saveTexts.tooBig[lang];
  const refused = typeof reason === 'string' ? saveTexts.refused[reason] : undefined;
  if (refused) return refused[lang] + refusedTail[lang];
  return saveTexts.failed[lang];
}

/**
 * What the notice of a save says, or null when the answer needs none: a video written as
 * recorded because the desktop could not re-encode it says so and why.
 */
export function saveNoticeText(answer: unknown, lang: Lang): string | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { reason, missing } = answer as { reason?: unknown; missing?: unknown };
  if (reason === 'missing' && typeof missing === 'string')
    return saveTexts.unreducedMissing[lang](missing);
  if (reason === 'missing' || reason === 'failed') return saveTexts.unreducedFailed[lang];
  return null;
}

/** How long a save's alert or notice stays, in milliseconds. */
export const saveAlertMs = 8000;
export const saveNoticeMs = 12000;

function showBanner(doc: Document, text: string, alert: boolean, ms: number): void {
  const banner = doc.createElement('div');
  banner.setAttribute('role', alert ? 'alert' : 'status');
  if (alert) banner.dataset.saveFailed = '';
  else banner.dataset.saveNotice = '';
  banner.textContent = text;
  Object.assign(banner.style, {
    position: 'fixed',
    left: '50%',
    bottom: '24px',
    transform: 'translateX(-50%)',
    maxWidth: 'min(720px, calc(100vw - 48px))',
    background: alert ? '#a12d2d' : '#23263a',
    color: '#fff',
    fontWeight: '700',
    lineHeight: '1.4',
    padding: '10px 16px',
    borderRadius: '12px',
    zIndex: '1000',
  });
  doc.body.append(banner);
  setTimeout(() => banner.remove(), ms);
}

/** The 8-second alert of a failed save, in the document's language, for its `reason`. */
export function showSaveFailed(doc: Document = document, reason?: unknown): void {
  showBanner(doc, saveFailedText(reason, documentLang(doc)), true, saveAlertMs);
}

/** The 12-second notice of a save that was made differently than asked, in the document's language. */
function showSaveNotice(text: string, doc: Document = document): void {
  showBanner(doc, text, false, saveNoticeMs);
}

interface SaveDeps {
  desktop: boolean;
  saveFile: (name: string, blob: Blob, saveId?: string, frames?: number) => Promise<unknown>;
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
 * per save); `onProgress` gets the share of that re-encoding done, 0 to 1, as it goes;
 * `frames` is how many frames the video holds (the desktop takes no more than that, with the
 * recorder's margin).
 */
export interface SaveFollow {
  id: string;
  onProgress: (share: number) => void;
  frames?: number;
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
 * when it was written (with a notice when a video was written as recorded, not smaller),
 * "cancelled" when the user closed the dialog (or `follow`'s save was cancelled), "failed"
 * (with the alert, which says why when the back end refused the file) otherwise. In a plain
 * browser it starts a download and answers "saved".
 */
export async function saveBlob(
  name: string,
  blob: Blob,
  deps?: SaveDeps,
  follow?: SaveFollow,
): Promise<SaveOutcome> {
  let outcome: SaveOutcome;
  let reason: unknown;
  let notice: string | null = null;
  try {
    const { desktop, saveFile, saveProgress } = deps ?? (await defaultDeps());
    if (desktop) {
      const answer =
        follow && saveProgress
          ? await followed(saveFile(name, blob, follow.id, follow.frames), follow, saveProgress)
          : await saveFile(name, blob);
      notice = saveNoticeText(answer, documentLang(document));
      outcome = answer === true || notice ? 'saved' : answer === false ? 'cancelled' : 'failed';
    } else {
      download(name, blob);
      outcome = 'saved';
    }
  } catch (error) {
    outcome = 'failed';
    reason = error;
  }
  if (outcome === 'failed') showSaveFailed(document, reason);
  if (notice) showSaveNotice(notice);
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
