export { TimelineSection, type TimelineSectionProps } from "./TimelineSection";
export type { TimelineRowHandlers } from "./TimelineRow";
export type { TimelineTaskItem, TimelineSectionData, TimelineNextStep, TimelineOverlay } from "./types";
export { rowKind, rowChips, isNotDecomposed, type RowKind } from "./rowRules";
export { toTimelineTaskItem, progressPercentage } from "./timelineItem";
