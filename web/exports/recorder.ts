// The recorder around the page's video encoder: frames of one canvas, encoded as they are added
// and written into memory (nothing kept but the encoded bytes), as MP4 with its index at the
// front where H.264 can be encoded, else WebM with VP9 or VP8.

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
 * A recorder on `canvas` at `fps` frames per second. Fails with "recording-unsupported" when no
 * codec of avc, vp9 and vp8 can be encoded at the canvas's size.
 */
export async function createRecorder(canvas: HTMLCanvasElement, fps = 30): Promise<Recorder> {
  primeMediaStack();
  const mb = await import('mediabunny');
  const codec = await mb.getFirstEncodableVideoCodec(['avc', 'vp9', 'vp8'], {
    width: canvas.width,
    height: canvas.height,
    bitrate: videoSettings.bitrate,
  });
  if (!codec) throw new Error('recording-unsupported');
  const mp4 = codec === 'avc';
  const target = new mb.BufferTarget();
  const output = new mb.Output({
    format: mp4 ? new mb.Mp4OutputFormat({ fastStart: 'in-memory' }) : new mb.WebMOutputFormat(),
    target,
  });
  const source = new mb.CanvasSource(canvas, {
    codec,
    bitrate: videoSettings.bitrate,
    keyFrameInterval: 2,
  });
  output.addVideoTrack(source, { frameRate: fps });
  await output.start();
  let frame = 0;
  const ext = mp4 ? 'mp4' : 'webm';
  return {
    ext,
    add: async () => {
      const k = frame++;
      await source.add(k / fps, 1 / fps);
    },
    finish: async () => {
      source.close();
      await output.finalize();
      if (!target.buffer) throw new Error('no video');
      return new Blob([target.buffer], { type: `video/${ext}` });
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
