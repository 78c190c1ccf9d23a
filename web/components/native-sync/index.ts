export { NativeSyncBridge } from "./NativeSyncBridge";
export { build_calendar_mirror_event, buildSnapshot, type CalendarMirrorEvent } from "./calendarEvent";
