// Taking one frame from a playing video: sizing and encoding.

export type FrameEncoding = "jpeg" | "png" | "webp";

export interface CapturedFrame {
  timestamp_ms: number;
  source: string;
  encoding: FrameEncoding;
  mime_type: "image/jpeg" | "image/png" | "image/webp";
  width: number;
  height: number;
  data_base64: string;
  note?: string;
}

/** Size of the encoded image; null before the video has a size. Frames are never enlarged. */
export function frameSize(
  videoWidth: number,
  videoHeight: number,
  maxWidth?: number,
): { width: number; height: number } | null {
  if (!videoWidth || !videoHeight) return null;
  const scale = Math.min(1, (maxWidth ?? videoWidth) / videoWidth);
  return { width: Math.max(1, Math.round(videoWidth * scale)), height: Math.max(1, Math.round(videoHeight * scale)) };
}

export function mimeOf(encoding: FrameEncoding | undefined): CapturedFrame["mime_type"] {
  return encoding === "png" ? "image/png" : encoding === "webp" ? "image/webp" : "image/jpeg";
}

/** The base64 part of a data URL; null without a comma. */
export function base64OfDataUrl(url: string): string | null {
  const at = url.indexOf(",");
  return at < 0 ? null : url.slice(at + 1);
}

export function captureFrameFromVideo(
  video: HTMLVideoElement,
  options: { maxWidth?: number; quality?: number; encoding?: FrameEncoding; source?: string; note?: string } = {},
): CapturedFrame | null {
  const size = frameSize(video.videoWidth, video.videoHeight, options.maxWidth);
  if (!size) return null;
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return null;
  ctx.drawImage(video, 0, 0, size.width, size.height);
  const encoding = options.encoding ?? "jpeg";
  const mime = mimeOf(encoding);
  const data = base64OfDataUrl(canvas.toDataURL(mime, options.quality ?? 0.75));
  if (data === null) return null;
  return {
    timestamp_ms: Date.now(),
    source: options.source ?? "camera",
    encoding: mime === "image/png" ? "png" : mime === "image/webp" ? "webp" : "jpeg",
    mime_type: mime,
    width: size.width,
    height: size.height,
    data_base64: data,
    ...(options.note !== undefined ? { note: options.note } : {}),
  };
}
