// The pan-and-zoom board the map and the agent graph are drawn on: an SVG whose contents move
// with a drag, zoom with the wheel (a non-passive listener, so the page does not scroll), two
// fingers, buttons and keys, and fit themselves until the user moves them.
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import type { BilingualText, Lang } from '../../analysis/model';
import { boardKey, dragDistance, fitView, wheelFactor, zoomAbout, type View } from './pan-zoom';
import { mapTexts } from './texts';

export interface PanZoomBoardProps {
  width: number;
  height: number;
  label: BilingualText;
  lang: Lang;
  className?: string;
  children: ReactNode;
}

interface Gesture {
  points: Map<number, { x: number; y: number }>;
  travelled: number;
  dragged: boolean;
}

export function PanZoomBoard({
  width,
  height,
  label,
  lang,
  className,
  children,
}: PanZoomBoardProps) {
  const frame = useRef<HTMLDivElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<{ w: number; h: number } | null>(null);
  const [view, setView] = useState<View>({ scale: 1, x: 0, y: 0 });
  const moved = useRef(false);
  const gesture = useRef<Gesture>({ points: new Map(), travelled: 0, dragged: false });
  const swallowClick = useRef(false);
  const helpId = `${useId()}-help`;

  // The frame's size, watched.
  useLayoutEffect(() => {
    const el = frame.current;
    if (!el) return;
    const read = () => {
      const r = el.getBoundingClientRect();
      setSize((s) => (s && s.w === r.width && s.h === r.height ? s : { w: r.width, h: r.height }));
    };
    read();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(read);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // A new content size clears the moved mark, so the board fits the new drawing.
  useLayoutEffect(() => {
    moved.current = false;
  }, [width, height]);

  useLayoutEffect(() => {
    if (size && !moved.current) setView(fitView(size.w, size.h, width, height));
  }, [size, width, height]);

  const move = useCallback((next: (v: View) => View) => {
    moved.current = true;
    setView(next);
  }, []);

  const fit = useCallback(() => {
    moved.current = false;
    if (size) setView(fitView(size.w, size.h, width, height));
  }, [size, width, height]);

  const local = (clientX: number, clientY: number) => {
    const r = frame.current!.getBoundingClientRect();
    return { x: clientX - r.left, y: clientY - r.top };
  };

  // The wheel zooms about the pointer and keeps the page still.
  useEffect(() => {
    const el = frame.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const p = local(e.clientX, e.clientY);
      move((v) => zoomAbout(v, wheelFactor(e.deltaY, e.deltaMode), p.x, p.y));
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, [move]);

  const onPointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0 && e.pointerType === 'mouse') return;
    if ((e.target as Element).closest('button')) return;
    const g = gesture.current;
    if (g.points.size === 0) {
      g.travelled = 0;
      g.dragged = false;
      // A drag whose end produced no click (the browser may send none) swallows nothing later.
      swallowClick.current = false;
    }
    g.points.set(e.pointerId, local(e.clientX, e.clientY));
    // Kept as a layer of its own only while moving: afterwards it is drawn sharp at its scale.
    if (layer.current) layer.current.style.willChange = 'transform';
  };

  const onPointerMove = (e: React.PointerEvent) => {
    const g = gesture.current;
    const before = g.points.get(e.pointerId);
    if (!before) return;
    const now = local(e.clientX, e.clientY);
    if (g.points.size === 1) {
      const dx = now.x - before.x;
      const dy = now.y - before.y;
      g.travelled += Math.hypot(dx, dy);
      g.points.set(e.pointerId, now);
      if (!g.dragged && g.travelled > dragDistance) {
        g.dragged = true;
        // Captured only once it is a drag: a plain click must still reach the box it is on.
        frame.current?.setPointerCapture?.(e.pointerId);
      }
      if (g.dragged) move((v) => ({ ...v, x: v.x + dx, y: v.y + dy }));
      return;
    }
    // Two pointers: zoom by the ratio of their distances about the old midpoint, then follow it.
    const [a, b] = [...g.points.entries()].slice(0, 2);
    if (!a || !b) return;
    const other = a[0] === e.pointerId ? b[1] : a[1];
    const oldMid = { x: (before.x + other.x) / 2, y: (before.y + other.y) / 2 };
    const newMid = { x: (now.x + other.x) / 2, y: (now.y + other.y) / 2 };
    const oldDist = Math.hypot(before.x - other.x, before.y - other.y);
    const newDist = Math.hypot(now.x - other.x, now.y - other.y);
    g.points.set(e.pointerId, now);
    g.dragged = true;
    g.travelled += Math.hypot(now.x - before.x, now.y - before.y);
    const factor = oldDist > 0 ? newDist / oldDist : 1;
    move((v) => {
      const z = zoomAbout(v, factor, oldMid.x, oldMid.y);
      return { ...z, x: z.x + newMid.x - oldMid.x, y: z.y + newMid.y - oldMid.y };
    });
  };

  const onPointerUp = (e: React.PointerEvent) => {
    const g = gesture.current;
    if (!g.points.delete(e.pointerId)) return;
    if (g.points.size === 0 && layer.current) layer.current.style.willChange = '';
    if (g.points.size === 0 && g.dragged) swallowClick.current = true;
  };

  const onClickCapture = (e: React.MouseEvent) => {
    if (!swallowClick.current) return;
    swallowClick.current = false;
    e.stopPropagation();
    e.preventDefault();
  };

  const zoomCentre = (factor: number) => {
    if (!size) return;
    move((v) => zoomAbout(v, factor, size.w / 2, size.h / 2));
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.target !== e.currentTarget) return;
    const action = boardKey(e.key, e.shiftKey);
    if (!action) return;
    e.preventDefault();
    if (action.kind === 'move') move((v) => ({ ...v, x: v.x + action.dx, y: v.y + action.dy }));
    else if (action.kind === 'zoom') zoomCentre(action.factor);
    else fit();
  };

  const t = mapTexts;
  return (
    <div className={`bc-board ${className ?? ''}`}>
      <div
        ref={frame}
        className="bc-board-frame"
        role="group"
        tabIndex={0}
        aria-label={label[lang]}
        aria-describedby={helpId}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onClickCapture={onClickCapture}
        onKeyDown={onKeyDown}
        data-scale={view.scale.toFixed(3)}
      >
        {/* The contents move as one layer, so a drag only composites the drawing again. */}
        <div
          ref={layer}
          className="bc-board-layer"
          style={{ transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}
        >
          <svg
            className="bc-board-svg"
            width={width}
            height={height}
            viewBox={`0 0 ${width} ${height}`}
          >
            {children}
          </svg>
        </div>
        <span id={helpId} className="bc-sr-only">
          {t.boardHelp[lang]}
        </span>
      </div>
      <div className="bc-board-tools">
        <button
          type="button"
          aria-label={t.zoomOut[lang]}
          title={t.zoomOut[lang]}
          onClick={() => zoomCentre(1 / 1.25)}
        >
          −
        </button>
        <button
          type="button"
          aria-label={t.zoomIn[lang]}
          title={t.zoomIn[lang]}
          onClick={() => zoomCentre(1.25)}
        >
          +
        </button>
        <button type="button" onClick={fit}>
          {t.fit[lang]}
        </button>
      </div>
    </div>
  );
}
