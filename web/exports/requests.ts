// What the exports are asked for, by whoever asks: the studio's controller, the features tab and
// the AI ask, the player that holds the live 3-D view records. Kept here, below both, so the
// player never reaches into the studio for a type.
import type { Lang } from '../analysis/bilingual';

/** One step of a feature as its social exports tell it. */
export interface ShareStep {
  who: string;
  /** The one the step is done to, when it is not `who` itself. */
  whom?: string;
  text: string;
  color: string;
}

/** Everything the social exports of one feature need. */
export interface ShareKit {
  lang: Lang;
  project: string;
  name: string;
  does: string;
  why: string;
  use: string[];
  steps: ShareStep[];
  cta: string;
  link: string;
}

/** The detail of "brindlecote:export". The functions come only from the controller. */
export interface ExportRequest {
  kind: 'deck' | 'video';
  received?: () => void;
  active?: () => boolean;
  onStart?: (error?: string) => void;
  /** Called once a taken request's export has ended, its save dialog included. */
  ended?: () => void;
}

/** The short-video request the present tab takes from the features tab or the AI. */
export interface ShortVideoRequest {
  scene: string;
  kit: ShareKit;
  active?: () => boolean;
  done: () => void;
  onStart?: (error?: string) => void;
}
