// The text view editor's per-line state (header lines, the completed count, error marks) is kept
// up to date from the lines each edit touched: after any edit it must equal what a reading of the
// whole text gives.
import { describe, expect, it } from "vitest";
import { EditorState, type ChangeSpec } from "@codemirror/state";
import { ENGLISH_LABELS } from "@/pages/today/checklist";
import { headerRanges } from "@/pages/today/text-view/headerProtection";
import { isCheckedLine } from "@/pages/today/text-view/changedLines";
import {
  checkedCountField,
  checklistExtensions,
  diagnosticsField,
  headerField,
  setDiagnostics,
  setLabels,
} from "@/pages/today/text-view/checklistEditorExtensions";

function editor(doc: string) {
  return EditorState.create({
    doc,
    extensions: checklistExtensions({ ariaLabel: "checklist", labels: ENGLISH_LABELS, onSaveNow: () => undefined }),
  });
}

function headersOf(state: EditorState) {
  const found: Array<{ from: number; to: number }> = [];
  state.field(headerField).between(0, state.doc.length, (from, to) => {
    found.push({ from, to });
  });
  return found;
}

function expectWhole(state: EditorState, labels = ENGLISH_LABELS) {
  const text = state.doc.toString();
  expect(headersOf(state)).toEqual(headerRanges(text, labels));
  expect(state.field(checkedCountField)).toBe(text.split("\n").filter(isCheckedLine).length);
}

const START = "Today\n[] Alpha\n  [x] one\n[x] Beta\n\nTomorrow\n[] Gamma";

describe("the editor's line state follows every edit", () => {
  // Edits given on the text as it stands before each (the external ones as the page sets a text).
  const edits: Array<[string, (doc: string) => ChangeSpec, boolean?]> = [
    ["a key in an item", () => ({ from: 9, insert: "x" })],
    ["ticking a box", (d) => ({ from: d.indexOf("[] Gamma") + 1, insert: "x" })],
    ["unticking a box", (d) => ({ from: d.indexOf("[x] Beta") + 1, to: d.indexOf("[x] Beta") + 2 })],
    ["a pasted block of lines", (d) => ({ from: d.length, insert: "\n[x] a\n[x] b\nToday2\n  [] c" })],
    ["joining two lines", (d) => ({ from: d.indexOf("\n[x] a"), to: d.indexOf("\n[x] a") + 1 })],
    ["a header typed in a line", (d) => ({ from: d.indexOf("Today2") + 5, to: d.indexOf("Today2") + 6 })],
    ["a header's line cut away", (d) => ({ from: d.lastIndexOf("\nToday"), to: d.lastIndexOf("\nToday") + 6 })],
    [
      "two edits at once",
      (d) => [
        { from: 0, insert: "" },
        { from: 7, insert: "[x] " },
        { from: d.length, insert: "\n[X] z" },
      ],
    ],
    ["the whole text replaced", (d) => ({ from: 0, to: d.length, insert: "Tomorrow\n[x] q\nToday\n" }), true],
    ["everything deleted", (d) => ({ from: 0, to: d.length }), true],
  ];
  it("matches a reading of the whole text after each edit", () => {
    let state = editor(START);
    expectWhole(state);
    for (const [name, edit, external] of edits) {
      const tr = state.update({ changes: edit(state.doc.toString()), filter: !external });
      state = tr.state;
      expect({ name, headers: headersOf(state) }).toEqual({
        name,
        headers: headerRanges(state.doc.toString(), ENGLISH_LABELS),
      });
      expectWhole(state);
    }
  });

  it("reads the headers again under new labels", () => {
    const state = editor("Heute\n[] a\nMorgen").update({
      effects: setLabels.of({ today: "Heute", tomorrow: "Morgen" }),
    }).state;
    expect(headersOf(state)).toEqual([
      { from: 0, to: 5 },
      { from: 11, to: 17 },
    ]);
  });

  it("refuses a key in a header wherever the header is", () => {
    const doc = "Today\n" + "[] item\n".repeat(5000) + "Tomorrow";
    let state = editor(doc);
    state = state.update({ changes: { from: 6, insert: "[] new\n" } }).state;
    const tomorrow = state.doc.toString().lastIndexOf("Tomorrow");
    const refused = state.update({ changes: { from: tomorrow + 2, insert: "x" } });
    expect(refused.state.doc.toString()).toBe(state.doc.toString());
    const allowed = state.update({ changes: { from: tomorrow - 1, insert: "y" } });
    expect(allowed.state.doc.length).toBe(state.doc.length + 1);
  });
});

describe("error marks", () => {
  const diagnostic = {
    code: "invalid-checkbox" as const,
    lineNumber: 2,
    fromOffset: 0,
    toOffset: 3,
    severity: "error" as const,
    message: "bad box",
  };
  // The lines marked (by number) and the underlined ranges.
  const marks = (state: EditorState) => {
    const { lines, marks: ranges } = state.field(diagnosticsField);
    const found: Array<number | [number, number]> = [];
    lines.between(0, state.doc.length, (from) => {
      found.push(state.doc.lineAt(from).number);
    });
    ranges.between(0, state.doc.length, (from, to) => {
      found.push([from, to]);
    });
    return found;
  };

  it("are taken for the text they were found in, and move with later edits", () => {
    const doc = "Today\n[y] Bad\nTomorrow";
    let state = editor(doc).update({ effects: setDiagnostics.of({ text: doc, diagnostics: [diagnostic] }) }).state;
    expect(marks(state)).toEqual([2, [6, 9]]);
    // Lines typed above, text typed at its start and end: the mark stays with the line.
    state = state.update({ changes: { from: 6, insert: "[] new\n" } }).state;
    expect(marks(state)).toEqual([3, [13, 16]]);
    state = state.update({
      changes: [
        { from: 13, insert: "  " },
        { from: 20, insert: "ly" },
      ],
    }).state;
    expect(marks(state)).toEqual([3, [15, 18]]);
  });

  it("are not taken for a text the editor no longer holds", () => {
    const state = editor("Today\n[y] Bad!\nTomorrow").update({
      effects: setDiagnostics.of({ text: "Today\n[y] Bad\nTomorrow", diagnostics: [diagnostic] }),
    }).state;
    expect(marks(state)).toEqual([]);
  });
});
