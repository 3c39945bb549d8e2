import { describe, expect, it, vi } from 'vitest';
import type { CommitDetail } from './records';

const reads = vi.hoisted(() => ({ pages: [] as number[], running: 0, most: 0 }));
vi.mock('../github/repo-api', () => ({
  repoApi: {
    // 100 commits, newest first, in pages of 40.
    commits: (_o: string, _r: string, _f: unknown, page: number) => {
      reads.pages.push(page);
      const from = (page - 1) * 40;
      const shas = Array.from(
        { length: Math.max(0, Math.min(40, 100 - from)) },
        (_, i) => `c${from + i}`,
      );
      return Promise.resolve({
        commits: shas.map((sha) => ({ sha })),
        next: from + 40 < 100 ? page + 1 : null,
      });
    },
    commit: async (_o: string, _r: string, sha: string) => {
      reads.running++;
      reads.most = Math.max(reads.most, reads.running);
      await new Promise((resolve) => setTimeout(resolve, Number(sha.slice(1)) % 3));
      reads.running--;
      return { sha } as CommitDetail;
    },
  },
  errorCode: () => 'unavailable',
  repoErrorText: () => '',
}));

const { commitFilters, loadWindow } = await import('./commits-tab');

describe('the commit window', () => {
  it.each([
    [0, [1], 0, true],
    [36, [1, 2], 36, true],
    [88, [3], 88, false],
  ])(
    'at offset %s reads pages %j and shows from commit %s (more: %s)',
    async (offset, pages, first, more) => {
      reads.pages = [];
      reads.most = 0;
      const progress: [number, number][] = [];
      const got = await loadWindow('o', 'r', {}, offset, new AbortController().signal, (d, t) =>
        progress.push([d, t]),
      );
      const count = Math.min(12, 100 - first);
      expect(reads.pages).toEqual(pages);
      expect(got.details.map((d) => d.sha)).toEqual(
        Array.from({ length: count }, (_, i) => `c${first + i}`),
      );
      expect(got.more).toBe(more);
      expect(reads.most).toBeLessThanOrEqual(4);
      expect(progress.at(-1)).toEqual([count, count]);
    },
  );

  it('builds its filters from the set controls only', () => {
    const now = Date.parse('2026-03-31T10:00:00Z');
    expect(commitFilters('', '', 'all', now)).toEqual({});
    expect(commitFilters('dev', 'ana', '30', now)).toEqual({
      branch: 'dev',
      author: 'ana',
      since: '2026-03-01',
    });
  });
});
