import { QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";
import { CompanionPage } from "./CompanionPage";

export default function Page() {
  return (
    <QuickTimerProvider>
      <CompanionPage />
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}
