// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { readStored, removeStored, writeStored } from './storage';
import { tourSeen } from './tour';

function refuse(method: 'getItem' | 'setItem' | 'removeItem') {
  vi.spyOn(Storage.prototype, method).mockImplementation(() => {
    throw new DOMException('refused', 'SecurityError');
  });
}

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('tolerant local storage', () => {
  it.each<[string, string | null, string | null, string | null]>([
    // case, stored value, fallback given for a refused storage, expected read
    ['a stored text', 'pt', null, 'pt'],
    ['a missing key', null, '1', null],
  ])('reads %s', (_, stored, unavailable, expected) => {
    if (stored !== null) localStorage.setItem('k', stored);
    expect(readStored('k', unavailable)).toBe(expected);
  });

  it.each<[string | null | undefined, string | null]>([
    [undefined, null],
    ['1', '1'],
  ])('a refused read gives the fallback %s', (unavailable, expected) => {
    localStorage.setItem('k', 'stored');
    refuse('getItem');
    expect(readStored('k', unavailable)).toBe(expected);
  });

  it('says whether a write was stored, and a refused removal leaves no error', () => {
    expect(writeStored('k', 'v')).toBe(true);
    expect(localStorage.getItem('k')).toBe('v');
    refuse('setItem');
    refuse('removeItem');
    expect(writeStored('k', 'w')).toBe(false);
    expect(() => removeStored('k')).not.toThrow();
    expect(localStorage.getItem('k')).toBe('v');
  });

  it('counts the tour as seen when the storage cannot be read', () => {
    expect(tourSeen()).toBe(false);
    refuse('getItem');
    expect(tourSeen()).toBe(true);
  });
});
