// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { markNotesRead, notesUnread, registerRelease, releaseDate, releaseNotes } from './releases';
import { isNewerVersion } from './versions';

describe('isNewerVersion', () => {
  it.each<[string, string, boolean]>([
    ['0.4.2', '0.4.1', true],
    ['0.4.2', '0.4.2', false],
    ['0.4.1', '0.4.2', false],
    ['0.4.2', '0.10.0', false], // 10 is greater than 4 in the second place
    ['0.10.0', '0.4.2', true],
    ['1.0.0', '0.99.99', true],
    ['0.4', '0.4.0', false], // a missing part counts as 0
    ['0.4.1', '0.4', true],
    ['0.4.2.9', '0.4.2', false], // only three parts count
    ['0.4.x', '0.4.1', false], // a part that is not a number ends the comparison
    ['0.4.2', 'beta', false],
    ['0.5.0', '0.4.x', true], // decided before the bad part is reached
  ])('%s newer than %s: %s', (a, b, expected) => {
    expect(isNewerVersion(a, b)).toBe(expected);
  });
});

describe('release registration', () => {
  afterEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it.each<[string | null, boolean]>([
    [null, false], // a fresh profile: nothing opens by itself
    ['0.4.1', true],
    ['0.4.2', false],
    ['0.10.0', false],
  ])('previous %s: updated %s', (previous, updated) => {
    if (previous !== null) localStorage.setItem('novidades-versao-vista', previous);
    expect(registerRelease('0.4.2')).toBe(updated);
    expect(localStorage.getItem('novidades-versao-vista')).toBe('0.4.2');
  });

  it('counts a storage failure as not updated and never unread', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage is off');
    });
    expect(registerRelease('0.4.2')).toBe(false);
    expect(notesUnread('0.4.2')).toBe(false);
  });

  it('marks the notes unread only for the current version, and reading clears the mark', () => {
    localStorage.setItem('novidades-nao-lidas', '0.4.1');
    expect(notesUnread('0.4.2')).toBe(false);
    localStorage.setItem('novidades-nao-lidas', '0.4.2');
    expect(notesUnread('0.4.2')).toBe(true);
    markNotesRead();
    expect(localStorage.getItem('novidades-nao-lidas')).toBeNull();
  });
});

describe('release notes', () => {
  it('date 0.4.2 as the 10th of November 2026 in both languages', () => {
    expect(releaseDate('2026-11-10', 'pt')).toBe('10 de novembro de 2026');
    expect(releaseDate('2026-11-10', 'en')).toBe('November 10, 2026');
  });

  it('have as many items in each language, newest first', () => {
    for (const release of releaseNotes) {
      expect(release.pt.length, release.versao).toBe(release.en.length);
    }
    const versions = releaseNotes.map((r) => r.versao);
    for (let i = 1; i < versions.length; i++) {
      expect(isNewerVersion(versions[i - 1]!, versions[i]!), versions[i]).toBe(true);
    }
  });
});
