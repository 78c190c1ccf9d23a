// Records of the cloud data model, held as they arrive (snake_case keys). Members the service leaves
// out count as absent; other members travel along unread.

export type Id = string;
export type IsoTime = string;

export interface User {
  id: Id;
  display_name?: string | null;
  avatar_url?: string | null;
  [extra: string]: unknown;
}

export type TaskStatus = "draft" | "active" | "in_progress" | "deferred" | "completed" | "archived" | (string & {});

export interface AiQuickAction {
  label?: string;
  action?: string;
  params?: Record<string, unknown>;
  /** "link" marks a link action. */
  icon?: string;
  [extra: string]: unknown;
}

export interface TaskSubstep {
  id: Id;
  title: string;
  is_completed: boolean;
  min_density?: number;
  updated_at?: IsoTime;
}

export interface TaskStep {
  id: Id;
  title: string;
  description?: string | null;
  is_completed: boolean;
  order: number;
  estimated_minutes?: number | null;
  min_density?: number;
  is_mva?: boolean;
  ai_running?: boolean;
  ai_quick_actions?: AiQuickAction[];
  substeps?: TaskSubstep[];
  updated_at?: IsoTime;
}

export interface Task {
  id: Id;
  title: string;
  description?: string | null;
  status: TaskStatus;
  task_type?: "action" | "checkin" | (string & {});
  scheduled_at?: IsoTime | null;
  completed_at?: IsoTime | null;
  updated_at?: IsoTime;
  estimated_minutes?: number | null;
  must_do_today?: boolean;
  density?: 0 | 1 | 2 | number;
  is_recurring?: boolean;
  recurrence_cron?: string | null;
  next_run_at?: IsoTime | null;
  mva_step_id?: Id | null;
  inbox_item_id?: Id | null;
  journey_id?: Id | null;
  journey_title?: string | null;
  stage_id?: Id | null;
  stage_title?: string | null;
  latest_record_summary?: string | null;
  latest_recorded_at?: IsoTime | null;
  steps?: TaskStep[];
  [extra: string]: unknown;
}

export interface DaySections {
  today: Task[];
  tomorrow: Task[];
  timezone: string;
  server_snapshot_at: string;
}

export type TreeOperation =
  | {
      type: "create_task";
      client_temp_id: string;
      bucket: "today" | "tomorrow";
      title: string;
      is_completed: boolean;
      scheduled_time: string | null;
    }
  | {
      type: "create_step";
      client_temp_id: string;
      task_ref: string | null;
      parent_step_ref: string | null;
      title: string;
      is_completed: boolean;
    }
  | { type: "delete_task"; task_ref: string }
  | { type: "delete_step"; step_ref: string }
  | { type: "update_task"; task_ref: string; title?: string; is_completed?: boolean; scheduled_time?: string | null }
  | { type: "update_step"; step_ref: string; title?: string; is_completed?: boolean }
  | { type: "move_step"; step_ref: string; task_ref: string | null; parent_step_ref: string | null }
  | { type: "reorder_tasks"; bucket: "today" | "tomorrow"; task_refs: string[] }
  | { type: "reorder_steps"; task_ref: string; parent_step_ref: string | null; step_refs: string[] };

export interface TreeMutationRequest {
  base_snapshot_at: string;
  timezone: string;
  operations: TreeOperation[];
}

export interface JourneyStage {
  id: Id;
  title: string;
  description?: string | null;
  target_outcome?: string | null;
  target_end_at?: IsoTime | null;
  status: string;
  order_index: number;
  tasks?: Task[];
}

export interface Journey {
  id: Id;
  title: string;
  description?: string | null;
  target_outcome?: string | null;
  target_end_at?: IsoTime | null;
  category?: "fitness" | "learning" | "work" | "life" | (string & {});
  status: "active" | "paused" | "completed" | "archived" | (string & {});
  progress_percent?: number;
  stages?: JourneyStage[];
  tasks?: Task[];
  [extra: string]: unknown;
}

export interface InboxItem {
  id: Id;
  content: string;
  category: "pending" | "task" | "reminder" | "idea" | (string & {});
  source: "text" | "voice" | "quick_capture" | (string & {});
  voice_transcript?: string | null;
  task_id?: Id | null;
  created_at: IsoTime;
}

export const FocusSessionStatus = {
  ACTIVE: "active",
  PAUSED: "paused",
  COMPLETED: "completed",
  INTERRUPTED: "interrupted",
} as const;
export type FocusSessionStatus = (typeof FocusSessionStatus)[keyof typeof FocusSessionStatus];

export interface FocusSession {
  session: {
    id: Id;
    status: FocusSessionStatus;
    planned_duration_minutes: number;
    task_id: Id | null;
    step_id: Id | null;
  };
  remaining_seconds: number;
  task_title?: string;
  current_step_title?: string;
  next_step_title?: string;
  current_step_estimated_minutes?: number;
  next_step_estimated_minutes?: number;
}

export interface DistractionCapture {
  content: string;
  focus_session_id?: Id;
}

export interface Achievement {
  id: Id;
  type: string;
  title: string;
  icon: string;
  description: string;
  is_unlocked: boolean;
  progress: number;
  target: number;
  unit: string;
  accent_color: string;
  celebration_message: string;
  unlocked_at: IsoTime | null;
}

export interface AppNotification {
  id: Id;
  type: "task_reminder" | "task_completed" | "achievement_unlocked" | "alert" | "message" | (string & {});
  title: string;
  message?: string | null;
  payload?: { task_id?: Id; achievement?: Achievement; [extra: string]: unknown };
  is_read: boolean;
  created_at: IsoTime;
}

