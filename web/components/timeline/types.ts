// The display record of one task row and the sections the timeline draws.
import type { AiQuickAction } from "@/model/types";

export interface TimelineNextStep {
  id: string;
  title: string;
  ai_running?: boolean | null;
  ai_quick_actions?: AiQuickAction[] | null;
}

export interface TimelineTaskItem {
  id: string;
  title: string;
  status: string;
  is_completed?: boolean;
  completed_at?: string | null;
  scheduled_at?: string | null;
  time_label?: string | null;
  estimated_minutes?: number | null;
  must_do_today?: boolean | null;
  progress_percentage?: number | null;
  total_steps?: number | null;
  completed_steps?: number | null;
  ai_running?: boolean | null;
  ai_status_label?: string | null;
  mva_step_id?: string | null;
  mva_title?: string | null;
  mva_description?: string | null;
  mva_estimated_minutes?: number | null;
  focus_step_id?: string | null;
  focus_step_title?: string | null;
  focus_step_description?: string | null;
  focus_step_estimated_minutes?: number | null;
  next_step?: TimelineNextStep | null;
  is_draft?: boolean | null;
  inbox_item_id?: string | null;
  task_type?: string | null;
  journey_id?: string | null;
  journey_title?: string | null;
  stage_id?: string | null;
  stage_title?: string | null;
  latest_record_summary?: string | null;
  latest_recorded_at?: string | null;
  [extra: string]: unknown;
}

export interface TimelineSectionData {
  title: string;
  /** Also the section's identity in the list. */
  date: string;
  tasks: TimelineTaskItem[];
  task_count: number;
  is_collapsed: boolean;
}

export interface TimelineOverlay {
  title: string;
  description?: string;
}
