import { QuickTimerSlot } from "@/components/page-slots/slots";
import { InboxPage } from "./InboxPage";

// The route already sits behind the sign-in guard.
export default function Page() {
  return (
    <QuickTimerSlot>
      <InboxPage />
    </QuickTimerSlot>
  );
}
