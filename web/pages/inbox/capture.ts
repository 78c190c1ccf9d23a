// The capture field's rules: appending a transcription, and what a submit sends.

/** Adds a transcription to the field: alone when the field is empty, else after one blank. */
export function appendTranscript(field: string, transcription: string): string {
  const text = transcription.trim();
  if (!text) return field;
  if (!field) return text;
  return /[ \n]$/.test(field) ? field + text : field + " " + text;
}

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
