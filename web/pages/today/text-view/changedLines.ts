// The lines an edit touched, before and after it: what the editor's per-line state looks at again
// after a key, so that a key costs the same in a text of ten lines or of ten thousand.
import type { ChangeSet, Text } from "@codemirror/state";

/** A run of lines (numbers, inclusive) before an edit and the run that replaced it. */
export interface LineSpan {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
}

/** The touched runs of lines, in order, none sharing a line with another. */
export function changedLineSpans(changes: ChangeSet, before: Text, after: Text): LineSpan[] {
  const spans: LineSpan[] = [];
  changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    const span = {
      fromA: before.lineAt(fromA).number,
      toA: before.lineAt(toA).number,
      fromB: after.lineAt(fromB).number,
      toB: after.lineAt(toB).number,
    };
    const last = spans[spans.length - 1];
    if (last && (span.fromA <= last.toA || span.fromB <= last.toB)) {
      last.toA = Math.max(last.toA, span.toA);
      last.toB = Math.max(last.toB, span.toB);
    } else spans.push(span);
  });
  return spans;
}

/** A completed item's line: its box is checked. */
export function isCheckedLine(line: string): boolean {
  return /^\s*\[[xX]\]/.test(line);
}

/** How many lines of `doc` between the line numbers `from` and `to` (inclusive) pass `test`. */
export function countLines(doc: Text, from: number, to: number, test: (line: string) => boolean): number {
  let count = 0;
  for (let n = from; n <= to; n++) if (test(doc.line(n).text)) count++;
  return count;
}
