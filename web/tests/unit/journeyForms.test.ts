import { describe, expect, it } from "vitest";
import { fromDateTimeField } from "@/components/journeys/journeyRules";
import { EMPTY_STAGE, emptyTask, newStage, newTask, stageChanges } from "@/pages/journeys/forms";

const when = "2026-03-01T09:30";

describe("journey forms", () => {
  it.each([
    ["blank title", { ...EMPTY_STAGE, title: "   " }, null, null],
    [
      "title only",
      { ...EMPTY_STAGE, title: " Base " },
      { title: "Base" },
      {
        title: "Base",
        description: null,
        target_outcome: null,
        target_end_at: null,
      },
    ],
    [
      "every field",
      { title: "Base", description: " d ", outcome: " o ", targetDate: when },
      { title: "Base", description: "d", target_outcome: "o", target_end_at: fromDateTimeField(when) },
      { title: "Base", description: "d", target_outcome: "o", target_end_at: fromDateTimeField(when) },
    ],
  ])("a stage with %s: new %j, edited %j", (_name, form, created, edited) => {
    expect(newStage(form)).toEqual(created);
    expect(stageChanges(form)).toEqual(edited);
  });

  it.each([
    ["blank title", { ...emptyTask("action"), title: " " }, null],
    [
      "title only",
      { ...emptyTask("checkin"), title: " Weigh in " },
      { title: "Weigh in", task_type: "checkin", must_do_today: false },
    ],
    [
      "minutes that are no number",
      { ...emptyTask("action"), title: "Run", minutes: "abc" },
      { title: "Run", task_type: "action", must_do_today: false },
    ],
    [
      "every field",
      {
        title: "Run",
        description: " 5k ",
        taskType: "action" as const,
        minutes: "30",
        targetDate: when,
        mustDoToday: true,
      },
      {
        title: "Run",
        description: "5k",
        task_type: "action",
        estimated_minutes: 30,
        must_do_today: true,
        scheduled_at: fromDateTimeField(when),
      },
    ],
  ])("a task with %s sends %j", (_name, form, request) => {
    expect(newTask(form)).toEqual(request);
  });
});
