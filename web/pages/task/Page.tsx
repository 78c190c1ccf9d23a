import { QuickTimerSlot } from "@/components/page-slots/slots";
import { TaskPage } from "./TaskPage";

// The route already sits behind the sign-in guard.
export default function Page() {
  return (
    <QuickTimerSlot>
      <TaskPage />
    </QuickTimerSlot>
  );
}
