// CodeMirror pieces of the checklist editor: protected and relabelled header lines, item styling,
// diagnostic underlines, two-space indentation and the save key. A key's work here depends on the
// lines it touched and the lines on screen, never on the length of the whole text.
import {
  EditorSelection,
  EditorState,
  Annotation,
  StateEffect,
  StateField,
  RangeSet,
  RangeSetBuilder,
  RangeValue,
  type Extension,
  type Range,
  type Text,
} from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  WidgetType,
  keymap,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { indentLess, indentMore } from "@codemirror/commands";
import { indentUnit } from "@codemirror/language";
import { parseChecklist, type ChecklistDiagnostic, type HeaderLabels } from "../checklist";
import { changeAllowed, isHeaderLine, type LineRange, type TextChange } from "./headerProtection";
import { changedLineSpans, countLines, isCheckedLine } from "./changedLines";

/** Marks a transaction that replaces the content from outside (the page's text). */
export const externalContent = Annotation.define<boolean>();

/** The section labels the header lines carry. */
export const setLabels = StateEffect.define<HeaderLabels>();

export const labelsField = StateField.define<HeaderLabels>({
  create: () => ({ today: "Today", tomorrow: "Tomorrow" }),
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setLabels)) return effect.value;
    return value;
  },
});

/** The diagnostics of the text `text`; taken only while the editor holds that text. */
export interface EditorDiagnostics {
  text: string;
  diagnostics: ChecklistDiagnostic[];
}

export const setDiagnostics = StateEffect.define<EditorDiagnostics>();

class HeaderWidget extends WidgetType {
  constructor(readonly label: string) {
    super();
  }
  eq(other: HeaderWidget) {
    return other.label === this.label;
  }
  toDOM() {
    const span = document.createElement("span");
    span.className = "cm-checklist-header";
    span.textContent = `# ${this.label}`;
    span.setAttribute("contenteditable", "false");
    return span;
  }
  ignoreEvent() {
    return false;
  }
}

// Header lines, over the whole text: drawn as their label, stepped over as one piece and protected.
// After an edit only the lines it touched are looked at again.
function headersOfLines(doc: Text, from: number, to: number, labels: HeaderLabels): Range<Decoration>[] {
  const found: Range<Decoration>[] = [];
  for (let n = from; n <= to; n++) {
    const line = doc.line(n);
    if (!isHeaderLine(line.text, labels)) continue;
    // The header's label is its trimmed text: the section's label.
    found.push(Decoration.replace({ widget: new HeaderWidget(line.text.trim()) }).range(line.from, line.to));
  }
  return found;
}

export const headerField = StateField.define<DecorationSet>({
  create: (state) => Decoration.set(headersOfLines(state.doc, 1, state.doc.lines, state.field(labelsField))),
  update(value, tr) {
    const labels = tr.state.field(labelsField);
    if (labels !== tr.startState.field(labelsField))
      return Decoration.set(headersOfLines(tr.newDoc, 1, tr.newDoc.lines, labels));
    if (!tr.docChanged) return value;
    let next = value.map(tr.changes);
    for (const span of changedLineSpans(tr.changes, tr.startState.doc, tr.newDoc)) {
      const from = tr.newDoc.line(span.fromB).from;
      const to = tr.newDoc.line(span.toB).to;
      next = next.update({
        filterFrom: from,
        filterTo: to,
        filter: (rangeFrom, rangeTo) => rangeTo < from || rangeFrom > to,
        add: headersOfLines(tr.newDoc, span.fromB, span.toB, labels),
      });
    }
    return next;
  },
  provide: (field) => [
    EditorView.decorations.from(field),
    EditorView.atomicRanges.of((view) => view.state.field(field)),
  ],
});

/** How many lines of the text are completed items, kept up to date line by line. */
export const checkedCountField = StateField.define<number>({
  create: (state) => countLines(state.doc, 1, state.doc.lines, isCheckedLine),
  update(value, tr) {
    if (!tr.docChanged) return value;
    let count = value;
    for (const span of changedLineSpans(tr.changes, tr.startState.doc, tr.newDoc))
      count +=
        countLines(tr.newDoc, span.fromB, span.toB, isCheckedLine) -
        countLines(tr.startState.doc, span.fromA, span.toA, isCheckedLine);
    return count;
  },
});

// Error marks: drawn where the last validation found them, and moved with the text while it is
// edited until the next validation replaces them. A line's mark covers the line, so that it stays
// with that line's text when lines are typed above it or joined.
class LineIssue extends RangeValue {
  constructor(readonly title: string) {
    super();
  }
  eq(other: LineIssue) {
    return other.title === this.title;
  }
}
// Text typed at the line's start or end stays in the line; an empty line keeps its mark.
LineIssue.prototype.startSide = 1;
LineIssue.prototype.endSide = 1;

export interface DiagnosticMarks {
  lines: RangeSet<LineIssue>;
  marks: DecorationSet;
}

