import { describe, expect, it } from 'vitest';
import { allowScriptUrl, installTrustedTypesPolicy } from './trusted-types';

interface Rules {
  createHTML: (s: string) => string | null;
  createScript: (s: string) => string | null;
  createScriptURL: (s: string) => string | null;
}

function fakeFactory(existing?: unknown) {
  const made: { name: string; rules: Rules }[] = [];
  return {
    made,
    factory: {
      defaultPolicy: existing ?? null,
      createPolicy(name: string, rules: Rules) {
        made.push({ name, rules });
        return {};
      },
    },
  };
}

describe('script address rule', () => {
  const origin = 'https://app.example';
  it.each([
    ['/assets/index-abc.js', true],
    ['assets/worker.js', true],
    ['https://app.example/assets/x.js', true],
    ['https://other.example/x.js', false],
    ['//other.example/x.js', false],
    ['data:text/javascript,alert(1)', false],
    ['blob:https://app.example/1234', false],
    ['javascript:alert(1)', false],
    ['http://app.example/x.js', false],
    ['http://[::1', false],
  ])('%s → %s', (input, passes) => {
    expect(allowScriptUrl(input, origin)).toBe(passes ? input : null);
  });

  it('passes the desktop window own scheme, same origin only', () => {
    const own = 'brindlecote://localhost';
    expect(allowScriptUrl('/assets/a.js', own)).toBe('/assets/a.js');
    expect(allowScriptUrl('brindlecote://other/a.js', own)).toBeNull();
  });
});

describe('installTrustedTypesPolicy', () => {
  it('installs one "default" policy that refuses HTML and script text', () => {
    const { made, factory } = fakeFactory();
    const installed = installTrustedTypesPolicy({
      trustedTypes: factory,
      location: { origin: 'http://127.0.0.1:4100' },
    });
    expect(installed).toBe(true);
    expect(made.map((m) => m.name)).toEqual(['default']);
    const rules = made[0]!.rules;
    expect(rules.createHTML('<b>x</b>')).toBeNull();
    expect(rules.createScript('alert(1)')).toBeNull();
    expect(rules.createScriptURL('/assets/a.js')).toBe('/assets/a.js');
    expect(rules.createScriptURL('http://127.0.0.1:4101/a.js')).toBeNull();
  });

  it('leaves an existing default policy in place', () => {
    const { made, factory } = fakeFactory({ name: 'default' });
    expect(
      installTrustedTypesPolicy({ trustedTypes: factory, location: { origin: 'https://a' } }),
    ).toBe(false);
    expect(made).toEqual([]);
  });

  it('does nothing without trusted types', () => {
    expect(installTrustedTypesPolicy({ location: { origin: 'https://a' } })).toBe(false);
  });
});
