// The export controller, through which the AI action runner saves and exports what the open
// project view shows. Every failure is thrown as an Error with a Portuguese text, which the
// runner passes back to the assistant; a save that was cancelled or failed is never reported
// as done (the carousel, saved after the call returns, reports either as an action error).
// Formats whose screens are not part of the app yet are refused plainly. Exports go one at a
// time: from the start of one until its last step has ended (the person's save dialog
// included), another is refused, so an assistant cannot stack save dialogs.
import type { Guide, ProjectModel } from '../analysis/model';
import { kindColors } from '../building/staging/tables';
import { carouselFileName } from '../exports/names';
import type { Flow } from '../analysis/scene';
import type { ExportFormat, StudioTab } from './controllers';
import type { ExportRequest, ShareKit, ShortVideoRequest } from '../exports/requests';
import type { SaveOutcome } from '../exports/save-file';
import { shareKit, type CallToAction } from './share-kit';

export const exportMessages = {
  readFirst: 'Leia o projeto antes de exportar.',
  cancelled: 'Exportação cancelada: o projeto ou a permissão mudou.',
  noWebCodecs: 'WebCodecs não está disponível neste sistema; use slides, carrossel ou legenda.',
  shortNeedsScene: 'A funcionalidade precisa de uma cena visível para gravar vídeo curto.',
  shortLate: 'O vídeo curto não começou a tempo.',
  noScene: 'Nenhuma cena visível para exportar.',
  startLate: 'A exportação não começou a tempo.',
  notReady: 'A apresentação não ficou pronta para exportar. Tente de novo.',
  saveCancelled: 'O salvamento foi cancelado: nenhum arquivo foi gravado.',
  saveFailed: 'Não deu para salvar o arquivo.',
  noFeature: 'Essa funcionalidade não existe neste projeto.',
  playerNotBuilt: 'Os slides e os vídeos ainda não foram construídos nesta versão do app.',
  socialNotBuilt: 'O carrossel e a legenda ainda não foram construídos nesta versão do app.',
  clipboardRefused: 'O sistema não deixou copiar a legenda para a área de transferência.',
  stillOpen:
    'A exportação anterior ainda não terminou (o Salvar como fica com a pessoa). Espere ela terminar e peça de novo.',
} as const;

