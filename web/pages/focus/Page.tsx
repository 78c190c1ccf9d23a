import { QuickTimerSlot } from "@/components/page-slots/slots";
import { FocusPage } from "./FocusPage";

// The route already sits behind the sign-in guard.
export default function Page() {
  return (
    <QuickTimerSlot>
      <FocusPage />
    </QuickTimerSlot>
  );
}
