export { QuickTimerProvider, useQuickTimer } from "./QuickTimerProvider";
export { QuickTimerPanel } from "./QuickTimerPanel";
export { QuickTimerToast } from "./QuickTimerToast";
