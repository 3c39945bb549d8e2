// The clock of the exports: the one-message yield that keeps a frame loop going in a hidden tab
// (animation frames stop there), and the fonts every drawn frame needs before the first one.

// One frame count for the player and the exports: the timeline's.
export { fps, frameCount, frameStep } from '../player/timeline';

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
