// What a page keeps for its assistant modal: open flag, tab and a prepared chat request.
import { useCallback, useState } from "react";
import type { PendingAction } from "@/components/chat/types";
import type { AiHelperTab } from "@/model/aiAssist";

export function useAiHelperModalState() {
  const [open, setOpen] = useState(false);
  const [activeTab, setActiveTab] = useState<AiHelperTab>("chat");
  const [pendingAction, setPendingAction] = useState<PendingAction | null>(null);
  const openOn = useCallback((tab: AiHelperTab, action: PendingAction | null = null) => {
    setActiveTab(tab);
    setPendingAction(action);
    setOpen(true);
  }, []);
  const close = useCallback(() => setOpen(false), []);
  const onPendingActionConsumed = useCallback(() => setPendingAction(null), []);
  return {
    openOn,
    modalProps: { open, activeTab, onClose: close, onTabChange: setActiveTab, pendingAction, onPendingActionConsumed },
  };
}
