// The player's small pieces of wiring to the page: the latest value for listeners and timers,
// the short notice ("toast") that answers a key, the keyboard, and full screen. The decisions
// they carry out live in step-clock.ts and player-view.ts.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { keyCommand, type KeyContext, type KeyPress, type PlayerCommand } from './step-clock';

/**
 * A ref that holds `value` as of the last commit. It is brought up to date in the commit itself:
 * a passive effect runs later, after paint, and a key or caption arriving in between (which a
 * slow frame of the building makes likely) would act on the scene before, so PageUp right after
 * a scene change, or Escape just as an export starts, did the wrong thing.
 */
export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}

/** A notice shown for 1.3 s; a new one replaces it and starts its time again. */
export function useToast() {
  const [toast, setToast] = useState<{ text: string; key: number } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const say = useCallback((text: string) => {
    if (timer.current) clearTimeout(timer.current);
    setToast({ text, key: Date.now() });
    timer.current = setTimeout(() => setToast(null), 1300);
  }, []);
  return { toast, say };
}

/** A key event as the key table reads it. */
function pressOf(e: KeyboardEvent): KeyPress {
  const target = e.target as HTMLElement | null;
  const typing = Boolean(
    target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)),
  );
  return {
    key: e.key,
    shiftKey: e.shiftKey,
    altKey: e.altKey,
    ctrlKey: e.ctrlKey,
    metaKey: e.metaKey,
    typing,
  };
}

/** Runs the command of every key press on the window; a key with a command loses its default. */
export function usePlayerKeys(context: KeyContext, run: (command: PlayerCommand) => void) {
  const latest = useLatest({ context, run });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const command = keyCommand(pressOf(e), latest.current.context);
      if (!command) return;
      e.preventDefault();
      latest.current.run(command);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [latest]);
}

/** Asks for full screen of an element; a refusal changes nothing. */
export function askFullscreen(element: Element | null) {
  try {
    void element?.requestFullscreen?.()?.catch(() => {});
  } catch {
    // Refused (no user gesture, or not allowed in this frame).
  }
}

export function leaveFullscreen() {
  if (typeof document === 'undefined' || !document.fullscreenElement) return;
  try {
    void document.exitFullscreen?.()?.catch(() => {});
  } catch {
    // Already left.
  }
}

/** Calls `onChange` with whether the document is full screen, each time that changes. */
export function useFullscreenChange(onChange: (on: boolean) => void) {
  const latest = useLatest(onChange);
  useEffect(() => {
    const change = () => latest.current(Boolean(document.fullscreenElement));
    document.addEventListener('fullscreenchange', change);
    return () => document.removeEventListener('fullscreenchange', change);
  }, [latest]);
}

/**
 * How far down from the top of the player's stage the show's title card reaches, in pixels, so
 * that the camera frames the scene below it; 0 while `on` is false or where the page cannot
 * watch the card's size. Measured again whenever the card or the stage changes size.
 */
export function useCoveredTop(root: { readonly current: HTMLElement | null }, on: boolean): number {
  const [covered, setCovered] = useState(0);
  useLayoutEffect(() => {
    const stage = root.current?.querySelector('.bc-player-stage');
    const card = root.current?.querySelector('.bc-present-title');
    if (!on || !stage || !card || typeof ResizeObserver === 'undefined') return;
    // An observer tells once as soon as it watches, and again on every change of size.
    const observer = new ResizeObserver(() =>
      setCovered(
        Math.max(0, card.getBoundingClientRect().bottom - stage.getBoundingClientRect().top),
      ),
    );
    observer.observe(card);
    observer.observe(stage);
    return () => observer.disconnect();
  }, [root, on]);
  return on ? covered : 0;
}
