import type { ReactNode } from "react";
import { QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";

/** The quick timer around a whole page, with its toast. */
export function QuickTimerSlot({ children }: { children: ReactNode }) {
  return (
    <QuickTimerProvider>
      {children}
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}
