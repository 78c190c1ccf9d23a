// The contents the companion pages store with the service's session events. They are kept as
// written (the service and the review page read them); a restored feed shows each of them in the
// person's language through `readStoredContent`.

export const STORED_CONTENT = {
  started: "陪伴模式启动",
  switchedInteractive: "切换到互动模式",
  switchedRecordOnly: "切换到记录模式",
  cameraOn: "摄像头已开启",
  cameraOff: "摄像头已关闭",
  micOn: "麦克风已开启",
  micOff: "麦克风已关闭",
} as const;

const STARTED_FROM_TASK = ["陪伴模式从 Today 任务 ", " 启动"] as const;

/** The new-session event's content: with the Today task it started from, or without. */
export function startedContent(taskId?: string | null): string {
  return taskId ? `${STARTED_FROM_TASK[0]}${taskId}${STARTED_FROM_TASK[1]}` : STORED_CONTENT.started;
}

/** Catalog keys under "CompanionPage" for the stored contents. */
const KEYS: Readonly<Record<string, string>> = {
  [STORED_CONTENT.started]: "notices.started",
  [STORED_CONTENT.switchedInteractive]: "variant.switchedInteractive",
  [STORED_CONTENT.switchedRecordOnly]: "variant.switchedRecordOnly",
  [STORED_CONTENT.cameraOn]: "feed.cameraOn",
  [STORED_CONTENT.cameraOff]: "feed.cameraOff",
  [STORED_CONTENT.micOn]: "feed.micOn",
  [STORED_CONTENT.micOff]: "feed.micOff",
};

export interface StoredContentText {
  key: string;
  values?: Record<string, string>;
}

/** The catalog message for a content these pages stored, or null for any other text. */
export function readStoredContent(content: string): StoredContentText | null {
  const key = KEYS[content];
  if (key) return { key };
  const [head, tail] = STARTED_FROM_TASK;
  if (content.length > head.length + tail.length && content.startsWith(head) && content.endsWith(tail))
    return { key: "feed.startedFromTask", values: { id: content.slice(head.length, -tail.length) } };
  return null;
}
