// The tab links between the inbox, the task list and the journey hub: plain document links.
import clsx from "clsx";
import { useTranslations } from "use-intl";

export type InboxTaskTab = "inbox" | "tasks" | "journeys";

export function InboxTaskTabs({
  active,
  inboxCount,
  taskCount,
  journeyCount,
}: {
  active: InboxTaskTab;
  inboxCount?: number;
  taskCount?: number;
  journeyCount?: number;
}) {
  const t = useTranslations("Inbox.taskTabs");
  const tabs: Array<{ key: InboxTaskTab; href: string; count?: number }> = [
    { key: "inbox", href: "/inbox", count: inboxCount },
    { key: "tasks", href: "/tasks", count: taskCount },
    { key: "journeys", href: "/inbox?tab=journeys", count: journeyCount },
  ];
  return (
    <nav
      aria-label={t("ariaLabel")}
      className="flex gap-1 rounded-full bg-stone-100 p-1 dark:bg-stone-800"
      data-testid="inbox-task-tabs"
    >
      {tabs.map((tab) => (
        <a
          key={tab.key}
          href={tab.href}
          aria-current={tab.key === active ? "page" : undefined}
          className={clsx(
            "inline-flex flex-1 items-center justify-center gap-1 whitespace-nowrap rounded-full px-2 py-1.5 text-xs font-medium transition-colors sm:gap-1.5 sm:px-3 sm:text-sm",
            tab.key === active
              ? "bg-white text-stone-900 shadow-sm dark:bg-stone-900 dark:text-stone-50"
              : "text-stone-600 hover:text-stone-800 dark:text-stone-400 dark:hover:text-stone-100",
          )}
        >
          {t(tab.key)}
          {tab.count !== undefined && tab.count > 0 ? (
            <span className="rounded-full bg-amber-100 px-1.5 text-xs text-amber-800 dark:bg-amber-900/40 dark:text-amber-200">
              {tab.count}
            </span>
          ) : null}
        </a>
      ))}
    </nav>
  );
}
