// The shared pieces on the task, inbox and focus pages, each behind the page's side of
// its contract (the data and handlers the piece receives):
//   QuickTimerSlot       -> the quick-timer provider and its toast around a page
//   QuickTimerPanelSlot  -> the quick-timer panel inside the focus page's overlay
import type { ReactNode } from "react";
import { JourneyDashboard } from "@/components/journeys/JourneyDashboard";
import { QuickTimerPanel } from "@/components/quick-timer";

export { QuickTimerSlot } from "./QuickTimerSlot";

export function QuickTimerPanelSlot({
  onCancel,
  onStarted,
}: {
  onCancel: () => void;
  onStarted: () => void;
}): ReactNode {
  return <QuickTimerPanel onCancel={onCancel} onStarted={onStarted} />;
}

/** The journey hub on the inbox's journeys tab (built with the journeys); opens its create dialog when `createTrigger` grows. */
export function JourneyDashboardSlot(props: {
  createTrigger: number;
  onJourneyCountChange: (count: number) => void;
}): ReactNode {
  return <JourneyDashboard createTrigger={props.createTrigger} onJourneyCountChange={props.onJourneyCountChange} />;
}
