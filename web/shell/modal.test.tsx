// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Modal } from './modal';

function Harness({ removeOpener = false }: { removeOpener?: boolean }) {
  const [open, setOpen] = useState(false);
  const [opener, setOpener] = useState<HTMLElement | null>(null);
  const fallback = useRef<HTMLButtonElement>(null);
  return (
    <>
      {removeOpener && open ? null : (
        <button
          type="button"
          onClick={(e) => {
            setOpener(e.currentTarget);
            setOpen(true);
          }}
        >
          opener
        </button>
      )}
      <button type="button" ref={fallback}>
        fallback
      </button>
      {open ? (
        <Modal label="Dialog" opener={opener} fallback={fallback} onClose={() => setOpen(false)}>
          <input data-autofocus aria-label="field" />
        </Modal>
      ) : null}
    </>
  );
}

describe('Modal', { timeout: 30_000 }, () => {
  afterEach(cleanup);

  it.each([
    [false, 'opener'],
    [true, 'fallback'], // the opener went away meanwhile
  ])('removed opener %s: focus returns to the %s', (removeOpener, expected) => {
    render(<Harness removeOpener={removeOpener} />);
    fireEvent.click(screen.getByText('opener'));
    expect(document.activeElement).toBe(screen.getByLabelText('field'));
    fireEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(screen.queryByLabelText('field')).toBeNull();
    expect(document.activeElement?.textContent).toBe(expected);
  });

  it.each([
    ['', 'Fechar'],
    ['pt-BR', 'Fechar'],
    ['en', 'Close'],
  ])('page language "%s": the close button reads %s unless its owner names it', (lang, label) => {
    document.documentElement.lang = lang;
    try {
      render(
        <Modal label="Dialog" onClose={() => {}}>
          <p>body</p>
        </Modal>,
      );
      expect(screen.getByRole('button', { name: label }).textContent).toContain(label);
    } finally {
      document.documentElement.lang = '';
    }
  });

  it('hands Escape to its owner instead of closing by itself', () => {
    const onClose = vi.fn();
    render(
      <Modal label="Dialog" onClose={onClose}>
        <p>body</p>
      </Modal>,
    );
    const dialog = document.querySelector('dialog')!;
    const cancel = new Event('cancel', { cancelable: true });
    dialog.dispatchEvent(cancel);
    expect(cancel.defaultPrevented).toBe(true);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
