// The frame of a settings sub-page: sidebar, sticky header with the way back, content, bottom bar.
import type { ReactNode } from "react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { DesktopSidebar } from "@/components/nav/DesktopSidebar";
import { MobileBottomNav } from "@/components/nav/MobileBottomNav";
import { HistoryBackLink } from "@/components/ui/HistoryBackLink";

export function SettingsDetailShell({
  title,
  description,
  children,
  fallbackHref = "/settings",
  headerAside,
  contentClassName,
}: {
  title: ReactNode;
  description?: ReactNode;
  children: ReactNode;
  fallbackHref?: string;
  headerAside?: ReactNode;
  contentClassName?: string;
}) {
  const t = useTranslations("SettingsDetailShell");
  return (
    <div className="flex min-h-screen bg-amber-50/40 dark:bg-stone-950">
      <DesktopSidebar activeKey="settings" />
      <div className="min-w-0 flex-1 pb-24 md:pb-8">
        <header className="sticky top-0 z-30 border-b border-amber-100 bg-white/90 px-4 py-3 backdrop-blur dark:border-stone-800 dark:bg-stone-900/90 sm:px-6">
          <div className="mx-auto flex max-w-5xl flex-wrap items-center justify-between gap-2">
            <div className="min-w-0">
              <HistoryBackLink fallbackHref={fallbackHref}>{t("backToSettings")}</HistoryBackLink>
              <h1 className="mt-1 text-xl font-semibold" data-testid="page-title">
                {title}
              </h1>
              {description ? <p className="text-sm text-stone-500">{description}</p> : null}
            </div>
            {headerAside}
          </div>
        </header>
        <main className="px-4 py-4 sm:px-6">
          <div className={clsx("mx-auto max-w-5xl space-y-4", contentClassName)}>{children}</div>
        </main>
      </div>
      <MobileBottomNav activeKey="me" />
    </div>
  );
}
