// The page's one failure shape: an error that carries the code the back end or the service gave
// (its message is the code unless a detail for logs is given); the one reader of the code of
// anything thrown; and the one look-up of a code's text in a table of texts.

export class Failure<C extends string = string> extends Error {
  readonly code: C;
  constructor(code: C, message?: string) {
    super(message ?? code);
    this.name = 'Failure';
    this.code = code;
  }
}

/** The code of anything thrown: its `code` when that is a text, else undefined. */
export function failureCode(reason: unknown): string | undefined {
  if (typeof reason !== 'object' || reason === null) return undefined;
  const code = (reason as { code?: unknown }).code;
  return typeof code === 'string' ? code : undefined;
}

/** The entry of `code` in `texts`; `fallback` for no code or one the table does not hold. */
export function textOfCode<T>(
  texts: Readonly<Partial<Record<string, T>>>,
  code: string | undefined,
  fallback: T,
): T {
  return code !== undefined && Object.hasOwn(texts, code) ? (texts[code] ?? fallback) : fallback;
}
