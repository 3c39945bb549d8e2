// The document's trusted-types default policy: script addresses only from the page's own origin,
// HTML and script text never. It acts only where the content policy demands trusted types; the
// page installs it regardless, before anything else loads.

interface TrustedTypesFactory {
  defaultPolicy: unknown;
  createPolicy(
    name: string,
    rules: {
      createHTML: (input: string) => string | null;
      createScript: (input: string) => string | null;
      createScriptURL: (input: string) => string | null;
    },
  ): unknown;
}

// The desktop window serves the page from its own scheme; browsers from http(s).
const schemes = new Set(['https:', 'http:', 'brindlecote:']);

/** The script-address rule: the text unchanged when it names the page's own origin, else null. */
export function allowScriptUrl(input: string, origin: string): string | null {
  try {
    const page = new URL(origin);
    const url = new URL(input, page);
    // Scheme and host (with port) rather than `origin`, which is "null" for a custom scheme.
    const same = url.protocol === page.protocol && url.host === page.host;
    return same && schemes.has(url.protocol) ? input : null;
  } catch {
    return null;
  }
}

/** Installs the "default" policy unless the browser lacks trusted types or one exists already. */
export function installTrustedTypesPolicy(
  win: { trustedTypes?: unknown; location: { origin: string } } = window,
): boolean {
  const factory = win.trustedTypes as TrustedTypesFactory | undefined;
  if (!factory || typeof factory.createPolicy !== 'function' || factory.defaultPolicy) return false;
  const origin = win.location.origin;
  factory.createPolicy('default', {
    createScriptURL: (input) => allowScriptUrl(input, origin),
    createHTML: () => null,
    createScript: () => null,
  });
  return true;
}
