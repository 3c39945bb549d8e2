// The page's one dialog component: a native modal dialog (the rest of the page inert) that keeps
// the keyboard inside, hands every close request to its owner and gives the focus back to the
// element that opened it.
import { useEffect, useId, useRef, type ReactNode, type RefObject } from 'react';
import { shellTexts } from './shell-texts';

/** An element, or a reference to one, read at the moment it is needed. */
export type ElementSource = HTMLElement | null | undefined | RefObject<HTMLElement | null>;

function resolve(source: ElementSource): HTMLElement | null {
  if (source == null) return null;
  if (source instanceof HTMLElement) return source;
  return source.current;
}

export interface ModalProps {
  label: string;
  alert?: boolean;
  opener?: ElementSource;
  fallback?: ElementSource;
  onClose: () => void;
  children?: ReactNode;
  size?: 'sm' | 'md' | 'lg';
  illustration?: string;
  footer?: ReactNode;
  closeLabel?: string;
  open?: boolean;
}

/** The close button's text when the owner gives none: the table's, in the page's language. */
function defaultCloseLabel(): string {
  return document.documentElement.lang.startsWith('en') ? shellTexts.close.en : shellTexts.close.pt;
}

const FOCUSABLE = 'button, a[href], input, select, textarea, [tabindex]';

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) =>
      el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && el.getClientRects().length > 0,
  );
}

function outsideBox(dialog: HTMLElement, event: { clientX: number; clientY: number }): boolean {
  const box = dialog.getBoundingClientRect();
  return (
    event.clientX < box.left ||
    event.clientX > box.right ||
    event.clientY < box.top ||
    event.clientY > box.bottom
  );
}

export function Modal(props: ModalProps) {
  const {
    label,
    alert = false,
    onClose,
    children,
    size = 'md',
    illustration,
    footer,
    closeLabel = defaultCloseLabel(),
    open = true,
  } = props;
  const ref = useRef<HTMLDialogElement>(null);
  const latest = useRef(props);
  const pressedOutside = useRef(false);
  const titleId = useId();

  useEffect(() => {
    latest.current = props;
  });

  useEffect(() => {
    const dialog = ref.current;
    if (!open || !dialog) return;
    let wanted = true;
    // Chromium closes a dialog by itself on a repeated Escape; the owner still decides.
    const onNativeClose = () => {
      if (wanted) latest.current.onClose();
    };
    dialog.addEventListener('close', onNativeClose);
    if (!dialog.open) {
      if (typeof dialog.showModal === 'function') dialog.showModal();
      else dialog.setAttribute('open', '');
    }
    dialog.querySelector<HTMLElement>('[data-autofocus]')?.focus();
    return () => {
      wanted = false;
      dialog.removeEventListener('close', onNativeClose);
      if (dialog.open) {
        if (typeof dialog.close === 'function') dialog.close();
        else dialog.removeAttribute('open');
      }
      const opener = resolve(latest.current.opener);
      const returnable =
        opener !== null &&
        opener.isConnected &&
        opener !== document.body &&
        opener !== document.documentElement &&
        !dialog.contains(opener);
      if (returnable) opener.focus();
      else resolve(latest.current.fallback)?.focus();
    };
  }, [open]);

  if (!open) return null;

  return (
    <dialog
      ref={ref}
      className={`bc-modal bc-modal-${size}`}
      role={alert ? 'alertdialog' : undefined}
      aria-modal="true"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      onKeyDown={(event) => {
        if (event.key !== 'Tab' || !ref.current) return;
        const items = focusables(ref.current);
        const first = items[0];
        const last = items[items.length - 1];
        if (!first || !last) return;
        if (event.shiftKey && document.activeElement === first) {
          event.preventDefault();
          last.focus();
        } else if (!event.shiftKey && document.activeElement === last) {
          event.preventDefault();
          first.focus();
        }
      }}
      onPointerDown={(event) => {
        const dialog = ref.current;
        pressedOutside.current =
          dialog !== null && event.target === dialog && outsideBox(dialog, event);
      }}
      onClick={(event) => {
        const dialog = ref.current;
        const was = pressedOutside.current;
        pressedOutside.current = false;
        if (alert || !was || !dialog) return;
        if (event.target === dialog && outsideBox(dialog, event)) onClose();
      }}
    >
      <div className="bc-modal-card">
        <header className="bc-modal-header">
          {illustration ? (
            <img className="bc-modal-illustration" src={illustration} alt="" />
          ) : null}
          <h2 id={titleId} className="bc-modal-title">
            {label}
          </h2>
          <button
            type="button"
            className="bc-modal-close"
            aria-label={closeLabel}
            onClick={onClose}
          >
            <span className="bc-modal-close-text">{closeLabel}</span>
            <span aria-hidden="true">{'×'}</span>
          </button>
        </header>
        <div className="bc-modal-body">{children}</div>
        {footer ? <footer className="bc-modal-footer">{footer}</footer> : null}
      </div>
    </dialog>
  );
}