function diagnosticMarks(doc: Text, diagnostics: ChecklistDiagnostic[]): DiagnosticMarks {
  const byLine = new Map<number, ChecklistDiagnostic[]>();
  for (const d of diagnostics) {
    if (d.lineNumber < 1 || d.lineNumber > doc.lines) continue;
    const list = byLine.get(d.lineNumber) ?? [];
    list.push(d);
    byLine.set(d.lineNumber, list);
  }
  const lines = new RangeSetBuilder<LineIssue>();
  const marks = new RangeSetBuilder<Decoration>();
  for (const lineNumber of [...byLine.keys()].sort((a, b) => a - b)) {
    const issues = byLine.get(lineNumber) ?? [];
    const cmLine = doc.line(lineNumber);
    lines.add(cmLine.from, cmLine.to, new LineIssue(issues.map((d) => d.message).join("\n")));
    const ranges = issues
      .map((d) => ({
        from: cmLine.from + Math.min(d.fromOffset, cmLine.length),
        to: cmLine.from + Math.min(d.toOffset, cmLine.length),
        message: d.message,
      }))
      .filter((r) => r.to > r.from)
      .sort((a, b) => a.from - b.from || a.to - b.to);
    for (const r of ranges)
      marks.add(r.from, r.to, Decoration.mark({ class: "cm-checklist-issue", attributes: { title: r.message } }));
  }
  return { lines: lines.finish(), marks: marks.finish() };
}

// The invalid lines' own styling, for the lines in view.
function invalidLines(view: EditorView): DecorationSet {
  const { lines } = view.state.field(diagnosticsField);
  const builder = new RangeSetBuilder<Decoration>();
  lines.between(view.viewport.from, view.viewport.to, (from, _to, issue) => {
    const line = view.state.doc.lineAt(from);
    builder.add(
      line.from,
      line.from,
      Decoration.line({ class: "cm-checklist-invalid", attributes: { title: issue.title } }),
    );
  });
  return builder.finish();
}

export const diagnosticsField = StateField.define<DiagnosticMarks>({
  create: () => ({ lines: RangeSet.empty, marks: Decoration.none }),
  update(value, tr) {
    let next = tr.docChanged ? { lines: value.lines.map(tr.changes), marks: value.marks.map(tr.changes) } : value;
    for (const effect of tr.effects)
      if (effect.is(setDiagnostics) && effect.value.text === tr.newDoc.toString())
        next = diagnosticMarks(tr.newDoc, effect.value.diagnostics);
    return next;
  },
  provide: (field) => [
    EditorView.decorations.from(field, (value) => value.marks),
    EditorView.decorations.of(invalidLines),
  ],
});

// Item styling of the lines on screen (each line read on its own: its kind, depth and box).
function itemDecorations(view: EditorView): DecorationSet {
  const labels = view.state.field(labelsField);
  const { doc } = view.state;
  const builder = new RangeSetBuilder<Decoration>();
  let next = 0;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = Math.max(from, next); pos <= to;) {
      const cmLine = doc.lineAt(pos);
      next = pos = cmLine.to + 1;
      const [line] = parseChecklist(cmLine.text, labels).lines;
      if (line.kind === "header") {
        builder.add(cmLine.from, cmLine.from, Decoration.line({ class: "cm-checklist-header-line" }));
        continue;
      }
      if (line.kind === "blank") continue;
      builder.add(
        cmLine.from,
        cmLine.from,
        Decoration.line({ class: `cm-checklist-${line.kind} cm-checklist-depth-${Math.min(line.depth, 2)}` }),
      );
      if (line.checked) {
        // Done items are struck through from their box on, not across the indentation.
        const start = cmLine.text.length - cmLine.text.trimStart().length;
        const end = cmLine.text.trimEnd().length;
        if (end > start)
          builder.add(cmLine.from + start, cmLine.from + end, Decoration.mark({ class: "cm-checklist-done" }));
      }
    }
  }
  return builder.finish();
}

const checklistDecorations = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = itemDecorations(view);
    }
    update(update: ViewUpdate) {
      if (
        update.docChanged ||
        update.viewportChanged ||
        update.startState.field(labelsField) !== update.state.field(labelsField)
      )
        this.decorations = itemDecorations(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

const protectHeaders = EditorState.changeFilter.of((tr) => {
  if (tr.annotation(externalContent)) return true;
  const headers: LineRange[] = [];
  tr.startState.field(headerField).between(0, tr.startState.doc.length, (from, to) => {
    headers.push({ from, to });
  });
  if (headers.length === 0) return true;
  const changes: TextChange[] = [];
  tr.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) =>
    changes.push({ from: fromA, to: toA, inserted: inserted.toString() }),
  );
  return changeAllowed(headers, changes);
});

// Enter keeps the indentation and starts the next line with an open box when the line has one.
function continueItem(view: EditorView): boolean {
  const { state } = view;
  const changes = state.changeByRange((range) => {
    const line = state.doc.lineAt(range.head);
    const indent = /^[ \t]*/.exec(line.text)?.[0] ?? "";
    const boxed = /^[ \t]*\[[ xX]?\]\s/.test(line.text);
    const insert = `\n${indent}${boxed ? "[] " : ""}`;
    return {
      changes: { from: range.from, to: range.to, insert },
      range: EditorSelection.cursor(range.from + insert.length),
    };
  });
  view.dispatch(state.update(changes, { scrollIntoView: true, userEvent: "input" }));
  return true;
}

export function checklistExtensions(options: {
  ariaLabel: string;
  labels: HeaderLabels;
  onSaveNow: () => void;
}): Extension[] {
  return [
    labelsField.init(() => options.labels),
    headerField,
    checkedCountField,
    diagnosticsField,
    checklistDecorations,
    protectHeaders,
    EditorState.tabSize.of(2),
    indentUnit.of("  "),
    keymap.of([
      { key: "Mod-s", preventDefault: true, run: () => (options.onSaveNow(), true) },
      { key: "Tab", run: indentMore },
      { key: "Shift-Tab", run: indentLess },
      { key: "Enter", run: continueItem },
    ]),
    EditorView.contentAttributes.of({
      "aria-label": options.ariaLabel,
      spellcheck: "false",
      autocorrect: "off",
      autocapitalize: "off",
    }),
  ];
}
