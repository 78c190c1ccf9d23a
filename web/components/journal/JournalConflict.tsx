// Offered where a field's journal entry meets a copy on the service that changed meanwhile: the
// typed value is shown in the field, and the person keeps it (it is saved) or takes the latest.
import { useTranslations } from "use-intl";

export function JournalConflict({
  onKeepMine,
  onUseLatest,
  testId,
}: {
  onKeepMine: () => void;
  onUseLatest: () => void;
  testId?: string;
}) {
  const t = useTranslations("Journal.conflict");
  return (
    <div
      role="alert"
      data-testid={testId ?? "journal-conflict"}
      className="flex flex-wrap items-center gap-3 rounded-xl bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:bg-amber-950/40 dark:text-amber-200"
    >
      <span>{t("message")}</span>
      <button
        type="button"
        data-testid="journal-keep-mine"
        onClick={onKeepMine}
        className="rounded-full border border-amber-300 px-3 py-0.5 font-medium hover:bg-amber-100 dark:border-amber-800 dark:hover:bg-amber-900"
      >
        {t("keepMine")}
      </button>
      <button
        type="button"
        data-testid="journal-use-latest"
        onClick={onUseLatest}
        className="rounded-full px-3 py-0.5 font-medium hover:bg-amber-100 dark:hover:bg-amber-900"
      >
        {t("useLatest")}
      </button>
    </div>
  );
}
