import { TodayQuickTimerSlot } from "./slots";
import { TodayPage } from "./TodayPage";

// The route already sits behind the sign-in guard.
export default function Page() {
  return (
    <TodayQuickTimerSlot>
      <TodayPage />
    </TodayQuickTimerSlot>
  );
}
