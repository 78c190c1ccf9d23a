// The assistant's modal: chat, quick capture and quick timer. It stays mounted while its page
// lives, so the chat keeps its conversation between openings.
import { useEffect, useRef } from "react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { X } from "lucide-react";
import type { ChatContext } from "@/model/types";
import type { AiHelperTab } from "@/model/aiAssist";
import { QuickChatPanel } from "@/components/chat/QuickChatPanel";
import type { AIResponseMeta, PendingAction } from "@/components/chat/types";
import { QuickTimerPanel } from "@/components/quick-timer/QuickTimerPanel";
import { TOAST_ROOM_STYLE, useToastRoom } from "@/components/toast/room";
import { CaptureTab } from "./CaptureTab";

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
}: AiHelperModalProps) {
  const t = useTranslations("AiHelperModal");
  const dialog = useRef<HTMLDivElement | null>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useToastRoom(open);

  // Escape closes the modal unless something inside it (a menu, a toast) took the key already.
  useEffect(() => {
    if (!open) return;
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented || e.isComposing) return;
      if (e.target instanceof Element && e.target.closest("[data-testid=toast-area]")) return;
      close.current();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [open]);

  // On opening, the focus moves into the dialog (unless a field inside has taken it already).
  useEffect(() => {
    const box = dialog.current;
    if (open && box && !box.contains(document.activeElement)) box.focus();
  }, [open]);

  return (
    <div
      className={clsx(
        "fixed inset-0 z-[60] items-end justify-center bg-black/40 sm:items-center sm:p-4",
        open ? "flex" : "hidden",
      )}
      style={TOAST_ROOM_STYLE}
      data-testid="ai-helper-modal"
      aria-hidden={!open}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-labelledby={`tab-${activeTab}`}
        tabIndex={-1}
        className="flex h-[min(90vh,44rem)] max-h-full w-full outline-none flex-col overflow-hidden rounded-t-2xl bg-white shadow-2xl sm:h-[min(85vh,44rem)] sm:max-w-xl sm:rounded-2xl dark:bg-stone-900"
      >
        <div className="flex items-center gap-1 border-b border-stone-200 px-3 pt-3 dark:border-stone-800">
          <div className="flex items-center gap-1" role="tablist">
            {TABS.map((tab) => (
              <button
                key={tab}
                id={`tab-${tab}`}
                type="button"
                role="tab"
                aria-selected={activeTab === tab}
                onClick={() => onTabChange(tab)}
                className={clsx(
                  "-mb-px border-b-2 px-3 py-2 text-sm font-medium",
                  activeTab === tab
                    ? "border-amber-500 text-amber-700 dark:text-amber-300"
                    : "border-transparent text-stone-500 hover:text-stone-700 dark:hover:text-stone-300",
                )}
              >
                {t(`tabs.${tab}`)}
              </button>
            ))}
          </div>
          <button
            type="button"
            onClick={onClose}
            aria-label={t("close")}
            title={t("close")}
            data-testid="ai-helper-close"
            className="ml-auto mb-1 rounded-full p-1.5 text-stone-400 hover:bg-stone-100 hover:text-stone-600 dark:hover:bg-stone-800"
          >
            <X className="h-5 w-5" aria-hidden="true" />
          </button>
        </div>
        <div className="relative min-h-0 flex-1">
          <div
            className={clsx("h-full", activeTab === "chat" ? "block" : "hidden")}
            role="tabpanel"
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
            aria-labelledby="tab-capture"
          >
            <CaptureTab open={open} active={open && activeTab === "capture"} onSaved={onClose} />
          </div>
          <div
            className={clsx("h-full overflow-y-auto p-4", activeTab === "timer" ? "block" : "hidden")}
            role="tabpanel"
            aria-labelledby="tab-timer"
          >
            <p className="mb-2 text-center text-sm text-stone-500">{t("timer.hint")}</p>
            <QuickTimerPanel onCancel={onClose} onStarted={onClose} />
          </div>
        </div>
      </div>
    </div>
  );
}
