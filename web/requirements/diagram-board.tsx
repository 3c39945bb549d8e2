// The frame the requirement diagrams are shown in: it pans with a drag, zooms with the buttons,
// the keys and Ctrl and the wheel, fits the drawing until the user moves it, fills the window on
// request, and in organize mode lets the user drag a diagram's boxes or pick one to reword.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Lang } from '../analysis/model';
import type { View } from '../studio/map/pan-zoom';
import { dragStart, fitBoard, snapped, zoomBoard } from './board-view';
import { diagramTexts } from './texts';

export interface DiagramBoardProps {
  children: ReactNode;
  lang: Lang;
  width?: number;
  organizing: boolean;
  onMove: (node: string, dx: number, dy: number, final: boolean) => void;
  /** A box's drag ended without a release (a lost pointer, a touch taken by the system). */
  onMoveCancelled: () => void;
  onPick: (node: string) => void;
  toolbar?: ReactNode;
}

interface Press {
  id: number;
  x: number;
  y: number;
  node: string | null;
  started: boolean;
  view: View;
}

export function DiagramBoard({
  children,
  lang,
  width,
  organizing,
  onMove,
  onMoveCancelled,
  onPick,
  toolbar,
}: DiagramBoardProps) {
  const frame = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>({ scale: 1, x: 16, y: 16 });
  const [full, setFull] = useState(false);
  const moved = useRef(false);
  const press = useRef<Press | null>(null);
  const t = diagramTexts;

  const sizes = () => {
    const f = frame.current;
    const c = content.current;
    if (!f || !c) return null;
    return { fw: f.clientWidth, fh: f.clientHeight, cw: c.offsetWidth, ch: c.offsetHeight };
  };
  const fit = useCallback((floor: number, alignTop = false) => {
    const s = sizes();
    if (s) setView(fitBoard(s.fw, s.fh, s.cw, s.ch, floor, alignTop));
  }, []);

  // While the user has not moved the view, every size change refits it.
  useLayoutEffect(() => {
    const refit = () => {
      if (!moved.current) fit(0.5, true);
    };
    refit();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(refit);
    if (frame.current) observer.observe(frame.current);
    if (content.current) observer.observe(content.current);
    return () => observer.disconnect();
  }, [fit]);

  const userMove = (next: (v: View) => View) => {
    moved.current = true;
    setView(next);
  };
  const zoomCentre = (factor: number) => {
    const s = sizes();
    if (s) userMove((v) => zoomBoard(v, factor, s.fw / 2, s.fh / 2));
  };
  const fitAll = () => {
    moved.current = true;
    fit(0.2);
  };
  const toggleFull = useCallback((on: boolean) => {
    moved.current = false;
    setFull(on);
  }, []);

  useEffect(() => {
    if (!full) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') toggleFull(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [full, toggleFull]);

  // Full screen changes the frame's size: refit once it is laid out.
  useLayoutEffect(() => {
    if (!moved.current) fit(0.5, true);
  }, [full, fit]);

  // Ctrl or Meta and the wheel zoom about the pointer, and then the page does not scroll.
  useEffect(() => {
    const el = frame.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey && !e.metaKey) return;
      e.preventDefault();
      const r = el.getBoundingClientRect();
      const px = e.clientX - r.left;
      const py = e.clientY - r.top;
      moved.current = true;
      setView((v) => zoomBoard(v, e.deltaY < 0 ? 1.12 : 1 / 1.12, px, py));
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  const onKeyDown = (e: React.KeyboardEvent) => {
    const target = e.target as HTMLElement;
    if (target.closest('button, input, textarea')) return;
    const moves: Record<string, [number, number]> = {
      ArrowLeft: [40, 0],
      ArrowRight: [-40, 0],
      ArrowUp: [0, 40],
      ArrowDown: [0, -40],
    };
    const m = moves[e.key];
    if (m) userMove((v) => ({ ...v, x: v.x + m[0], y: v.y + m[1] }));
    else if (e.key === '+' || e.key === '=') zoomCentre(1.2);
    else if (e.key === '-') zoomCentre(1 / 1.2);
    else if (e.key === '0') fitAll();
    else return;
    e.preventDefault();
  };

  const onPointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0) return;
    const target = e.target as Element;
    if (target.closest('button, input, textarea')) return;
    const node = organizing
      ? (target.closest('[data-node]')?.getAttribute('data-node') ?? null)
      : null;
    press.current = { id: e.pointerId, x: e.clientX, y: e.clientY, node, started: false, view };
    frame.current?.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: React.PointerEvent) => {
    const p = press.current;
    if (!p || p.id !== e.pointerId) return;
    const dx = e.clientX - p.x;
    const dy = e.clientY - p.y;
    if (!p.started && Math.hypot(dx, dy) < dragStart) return;
    p.started = true;
    moved.current = true;
    if (p.node) onMove(p.node, snapped(dx, p.view.scale), snapped(dy, p.view.scale), false);
    else setView({ ...p.view, x: p.view.x + dx, y: p.view.y + dy });
  };
  const onPointerUp = (e: React.PointerEvent) => {
    const p = press.current;
    if (!p || p.id !== e.pointerId) return;
    press.current = null;
    if (!p.node) return;
    if (p.started) {
      onMove(
        p.node,
        snapped(e.clientX - p.x, p.view.scale),
        snapped(e.clientY - p.y, p.view.scale),
        true,
      );
    } else onPick(p.node);
  };

  // A cancelled drag ends there, and what it moved goes back to where it was.
  const onPointerCancel = (e: React.PointerEvent) => {
    const p = press.current;
    if (!p || p.id !== e.pointerId) return;
    press.current = null;
    if (!p.started) return;
    if (p.node) onMoveCancelled();
    else setView(p.view);
  };

  return (
    <div className={full ? 'bc-diagram-board bc-diagram-full' : 'bc-diagram-board'}>
      <div className="bc-diagram-tools">
        <button
          type="button"
          aria-label={t.zoomOut[lang]}
          title={t.zoomOut[lang]}
          onClick={() => zoomCentre(1 / 1.2)}
        >
          −
        </button>
        <span
          aria-live="polite"
          className="bc-diagram-scale"
        >{`${Math.round(view.scale * 100)}%`}</span>
        <button
          type="button"
          aria-label={t.zoomIn[lang]}
          title={t.zoomIn[lang]}
          onClick={() => zoomCentre(1.2)}
        >
          +
        </button>
        <button type="button" onClick={fitAll}>
          {t.fitAll[lang]}
        </button>
        <button type="button" onClick={() => toggleFull(!full)}>
          {full ? t.leaveFullScreen[lang] : t.fullScreen[lang]}
        </button>
        {toolbar}
      </div>
      <div
        ref={frame}
        className={organizing ? 'bc-diagram-frame bc-diagram-organizing' : 'bc-diagram-frame'}
        tabIndex={0}
        role="group"
        aria-label={t.board[lang]}
        onKeyDown={onKeyDown}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerCancel}
        data-scale={view.scale.toFixed(3)}
      >
        <div
          ref={content}
          className="bc-diagram-content"
          style={{
            transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})`,
            ...(width !== undefined ? { width: `${width}px` } : {}),
          }}
        >
          {children}
        </div>
      </div>
    </div>
  );
}
