// The order a shown command, path or JSON text reads in: the order of its characters, left to
// right, whatever scripts it holds. Only runs of letters written right to left are drawn right to
// left, each isolated on its own: a word that starts with such a letter keeps its quotes, `$'…'`,
// escapes, dots and Latin tail where they stand (`'/tmp/x/אב.txt.sh'` reads with ".txt.sh" after
// the name), and two such words or folder names never swap places. Everything else stays in the
// left-to-right flow of the text, so nothing outside a run moves.

// Characters of the scripts written right to left (Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan,
// Mandaic and their presentation forms, the historic scripts from U+10800, Adlam and Mende Kikakui).
// A run is made of whole grapheme clusters whose first character is one of these, so every mark that
// combines with a letter (U+0301 as well as the script's own points) stays with it.
const RIGHT_TO_LEFT_START = /^[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFE\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}]/u;
const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

export interface DirectionRun {
  text: string;
  rightToLeft: boolean;
}

/** The text as runs of right-to-left letters and the runs between them, in order; one pass. */
export function directionRuns(text: string): DirectionRun[] {
  const runs: DirectionRun[] = [];
  let start = 0;
  let rightToLeft = false;
  for (const { segment, index } of graphemes.segment(text)) {
    const rtl = RIGHT_TO_LEFT_START.test(segment);
    if (rtl === rightToLeft) continue;
    if (index > start) runs.push({ text: text.slice(start, index), rightToLeft });
    start = index;
    rightToLeft = rtl;
  }
  if (start < text.length) runs.push({ text: text.slice(start), rightToLeft });
  return runs;
}
