import { useId, useState, type FormEvent } from "react";
import { useTranslations } from "use-intl";
import { Button } from "@/components/ui/Button";
import { DialogLayer } from "@/components/layer";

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
  const t = useTranslations("CompanionPage");
  const [text, setText] = useState("");
  const titleId = useId();
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const value = text.trim();
    if (!value) return;
    onSave(value);
    setText("");
    onClose();
  };
  return (
    <DialogLayer
      layer="companion-distraction"
      open={open}
      onClose={onClose}
      label={t("distraction")}
      overlayClassName="fixed inset-0 z-50 flex items-end justify-center bg-black/40 md:items-center"
      className="w-full max-w-md rounded-t-3xl bg-white p-5 outline-none md:rounded-3xl dark:bg-stone-900"
    >
      <form className="space-y-3" onSubmit={submit} data-testid="distraction-pad">
        <p id={titleId} className="text-base font-semibold text-stone-900 dark:text-stone-50">
          {t("distraction")}
        </p>
        <textarea
          rows={3}
          aria-labelledby={titleId}
          value={text}
          onChange={(e) => setText(e.target.value)}
          className="w-full rounded-xl border border-stone-200 p-3 text-sm dark:border-stone-700 dark:bg-stone-950"
          data-testid="distraction-text"
        />
        <div className="flex justify-end gap-2">
          <button
            type="button"
            className="rounded-xl px-3 py-2 text-sm text-stone-600 dark:text-stone-300"
            onClick={onClose}
            data-layer-action=""
          >
            {t("cancel")}
          </button>
          <Button type="submit" className="px-4 py-2 text-sm" data-testid="distraction-save" data-layer-action="">
            {t("save")}
          </Button>
        </div>
      </form>
    </DialogLayer>
  );
}
