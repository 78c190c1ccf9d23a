// Joining a spoken transcript onto text the user already has.
export interface ApplyTranscriptOptions {
  mode?: "append" | "replace";
  separator?: string;
}

/**
 * Appends (or puts in place of the text) the trimmed transcript. The separator goes between the
 * two texts unless the text already ends with it or with a line break; a "\n" separator thus
 * starts the transcript on a new line.
 */
export function applyTranscript(current: string, transcript: string, options: ApplyTranscriptOptions = {}): string {
  const spoken = transcript.trim();
  if (!spoken) return current;
  const mode = options.mode ?? "append";
  const separator = options.separator ?? " ";
  if (mode === "replace" || current === "") return spoken;
  if (current.endsWith(separator) || current.endsWith("\n")) return current + spoken;
  return current + separator + spoken;
}
