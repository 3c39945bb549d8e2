// Where the recorder's muxer writes the file: positioned writes gathered into fixed-size pieces,
// each piece turned into a Blob as soon as the writing has moved past it, so a long video sits in
// memory once, as Blob parts, and never as one growing buffer that is copied again at the end.
// The muxers write almost only at the end; the exceptions are small patches at finalize (the
// MP4 index and media-box size, the WebM segment size, duration and seek head), all near the
// start, so the first piece, the head, stays writable until the file is taken.

/** One positioned write, as the muxer's stream target hands it over. */
export interface PositionedWrite {
  data: Uint8Array<ArrayBuffer>;
  position: number;
}

/** The size of a piece: large enough that a 3-minute export is a few dozen Blob parts. */
export const defaultPieceSize = 16 * 1024 * 1024;

export class BlobSink {
  private readonly pieceSize: number;
  /** Pieces still written into, by index; the head (index 0) stays here until `take`. */
  private readonly open = new Map<number, Uint8Array<ArrayBuffer>>();
  /** Pieces the writing has moved past, by index. */
  private readonly sealed = new Map<number, Blob>();
  /**
   * A sealed piece's buffer, for the next piece: a Blob keeps its own copy, and reusing the
   * buffer leaves no 16 MiB of garbage per piece waiting for the collector.
   */
  private spare: Uint8Array<ArrayBuffer> | null = null;
  private end = 0;

  constructor(pieceSize = defaultPieceSize) {
    if (!Number.isInteger(pieceSize) || pieceSize < 1) throw new RangeError('piece size');
    this.pieceSize = pieceSize;
  }

  /** The bytes held in pieces still written into, beside those already in Blobs. */
  get heldBytes(): number {
    return this.open.size * this.pieceSize;
  }

  /** The file's size so far: one past the last byte written. */
  get size(): number {
    return this.end;
  }

  /**
   * Writes `data` at `position`. Bytes never written read as zeros. A write into a piece already
   * sealed lands there too (that piece becomes slices of its Blob around the new bytes), so any
   * position is right; only the head is cheap to write into after the fact.
   */
  write(data: Uint8Array<ArrayBuffer>, position: number): void {
    if (!Number.isInteger(position) || position < 0) throw new RangeError('write position');
    const size = this.pieceSize;
    for (let done = 0; done < data.byteLength;) {
      const at = position + done;
      const index = Math.floor(at / size);
      const within = at - index * size;
      const part = data.subarray(done, done + Math.min(size - within, data.byteLength - done));
      const blob = this.sealed.get(index);
      if (blob) {
        this.sealed.set(
          index,
          new Blob([blob.slice(0, within), part, blob.slice(within + part.byteLength)]),
        );
      } else {
        this.piece(index).set(part, within);
      }
      done += part.byteLength;
    }
    this.end = Math.max(this.end, position + data.byteLength);
    this.sealBehind();
  }

  /**
   * The whole file as one Blob of `type`, made of the pieces (no further copy of the sealed
   * ones). The sink is empty afterwards.
   */
  take(type: string): Blob {
    const parts: BlobPart[] = [];
    const count = Math.ceil(this.end / this.pieceSize);
    for (let index = 0; index < count; index++) {
      const length = Math.min(this.pieceSize, this.end - index * this.pieceSize);
      const blob = this.sealed.get(index);
      const bytes = this.open.get(index);
      if (blob) parts.push(blob);
      else if (bytes) parts.push(length === bytes.byteLength ? bytes : bytes.subarray(0, length));
      else parts.push(new Uint8Array(length));
    }
    const file = new Blob(parts, { type });
    this.open.clear();
    this.sealed.clear();
    this.spare = null;
    this.end = 0;
    return file;
  }

  private piece(index: number): Uint8Array<ArrayBuffer> {
    let bytes = this.open.get(index);
    if (!bytes) {
      bytes = this.spare?.fill(0) ?? new Uint8Array(this.pieceSize);
      this.spare = null;
      this.open.set(index, bytes);
    }
    return bytes;
  }

  /** Seals every piece but the head that lies wholly before the end of what is written. */
  private sealBehind(): void {
    const current = Math.floor(this.end / this.pieceSize);
    for (const [index, bytes] of this.open) {
      if (index === 0 || index >= current) continue;
      this.sealed.set(index, new Blob([bytes]));
      this.open.delete(index);
      this.spare = bytes;
    }
  }
}

/** A writable stream over `sink`, the form the muxer's stream target writes to. */
export function blobSinkStream(sink: BlobSink): WritableStream<PositionedWrite> {
  return new WritableStream<PositionedWrite>({
    write: (chunk) => sink.write(chunk.data, chunk.position),
  });
}
