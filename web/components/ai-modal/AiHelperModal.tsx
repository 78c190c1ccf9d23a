// The assistant's modal: chat, quick capture and quick timer. It stays mounted while its page
// lives, so the chat keeps its conversation between openings.
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { X } from "lucide-react";
import type { ChatContext } from "@/model/types";
import type { AiHelperTab } from "@/model/aiAssist";
import { QuickChatPanel } from "@/components/chat/QuickChatPanel";
import type { AIResponseMeta, PendingAction } from "@/components/chat/types";
import { QuickTimerPanel } from "@/components/quick-timer/QuickTimerPanel";
import { DialogLayer } from "@/components/layer";
import { CaptureTab } from "./CaptureTab";
import { Tab, TabList } from "@/components/ui/Tabs";

export type { AiHelperTab } from "@/model/aiAssist";
const TABS: AiHelperTab[] = ["chat", "capture", "timer"];

export interface AiHelperModalProps {
  open: boolean;
  activeTab: AiHelperTab;
  onClose: () => void;
  onTabChange: (tab: AiHelperTab) => void;
  pendingAction?: PendingAction | null;
  clearComposerContextToken?: number;
  onPendingActionConsumed?: () => void;
  onAIResponse?: (content: string, context: ChatContext | undefined, meta: AIResponseMeta) => void;
  /** Where the focus goes on closing when what opened the modal is gone. */
  returnFocus?: () => HTMLElement | null;
}

export function AiHelperModal({
  open,
  activeTab,
  onClose,
  onTabChange,
  pendingAction = null,
  clearComposerContextToken = 0,
  onPendingActionConsumed,
  onAIResponse,
  returnFocus,
}: AiHelperModalProps) {
  const t = useTranslations("AiHelperModal");
  return (
    <DialogLayer
      layer="assistant"
      open={open}
      onClose={onClose}
      label={t(`tabs.${activeTab}`)}
      keepMounted
      overlayClassName="fixed inset-0 z-[60] flex items-end justify-center bg-black/40 sm:items-center sm:p-4"
      overlayTestId="ai-helper-modal"
      className="flex h-[min(90vh,44rem)] max-h-full w-full flex-col overflow-hidden rounded-t-2xl bg-white shadow-2xl outline-none sm:h-[min(85vh,44rem)] sm:max-w-xl sm:rounded-2xl dark:bg-stone-900"
      // Opening on the capture tab moves the focus to its field; on another tab, to the dialog itself.
      initialFocus={() =>
        document.querySelector<HTMLElement>(
          activeTab === "capture" ? "[data-testid=capture-input]" : "[data-testid=ai-helper-dialog]",
        )
      }
      testId="ai-helper-dialog"
      returnFocus={returnFocus}
    >
      <div className="flex items-center gap-1 border-b border-stone-200 px-3 pt-3 dark:border-stone-800">
        {/* Chosen by Enter or Space: the capture panel takes the focus as it shows. */}
        <TabList label={t("tabsLabel")} activation="manual" className="flex items-center gap-1">
          {TABS.map((tab) => (
            <Tab
              key={tab}
              id={`tab-${tab}`}
              controls={`panel-${tab}`}
              selected={activeTab === tab}
              onClick={() => onTabChange(tab)}
              className={clsx(
                "-mb-px border-b-2 px-3 py-2 text-sm font-medium",
                activeTab === tab
                  ? "border-amber-500 text-amber-800 dark:text-amber-300"
                  : "border-transparent text-stone-600 hover:text-stone-800 dark:text-stone-400 dark:hover:text-stone-200",
              )}
            >
              {t(`tabs.${tab}`)}
            </Tab>
          ))}
        </TabList>
        <button
          type="button"
          onClick={onClose}
          aria-label={t("close")}
          title={t("close")}
          data-testid="ai-helper-close"
          data-layer-action=""
          className="ml-auto mb-1 rounded-full p-1.5 text-stone-500 hover:bg-stone-100 hover:text-stone-700 dark:text-stone-400 dark:hover:bg-stone-800"
        >
          <X className="h-5 w-5" aria-hidden="true" />
        </button>
      </div>
      <div className="relative min-h-0 flex-1">
        <div
          className={clsx("h-full", activeTab === "chat" ? "block" : "hidden")}
          role="tabpanel"
          id="panel-chat"
          aria-labelledby="tab-chat"
        >
          <QuickChatPanel
            pendingAction={pendingAction}
            clearComposerContextToken={clearComposerContextToken}
            onPendingActionConsumed={onPendingActionConsumed}
            onAIResponse={onAIResponse}
          />
        </div>
        <div
          className={clsx("h-full", activeTab === "capture" ? "block" : "hidden")}
          role="tabpanel"
          id="panel-capture"
          aria-labelledby="tab-capture"
        >
          <CaptureTab open={open} active={open && activeTab === "capture"} onSaved={onClose} />
        </div>
        <div
          className={clsx("h-full overflow-y-auto p-4", activeTab === "timer" ? "block" : "hidden")}
          role="tabpanel"
          id="panel-timer"
          aria-labelledby="tab-timer"
        >
          <p className="mb-2 text-center text-sm text-stone-600 dark:text-stone-400">{t("timer.hint")}</p>
          <QuickTimerPanel onCancel={onClose} onStarted={onClose} />
        </div>
      </div>
    </DialogLayer>
  );
}
