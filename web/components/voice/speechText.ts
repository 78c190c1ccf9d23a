// Text handed to speech output: cleaned of invisible characters and cut into sentences.
const INVISIBLE = /[\u200B-\u200F\u2028-\u202F\u205F-\u206F\uFEFF]/g;
const FIRST_SPEAKABLE = /[\p{L}\p{N}\p{Extended_Pictographic}]/u;
const SENTENCE_END = /[。！？.!?；;]+/g;

/** Collapses white space and drops invisible characters and everything before the first speakable one. */
export function normalizeSpeechText(text: string): string {
  const collapsed = text.replace(INVISIBLE, "").replace(/\s+/g, " ").trim();
  const first = collapsed.search(FIRST_SPEAKABLE);
  return first < 0 ? "" : collapsed.slice(first);
}

/** Cuts the buffer after every run of sentence marks; the text after the last run stays. */
export function splitSentences(buffer: string): { sentences: string[]; rest: string } {
  const sentences: string[] = [];
  let start = 0;
  for (const match of buffer.matchAll(SENTENCE_END)) {
    const end = (match.index ?? 0) + match[0].length;
    const piece = normalizeSpeechText(buffer.slice(start, end));
    if (piece) sentences.push(piece);
    start = end;
  }
  return { sentences, rest: buffer.slice(start) };
}
