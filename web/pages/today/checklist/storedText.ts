// Lines that read as the service stored them. A stored title may end in something that looks like
// a time (a step "Call Bob @10:30", a task "Call @1:30") because other parts of the app write
// titles freely. Where a draft line shows such an item's text unchanged, that text is the stored
// title and not something the person typed, so it neither blocks saving nor loses its time text.
import type { ChecklistDocument, ChecklistLine, StoredItem } from "./types";

const INDENT_AND_BOX = /^\s*(?:\[[ xX]?\]\s+)?/;

/**
 * What a line says about its item apart from indentation and the box: tasks apart from steps
 * (times are allowed on tasks only), then the text after the box.
 */
export function lineContent(line: ChecklistLine): string | null {
  if (line.nodeKind === null) return null;
  const text = line.text.replace(INDENT_AND_BOX, "").trimEnd();
  return `${line.nodeKind === "task" ? "task" : "step"}|${text}`;
}

/**
 * The stored values of the base's items by the content of their rendered lines. Two items that
 * read alike but are stored differently map to null: the text cannot tell which one it shows.
 */
export function storedContents(base: ChecklistDocument | undefined): Map<string, StoredItem | null> {
  const contents = new Map<string, StoredItem | null>();
  if (!base) return contents;
  for (const line of base.lines) {
    if (!line.stored) continue;
    const content = lineContent(line);
    if (content === null) continue;
    const known = contents.get(content);
    if (known === undefined) contents.set(content, line.stored);
    else if (known !== null && (known.title !== line.stored.title || known.scheduledTime !== line.stored.scheduledTime))
      contents.set(content, null);
  }
  return contents;
}
