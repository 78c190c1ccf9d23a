import clsx from "clsx";
import { CheckCircle2, Sparkles } from "lucide-react";
import { useTranslations } from "use-intl";
import type { AiIndicator } from "./aiIndicator";

export function AiWorkIndicator({ indicator }: { indicator: NonNullable<AiIndicator> }) {
  const t = useTranslations("TodayPage");
  const running = indicator.variant === "running";
  return (
    <div
      role="status"
      data-testid="ai-work-indicator"
      data-variant={indicator.variant}
      className={clsx(
        "flex items-center gap-2 rounded-2xl px-4 py-2.5 text-sm",
        running
          ? "bg-violet-50 text-violet-800 dark:bg-violet-900/30 dark:text-violet-100"
          : "bg-emerald-50 text-emerald-800 dark:bg-emerald-900/30 dark:text-emerald-100",
      )}
    >
      {running ? (
        <Sparkles className="h-4 w-4 shrink-0 animate-pulse" />
      ) : (
        <CheckCircle2 className="h-4 w-4 shrink-0" />
      )}
      <span className="min-w-0 truncate">
        {t(running ? "aiIndicator.running" : "aiIndicator.completed", { item: indicator.item })}
      </span>
    </div>
  );
}
