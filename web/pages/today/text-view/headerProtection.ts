// Header lines of the checklist cannot be edited: the text view refuses changes that would type
// into a header or remove its line break, while Enter at the end of a header still opens a line.

export interface LineRange {
  from: number;
  to: number;
}

export interface TextChange {
  from: number;
  to: number;
  inserted: string;
}

/** Whether a line of the text is a header line. */
export function isHeaderLine(line: string, labels: { today: string; tomorrow: string }): boolean {
  const trimmed = line.trim();
  return trimmed === labels.today || trimmed === labels.tomorrow;
}

/** Start and end offsets of every header line of a text. */
export function headerRanges(text: string, labels: { today: string; tomorrow: string }): LineRange[] {
  const ranges: LineRange[] = [];
  let from = 0;
  for (const line of text.split("\n")) {
    if (isHeaderLine(line, labels)) ranges.push({ from, to: from + line.length });
    from += line.length + 1;
  }
  return ranges;
}

export function changeTouchesHeader(header: LineRange, change: TextChange): boolean {
  if (change.from < change.to) return change.to > header.from && change.from <= header.to;
  if (change.inserted.length === 0) return false;
  if (change.from < header.from || change.from > header.to) return false;
  return !(change.from === header.to && change.inserted.startsWith("\n"));
}

export function changeAllowed(headers: LineRange[], changes: TextChange[]): boolean {
  return !changes.some((change) => headers.some((header) => changeTouchesHeader(header, change)));
}
