// The recorder around the page's video encoder: frames of one canvas, encoded as they are added
// and written into memory (nothing kept but the encoded bytes, each byte once, as Blob parts), as
// MP4 with its index at the front where H.264 can be encoded, else WebM with VP9 or VP8. The MP4
// index goes into room reserved before the first frame, so the muxer never holds the frames
// itself; that room is sized from the frame count the export announces.

import { BlobSink, blobSinkStream } from './blob-sink';

export interface Recorder {
  ext: 'mp4' | 'webm';
  /** Encodes the canvas as it is now as the next frame; resolves when more may be added. */
  add: () => Promise<void>;
  finish: () => Promise<Blob>;
  cancel: () => Promise<void>;
}

export const videoSettings = { width: 1920, height: 1080, fps: 30, bitrate: 3_000_000 };

/** Whether the page offers video encoding at all (the WebCodecs encoder and frames). */
export function canRecordVideo(): boolean {
  return (
    typeof globalThis.VideoEncoder === 'function' && typeof globalThis.VideoFrame === 'function'
  );
}

let primed = false;

/**
 * WebKitGTK's web process crashes on its first video-encoder call unless its media stack is
 * already up; asking a video element about a codec brings it up. Harmless elsewhere.
 */
export function primeMediaStack(): void {
  if (primed || typeof document === 'undefined') return;
  primed = true;
  try {
    document.createElement('video').canPlayType('video/webm; codecs=vp8');
  } catch {
    // A page without media elements has no encoder either.
  }
}

/**
 * How many frames a recorder announced for `frames` takes: a margin over the count, which costs
 * only the MP4's reserved room (some 35 bytes a frame), so a count off by a little still records.
 */
function frameLimit(frames: number, fps: number): number {
  return Math.ceil(frames * 1.25) + 2 * fps;
}

/**
 * A recorder on `canvas` at `fps` frames per second for an export of about `frames` frames (it
 * takes up to `frameLimit` of them; `add` rejects with "recording-full" past that). Fails with
 * "recording-unsupported" when no codec of avc, vp9 and vp8 can be encoded at the canvas's size.
 */
export async function createRecorder(
  canvas: HTMLCanvasElement,
  fps: number,
  frames: number,
): Promise<Recorder> {
  primeMediaStack();
  const mb = await import('mediabunny');
  const codec = await mb.getFirstEncodableVideoCodec(['avc', 'vp9', 'vp8'], {
    width: canvas.width,
    height: canvas.height,
    bitrate: videoSettings.bitrate,
  });
  if (!codec) throw new Error('recording-unsupported');
  const mp4 = codec === 'avc';
  const sink = new BlobSink();
  const output = new mb.Output({
    format: mp4 ? new mb.Mp4OutputFormat({ fastStart: 'reserve' }) : new mb.WebMOutputFormat(),
    target: new mb.StreamTarget(blobSinkStream(sink)),
  });
  const source = new mb.CanvasSource(canvas, {
    codec,
    bitrate: videoSettings.bitrate,
    keyFrameInterval: 2,
  });
  const limit = frameLimit(frames, fps);
  output.addVideoTrack(source, { frameRate: fps, maximumPacketCount: limit });
  await output.start();
  let frame = 0;
  const ext = mp4 ? 'mp4' : 'webm';
  return {
    ext,
    add: async () => {
      // Refused here, before the encoder: past the limit the muxer would fail the whole file.
      if (frame >= limit) throw new Error('recording-full');
      const k = frame++;
      await source.add(k / fps, 1 / fps);
    },
    finish: async () => {
      source.close();
      await output.finalize();
      if (sink.size === 0) throw new Error('no video');
      return sink.take(`video/${ext}`);
    },
    cancel: async () => {
      try {
        await output.cancel();
      } catch {
        // Already finished or cancelled.
      }
    },
  };
}
