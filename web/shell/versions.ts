// Comparing dotted release numbers ("0.4.2") the way the release notes need.

/**
 * True when version `a` is newer than `b`: the first three dotted parts compared as numbers,
 * a missing part counting as 0. A part that is not a number on either side answers false.
 */
export function isNewerVersion(a: string, b: string): boolean {
  const left = a.split('.');
  const right = b.split('.');
  for (let i = 0; i < 3; i++) {
    const x = part(left[i]);
    const y = part(right[i]);
    if (x === null || y === null) return false;
    if (x !== y) return x > y;
  }
  return false;
}

function part(text: string | undefined): number | null {
  if (text === undefined) return 0;
  return /^\d+$/.test(text) ? Number(text) : null;
}
