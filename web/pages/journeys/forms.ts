// The journey page's two forms: their fields, empty values, and the requests a filled form makes.
import type { JourneyStage } from "@/model/types";
import { fromDateTimeField, toDateTimeField } from "@/components/journeys/journeyRules";

export type StageForm = { title: string; description: string; outcome: string; targetDate: string };
export type TaskKind = "action" | "checkin";
export type TaskForm = {
  title: string;
  description: string;
  taskType: TaskKind;
  minutes: string;
  targetDate: string;
  mustDoToday: boolean;
};

export const EMPTY_STAGE: StageForm = { title: "", description: "", outcome: "", targetDate: "" };

export const emptyTask = (taskType: TaskKind): TaskForm => ({
  title: "",
  description: "",
  taskType,
  minutes: "",
  targetDate: "",
  mustDoToday: false,
});

/** The edit form of an existing stage. */
export function stageFormOf(stage: JourneyStage): StageForm {
  return {
    title: stage.title ?? "",
    description: stage.description ?? "",
    outcome: stage.target_outcome ?? "",
    targetDate: toDateTimeField(stage.target_end_at),
  };
}

const dateOf = (text: string) => (text.trim() ? fromDateTimeField(text) : "");

/** The changes an edited stage sends: every field, a cleared one as null; null when the title is blank. */
export function stageChanges(form: StageForm) {
  const title = form.title.trim();
  if (!title) return null;
  return {
    title,
    description: form.description.trim() || null,
    target_outcome: form.outcome.trim() || null,
    target_end_at: dateOf(form.targetDate) || null,
  };
}

/** A new stage's request: the title and only the fields filled in; null when the title is blank. */
export function newStage(form: StageForm) {
  const title = form.title.trim();
  if (!title) return null;
  const description = form.description.trim();
  const outcome = form.outcome.trim();
  const date = dateOf(form.targetDate);
  return {
    title,
    ...(description ? { description } : {}),
    ...(outcome ? { target_outcome: outcome } : {}),
    ...(date ? { target_end_at: date } : {}),
  };
}

/** A new task's request: empty fields and a minutes text that is no number stay out; null for a blank title. */
export function newTask(form: TaskForm) {
  const title = form.title.trim();
  if (!title) return null;
  const description = form.description.trim();
  const minutes = form.minutes.trim() ? Number(form.minutes) : undefined;
  const date = dateOf(form.targetDate);
  return {
    title,
    ...(description ? { description } : {}),
    task_type: form.taskType,
    ...(minutes !== undefined && Number.isFinite(minutes) ? { estimated_minutes: minutes } : {}),
    must_do_today: form.mustDoToday,
    ...(date ? { scheduled_at: date } : {}),
  };
}
