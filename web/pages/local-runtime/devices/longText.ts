// How much of a long text a card shows: its first characters, with the exact number of the
// characters left out (the whole text stays there to copy). Characters are counted as code points,
// as a reader counts them, and a cut never splits a pair of surrogates.

/** How many characters a card shows of one value before it cuts the rest. */
export const SHOWN_CHARACTERS = 2000;

export interface CutText {
  shown: string;
  /** Characters left out after `shown`; 0 when the text is shown whole. */
  more: number;
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/** The first `limit` characters of `text` and how many follow them. */
export function cutText(text: string, limit = SHOWN_CHARACTERS): CutText {
  // At most two code units per character: a text this short is whole.
  if (text.length <= limit) return { shown: text, more: 0 };
  let end = 0;
  let count = 0;
  let more = 0;
  for (let i = 0; i < text.length; i += 1) {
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
