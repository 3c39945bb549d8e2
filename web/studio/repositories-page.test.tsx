// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  relativeTime,
  RepositoriesPage,
  type RepoPage,
  type RepoSummary,
} from './repositories-page';

const now = Date.parse('2026-12-16T12:00:00Z');

describe('relativeTime', () => {
  it.each([
    [90, 'en', '1 minute ago'],
    [150, 'en', '2 minutes ago'],
    [10, 'en', 'now'],
    [3 * 86_400, 'en', '3 days ago'],
    [8 * 86_400, 'pt', 'semana passada'],
    [3 * 3_600, 'pt', 'há 3 horas'],
    [400 * 86_400, 'en', 'last year'],
  ] as const)('%i seconds ago in %s reads %s', (seconds, lang, text) => {
    expect(relativeTime(new Date(now - seconds * 1000).toISOString(), now, lang)).toBe(text);
  });

  it('gives nothing for an unreadable date', () => {
    expect(relativeTime('yesterday-ish', now, 'en')).toBe('');
  });
});

const repo = (owner: string, name: string): RepoSummary => ({
  owner,
  name,
  fullName: `${owner}/${name}`,
  private: false,
  archived: false,
  description: null,
  language: 'TypeScript',
  pushedAt: null,
});

/** A list whose answers the test releases by hand. */
function pending() {
  const calls: {
    page: number;
    search: string;
    signal?: AbortSignal;
    resolve: (p: RepoPage) => void;
  }[] = [];
  const list = vi.fn(
    (page: number, search: string, signal?: AbortSignal) =>
      new Promise<RepoPage>((resolve, reject) => {
        calls.push({ page, search, signal, resolve });
        signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      }),
  );
  return { calls, list };
}

describe('RepositoriesPage', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('searches 300 ms after the last key, at once on Enter, aborting the load before', async () => {
    const { calls, list } = pending();
    render(<RepositoriesPage lang="en" install={null} onOpen={() => {}} list={list} />);
    await act(() => vi.advanceTimersByTimeAsync(300));
    const box = screen.getByRole('searchbox');
    for (const text of ['s', 'sh', 'sho']) {
      fireEvent.change(box, { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(100));
    }
    expect(calls.map((c) => c.search)).toEqual(['']);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(calls.map((c) => c.search)).toEqual(['', 'sho']);
    expect(calls[0]?.signal?.aborted).toBe(true);
    fireEvent.change(box, { target: { value: 'shop ' } });
    fireEvent.submit(box.closest('form') as HTMLFormElement);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(calls.map((c) => c.search)).toEqual(['', 'sho', 'shop']);
  });

  it('drops a load-more answer of an older search and keeps the new load going', async () => {
    const { calls, list } = pending();
    render(<RepositoriesPage lang="en" install={null} onOpen={() => {}} list={list} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(async () => calls[0]?.resolve({ repos: [repo('ana', 'loja')], next: 2 }));
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    expect(calls[1]?.page).toBe(2);
    expect(screen.getByRole('button', { name: 'Loading…' })).toBeTruthy();
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'x' } });
    await act(() => vi.advanceTimersByTimeAsync(300));
    // The old page arrives after the search changed: nothing of it shows.
    await act(async () => calls[1]?.resolve({ repos: [repo('ana', 'old')], next: 3 }));
    expect(screen.queryByText('old')).toBeNull();
    await act(async () =>
      calls[2]?.resolve({ repos: [repo('ana', 'x1'), repo('acme', 'x2')], next: 2 }),
    );
    expect((screen.getByRole('button', { name: 'Load more' }) as HTMLButtonElement).disabled).toBe(
      false,
    );
    // Two owners: every row shows its owner.
    expect(
      screen.getAllByRole('listitem').map((b) => b.querySelector('strong')?.textContent),
    ).toEqual(['ana/x1', 'acme/x2']);
  });

  it('clears the alert of a failed load-more once the next one succeeds', async () => {
    const list = vi
      .fn()
      .mockResolvedValueOnce({ repos: [repo('ana', 'a')], next: 2 })
      .mockRejectedValueOnce({ code: 'rate-limited' })
      .mockResolvedValueOnce({ repos: [repo('ana', 'b')], next: null });
    render(<RepositoriesPage lang="en" install={null} onOpen={() => {}} list={list} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('alert').textContent).toBe(
      'Too many requests for now. Try again in a few minutes.',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      expect.stringContaining('a'),
      expect.stringContaining('b'),
    ]);
  });

  it('shows the error with a retry on an empty list, and an empty shop when nothing is found', async () => {
    const list = vi
      .fn()
      .mockRejectedValueOnce({ code: 'rate-limited' })
      .mockResolvedValueOnce({ repos: [], next: null });
    render(<RepositoriesPage lang="en" install={null} onOpen={() => {}} list={list} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('alert').textContent).toBe(
      'Too many requests for now. Try again in a few minutes.',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('No repositories found')).toBeTruthy();
  });
});
