// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CrashBoundary, CrashWatcher } from './crash';
import { shownErrors } from './errors';

function Broken(): never {
  throw new Error('render failed at /home/ana/app/view.tsx');
}

describe('crash handling', { timeout: 30_000 }, () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    shownErrors.clear(); // a new page life for the next case
  });

  it('stops the studio on a render failure, and the watcher does not repeat it', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {}); // React reports the failure too
    render(
      <>
        <CrashBoundary lang="en">
          <Broken />
        </CrashBoundary>
        <CrashWatcher lang="en" />
      </>,
    );
    const card = screen.getByRole('alertdialog', { name: 'Something went wrong in the app' });
    expect(card.textContent).toContain('This screen stopped because of an error.');
    expect(card.querySelector('code')?.textContent).toBe('Error: render failed at <caminho>');
    expect(screen.getByRole('button', { name: 'Reload' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Not now' })).toBeNull();
    expect(shownErrors.has('Error: render failed at <caminho>')).toBe(true);

    act(() => {
      window.dispatchEvent(
        new ErrorEvent('error', { error: new Error('render failed at /home/ana/app/view.tsx') }),
      );
    });
    expect(screen.getAllByRole('alertdialog')).toHaveLength(1);
  });

  it('shows window errors and rejections, one card at a time, three texts per page life', () => {
    render(<CrashWatcher lang="pt" />);
    const raise = (message: string) =>
      act(() => {
        window.dispatchEvent(new ErrorEvent('error', { message }));
      });
    const dismiss = () => act(() => screen.getByRole('button', { name: 'Agora não' }).click());
    const report = () => screen.queryByRole('alertdialog')?.querySelector('code')?.textContent;

    raise('Script error.'); // cross-origin noise: ignored
    expect(report()).toBeUndefined();
    raise('one');
    raise('two'); // a card is showing: not taken, and not counted
    expect(report()).toBe('Error: one');
    dismiss();
    raise('two');
    expect(report()).toBe('Error: two');
    dismiss();
    raise('three');
    expect(report()).toBe('Error: three');
    dismiss();
    raise('four');
    expect(report()).toBeUndefined();
  });
});
