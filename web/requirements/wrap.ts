// Word wrapping for the diagrams' texts, by a width in characters.

const surrogate = /[\uD800-\uDFFF]/;

/** Lines of at most `width` characters; a word longer than that is split into pieces of it. */
export function wrapWords(text: string, width: number): string[] {
  const lines: string[] = [];
  let line = '';
  let length = 0;
  for (const word of text.split(/\s+/)) {
    if (word === '') continue;
    // Characters are counted as code points; only a word with surrogates needs splitting so.
    const chars = surrogate.test(word) ? Array.from(word) : null;
    const size = chars ? chars.length : word.length;
    for (let i = 0; i < size; i += width) {
      const piece = chars ? chars.slice(i, i + width).join('') : word.slice(i, i + width);
      const pieceSize = Math.min(width, size - i);
      if (length === 0) {
        line = piece;
        length = pieceSize;
      } else if (length + 1 + pieceSize <= width) {
        line += ` ${piece}`;
        length += 1 + pieceSize;
      } else {
        lines.push(line);
        line = piece;
        length = pieceSize;
      }
    }
  }
  if (length > 0 || lines.length === 0) lines.push(line);
  return lines;
}
