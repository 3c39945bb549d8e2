// The clock of the exports: how many frames a stretch of story takes, the one-message yield that
// keeps a frame loop going in a hidden tab (animation frames stop there), and the fonts every
// drawn frame needs before the first one is drawn.

export const fps = 30;
/** One frame of video time, in seconds. */
export const frameStep = 1 / fps;

/** Frames for `duration` seconds of story played at `rate` (a rate that is not positive is 1). */
export function frameCount(duration: number, rate: number, perSecond = fps): number {
  const r = rate > 0 ? rate : 1;
  const frames = Math.round((duration / r) * perSecond);
  return Number.isFinite(frames) ? Math.max(1, frames) : 1;
}

/** Resolves after one message has passed through a fresh message channel. */
export function nextTick(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
}

export const fontStack = '"Nunito Variable", Nunito, ui-rounded, system-ui, sans-serif';

/** A canvas font of the drawing stack. */
export const font = (weight: number, size: number) => `${weight} ${size}px ${fontStack}`;

/** Loads the two faces the drawings use; a page without font loading, or a failure, is ignored. */
export async function waitForFonts(): Promise<void> {
  try {
    const fonts = (globalThis.document as Document | undefined)?.fonts;
    if (!fonts) return;
    await Promise.all([fonts.load(font(800, 46)), fonts.load(font(700, 22))]);
  } catch {
    // Drawing falls back to the next face of the stack.
  }
}
