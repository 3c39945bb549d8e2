// The label fonts as a suspense resource: a 3-D scene waits for them before drawing any text.

import { labelFontsReady } from './labels';

let ready = false;

/** Suspends until the label fonts are loaded; then returns at once, for every scene. */
export function useLabelFonts(): void {
  if (ready) return;
  throw labelFontsReady().then(() => {
    ready = true;
  });
}

/** Renders its children only once the label fonts are there (inside a Suspense boundary). */
export function WithLabelFonts({ children }: { children: React.ReactNode }) {
  useLabelFonts();
  return <>{children}</>;
}
