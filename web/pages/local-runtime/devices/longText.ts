// How much of a long text a card shows: its first characters, with the exact number of the
// characters left out (the whole text stays there to copy). Characters are counted as code points,
// as a reader counts them, and a cut never splits a pair of surrogates.
//
// A text from this computer's agent service may hold the service's own cut marks ("[… N characters
// cut]", where the service left out part of a long text; the whole is read by the record's id): a
// mark is shown whole or not at all, and its characters do not count against the card's bound.

/** How many characters a card shows of one value before it cuts the rest. */
export const SHOWN_CHARACTERS = 2000;

export interface CutText {
  shown: string;
  /** Characters left out after `shown`; 0 when the text is shown whole. */
  more: number;
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

const MARK = /\[… [0-9]{1,15} characters cut\]/g;
const MARK_END = " characters cut]";

/** Whether the text holds a mark of a part the agent service left out. */
export function holdsCutMark(text: string): boolean {
  return text.includes(MARK_END) && new RegExp(MARK.source).test(text);
}

/** Where each mark of the service starts, with its end. */
function markEnds(text: string): Map<number, number> {
  const ends = new Map<number, number>();
  if (!text.includes(MARK_END)) return ends;
  for (const m of text.matchAll(MARK)) ends.set(m.index ?? 0, (m.index ?? 0) + m[0].length);
  return ends;
}

/** The first `limit` characters of `text` (marks of the service not counted) and how many follow them. */
export function cutText(text: string, limit = SHOWN_CHARACTERS): CutText {
  // At most two code units per character: a text this short is whole.
  if (text.length <= limit) return { shown: text, more: 0 };
  const marks = markEnds(text);
  let end = 0;
  let count = 0;
  let more = 0;
  for (let i = 0; i < text.length; i += 1) {
    const markEnd = marks.get(i);
    if (markEnd !== undefined) {
      if (count < limit) end = markEnd;
      else more += markEnd - i;
      i = markEnd - 1;
      continue;
    }
    const pair = isHighSurrogate(text.charCodeAt(i)) && isLowSurrogate(text.charCodeAt(i + 1));
    if (count < limit) {
      end = i + (pair ? 2 : 1);
      count += 1;
    } else {
      more += 1;
    }
    if (pair) i += 1;
  }
  return more === 0 ? { shown: text, more: 0 } : { shown: text.slice(0, end), more };
}

/** A short text (a kind, a name, a source) as a line shows it: its start, and "…" when it goes on. */
export function shortText(text: string, limit = SHOWN_CHARACTERS): string {
  const { shown, more } = cutText(text, limit);
  return more ? `${shown}…` : shown;
}
