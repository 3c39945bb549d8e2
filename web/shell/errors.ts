// Turning anything thrown in the page into one short line fit for the crash card: addresses,
// file paths and long quoted texts are elided (they may hold private names), and the noise that
// browsers throw on their own (aborts, layout-observer loops, cross-origin script errors) is
// dropped.

const MAX_REPORT = 160;
const MAX_SHOWN = 3;

const QUOTES = `"'\``;

const replacements: ReadonlyArray<[RegExp, string]> = [
  [/[a-z][a-z0-9+.-]*:\/\/\S+/gi, '<url>'],
  [/(?:[A-Za-z]:)?[\\/](?:[^\s\\/'"`]+[\\/])+[^\s'"`]*/g, '<caminho>'],
  [new RegExp([...QUOTES].map((q) => `${q}[^${q}]{25,}${q}`).join('|'), 'g'), ''],
  [new RegExp(`(?:(?:${[...QUOTES].map((q) => `${q}…${q}`).join('|')})\\s*){2,}`, 'g'), '… '],
  [/\s+/g, ' '],
];

function nameAndMessage(value: unknown): [string, string] {
  if (value instanceof Error) return [value.name || 'Error', value.message ?? ''];
  if (typeof value === 'string') return ['Error', value];
  // A plain object that only looks like an error (a name and a message) is not one.
  return ['Unknown', ''];
}

/** A short, path-free text for `value`, or null when the error is one to ignore. */
export function reduceError(value: unknown): string | null {
  const [name, whole] = nameAndMessage(value);
  let message = whole.split('\n', 1)[0] ?? '';
  for (const [pattern, replacement] of replacements) {
    message =
      replacement === ''
        ? message.replace(pattern, (quoted) => `${quoted[0]}…${quoted[0]}`)
        : message.replace(pattern, replacement);
  }
  message = message.trim().slice(0, MAX_REPORT);
  const report = message === '' ? name : `${name}: ${message}`;
  if (report.startsWith('AbortError')) return null;
  if (report.includes('ResizeObserver loop')) return null;
  if (/cancel+ed/i.test(report)) return null;
  if (/^script error\.?$/i.test(message)) return null;
  return report;
}

/** The reduced texts already shown in this page's life; it never shrinks. */
export const shownErrors = new Set<string>();

/** Whether the watcher may show `report`: new, and fewer than three shown so far. */
export function acceptError(report: string, shown: Set<string> = shownErrors): boolean {
  if (shown.has(report) || shown.size >= MAX_SHOWN) return false;
  shown.add(report);
  return true;
}
