import { useState, type FormEvent } from "react";
import { Button } from "@/components/ui/Button";

/** A small pad that catches a stray thought without leaving the page. */
export function DistractionPad({
  open,
  onClose,
  onSave,
}: {
  open: boolean;
  onClose: () => void;
  onSave: (text: string) => void;
}) {
  const [text, setText] = useState("");
  if (!open) return null;
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const value = text.trim();
    if (!value) return;
    onSave(value);
    setText("");
    onClose();
  };
  return (
    <div className="fixed inset-0 z-50 flex items-end justify-center bg-black/40 md:items-center" onClick={onClose}>
      <form
        className="w-full max-w-md space-y-3 rounded-t-3xl bg-white p-5 md:rounded-3xl dark:bg-stone-900"
        onClick={(e) => e.stopPropagation()}
        onSubmit={submit}
        data-testid="distraction-pad"
      >
        <p className="text-base font-semibold text-stone-900 dark:text-stone-50">分心捕捉</p>
        <textarea
          autoFocus
          rows={3}
          value={text}
          onChange={(e) => setText(e.target.value)}
          className="w-full rounded-xl border border-stone-200 p-3 text-sm dark:border-stone-700 dark:bg-stone-950"
          data-testid="distraction-text"
        />
        <div className="flex justify-end gap-2">
          <button type="button" className="rounded-xl px-3 py-2 text-sm text-stone-600" onClick={onClose}>
            取消
          </button>
          <Button type="submit" className="px-4 py-2 text-sm" data-testid="distraction-save">
            保存
          </Button>
        </div>
      </form>
    </div>
  );
}
