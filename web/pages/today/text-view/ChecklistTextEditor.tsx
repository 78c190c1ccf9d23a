// The code editor of the checklist text view, with its status bar.
import { useEffect, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { EditorState } from "@codemirror/state";
import { EditorView, drawSelection, highlightActiveLine, keymap, lineNumbers } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { defaultHighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { markdown } from "@codemirror/lang-markdown";
import type { ChecklistDiagnostic, HeaderLabels } from "../checklist";
import {
  checkedCountField,
  checklistExtensions,
  externalContent,
  setDiagnostics,
  setLabels,
} from "./checklistEditorExtensions";
import { isCheckedLine } from "./changedLines";
import "./checklistEditor.css";

export interface ChecklistTextEditorProps {
  text: string;
  labels: HeaderLabels;
  /** The diagnostics of `diagnosticsText` (the text as it was last validated). */
  diagnostics: ChecklistDiagnostic[];
  diagnosticsText: string;
  syncLabel: string;
  onChange: (text: string) => void;
  onSaveNow: () => void;
}

interface Counts {
  lines: number;
  checked: number;
}

// Every line of the checklist is an item of its own: a line ends the markdown paragraph before it,
// so an edit is highlighted again line by line and not as one paragraph of the whole text.
const lineParagraphs = markdown({ extensions: [{ parseBlock: [{ name: "ChecklistLine", endLeaf: () => true }] }] });

function countText(text: string): Counts {
  const lines = text.split("\n");
  return { lines: lines.length, checked: lines.filter(isCheckedLine).length };
}

function countsOf(state: EditorState): (prev: Counts) => Counts {
  const lines = state.doc.lines;
  const checked = state.field(checkedCountField);
  return (prev) => (prev.lines === lines && prev.checked === checked ? prev : { lines, checked });
}

export default function ChecklistTextEditor({
  text,
  labels,
  diagnostics,
  diagnosticsText,
  syncLabel,
  onChange,
  onSaveNow,
}: ChecklistTextEditorProps) {
  const t = useTranslations("TodayPage.textMode");
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const handlers = useRef({ onChange, onSaveNow });
  handlers.current = { onChange, onSaveNow };
  const reported = useRef(text);
  // An edit made while composing is reported once the composition ends.
  const unreported = useRef(false);
  // The status bar's counts follow the editor's own state (kept line by line), not the page's text.
  const [counts, setCounts] = useState(() => countText(text));
  const ariaLabel = t("editorAriaLabel");

  useEffect(() => {
    if (!host.current) return;
    const editor = new EditorView({
      parent: host.current,
      state: EditorState.create({
        doc: text,
        extensions: [
          lineNumbers(),
          history(),
          drawSelection(),
          highlightActiveLine(),
          lineParagraphs,
          syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
          EditorView.lineWrapping,
          checklistExtensions({ ariaLabel, labels, onSaveNow: () => handlers.current.onSaveNow() }),
          keymap.of([...defaultKeymap, ...historyKeymap]),
          EditorView.updateListener.of((update) => {
            if (update.docChanged) {
              unreported.current = true;
              setCounts(countsOf(update.state));
            }
            if (!unreported.current || update.view.composing) return;
            unreported.current = false;
            const content = update.state.doc.toString();
            if (content === reported.current) return;
            reported.current = content;
            handlers.current.onChange(content);
          }),
        ],
      }),
    });
    view.current = editor;
    reported.current = text;
    unreported.current = false;
    setCounts(countsOf(editor.state));
    return () => {
      editor.destroy();
      view.current = null;
    };
    // The editor is made once per label; later texts, labels and diagnostics are pushed in below.
    // The counts are those of the seed text: they follow the editor's changes from there.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the text only seeds a new editor
  }, [ariaLabel]);

  useEffect(() => {
    view.current?.dispatch({ effects: setLabels.of(labels) });
  }, [labels]);

  useEffect(() => {
    view.current?.dispatch({ effects: setDiagnostics.of({ text: diagnosticsText, diagnostics }) });
  }, [diagnosticsText, diagnostics]);

  useEffect(() => {
    const editor = view.current;
    // The text the editor reported last: it holds that text, or a later edit of its own.
    if (!editor || text === reported.current) return;
    const content = editor.state.doc.toString();
    if (content === text) return;
    reported.current = text;
    editor.dispatch({
      changes: { from: 0, to: content.length, insert: text },
      annotations: externalContent.of(true),
      selection: { anchor: Math.min(editor.state.selection.main.head, text.length) },
    });
  }, [text]);

  const lineCount = counts.lines;
  return (
    <div className="overflow-hidden rounded-2xl border border-stone-200 bg-white dark:border-stone-700 dark:bg-stone-900">
      <div ref={host} className="checklist-editor min-h-[320px] text-[15px]" data-testid="checklist-editor" />
      <div
        className="flex flex-wrap items-center gap-x-4 gap-y-1 border-t border-stone-200 px-4 py-2 text-xs text-stone-500 dark:border-stone-700 dark:text-stone-400"
        data-testid="checklist-status-bar"
      >
        <span>
          {lineCount} {t("lineCountSuffix", { count: lineCount })}
        </span>
        <span>
          {counts.checked} {t("completedCountSuffix")}
        </span>
        <span className="font-medium text-stone-700 dark:text-stone-200" data-testid="checklist-status-sync">
          {syncLabel}
        </span>
        <span className="ml-auto hidden gap-3 md:flex">
          <span>{t("hints.newTask")}</span>
          <span>{t("hints.done")}</span>
          <span>{t("hints.enter")}</span>
          <span>{t("hints.tab")}</span>
        </span>
      </div>
    </div>
  );
}
