import { AlarmClock, Bell, CheckCircle2, MessageSquare, TriangleAlert, Trophy } from "lucide-react";
import clsx from "clsx";

const ICONS: Record<string, { Icon: typeof Bell; tone: string }> = {
  task_reminder: { Icon: AlarmClock, tone: "bg-amber-100 text-amber-700 dark:bg-amber-900/40 dark:text-amber-300" },
  task_completed: {
    Icon: CheckCircle2,
    tone: "bg-emerald-100 text-emerald-700 dark:bg-emerald-900/40 dark:text-emerald-300",
  },
  achievement_unlocked: {
    Icon: Trophy,
    tone: "bg-violet-100 text-violet-700 dark:bg-violet-900/40 dark:text-violet-300",
  },
  alert: { Icon: TriangleAlert, tone: "bg-rose-100 text-rose-700 dark:bg-rose-900/40 dark:text-rose-300" },
  message: { Icon: MessageSquare, tone: "bg-sky-100 text-sky-700 dark:bg-sky-900/40 dark:text-sky-300" },
};

export function NotificationIcon({ type }: { type: string }) {
  const { Icon, tone } = ICONS[type] ?? {
    Icon: Bell,
    tone: "bg-stone-100 text-stone-600 dark:bg-stone-800 dark:text-stone-300",
  };
  return (
    <span className={clsx("mt-0.5 flex h-8 w-8 shrink-0 items-center justify-center rounded-full", tone)}>
      <Icon className="h-4 w-4" />
    </span>
  );
}

const TYPE_KEYS = new Set(["message", "achievement_unlocked", "task_completed", "task_reminder", "alert"]);

/** The catalog key of a type's label. */
export function typeLabelKey(type: string): string {
  return TYPE_KEYS.has(type) ? `typeLabels.${type}` : "typeLabels.default";
}
