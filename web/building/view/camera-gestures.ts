// The user's hands on the building's camera, outside the building: a drag turns it (with the
// right button or Shift it pans), two fingers pinch to zoom and pan together, the wheel zooms
// about the pointer, and the keys turn and move it. Each event becomes one of control.ts's pure
// offset changes, handed to the rig's `set`; a drag also swallows the click that ends it.
import { useEffect, useLayoutEffect, useRef } from 'react';
import {
  DragTracker,
  dragPan,
  dragTurn,
  keyOffset,
  wheelFactor,
  zoomAbout,
  type CameraOffset,
} from '../camera/control';

export type Point = [number, number];

/** A window point as seen from the middle of a box (the canvas's client rectangle). */
export function fromCentre(
  rect: { left: number; top: number; width: number; height: number },
  x: number,
  y: number,
): Point {
  return [x - rect.left - rect.width / 2, y - rect.top - rect.height / 2];
}

/** Two fingers: how far apart they are and the point between them. */
export function pinchOf(a: Point, b: Point): { distance: number; centre: Point } {
  return {
    distance: Math.hypot(a[0] - b[0], a[1] - b[1]),
    centre: [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2],
  };
}

/** The key went to an editable element: an input, a text area, a select or editable text. */
export function typingInto(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  return Boolean(
    element &&
    (element.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(element.tagName ?? '')),
  );
}

/**
 * Turns the canvas's pointer, wheel and key events into offset changes while `enabled`.
 * `offset` and `ppm` (pixels per metre) are read at each event; `set` takes the next offset.
 */
export function useCameraGestures(
  canvas: HTMLCanvasElement,
  enabled: boolean,
  offset: { readonly current: CameraOffset },
  ppm: { readonly current: number },
  set: (next: CameraOffset) => void,
) {
  const setRef = useRef(set);
  useLayoutEffect(() => {
    setRef.current = set;
  });
  useEffect(() => {
    if (!enabled) return;
    const tracker = new DragTracker();
    const pointers = new Map<number, Point>();
    let last: Point | null = null;
    let pan = false;
    let pinch: number | null = null;
    const apply = (f: (o: CameraOffset) => CameraOffset) => setRef.current(f(offset.current));
    const down = (e: PointerEvent) => {
      pointers.set(e.pointerId, [e.clientX, e.clientY]);
      if (pointers.size === 1) {
        tracker.down(e.clientX, e.clientY, e.pointerType);
        last = [e.clientX, e.clientY];
        pan = e.button === 2 || e.shiftKey;
      }
      pinch = null;
    };
    const move = (e: PointerEvent) => {
      if (!pointers.has(e.pointerId)) return;
      pointers.set(e.pointerId, [e.clientX, e.clientY]);
      if (pointers.size >= 2) {
        const [a, b] = [...pointers.values()] as [Point, Point];
        const { distance, centre } = pinchOf(a, b);
        if (pinch !== null && last) {
          const from = fromCentre(canvas.getBoundingClientRect(), centre[0], centre[1]);
          const [dx, dy] = [centre[0] - last[0], centre[1] - last[1]];
          const factor = distance / pinch;
          apply((o) => zoomAbout(dragPan(o, dx, dy, ppm.current), factor, from, ppm.current));
        }
        pinch = distance;
        last = centre;
        tracker.move(Infinity, Infinity);
        return;
      }
      if (!last) return;
      const dx = e.clientX - last[0];
      const dy = e.clientY - last[1];
      last = [e.clientX, e.clientY];
      if (!tracker.move(e.clientX, e.clientY)) return;
      canvas.style.cursor = 'grabbing';
      apply((o) => (pan ? dragPan(o, dx, dy, ppm.current) : dragTurn(o, dx, dy, ppm.current)));
    };
    const up = (e: PointerEvent) => {
      pointers.delete(e.pointerId);
      if (pointers.size === 0) {
        tracker.up();
        last = null;
        pinch = null;
        canvas.style.cursor = '';
      }
    };
    // A drag swallows the click that ends it, before the scene sees it.
    const click = (e: MouseEvent) => {
      if (tracker.takeClick()) e.stopPropagation();
    };
    const wheel = (e: WheelEvent) => {
      e.preventDefault();
      const from = fromCentre(canvas.getBoundingClientRect(), e.clientX, e.clientY);
      const factor = wheelFactor(e.deltaY, e.ctrlKey, e.deltaMode === 1);
      apply((o) => zoomAbout(o, factor, from, ppm.current));
    };
    const menu = (e: Event) => e.preventDefault();
    const keydown = (e: KeyboardEvent) => {
      const next = keyOffset(
        offset.current,
        {
          key: e.key,
          altKey: e.altKey,
          ctrlKey: e.ctrlKey,
          metaKey: e.metaKey,
          typing: typingInto(e.target),
          inert: Boolean(canvas.closest('[inert]')),
        },
        ppm.current,
      );
      if (next) setRef.current(next);
    };
    canvas.addEventListener('pointerdown', down);
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
    canvas.addEventListener('click', click, true);
    canvas.addEventListener('wheel', wheel, { passive: false });
    canvas.addEventListener('contextmenu', menu);
    window.addEventListener('keydown', keydown);
    return () => {
      canvas.removeEventListener('pointerdown', down);
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
      canvas.removeEventListener('click', click, true);
      canvas.removeEventListener('wheel', wheel);
      canvas.removeEventListener('contextmenu', menu);
      window.removeEventListener('keydown', keydown);
    };
  }, [enabled, canvas, offset, ppm]);
}
