// Parsing a checklist text into line and section records.
import {
  PARSER_DEFAULT_LABELS,
  type ChecklistDocument,
  type ChecklistLine,
  type ChecklistSection,
  type HeaderLabels,
  type LineKind,
} from "./types";

const ITEM_PATTERN =
  /^(?<indent>\s*)(?:\[(?<checked>[ xX]?)\]\s+)?(?<title>.*?)(?:\s+@(?<time>[0-9]{2}:[0-9]{2}))?\s*$/;

export function normalizeLineEnds(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

function depthOf(indent: string): number {
  return Math.min(2, Math.floor(indent.length / 2));
}

const ITEM_KINDS: LineKind[] = ["task", "step", "substep"];

export function parseChecklist(text: string, labels: HeaderLabels = PARSER_DEFAULT_LABELS): ChecklistDocument {
  const normalized = normalizeLineEnds(text);
  const raw = normalized.split("\n");
  const lines: ChecklistLine[] = [];
  const sections: ChecklistSection[] = [];
  let open: ChecklistSection | null = null;

  raw.forEach((lineText, index) => {
    const lineNumber = index + 1;
    const trimmed = lineText.trim();
    const headerKey = trimmed === labels.today ? "today" : trimmed === labels.tomorrow ? "tomorrow" : null;
    if (headerKey) {
      if (open) open.endLine = lineNumber - 1;
      open = { key: headerKey, label: trimmed, taskCount: 0, startLine: lineNumber, endLine: lineNumber };
      sections.push(open);
      lines.push({
        lineNumber,
        text: lineText,
        title: null,
        kind: "header",
        depth: 0,
        checked: null,
        nodeId: null,
        nodeKind: null,
        sectionKey: headerKey,
        scheduledTime: null,
        isSynthetic: true,
      });
      return;
    }

    const match = ITEM_PATTERN.exec(lineText);
    const groups = match?.groups ?? {};
    const depth = depthOf(groups.indent ?? "");
    const kind: LineKind = trimmed === "" ? "blank" : ITEM_KINDS[depth];
    const isItem = kind !== "blank";
    if (kind === "task" && open) open.taskCount += 1;
    lines.push({
      lineNumber,
      text: lineText,
      title: isItem ? (match ? (groups.title ?? "").trim() : trimmed) : null,
      kind,
      depth,
      checked: groups.checked === undefined ? null : groups.checked === "x" || groups.checked === "X",
      nodeId: null,
      nodeKind: isItem ? (kind as ChecklistLine["nodeKind"]) : null,
      sectionKey: open ? (open as ChecklistSection).key : null,
      scheduledTime: kind === "task" ? (groups.time ?? null) : null,
      isSynthetic: false,
    });
  });

  const last = sections[sections.length - 1];
  if (last) last.endLine = raw.length;
  return { text: normalized, lines, sections };
}

/** Whether the text parses into exactly the today section followed by the tomorrow section. */
export function isValidLayout(text: string, labels: HeaderLabels): boolean {
  // Only header lines open sections, so they alone decide the layout.
  const keys: string[] = [];
  for (const line of normalizeLineEnds(text).split("\n")) {
    const trimmed = line.trim();
    if (trimmed === labels.today) keys.push("today");
    else if (trimmed === labels.tomorrow) keys.push("tomorrow");
    if (keys.length > 2) return false;
  }
  return keys.length === 2 && keys[0] === "today" && keys[1] === "tomorrow";
}
