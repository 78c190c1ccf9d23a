import { useState } from "react";
import { useTranslations } from "use-intl";
import { isDeleteKeyword } from "./settingsRules";

export function DeleteAccountButton({ onConfirm, deleting }: { onConfirm: () => void; deleting: boolean }) {
  const t = useTranslations("DeleteAccount");
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState("");
  const keyword = t("keyword");
  if (!open) {
    return (
      <button
        type="button"
        onClick={() => setOpen(true)}
        disabled={deleting}
        data-testid="delete-account-trigger"
        data-destructive=""
        className="w-full rounded-2xl border border-red-200 bg-white/80 py-3 text-sm font-medium text-red-600 hover:bg-red-50 dark:border-red-900 dark:bg-stone-900/80"
      >
        {deleting ? t("processing") : t("trigger")}
      </button>
    );
  }
  return (
    <section
      className="space-y-3 rounded-3xl border border-red-200 bg-white/90 p-5 dark:border-red-900 dark:bg-stone-900/90"
      data-testid="delete-account-panel"
    >
      <h2 className="text-base font-semibold text-red-700 dark:text-red-300">{t("title")}</h2>
      <p className="text-sm text-stone-600 dark:text-stone-300">{t("description", { keyword })}</p>
      <input
        value={typed}
        disabled={deleting}
        onChange={(e) => setTyped(e.target.value)}
        placeholder={t("placeholder", { keyword })}
        data-testid="delete-account-input"
        className="w-full rounded-xl border border-stone-200 bg-white px-4 py-2.5 text-sm outline-none focus:border-red-400 focus:ring-2 focus:ring-red-100 dark:border-stone-700 dark:bg-stone-900"
      />
      <div className="flex justify-end gap-2">
        <button
          type="button"
          disabled={deleting}
          onClick={() => {
            setOpen(false);
            setTyped("");
          }}
          className="rounded-xl border border-stone-200 px-4 py-2 text-sm disabled:opacity-60 dark:border-stone-700"
        >
          {t("cancel")}
        </button>
        <button
          type="button"
          disabled={deleting || !isDeleteKeyword(typed, keyword)}
          onClick={onConfirm}
          data-testid="delete-account-confirm"
          data-destructive=""
          className="rounded-xl bg-red-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-50"
        >
          {deleting ? t("processing") : t("confirm")}
        </button>
      </div>
    </section>
  );
}
