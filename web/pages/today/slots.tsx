// Places on the Today page that pieces built later fill. Each slot keeps the page's side of the
// contract (the data and handlers the piece receives) so the piece can drop in without touching the
// page's logic:
//   TodayTopbarSlot       -> the Today top bar (greeting menu, bell, avatar, native sync bridge)
//   ScheduleArrangeSlot   -> the reschedule / optimise dialog
import type { ReactNode } from "react";
import { Topbar, type TodayTopbarProps } from "./top-bar/Topbar";
import { ScheduleArrange, type ScheduleArrangeRequest } from "./arrange/ScheduleArrange";

/** The top bar. */
export function TodayTopbarSlot(props: TodayTopbarProps) {
  return <Topbar {...props} />;
}

/** Slot for the arrange dialog. The page hands it the request it opened and the refreshes it runs after a confirmation. */
export function ScheduleArrangeSlot(props: {
  request: ScheduleArrangeRequest | null;
  onClose: () => void;
  refreshTodayAndOverdue: () => Promise<void>;
  refreshToday: () => Promise<void>;
}): ReactNode {
  return <ScheduleArrange {...props} />;
}