export interface NativeReminder {
  id: Id;
  task_id: Id;
  title: string;
  message: string;
  scheduled_fire_at: IsoTime;
  channel?: string | null;
}

export interface UserPreferences {
  user_id?: Id;
  ui_locale?: string;
  content_locale?: string;
  notification_enabled?: boolean;
  sound_quick_timer_operation_enabled?: boolean;
  sound_quick_timer_alarm_enabled?: boolean;
  sound_milestone_enabled?: boolean;
  focus_duration_minutes?: 15 | 20 | 25 | 30 | 45 | 60 | number;
  reminder_style?: "standard" | "gentle" | "guardrail" | (string & {});
  time_estimation_preference?: "conservative" | "normal" | "aggressive" | (string & {});
  today_entry_view_preference?: "starter" | "default" | "text" | (string & {});
  local_capability_profile?: "white_collar" | "student" | "custom" | (string & {});
  local_enabled_capability_packs?: string[];
  [extra: string]: unknown;
}

export interface AssistantPersonalization {
  assistant_name?: string | null;
  assistant_personality?: string | null;
  action_tendency?: "gentle" | "balanced" | "proactive" | (string & {}) | null;
  preferred_user_address?: string | null;
  user_background?: string | null;
  compiled_user_background?: string | null;
  background_is_user_edited?: boolean;
  setup_completed?: boolean;
  missing_core_fields?: string[];
  suggested_template?: string;
  reset_user_background_to_compiled?: true;
  [extra: string]: unknown;
}

export interface ChatContext {
  source?: string;
  task_id?: Id;
  task_title?: string;
  step_id?: Id;
  step_title?: string;
  action?: string;
  action_label?: string;
  task_description?: string;
}

export interface UploadAttachment {
  filename: string;
  content_type?: string;
  status?: string;
  job_id?: string;
  file_path?: string;
  memory_ids?: string[];
  material_ref?: Record<string, unknown>;
  material_manifest?: Record<string, unknown>;
  internal_filters?: Record<string, unknown>;
}

export type DeviceRunStatus =
  "queued" | "running" | "approval_required" | "completed" | "failed" | "canceled" | "timed_out" | (string & {});

export type ChatArtifact =
  | { artifact_type: "task_mutation"; tool?: string; [extra: string]: unknown }
  | { artifact_type: "canvas"; [extra: string]: unknown }
  | { artifact_type: "attachment"; attachment: UploadAttachment; [extra: string]: unknown }
  | {
      artifact_type: "device_run";
      run_id: Id;
      device_id: Id;
      status: DeviceRunStatus;
      title?: string;
      summary?: string;
      approval?: unknown;
      error_message?: string;
      stdout?: string;
      stderr?: string;
      [extra: string]: unknown;
    };

export interface ChatMessage {
  id: Id;
  role: "user" | "assistant";
  content: string;
  turn_id?: Id;
  delivery_status?: "queued" | "streaming" | "completed" | "failed" | "canceled" | (string & {});
  created_at: IsoTime;
  updated_at?: IsoTime;
  finalized_at?: IsoTime | null;
  context?: ChatContext;
  attachments?: UploadAttachment[];
  artifacts?: ChatArtifact[];
}

export interface ChatTurn {
  turn_id: Id;
  status: string;
  anchor_task_id?: Id | null;
  current_execution_kind?: string | null;
  current_execution_id?: Id | null;
  [extra: string]: unknown;
}

export interface ChatTurnEvent {
  type:
    | "meta"
    | "task_running"
    | "snapshot"
    | "status"
    | "draft"
    | "think"
    | "chunk"
    | "final"
    | "artifact"
    | "error"
    | "task_failed"
    | (string & {});
  data?: Record<string, unknown>;
  seq?: number | string;
  trace_id?: string;
  routing_info?: unknown;
}

export interface CompanionSession {
  id: Id;
  mode: "interactive" | "record_only";
  source_page: "today" | "standalone";
  related_task_id?: Id | null;
  [extra: string]: unknown;
}

export interface CompanionEvent {
  event_type: "note" | "status" | "transcript" | "frame_observation" | "mode_change" | "user_message" | (string & {});
  source: "system" | "microphone" | "camera" | "user" | "assistant" | (string & {});
  content: string;
  payload_json?: Record<string, unknown>;
  created_at: IsoTime;
}

export interface CompanionSummary {
  summary_type: "running" | "final";
  content: string;
  created_at: IsoTime;
}

export interface CompanionMessageLink {
  link_id: Id;
  chat_message_id: Id;
  platform_message_id?: Id;
  relation_type: "context" | "followup";
  linked_at: IsoTime;
  is_resolved: boolean;
  message?: ChatMessage;
}

export interface PairedDevice {
  id: Id;
  name: string;
  status: "online" | "offline" | "pairing" | "error" | (string & {});
  platform?: string;
  device_family?: string;
  client_version?: string;
  capability_counts?: { skills: number; mcp_servers: number };
  last_seen_at: IsoTime | null;
}

export interface DeviceRun {
  id: Id;
  run_type: string;
  status: DeviceRunStatus;
  created_at: IsoTime;
  started_at: IsoTime | null;
  completed_at: IsoTime | null;
  request_payload: Record<string, unknown>;
  response_payload: Record<string, unknown> & { approval?: { kind: string; summary: string; details: unknown } };
  error_message?: string;
  stdout?: string;
  stderr?: string;
}
