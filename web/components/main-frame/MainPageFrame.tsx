// The frame of a main page: the desktop sidebar, the mobile bottom navigation with the centre
// assistant button, the floating desktop assistant button, the assistant dialog and the quick timer.
import { useCallback, useState, type ReactNode } from "react";
import type { AiHelperTab } from "@/model/aiAssist";
import { DesktopSidebar } from "@/components/nav/DesktopSidebar";
import { MobileBottomNav } from "@/components/nav/MobileBottomNav";
import { AIFabButton } from "@/components/assistant-button/AIFabButton";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";
import { useStoredLanguage } from "./useStoredLanguage";

export interface MainPageFrameProps {
  activeKey: string;
  /** Ids of the mobile and desktop assistant buttons. */
  fabIds: { mobile: string; desktop: string };
  children: ReactNode;
  mainClassName?: string;
}

export function MainPageFrame({ activeKey, fabIds, children, mainClassName }: MainPageFrameProps) {
  useStoredLanguage();
  const [open, setOpen] = useState(false);
  const [tab, setTab] = useState<AiHelperTab>("chat");
  const [clearToken, setClearToken] = useState(0);
  const openOn = useCallback((next: AiHelperTab) => {
    setTab(next ?? "chat");
    setClearToken((n) => n + 1);
    setOpen(true);
  }, []);
  return (
    <QuickTimerProvider>
      <div className="flex min-h-screen bg-stone-50/60 dark:bg-stone-950">
        <DesktopSidebar activeKey={activeKey} />
        <main
          className={
            mainClassName ?? "mx-auto w-full min-w-0 max-w-5xl flex-1 px-4 pb-28 pt-6 sm:px-6 md:pb-12 md:pt-10"
          }
        >
          {children}
        </main>
        <MobileBottomNav
          activeKey={activeKey}
          center={<AIFabButton id={fabIds.mobile} className="-mt-6" onAction={openOn} />}
        />
        <div className="fixed bottom-8 right-8 z-40 hidden md:block">
          <AIFabButton id={fabIds.desktop} showDesktopTooltip onAction={openOn} />
        </div>
        <AiHelperModal
          open={open}
          activeTab={tab}
          onClose={() => setOpen(false)}
          onTabChange={setTab}
          pendingAction={null}
          clearComposerContextToken={clearToken}
          onPendingActionConsumed={() => undefined}
          onAIResponse={() => undefined}
        />
      </div>
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}
