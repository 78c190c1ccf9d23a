// Checking every line of a checklist against the grammar. A diagnostic never throws; any
// diagnostic blocks saving.
import { buildTree, walkNodes } from "./tree";
import { lineContent, storedContents } from "./storedText";
import type { ChecklistDiagnostic, ChecklistDocument, ChecklistLine, DiagnosticCode } from "./types";

export const DIAGNOSTIC_MESSAGE_KEYS: Record<DiagnosticCode, string> = {
  "empty-title": "TodayPage.textMode.validation.emptyTitle",
  "orphan-step": "TodayPage.textMode.validation.orphanStep",
  "invalid-time": "TodayPage.textMode.validation.invalidTime",
  "time-not-allowed": "TodayPage.textMode.validation.timeNotAllowed",
  "invalid-checkbox": "TodayPage.textMode.validation.invalidCheckbox",
  "outside-section": "TodayPage.textMode.validation.outsideSection",
};

export type DescribeDiagnostic = (code: DiagnosticCode) => string;

const BOXES = ["[]", "[ ]", "[x]", "[X]"];
const TIME_PATTERN = /^([0-9]{2}):([0-9]{2})$/;
const TIME_TOKEN = /\s(@\S*)$/;
const TIME_CHARS = /[0-9０-９:：]/;

export function isValidClockTime(value: string): boolean {
  const m = TIME_PATTERN.exec(value);
  return m !== null && Number(m[1]) <= 23 && Number(m[2]) <= 59;
}

function toHalfWidth(value: string): string {
  return value.replace(/[０-９]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xff10 + 0x30)).replace(/：/g, ":");
}

function leadingSpace(text: string): number {
  return text.length - text.trimStart().length;
}

function checkboxIssue(line: ChecklistLine): [number, number] | null {
  const s = leadingSpace(line.text);
  const rest = line.text.slice(s);
  if (!rest.startsWith("[")) return null;
  const boxed = BOXES.find((b) => rest.startsWith(b));
  if (boxed) {
    const after = rest.slice(boxed.length);
    if (after.length > 0 && !/^\s/.test(after)) return [s, s + Math.min(rest.length, boxed.length + 1)];
    return null;
  }
  const close = rest.indexOf("]");
  const width = close >= 0 ? close + 1 : Math.min(rest.length, 4);
  return [s, s + Math.max(width, 1)];
}

function timeIssue(line: ChecklistLine): { code: DiagnosticCode; from: number; to: number } | null {
  const text = line.text.trimEnd();
  const m = TIME_TOKEN.exec(text);
  if (!m) return null;
  const token = m[1].slice(1);
  if (!TIME_CHARS.test(token)) return null;
  const from = text.length - m[1].length;
  const to = text.length;
  if (line.kind === "task") return isValidClockTime(token) ? null : { code: "invalid-time", from, to };
  return { code: isValidClockTime(toHalfWidth(token)) ? "time-not-allowed" : "invalid-time", from, to };
}

function itemRange(text: string): [number, number] {
  const end = text.trimEnd().length;
  if (end === 0) return [0, 1];
  return [leadingSpace(text), end];
}

// A base is checked against again and again while its draft is edited: its stored contents are
// read once per base.
const storedByBase = new WeakMap<ChecklistDocument, ReturnType<typeof storedContents>>();

function storedContentsOf(base: ChecklistDocument | undefined): ReturnType<typeof storedContents> {
  if (!base) return storedContents(base);
  let stored = storedByBase.get(base);
  if (!stored) {
    stored = storedContents(base);
    storedByBase.set(base, stored);
  }
  return stored;
}

/**
 * Diagnostics of a document, sorted. With the base it was edited from, a line that shows a stored
 * item's text unchanged gets no time diagnostic: the time-like ending is part of the stored title.
 */
export function validateChecklist(
  doc: ChecklistDocument,
  describe: DescribeDiagnostic = (code) => code,
  base?: ChecklistDocument,
): ChecklistDiagnostic[] {
  const stored = storedContentsOf(base);
  const found: ChecklistDiagnostic[] = [];
  const seen = new Set<string>();
  const add = (code: DiagnosticCode, lineNumber: number, from: number, to: number) => {
    const id = `${lineNumber}|${code}|${from}|${to}`;
    if (seen.has(id)) return;
    seen.add(id);
    found.push({
      code,
      lineNumber,
      fromOffset: from,
      toOffset: Math.max(to, from + 1),
      severity: "error",
      message: describe(code),
    });
  };

  for (const line of doc.lines) {
    if (line.kind === "blank" || line.kind === "header") continue;
    const box = checkboxIssue(line);
    if (box) add("invalid-checkbox", line.lineNumber, box[0], box[1]);
    const time = timeIssue(line);
    if (time && !stored.has(lineContent(line) ?? "")) add(time.code, line.lineNumber, time.from, time.to);
    // An item above the first header belongs to no section and would be lost on saving.
    if (line.sectionKey === null) {
      const [from, to] = itemRange(line.text);
      add("outside-section", line.lineNumber, from, to);
    }
  }

  const lineText = new Map(doc.lines.map((l) => [l.lineNumber, l.text]));
  for (const section of buildTree(doc)) {
    for (const node of walkNodes(section.nodes)) {
      const [from, to] = itemRange(lineText.get(node.lineNumber) ?? "");
      if (node.title.trim() === "") add("empty-title", node.lineNumber, from, to);
      if (node.kind !== "task" && node.taskId === null && node.parentId === null)
        add("orphan-step", node.lineNumber, from, to);
    }
  }

  return found.sort(
    (a, b) =>
      a.lineNumber - b.lineNumber || a.fromOffset - b.fromOffset || (a.code < b.code ? -1 : a.code > b.code ? 1 : 0),
  );
}
