import type { ReactNode } from "react";
import { AIFabButton } from "@/components/assistant-button/AIFabButton";
import type { AiHelperTab } from "@/model/aiAssist";

/** The mobile bar's centre button ("aiFabMobile") and the floating desktop one ("aiFabDesktop"). */
export function AssistantButtonSlot({
  id,
  onOpen,
}: {
  id: "aiFabMobile" | "aiFabDesktop";
  onOpen: (tab: AiHelperTab) => void;
}): ReactNode {
  if (id === "aiFabMobile") return <AIFabButton id={id} className="-mt-6" onAction={onOpen} />;
  return (
    <div className="fixed bottom-8 right-8 z-40 hidden md:block">
      <AIFabButton id={id} showDesktopTooltip onAction={onOpen} />
    </div>
  );
}
