// The code editor of the checklist text view, with its status bar.
import { useEffect, useRef } from "react";
import { useTranslations } from "use-intl";
import { EditorState } from "@codemirror/state";
import { EditorView, drawSelection, highlightActiveLine, keymap, lineNumbers } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { defaultHighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { markdown } from "@codemirror/lang-markdown";
import type { ChecklistDiagnostic, HeaderLabels } from "../checklist";
import { checklistExtensions, externalContent, setDecorInput } from "./checklistEditorExtensions";
import "./checklistEditor.css";

export interface ChecklistTextEditorProps {
  text: string;
  labels: HeaderLabels;
  diagnostics: ChecklistDiagnostic[];
  syncLabel: string;
  onChange: (text: string) => void;
  onSaveNow: () => void;
}

function countChecked(text: string): number {
  return text.split("\n").filter((line) => /^\s*\[[xX]\]/.test(line)).length;
}

export default function ChecklistTextEditor({
  text,
  labels,
  diagnostics,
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
          markdown(),
          syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
          EditorView.lineWrapping,
          checklistExtensions({ ariaLabel, onSaveNow: () => handlers.current.onSaveNow() }),
          keymap.of([...defaultKeymap, ...historyKeymap]),
          EditorView.updateListener.of((update) => {
            if (update.view.composing) return;
            const content = update.state.doc.toString();
            if (content === reported.current) return;
            reported.current = content;
            handlers.current.onChange(content);
          }),
        ],
      }),
    });
    view.current = editor;
    return () => {
      editor.destroy();
      view.current = null;
    };
    // The editor is made once per label; later texts, labels and diagnostics are pushed in below.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the text only seeds a new editor
  }, [ariaLabel]);

  useEffect(() => {
    view.current?.dispatch({ effects: setDecorInput.of({ labels, diagnostics }) });
  }, [labels, diagnostics]);

  useEffect(() => {
    const editor = view.current;
    if (!editor) return;
    const content = editor.state.doc.toString();
    if (content === text) return;
    reported.current = text;
    editor.dispatch({
      changes: { from: 0, to: content.length, insert: text },
      annotations: externalContent.of(true),
      selection: { anchor: Math.min(editor.state.selection.main.head, text.length) },
    });
  }, [text]);

  const lineCount = text.split("\n").length;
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
          {countChecked(text)} {t("completedCountSuffix")}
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
