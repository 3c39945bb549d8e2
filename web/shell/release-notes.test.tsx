// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('./neighbours', () => ({
  mcpStatus: () => Promise.reject(new Error('none')),
  AiPanel: () => null,
}));

/** A fresh page life: the release step runs again. */
async function freshBar() {
  vi.resetModules();
  const { ShellBar } = await import('./shell-bar');
  return (
    <StrictMode>
      <ShellBar lang="en" company={null} inCompany={false} name={null} onLeave={() => {}} />
    </StrictMode>
  );
}

const flush = () => act(async () => {});

// The 3-D building of the notes, failing as a view that cannot draw would.
vi.mock('../building/view/release-building', () => ({
  default: () => {
    throw new Error('no 3-D here');
  },
}));

describe('release notes at start', { timeout: 30_000 }, () => {
  beforeEach(() => localStorage.clear());
  afterEach(cleanup);

  it('open by themselves after an update, once, hiding the tour without marking it seen', async () => {
    localStorage.setItem('novidades-versao-vista', '0.4.1');
    render(await freshBar());
    await flush();
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(screen.getByRole('dialog', { name: 'What’s new' })).toBeTruthy();
    expect(screen.getByText('New')).toBeTruthy();
    expect(localStorage.getItem('tour-visto')).toBeNull();
    expect(localStorage.getItem('novidades-versao-vista')).toBe('0.4.2');
  });

  it.each<[string | null, string]>([
    [null, 'a fresh profile'],
    ['0.10.0', 'a later version seen'],
    ['0.4.2', 'the same version'],
  ])('stay closed with %s (%s)', async (previous) => {
    localStorage.setItem('tour-visto', '1');
    if (previous) localStorage.setItem('novidades-versao-vista', previous);
    render(await freshBar());
    await flush();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(localStorage.getItem('novidades-versao-vista')).toBe('0.4.2');
  });

  it('mark unread only when the stored mark is this version, until shown', async () => {
    localStorage.setItem('tour-visto', '1');
    localStorage.setItem('novidades-versao-vista', '0.4.2');
    localStorage.setItem('novidades-nao-lidas', '0.4.2');
    render(await freshBar());
    await flush();
    expect(screen.getByText('Unread updates')).toBeTruthy();
    act(() => screen.getByRole('button', { name: 'My account' }).click());
    await flush();
    act(() => screen.getByRole('menuitem', { name: /What’s new/ }).click());
    await flush();
    expect(screen.queryByText('Unread updates')).toBeNull();
    expect(localStorage.getItem('novidades-nao-lidas')).toBeNull();
  });

  it('stay read when the bar mounts again in the same page life', async () => {
    localStorage.setItem('tour-visto', '1');
    localStorage.setItem('novidades-versao-vista', '0.4.2');
    localStorage.setItem('novidades-nao-lidas', '0.4.2');
    const bar = await freshBar();
    const first = render(bar);
    await flush();
    act(() => screen.getByRole('button', { name: 'My account' }).click());
    await flush();
    act(() => screen.getByRole('menuitem', { name: /What’s new/ }).click());
    await flush();
    first.unmount();
    render(bar);
    await flush();
    expect(screen.queryByText('Unread updates')).toBeNull();
  });
});

describe('the building of the notes', { timeout: 30_000 }, () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it.each([
    ['a machine without 3-D', false],
    ['a 3-D view that fails to draw', true],
  ])('stands the text in its place on %s, and the notes stay usable', async (_, drawable) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
      () => (drawable ? {} : null) as never,
    );
    localStorage.setItem('novidades-versao-vista', '0.4.1');
    render(await freshBar());
    await flush();
    const dialog = screen.getByRole('dialog', { name: 'What’s new' });
    expect(dialog.textContent).toContain('Every release adds a floor. Choose below to explore.');
    expect(screen.getByText('New')).toBeTruthy();
  });
});
