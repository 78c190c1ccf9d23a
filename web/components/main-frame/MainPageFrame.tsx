// The frame of a main page: the desktop sidebar, the mobile bottom navigation with the centre
// assistant button, the floating desktop assistant button, the assistant dialog and the quick timer.
// A page that drives the assistant itself (opens it on an action, refreshes after a reply) hands
// in its own opener and dialog; otherwise the frame keeps a plain one.
import { useCallback, useState, type ReactNode } from "react";
import type { AiHelperTab } from "@/model/aiAssist";
import { DesktopSidebar } from "@/components/nav/DesktopSidebar";
import { MobileBottomNav } from "@/components/nav/MobileBottomNav";
import { AIFabButton } from "@/components/assistant-button/AIFabButton";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";
import { useStoredLanguage } from "./useStoredLanguage";

function StoredLanguage() {
  useStoredLanguage();
  return null;
}

export interface PageAssistant {
  onOpen: (tab: AiHelperTab) => void;
  /** The page's assistant dialog, shown in place of the frame's own. */
  dialog: ReactNode;
}

export interface MainPageFrameProps {
  activeKey: string;
  /** Ids of the mobile and desktop assistant buttons. */
  fabIds: { mobile: string; desktop: string };
  children: ReactNode;
  mainClassName?: string;
  assistant?: PageAssistant;
  /** Layers of the page that sit between its content and the mobile navigation (drawers, dialogs). */
  overlays?: ReactNode;
  /** False on a page that loads the user's preferences and adopts their language itself. */
  adoptStoredLanguage?: boolean;
}

export function MainPageFrame({
  activeKey,
  fabIds,
  children,
  mainClassName,
  assistant,
  overlays,
  adoptStoredLanguage = true,
}: MainPageFrameProps) {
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
      {adoptStoredLanguage ? <StoredLanguage /> : null}
      <div className="flex min-h-screen bg-stone-50/60 dark:bg-stone-950">
        <DesktopSidebar activeKey={activeKey} />
        <main
          className={
            mainClassName ?? "mx-auto w-full min-w-0 max-w-5xl flex-1 px-4 pb-28 pt-6 sm:px-6 md:pb-12 md:pt-10"
          }
        >
          {children}
        </main>
        {overlays}
        <MobileBottomNav
          activeKey={activeKey}
          center={<AIFabButton id={fabIds.mobile} className="-mt-6" onAction={assistant?.onOpen ?? openOn} />}
        />
        <div className="fixed bottom-8 right-8 z-40 hidden md:block">
          <AIFabButton id={fabIds.desktop} showDesktopTooltip onAction={assistant?.onOpen ?? openOn} />
        </div>
        {assistant ? (
          assistant.dialog
        ) : (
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
        )}
      </div>
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}
