import { QuickTimerSlot } from "@/components/page-slots/slots";
import { TasksPage } from "./TasksPage";

// The route already sits behind the sign-in guard.
export default function Page() {
  return (
    <QuickTimerSlot>
      <TasksPage />
    </QuickTimerSlot>
  );
}
