// The frame of a settings sub-page: sidebar, sticky header with the way back, content, bottom bar
// with the assistant button in its centre, the floating desktop assistant button and its dialog.
import type { ReactNode } from "react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { DesktopSidebar } from "@/components/nav/DesktopSidebar";
import { MobileBottomNav } from "@/components/nav/MobileBottomNav";
import { HistoryBackLink } from "@/components/ui/HistoryBackLink";
import { AIFabButton } from "@/components/assistant-button/AIFabButton";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import { QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";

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
  const assistant = useAiHelperModalState();
  return (
    <QuickTimerProvider>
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
        <MobileBottomNav
          activeKey="me"
          center={<AIFabButton id="aiFabMobile" className="-mt-6" onAction={(tab) => assistant.openOn(tab)} />}
        />
        <div className="fixed bottom-8 right-8 z-40 hidden md:block">
          <AIFabButton id="aiFabDesktop" showDesktopTooltip onAction={(tab) => assistant.openOn(tab)} />
        </div>
      </div>
      <AiHelperModal {...assistant.modalProps} />
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}
