// The Today page's text view, as the page mounts it.
import { ChecklistTextMode, type ChecklistTextModeProps } from "./ChecklistTextMode";

export type TodayTextViewProps = ChecklistTextModeProps;

export function TodayTextView(props: TodayTextViewProps) {
  return <ChecklistTextMode {...props} />;
}

export default TodayTextView;
