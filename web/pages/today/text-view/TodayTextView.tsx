// Stand-in for the text view of the Today checklist; the real editor replaces this file.
export interface TodayTextViewProps {
  /** Leaves the text view for the timeline. */
  onBack: () => void;
  /** Every increase above 0 asks the view to reload silently. */
  refreshToken: number;
}

export function TodayTextView(_props: TodayTextViewProps) {
  return null;
}

export default TodayTextView;
