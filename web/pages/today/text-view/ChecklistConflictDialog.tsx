// The dialog that settles a conflict between the draft and the service's newer tasks.
import { useEffect, useState } from "react";
import { useLocale, useTranslations } from "use-intl";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import type { ConflictRecord } from "./useChecklistTextMode";
import { Button } from "@/components/ui/Button";
import { formatLocalizedDateTime } from "@/locale/format";

export function formatSnapshotTime(value: string, timeZone: string, locale: string): string {
  const at = Date.parse(value);
  if (Number.isNaN(at)) return value;
  try {
    const options: Intl.DateTimeFormatOptions = {
      timeZone,
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    };
    return formatLocalizedDateTime(at, locale, options) ?? value;
  } catch {
    return value;
  }
}

export interface ChecklistConflictDialogProps {
  open: boolean;
  conflict: ConflictRecord | null;
  draftText: string;
  onClose: () => void;
  onReplaceWithLatest: () => void;
}

export function ChecklistConflictDialog({
  open,
  conflict,
  draftText,
  onClose,
  onReplaceWithLatest,
}: ChecklistConflictDialogProps) {
  const t = useTranslations("TodayPage.textMode");
  const locale = useLocale();
  const [copyState, setCopyState] = useState<"none" | "copied" | "failed">("none");

  useEffect(() => {
    if (!open) setCopyState("none");
  }, [open]);

  const copy = async () => {
    try {
      if (!navigator.clipboard?.writeText) throw new Error("clipboard unavailable");
      await navigator.clipboard.writeText(draftText);
      setCopyState("copied");
    } catch (err) {
      console.error("Failed to copy the checklist draft:", err);
      setCopyState("failed");
    }
  };

  const snapshot = conflict?.snapshot;
  const message = conflict?.conflict?.message;
  return (
    <JourneyResponsiveModal
      layer="checklist-conflict"
      open={open && conflict !== null}
      onClose={onClose}
      dialogLabel={t("conflictDialogTitle")}
    >
      <div className="space-y-4 pr-6" data-testid="checklist-conflict-dialog">
        <h2 className="text-lg font-semibold">{t("conflictDialogTitle")}</h2>
        <p className="text-sm text-stone-600 dark:text-stone-300">{t("conflictDialogDescription")}</p>
        {snapshot ? (
          <p className="text-sm text-stone-500 dark:text-stone-400">
            {t("pendingRemoteSnapshot", {
              time: formatSnapshotTime(snapshot.server_snapshot_at, snapshot.timezone, locale),
            })}
          </p>
        ) : null}
        {message ? (
          <p className="rounded-xl bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:bg-amber-950/40 dark:text-amber-200">
            {message}
          </p>
        ) : null}
        {copyState !== "none" ? (
          <p className={copyState === "copied" ? "text-sm text-emerald-700" : "text-sm text-red-600"} role="status">
            {copyState === "copied" ? t("copyCurrentCopied") : t("copyCurrentFailed")}
          </p>
        ) : null}
        <div className="flex flex-col gap-2 sm:flex-row sm:flex-wrap sm:justify-end">
          <button
            type="button"
            onClick={() => void copy()}
            className="rounded-xl border border-stone-200 px-4 py-2 text-sm font-medium hover:bg-stone-50 dark:border-stone-700 dark:hover:bg-stone-800"
          >
            {t("copyCurrent")}
          </button>
          <button
            type="button"
            onClick={onClose}
            className="rounded-xl px-4 py-2 text-sm font-medium text-stone-600 hover:bg-stone-100 dark:text-stone-300 dark:hover:bg-stone-800"
          >
            {t("cancelConflictDialog")}
          </button>
          <Button
            type="button"
            onClick={onReplaceWithLatest}
            className="px-4 py-2 text-sm"
            data-testid="checklist-overwrite"
          >
            {t("overwriteWithLatest")}
          </Button>
        </div>
      </div>
    </JourneyResponsiveModal>
  );
}
