// Word wrapping for the diagrams' texts, by a width in characters.

/** Lines of at most `width` characters; a word longer than that is split into pieces of it. */
export function wrapWords(text: string, width: number): string[] {
  const lines: string[] = [];
  let line = '';
  for (const word of text.split(/\s+/).filter((w) => w !== '')) {
    const chars = Array.from(word);
    const pieces: string[] = [];
    for (let i = 0; i < chars.length; i += width) pieces.push(chars.slice(i, i + width).join(''));
    for (const piece of pieces) {
      const joined = line === '' ? piece : `${line} ${piece}`;
      if (Array.from(joined).length <= width) line = joined;
      else {
        lines.push(line);
        line = piece;
      }
    }
  }
  if (line !== '' || lines.length === 0) lines.push(line);
  return lines;
}
