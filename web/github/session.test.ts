import { describe, expect, it } from 'vitest';
import { deriveSession } from './session';
import { sessionTimeLeft } from './texts';

describe('sessionTimeLeft', () => {
  it.each([
    [59_999, 'under a minute', 'menos de um minuto'],
    [60_000, '1 min', '1 min'],
    [3_600_000, '1 h', '1 h'],
    [7_500_000, '2 h 5 min', '2 h 5 min'],
    [-5, 'under a minute', 'menos de um minuto'],
  ])('%i ms is %s', (ms, en, pt) => {
    expect([sessionTimeLeft(ms, 'en'), sessionTimeLeft(ms, 'pt')]).toEqual([en, pt]);
  });
});

describe('deriveSession', () => {
  const off = { enabled: false, web: false, devLogin: false, install: null };
  it.each([
    [
      'no configuration yet',
      null,
      { status: 'signed-out' as const },
      false,
      undefined,
      { status: 'loading' },
    ],
    [
      'a pending claim',
      off,
      { status: 'signed-out' as const },
      true,
      undefined,
      { status: 'loading' },
    ],
    [
      'sign-in disabled',
      off,
      { status: 'signed-out' as const },
      false,
      undefined,
      { status: 'signed-out', enabled: false, web: false, devLogin: false },
    ],
    [
      'a "disabled" vault',
      off,
      { status: 'signed-out' as const, reason: 'disabled' as const },
      false,
      undefined,
      { status: 'signed-out', enabled: false, web: false, devLogin: false, error: 'unavailable' },
    ],
    [
      'a return error only',
      off,
      { status: 'signed-out' as const },
      false,
      'denied' as const,
      { status: 'signed-out', enabled: false, web: false, devLogin: false, error: 'denied' },
    ],
    [
      'a running flow',
      off,
      { status: 'waiting' as const, userCode: 'AB', verificationUri: 'u', expiresAt: 9 },
      false,
      undefined,
      { status: 'waiting', code: { userCode: 'AB', verificationUri: 'u', expiresAt: 9 } },
    ],
  ])('%s', (_name, config, vault, claim, back, expected) => {
    expect(deriveSession(config, vault, claim, back)).toEqual(expected);
  });
});
