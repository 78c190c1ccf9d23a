// CodeMirror pieces of the checklist editor: protected and relabelled header lines, item styling,
// diagnostic underlines, two-space indentation and the save key.
import {
  EditorSelection,
  EditorState,
  Annotation,
  StateEffect,
  StateField,
  RangeSetBuilder,
  type Extension,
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
import { changeAllowed, headerRanges, type TextChange } from "./headerProtection";

/** Marks a transaction that replaces the content from outside (the page's text). */
export const externalContent = Annotation.define<boolean>();

export interface EditorDecorInput {
  labels: HeaderLabels;
  diagnostics: ChecklistDiagnostic[];
}

export const setDecorInput = StateEffect.define<EditorDecorInput>();

export const decorInputField = StateField.define<EditorDecorInput>({
  create: () => ({ labels: { today: "Today", tomorrow: "Tomorrow" }, diagnostics: [] }),
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setDecorInput)) return effect.value;
    return value;
  },
});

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

function buildDecorations(state: EditorState): { decorations: DecorationSet; atomic: DecorationSet } {
  const { labels, diagnostics } = state.field(decorInputField);
  const doc = parseChecklist(state.doc.toString(), labels);
  const byLine = new Map<number, ChecklistDiagnostic[]>();
  for (const d of diagnostics) {
    const list = byLine.get(d.lineNumber) ?? [];
    list.push(d);
    byLine.set(d.lineNumber, list);
  }
  const builder = new RangeSetBuilder<Decoration>();
  const atomic = new RangeSetBuilder<Decoration>();
  for (const line of doc.lines) {
    if (line.lineNumber > state.doc.lines) break;
    const cmLine = state.doc.line(line.lineNumber);
    const issues = byLine.get(line.lineNumber) ?? [];
    const classes: string[] = [];
    if (line.kind === "header") classes.push("cm-checklist-header-line");
    else if (line.kind !== "blank") {
      classes.push(`cm-checklist-${line.kind}`, `cm-checklist-depth-${Math.min(line.depth, 2)}`);
    }
    const attributes: Record<string, string> = {};
    if (issues.length > 0) {
      classes.push("cm-checklist-invalid");
      attributes.title = issues.map((d) => d.message).join("\n");
    }
    if (classes.length > 0)
      builder.add(cmLine.from, cmLine.from, Decoration.line({ class: classes.join(" "), attributes }));
    if (line.kind === "header" && cmLine.to > cmLine.from) {
      const label = line.sectionKey ? labels[line.sectionKey] : cmLine.text.trim();
      const widget = Decoration.replace({ widget: new HeaderWidget(label) });
      builder.add(cmLine.from, cmLine.to, widget);
      atomic.add(cmLine.from, cmLine.to, widget);
      continue;
    }
    const marks = issues
      .map((d) => ({
        from: cmLine.from + Math.min(d.fromOffset, cmLine.length),
        to: cmLine.from + Math.min(d.toOffset, cmLine.length),
        mark: Decoration.mark({ class: "cm-checklist-issue", attributes: { title: d.message } }),
      }))
      .filter((r) => r.to > r.from);
    if (line.checked) {
      // Done items are struck through from their box on, not across the indentation.
      const start = cmLine.text.length - cmLine.text.trimStart().length;
      const end = cmLine.text.trimEnd().length;
      if (end > start)
        marks.push({
          from: cmLine.from + start,
          to: cmLine.from + end,
          mark: Decoration.mark({ class: "cm-checklist-done" }),
        });
    }
    marks.sort((a, b) => a.from - b.from || a.to - b.to);
    for (const r of marks) builder.add(r.from, r.to, r.mark);
  }
  return { decorations: builder.finish(), atomic: atomic.finish() };
}

const checklistDecorations = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    atomic: DecorationSet;
    constructor(view: EditorView) {
      ({ decorations: this.decorations, atomic: this.atomic } = buildDecorations(view.state));
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.startState.field(decorInputField) !== update.state.field(decorInputField)) {
        ({ decorations: this.decorations, atomic: this.atomic } = buildDecorations(update.state));
      }
    }
  },
  {
    decorations: (plugin) => plugin.decorations,
    provide: (plugin) => EditorView.atomicRanges.of((view) => view.plugin(plugin)?.atomic ?? Decoration.none),
  },
);

const protectHeaders = EditorState.changeFilter.of((tr) => {
  if (tr.annotation(externalContent)) return true;
  const { labels } = tr.startState.field(decorInputField);
  const headers = headerRanges(tr.startState.doc.toString(), labels);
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

export function checklistExtensions(options: { ariaLabel: string; onSaveNow: () => void }): Extension[] {
  return [
    decorInputField,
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
