// The player's export decisions, as pure functions its export loops call: whether an export may
// start or what it answers instead, how many frames each scene records, when progress is
// reported, what a frame's overlay says, what a save's answer tells the user, a recording's file
// extension, and the deck's input. The loops own the timing, the recorder and the view.
import type { Lang } from '../analysis/bilingual';
import type { BilingualText } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import type { Flat, StageCaption } from '../building/staging/types';
import type { DeckInput, DeckScene } from '../exports/deck';
import type { FrameOverlay } from '../exports/frame-renderer';
import type { SaveOutcome } from '../exports/save-file';
import { exportAnswers, playerTexts } from './texts';
import { frameCount, sceneDuration } from './timeline';

/** The presentation's title, summary and subtitle, and the requirement slides of the deck. */
export interface ExportInfo {
  title: string;
  summary: string;
  subtitle: string;
  requirements?: DeckScene[];
}

type Answer = (typeof exportAnswers)[keyof typeof exportAnswers];

/** Why the presentation's video or deck cannot start, or null: no scene or title, or busy. */
export function showRefusal(scenes: number, info: boolean, busy: boolean): Answer | null {
  if (scenes === 0 || !info) return exportAnswers.noScenes;
  if (busy) return exportAnswers.busy;
  return null;
}

/** Why a feature's short video cannot start, or null: the asker gone, busy, or no such scene. */
export function shortRefusal(active: boolean, busy: boolean, found: boolean): Answer | null {
  if (!active) return exportAnswers.cancelled;
  if (busy) return exportAnswers.busy;
  if (!found) return exportAnswers.noScene;
  return null;
}

/** The frames each scene records at `rate`, and their sum. */
export function videoFrames(
  flats: readonly Flat[],
  rate: number,
): { counts: number[]; total: number } {
  const counts = flats.map((f) => frameCount(sceneDuration(f), rate));
  return { counts, total: counts.reduce((a, b) => a + b, 0) };
}

/** The progress to report after frame `done` of `total`: every 15th frame, else null. */
export function progressAt(done: number, total: number): number | null {
  return done % 15 === 0 ? done / total : null;
}

/** A presentation frame's overlay: the scene's kicker and kind, its title, the caption shown. */
export function sceneOverlay(
  kicker: BilingualText,
  flat: Flat,
  flow: Flow | undefined,
  caption: StageCaption | null,
  lang: Lang,
): FrameOverlay {
  return {
    kicker: `${kicker[lang]} · ${flat.language.name}`,
    title: flow ? flow.title[lang] : flat.repo,
    caption: caption ? caption[lang] : null,
    icon: caption?.icon ?? '',
  };
}

/** A save's answer as a toast: saved, or cancelled (nothing written); a failure shows its own alert. */
export function savedToast(outcome: SaveOutcome, saved: string, lang: Lang): string | null {
  if (outcome === 'saved') return saved;
  if (outcome === 'cancelled') return playerTexts.cancelled[lang];
  return null;
}

/** The extension of a recorded file: the recorder's, else from the blob's media type. */
export function extensionOf(type: string, recorderExt: string | undefined): string {
  if (recorderExt) return recorderExt;
  return type === 'video/webm' ? 'webm' : 'mp4';
}

/** The deck's input: a scene per flow (requirement flows give way to their own slides). */
export function deckInput(
  lang: Lang,
  info: ExportInfo,
  flats: readonly Flat[],
  flows: readonly Flow[],
  pictures: readonly (string | null)[],
): DeckInput {
  const scenes: DeckScene[] = [];
  flats.forEach((flat, i) => {
    const flow = flows[i];
    if (info.requirements && flow?.id.startsWith('requirement:')) return;
    const steps = flow ? flow.steps.map((s) => s.text[lang]) : [];
    const cast = flat.cast.map((member) => {
      const actor = flow?.actors.find((a) => a.id === member.id);
      return actor
        ? { name: actor.name[lang], note: actor.note[lang], color: member.color }
        : { name: member.id, note: '', color: member.color };
    });
    scenes.push({
      title: flow ? flow.title[lang] : flat.repo,
      kind: flat.language.name,
      summary: flow ? flow.summary[lang] : '',
      image: pictures[i] ?? null,
      steps,
      cast,
    });
  });
  return {
    lang,
    title: info.title,
    summary: info.summary,
    subtitle: info.subtitle,
    scenes: [...scenes, ...(info.requirements ?? [])],
  };
}
