// The studio's drop-down menus, built on a disclosure element: opening one closes every other
// open menu, a pointer press outside closes it, and Escape closes it and puts the focus back on
// its summary.
import { useCallback, useEffect, useRef, useState } from 'react';

const openMenus = new Set<() => void>();

export function useMenu() {
  const details = useRef<HTMLDetailsElement>(null);
  const summary = useRef<HTMLElement>(null);
  const [open, setOpen] = useState(false);

  const close = useCallback(() => {
    if (details.current) details.current.open = false;
    setOpen(false);
  }, []);

  const onToggle = useCallback(() => {
    const isOpen = details.current?.open ?? false;
    setOpen(isOpen);
    if (isOpen) {
      for (const other of openMenus) if (other !== close) other();
      openMenus.add(close);
    } else {
      openMenus.delete(close);
    }
  }, [close]);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (details.current && target && !details.current.contains(target)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      close();
      summary.current?.focus();
    };
    document.addEventListener('pointerdown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open, close]);

  useEffect(
    () => () => {
      openMenus.delete(close);
    },
    [close],
  );

  return { details, summary, open, close, onToggle };
}
