// The frame of a main page: the desktop sidebar, the mobile bottom navigation with the centre
// assistant button, the floating desktop assistant button, the assistant dialog and the quick timer.
// A page that drives the assistant itself (opens it on an action, refreshes after a reply) hands
// in its own `useAiHelperModalState`; otherwise the frame keeps a plain one.
import type { ReactNode } from "react";
import { DesktopSidebar } from "@/components/nav/DesktopSidebar";
import { MobileBottomNav } from "@/components/nav/MobileBottomNav";
import { AIFabButton } from "@/components/assistant-button/AIFabButton";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { useAiHelperModalState, type AiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import { QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";
import { useStoredLanguage } from "./useStoredLanguage";

function StoredLanguage() {
  useStoredLanguage();
  return null;
}

export interface MainPageFrameProps {
  activeKey: string;
  /** Ids of the mobile and desktop assistant buttons. */
  fabIds: { mobile: string; desktop: string };
  children: ReactNode;
  mainClassName?: string;
  /** The page's own assistant state, in place of the frame's. */
  assistant?: AiHelperModalState;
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
  const own = useAiHelperModalState();
  const { openOn, modalProps } = assistant ?? own;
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
          center={<AIFabButton id={fabIds.mobile} className="-mt-6" onAction={openOn} />}
        />
        <div className="fixed bottom-8 right-8 z-40 hidden md:block">
          <AIFabButton id={fabIds.desktop} showDesktopTooltip onAction={openOn} />
        </div>
        <AiHelperModal {...modalProps} />
      </div>
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}
