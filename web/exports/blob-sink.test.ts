import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as mb from 'mediabunny';
import { BlobSink, blobSinkStream } from './blob-sink';

type Write = [position: number, length: number];

/** The same writes into one plain buffer: what the sink's Blob must hold. */
function plain(writes: readonly Write[]): Uint8Array {
  const end = Math.max(0, ...writes.map(([at, n]) => at + n));
  const out = new Uint8Array(end);
  writes.forEach(([at, n], k) => out.set(bytesOf(k, n), at));
  return out;
}

/** The bytes of the k-th write: distinct from every other write's, so a misplaced one shows. */
function bytesOf(k: number, length: number): Uint8Array<ArrayBuffer> {
  return Uint8Array.from({ length }, (_, i) => (k * 37 + i + 1) % 251);
}

async function written(sink: BlobSink, writes: readonly Write[]): Promise<Uint8Array> {
  writes.forEach(([at, n], k) => sink.write(bytesOf(k, n), at));
  return new Uint8Array(await sink.take('video/mp4').arrayBuffer());
}

const piece = 16;

describe('BlobSink', () => {
  // prettier-ignore
  it.each<[string, Write[]]>([
    ['in-order writes of uneven sizes', [[0, 5], [5, 11], [16, 3], [19, 30], [49, 1]]],
    ['a write ending on a piece boundary, then the next', [[0, 32], [32, 4]]],
    ['one write over many pieces', [[0, 3], [3, 100]]],
    ['a patch inside the head after the head was passed', [[0, 8], [8, 60], [2, 4]]],
    // The MP4 form: a small box, room left for the index, the media box, its data, then the
    // index and the media box's size written into the room at the end.
    ['room skipped, then filled', [[0, 4], [40, 8], [48, 50], [4, 30], [40, 4]]],
    ['a patch inside a sealed piece', [[0, 80], [37, 5]]],
    ['a patch crossing a piece boundary', [[0, 80], [44, 8]]],
    ['a patch over a whole sealed piece and into the next', [[0, 90], [30, 40]]],
    ['a gap left unwritten reads as zeros', [[0, 4], [70, 6]]],
    // The piece after the gap reuses a sealed piece's buffer, which held other bytes.
    ['a gap in a piece after sealed ones reads as zeros', [[0, 40], [60, 30]]],
    ['a patch reaching past the end', [[0, 40], [36, 10]]],
  ])('%s: the Blob holds what a plain buffer holds', async (_name, writes) => {
    expect(await written(new BlobSink(piece), writes)).toEqual(plain(writes));
  });

  it('is an empty Blob when nothing was written', async () => {
    const blob = new BlobSink(piece).take('video/webm');
    expect(blob.size).toBe(0);
    expect(blob.type).toBe('video/webm');
  });

  it('keeps only the head and the piece being written out of Blobs', () => {
    const sink = new BlobSink(piece);
    for (let at = 0; at < 20 * piece; at += 5) {
      sink.write(bytesOf(at, 5), at);
      expect(sink.heldBytes).toBeLessThanOrEqual(2 * piece);
    }
    expect(sink.size).toBe(20 * piece);
  });

  it('refuses a position that is no byte offset', () => {
    const sink = new BlobSink(piece);
    expect(() => sink.write(new Uint8Array(1), -1)).toThrow(RangeError);
    expect(() => sink.write(new Uint8Array(1), 0.5)).toThrow(RangeError);
  });
});

/** Ten packets through a real muxer into `target`, finalized. */
async function mux(target: mb.Target, mp4: boolean): Promise<void> {
  const output = new mb.Output({
    format: mp4 ? new mb.Mp4OutputFormat({ fastStart: 'reserve' }) : new mb.WebMOutputFormat(),
    target,
  });
  const source = new mb.EncodedVideoPacketSource(mp4 ? 'avc' : 'vp8');
  output.addVideoTrack(source, { frameRate: 30, maximumPacketCount: 20 });
  await output.start();
  const decoderConfig = mp4
    ? { codec: 'avc1.42001f', codedWidth: 64, codedHeight: 64, description: avcConfig }
    : { codec: 'vp8', codedWidth: 64, codedHeight: 64 };
  for (let k = 0; k < 10; k++) {
    const packet = new mb.EncodedPacket(
      bytesOf(k, 3000 + k),
      k % 5 ? 'delta' : 'key',
      k / 30,
      1 / 30,
    );
    await source.add(packet, k === 0 ? { decoderConfig } : undefined);
  }
  await output.finalize();
}
const avcConfig = new Uint8Array([1, 0x42, 0, 0x1f, 0xff, 0xe0, 0]);

describe('BlobSink under the muxers', () => {
  // The WebM header carries the time of writing.
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-01-02T03:04:05Z'));
  });
  afterEach(() => vi.useRealTimers());

  // Small pieces put the finalize patches across sealed pieces as well as into the head.
  it.each([
    { format: 'MP4 with room reserved for its index', mp4: true, size: 1024 },
    { format: 'MP4 with room reserved for its index', mp4: true, size: 1 << 20 },
    { format: 'WebM', mp4: false, size: 1024 },
    { format: 'WebM', mp4: false, size: 1 << 20 },
  ])(
    '$format, pieces of $size bytes: the same bytes as the buffer target',
    async ({ mp4, size }) => {
      const buffer = new mb.BufferTarget();
      await mux(buffer, mp4);
      const sink = new BlobSink(size);
      await mux(new mb.StreamTarget(blobSinkStream(sink)), mp4);
      const bytes = new Uint8Array(await sink.take('video/mp4').arrayBuffer());
      expect(bytes).toEqual(new Uint8Array(buffer.buffer!));
    },
  );
});
