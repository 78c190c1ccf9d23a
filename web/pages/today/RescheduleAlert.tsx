// The alert above the Today timeline while tasks from earlier days wait.
import { useState } from "react";
import { AlertTriangle, Loader2 } from "lucide-react";
import { useTranslations } from "use-intl";

export function RescheduleAlert({
  count,
  label,
  actionLabel,
  action,
}: {
  count: number;
  label?: string;
  actionLabel?: string;
  action: () => Promise<unknown> | void;
}) {
  const t = useTranslations("TodayPage");
  const [running, setRunning] = useState(false);
  if (!(count > 0)) return null;
  const run = async () => {
    if (running) return;
    setRunning(true);
    try {
      await action();
    } finally {
      setRunning(false);
    }
  };
  return (
    <div
      data-testid="reschedule-alert"
      className="flex flex-col gap-3 rounded-2xl border border-rose-100 bg-rose-50 px-4 py-3 text-sm text-rose-900 sm:flex-row sm:items-center sm:justify-between dark:border-rose-900/50 dark:bg-rose-950/30 dark:text-rose-100"
    >
      <span className="flex items-center gap-2">
        <AlertTriangle className="h-4 w-4 shrink-0" />
        {label ?? t("overdueAlert.countLabel", { count })}
      </span>
      <button
        type="button"
        onClick={run}
        disabled={running}
        className="inline-flex items-center justify-center gap-2 self-start rounded-full bg-rose-600 px-4 py-1.5 text-xs font-semibold text-white hover:bg-rose-700 disabled:opacity-70 sm:self-auto"
      >
        {running ? <Loader2 className="h-3.5 w-3.5 animate-spin" /> : null}
        {actionLabel ?? t("overdueAlert.actionLabel")}
      </button>
    </div>
  );
}
