// What a capture submit sends.

export interface CaptureRequest {
  content: string;
  source: "text" | "voice";
  voice_transcript?: string;
}

/** What a submit sends, or null for a blank field. A field that took dictation is sent as voice. */
export function captureRequestOf(field: string, dictated: boolean): CaptureRequest | null {
  const content = field.trim();
  if (!content) return null;
  return dictated ? { content, source: "voice", voice_transcript: content } : { content, source: "text" };
}