export interface ExportView {
  /** The shown model, or null; reading says whether a reading runs. */
  model: ProjectModel | null;
  reading: boolean;
  /** This view's project name and whether the registered controller still names it. */
  project: string;
  lang: 'pt' | 'en';
  isCurrent: () => boolean;
  /** The presentation's scenes with the edits applied, and the hidden scene ids. */
  presentationScenes: Flow[];
  editedFlows: Flow[];
  hidden: readonly string[];
  guides: Guide[];
  callToAction: () => CallToAction;
  savePresentation: () => Promise<SaveOutcome>;
  canRecordVideo: () => boolean;
  playerBuilt: boolean;
  social: {
    captionText: (kit: ShareKit) => string;
    buildCarousel: (kit: ShareKit) => Promise<Blob>;
  } | null;
  saveBlob: (name: string, blob: Blob) => Promise<SaveOutcome>;
  writeClipboard: (text: string) => Promise<void>;
  navigate: (tab: StudioTab, scene?: string) => void;
  setShortRequest: (request: ShortVideoRequest | null) => void;
  dispatch: (request: ExportRequest) => void;
  reportError: (text: string) => void;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The export under way, from its start until its last step has ended; null when none. */
let openExport: object | null = null;

/**
 * Runs one export of `format`; resolves when it is done or has started, else throws. Refused
 * while an earlier export has not ended.
 */
export async function runExport(
  view: ExportView,
  format: ExportFormat,
  feature: number | undefined,
  allowed: () => boolean,
): Promise<void> {
  const m = exportMessages;
  if (!view.model || view.reading) throw new Error(m.readFirst);
  const guard = () => {
    if (!allowed() || !view.isCurrent()) throw new Error(m.cancelled);
  };
  guard();
  if (openExport !== null) throw new Error(m.stillOpen);
  const mine = {};
  openExport = mine;
  const ended = () => {
    if (openExport === mine) openExport = null;
  };
  try {
    await startExport(view, format, feature, allowed, guard, ended);
  } catch (error) {
    ended();
    throw error;
  }
}

/** The export's steps; calls `ended` once its last step has ended, or leaves that to the throw. */
async function startExport(
  view: ExportView,
  format: ExportFormat,
  feature: number | undefined,
  allowed: () => boolean,
  guard: () => void,
  ended: () => void,
): Promise<void> {
  const m = exportMessages;
  if (format === 'apresentacao') {
    const outcome = await view.savePresentation();
    ended();
    if (outcome === 'cancelled') throw new Error(m.saveCancelled);
    if (outcome === 'failed') throw new Error(m.saveFailed);
    return;
  }
  if ((format === 'video' || format === 'video_curto') && !view.canRecordVideo()) {
    throw new Error(m.noWebCodecs);
  }

  if (feature !== undefined) {
    const guide = view.guides[feature];
    if (!guide) throw new Error(m.noFeature);
    const scene = guide.scene ? view.editedFlows.find((f) => f.id === guide.scene) : undefined;
    const kit = shareKit(
      guide,
      scene,
      view.project,
      view.lang,
      view.callToAction(),
      (kind) => kindColors[kind],
    );
    if (format === 'legenda' || format === 'carrossel') {
      if (!view.social) throw new Error(m.socialNotBuilt);
      const social = view.social;
      if (format === 'legenda') {
        // The browser's own refusal is in the system's language; the answer is ours.
        await view.writeClipboard(social.captionText(kit)).catch(() => {
          throw new Error(m.clipboardRefused);
        });
        ended();
        return;
      }
      void social
        .buildCarousel(kit)
        .then(async (zip) => {
          guard();
          const outcome = await view.saveBlob(carouselFileName(kit.name, view.lang), zip);
          if (outcome === 'failed') throw new Error(m.saveFailed);
          if (outcome === 'cancelled') throw new Error(m.saveCancelled);
        })
        .catch((error: unknown) =>
          view.reportError(error instanceof Error ? error.message : String(error)),
        )
        .finally(ended);
      return;
    }
    if (!scene || view.hidden.includes(scene.id)) throw new Error(m.shortNeedsScene);
    if (!view.playerBuilt) throw new Error(m.playerNotBuilt);
    return shortVideo(view, scene.id, kit, allowed, ended);
  }

  if (!view.presentationScenes.some((f) => !view.hidden.includes(f.id))) throw new Error(m.noScene);
  if (!view.playerBuilt) throw new Error(m.playerNotBuilt);
  view.navigate('present');
  const kind = format === 'slides' ? 'deck' : 'video';
  const until = Date.now() + 10_000;
  while (Date.now() < until) {
    guard();
    let taken = false;
    let active = true;
    let settle: { ok: () => void; fail: (text: string) => void } = { ok: () => {}, fail: () => {} };
    const started = new Promise<void>((ok, fail) => {
      settle = { ok, fail: (text) => fail(new Error(text)) };
    });
    view.dispatch({
      kind,
      received: () => {
        taken = true;
      },
      active: () => active && allowed(),
      onStart: (error) => (error ? settle.fail(error) : settle.ok()),
      ended,
    });
    if (taken) {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const late = new Promise<never>((_, fail) => {
        timer = setTimeout(() => {
          active = false;
          fail(new Error(m.startLate));
        }, 15_000);
      });
      try {
        await Promise.race([started, late]);
      } finally {
        clearTimeout(timer);
      }
      return;
    }
    await sleep(50);
  }
  throw new Error(m.notReady);
}

function shortVideo(
  view: ExportView,
  scene: string,
  kit: ShareKit,
  allowed: () => boolean,
  ended: () => void,
): Promise<void> {
  view.navigate('present', scene);
  return new Promise<void>((resolve, reject) => {
    let answered = false;
    let timedOut = false;
    const finish = (error?: string) => {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      if (error) reject(new Error(error));
      else resolve();
    };
    const timer = setTimeout(() => {
      if (answered) return;
      timedOut = true;
      view.setShortRequest(null);
      finish(exportMessages.shortLate);
    }, 10_000);
    view.setShortRequest({
      scene,
      kit,
      active: () => !answered && !timedOut && allowed(),
      done: () => {
        view.setShortRequest(null);
        ended();
      },
      onStart: finish,
    });
  });
}
