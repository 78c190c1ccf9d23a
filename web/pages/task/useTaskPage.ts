// The task page's data: load, saves (one after another; a reply that a newer save has overtaken is
// dropped), the automatic and the manual breakdown, steps, and the source page's refresh request.
import { useCallback, useEffect, useRef, useState } from "react";
import { taskApi } from "@/api";
import { requestPageRefresh, type RefreshPage } from "@/lib/refresh/refreshFlags";
import { normalizeTaskCompletion } from "@/model/tasks";
import type { Task, TaskStep } from "@/model/types";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { useSaveOnQuit } from "@/lib/saving/useSaveOnQuit";
import { journalConfirm } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { refusedLimit } from "@/lib/saving/fieldLimits";
import { createSerialSaver } from "./serialSaver";
import { reorderVisibleSteps } from "./stepOrder";

/** What went wrong, as a key under "TaskDecomposeScreen.errors". */
export type TaskPageError = "loadFailed" | "activateFailed";

export function sourcePageOf(from: string | null): RefreshPage | null {
  return from === "today" || from === "tasks" || from === "inbox" ? from : null;
}

const FIELD_SAVE_FAILED = "Failed to update task:";

/** The unsaved fields left once `saved` reached the service (none when nothing is left). */
export function withoutSaved<T extends object>(unsaved: T | null | undefined, saved: T): T | null {
  if (!unsaved) return null;
  const rest = Object.fromEntries(Object.entries(unsaved).filter(([key]) => !(key in saved)));
  return Object.keys(rest).length ? (rest as T) : null;
}

export interface StepEdit {
  title?: string;
  description?: string | null;
}

/** Step edits the service did not take, by step id (none when nothing is left). */
export type UnsavedSteps = Record<string, StepEdit> | null;

/** `steps` with the edits of `stepId` replaced by `edit` (dropped when `edit` is null). */
export function withStepEdit(steps: UnsavedSteps, stepId: string, edit: StepEdit | null): UnsavedSteps {
  const next = { ...steps };
  if (edit) next[stepId] = edit;
  else delete next[stepId];
  return Object.keys(next).length ? next : null;
}

/** What the service sent, with the edits it did not take yet put back over it, as they were typed. */
export function withUnsavedEdits(task: Task, fields: Partial<Task> | null, steps: UnsavedSteps): Task {
  const shown = fields ? { ...task, ...fields } : task;
  if (!steps || !shown.steps) return shown;
  return { ...shown, steps: shown.steps.map((s) => (steps[s.id] ? { ...s, ...steps[s.id] } : s)) };
}

export function useTaskPage(id: string, source: RefreshPage | null, autoDecompose: boolean) {
  const [task, setTask] = useState<Task | null>(null);
  const [aiMessage, setAiMessage] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<TaskPageError | null>(null);
  const [inFlight, setInFlight] = useState(0);
  const [redecomposing, setRedecomposing] = useState(false);
  const guard = useRef<string | null>(null);
  const saver = useRef(createSerialSaver());
  const taskRef = useRef<Task | null>(null);
  taskRef.current = task;
  // Field edits the service did not take: shown as they were typed, with a message and a retry.
  const [unsaved, setUnsavedState] = useState<Partial<Task> | null>(null);
  const unsavedRef = useRef<Partial<Task> | null>(null);
  const setUnsaved = useCallback((next: Partial<Task> | null) => {
    unsavedRef.current = next;
    setUnsavedState(next);
  }, []);
  const [unsavedSteps, setUnsavedStepsState] = useState<UnsavedSteps>(null);
  const unsavedStepsRef = useRef<UnsavedSteps>(null);
  const setUnsavedSteps = useCallback((next: UnsavedSteps) => {
    unsavedStepsRef.current = next;
    setUnsavedStepsState(next);
  }, []);
  // The service's own copy of the task (no unsaved edit over it): what the journal compares with.
  const [served, setServedState] = useState<Task | null>(null);
  const servedRef = useRef<Task | null>(null);
  const setServed = useCallback((next: Task | null) => {
    servedRef.current = next;
    setServedState(next);
  }, []);
  // A task from the service, shown with the edits it has not taken yet.
  const shownFrom = useCallback(
    (value: Task) => {
      const fromService = normalizeTaskCompletion(value);
      setServed(fromService);
      return withUnsavedEdits(fromService, unsavedRef.current, unsavedStepsRef.current);
    },
    [setServed],
  );
  // The service refused an edit as too long: the field's limit, said instead of a retry.
  const [refusedAt, setRefusedAt] = useState<number | null>(null);
  const working = inFlight > 0;
  // Presses of the step controls (tick, delete) share one guard: after a step is ticked or
  // deleted the cards below move up, and the next card's control must not take a double click's
  // second press. The task's own buttons (activate, break down, the toggles) have another, each
  // named: the pause after one button's write holds that button only, so Start right after a
  // break-down is taken.
  const { run: stepPress } = useOneAtATime();
  const { run: taskPress } = useOneAtATime();

  const askRefresh = useCallback(() => {
    if (source) requestPageRefresh(source);
  }, [source]);

  const track = useCallback(async <T>(work: () => Promise<T>): Promise<T> => {
    setInFlight((n) => n + 1);
    try {
      return await work();
    } finally {
      setInFlight((n) => n - 1);
    }
  }, []);

  const loadGeneration = useRef(0);
  const load = useCallback(async () => {
    const generation = ++loadGeneration.current;
    setLoading(true);
    setError(null);
    setAiMessage(null);
    try {
      const loaded = await taskApi.get(id);
      if (generation === loadGeneration.current) {
        const fromService = normalizeTaskCompletion(loaded);
        setServed(fromService);
        setTask(fromService);
      }
    } catch (err) {
      console.error("Failed to load task:", err);
      if (generation === loadGeneration.current) {
        setTask(null);
        setError("loadFailed");
      }
    } finally {
      if (generation === loadGeneration.current) setLoading(false);
    }
  }, [id, setServed]);

  // A reload after a change: queued behind the saves, and kept only when no newer save overtook it.
  const reload = useCallback(async () => {
    try {
      const { value, latest } = await saver.current.run(() => taskApi.get(id));
      if (latest) setTask(shownFrom(value));
    } catch (err) {
      console.error("Failed to load task:", err);
    }
  }, [id, shownFrom]);

  useEffect(() => {
    guard.current = null;
    setTask(null);
    setServed(null);
    setRefusedAt(null);
    setUnsaved(null);
    setUnsavedSteps(null);
    void load();
  }, [load, setUnsaved, setUnsavedSteps, setServed]);

  const saveFields = useCallback(
    (changes: Partial<Task>, failure = FIELD_SAVE_FAILED) => {
      setTask((t) => (t ? { ...t, ...changes } : t));
      return track(async () => {
        try {
          const { value, latest } = await saver.current.run(() => taskApi.update(id, changes));
          if (typeof changes.title === "string") void journalConfirm(journalKeys.taskTitle(id), changes.title);
          setUnsaved(withoutSaved(unsavedRef.current, changes));
          setRefusedAt(null);
          if (latest) setTask(shownFrom(value));
          askRefresh();
        } catch (err) {
          console.error(failure, err);
          if (failure !== FIELD_SAVE_FAILED) {
            await reload();
            return;
          }
          // A reload would put the old value back over what the person typed (and fails too while
          // the service is unreachable): keep the edit on screen and say it was not saved (and why,
          // when the service refused it as too long).
          setRefusedAt(refusedLimit(err));
          setUnsaved({ ...unsavedRef.current, ...changes });
        }
      });
    },
    [id, track, askRefresh, reload, setUnsaved, shownFrom],
  );

  const editStep = useCallback(
    (stepId: string, edit: StepEdit) => {
      setTask((t) => (t ? { ...t, steps: (t.steps ?? []).map((s) => (s.id === stepId ? { ...s, ...edit } : s)) } : t));
      return track(async () => {
        try {
          await saver.current.run(() => taskApi.updateStep(id, stepId, edit));
          if (edit.title !== undefined) void journalConfirm(journalKeys.stepTitle(id, stepId), edit.title);
          if (edit.description !== undefined)
            void journalConfirm(journalKeys.stepNote(id, stepId), edit.description ?? "");
          const before = servedRef.current;
          if (before) setServed(withUnsavedEdits(before, null, { [stepId]: edit }));
          setRefusedAt(null);
          const steps = unsavedStepsRef.current;
          setUnsavedSteps(withStepEdit(steps, stepId, withoutSaved(steps?.[stepId], edit)));
          askRefresh();
          return true;
        } catch (err) {
          console.error("Failed to update step:", err);
          // As with the task's fields: the edit stays on screen, said to be not saved, for a retry.
          setRefusedAt(refusedLimit(err));
          const steps = unsavedStepsRef.current;
          setUnsavedSteps(withStepEdit(steps, stepId, { ...steps?.[stepId], ...edit }));
          return false;
        }
      });
    },
    [id, track, askRefresh, setUnsavedSteps, setServed],
  );

  // Sends once more every edit the service did not take: the task's fields, then each step's.
  const retryUnsaved = useCallback(async () => {
    const fields = unsavedRef.current;
    const steps = unsavedStepsRef.current;
    await Promise.all([
      fields ? saveFields(fields) : undefined,
      ...Object.entries(steps ?? {}).map(([stepId, edit]) => editStep(stepId, edit)),
    ]);
  }, [saveFields, editStep]);

  // The program ends: the saves queued behind one another are sent first, then the edits the
  // service did not take get one more try. False when some are still not saved.
  useSaveOnQuit(`task ${id}`, async () => {
    while (saver.current.busy()) await saver.current.settled();
    await retryUnsaved();
    while (saver.current.busy()) await saver.current.settled();
    return unsavedRef.current === null && unsavedStepsRef.current === null;
  });

  const breakDown = useCallback(
    async (density: number, automatic: boolean) => {
      const current = taskRef.current;
      if (!current) return;
      setRedecomposing(true);
      await track(async () => {
        try {
          const body = {
            task_id: current.id,
            title: current.title,
            density,
            ...(current.description ? { context: current.description } : {}),
          };
          const { value } = await saver.current.run(() => taskApi.decompose(body));
          const next = automatic ? { ...value.task, density: 1 } : value.task;
          setServed(normalizeTaskCompletion(next));
          setTask(normalizeTaskCompletion(next));
          setAiMessage(value.ai_message ?? null);
          askRefresh();
          if (automatic)
            void saver.current.run(() => taskApi.update(value.task.id, { density: 1 })).catch(() => undefined);
        } catch (err) {
          console.error(automatic ? "Failed to auto-decompose task:" : "Failed to redecompose task:", err);
        }
      });
      setRedecomposing(false);
    },
    [track, askRefresh, setServed],
  );

  // Automatic breakdown: once per task per page view.
  useEffect(() => {
    if (!autoDecompose || !task || loading || working || redecomposing) return;
    if ((task.steps ?? []).length > 0 || guard.current === task.id) return;
    guard.current = task.id;
    void breakDown(2, true);
  }, [autoDecompose, task, loading, working, redecomposing, breakDown]);

  const toggleStep = useCallback(
    (stepId: string, completed: boolean, substep: boolean) =>
      stepPress(() =>
        track(async () => {
          try {
            await saver.current.run(() => taskApi.updateStep(id, stepId, { is_completed: !completed }));
            askRefresh();
            await reload();
          } catch (err) {
            console.error(substep ? "Failed to update substep:" : "Failed to update step:", err);
          }
        }),
      ),
    [id, track, askRefresh, reload, stepPress],
  );

  const addStep = useCallback(
    (title: string) =>
      track(async () => {
        try {
          const { value } = await saver.current.run(() => taskApi.addStep(id, { title, min_density: 0 }));
          setTask((t) => (t ? { ...t, steps: [...(t.steps ?? []), value] } : t));
          askRefresh();
        } catch (err) {
          console.error("Failed to add step:", err);
        }
      }),
    [id, track, askRefresh],
  );

  const deleteStep = useCallback(
    (stepId: string) =>
      stepPress(() =>
        track(async () => {
          try {
            await saver.current.run(() => taskApi.deleteStep(id, stepId));
            setTask((t) => (t ? { ...t, steps: (t.steps ?? []).filter((s) => s.id !== stepId) } : t));
            setUnsavedSteps(withStepEdit(unsavedStepsRef.current, stepId, null));
            askRefresh();
          } catch (err) {
            console.error("Failed to delete step:", err);
          }
        }),
      ),
    [id, track, askRefresh, stepPress, setUnsavedSteps],
  );

  const reorder = useCallback(
    async (visibleIds: string[]) => {
      const current = taskRef.current;
      if (!current || working || visibleIds.length <= 1) return;
      const plan = reorderVisibleSteps(current.steps ?? [], visibleIds);
      if (!plan) return;
      setTask({ ...current, steps: plan.steps });
      await track(async () => {
        try {
          const { value, latest } = await saver.current.run(async () => {
            await Promise.all(plan.changes.map((c) => taskApi.updateStep(id, c.stepId, { order: c.order })));
            return taskApi.get(id);
          });
          if (latest) setTask(shownFrom(value));
          askRefresh();
        } catch (err) {
          console.error("Failed to reorder steps:", err);
          setTask(current);
          await reload();
        }
      });
    },
    [id, working, track, askRefresh, reload, shownFrom],
  );

  const activate = useCallback(
    async (status: "active" | "in_progress"): Promise<boolean> =>
      (await taskPress(() => {
        setError(null);
        return track(async () => {
          try {
            const { value } = await saver.current.run(() => taskApi.update(id, { status }));
            setTask(shownFrom(value));
            askRefresh();
            return true;
          } catch (err) {
            console.error("Failed to activate task:", err);
            setError("activateFailed");
            return false;
          }
        });
      }, "activate")) ?? false,
    [id, track, askRefresh, taskPress, shownFrom],
  );

  const setDensity = useCallback(
    (density: number) => {
      if (!taskRef.current || taskRef.current.density === density) return;
      void saveFields({ density }, "Failed to update density:");
    },
    [saveFields],
  );

  // A press of one of the task's buttons: a toggle saved at once, or the manual breakdown.
  const saveFieldsOnPress = useCallback(
    (changes: Partial<Task>) => taskPress(() => saveFields(changes), `fields:${Object.keys(changes).sort().join(",")}`),
    [taskPress, saveFields],
  );
  const breakDownOnPress = useCallback(
    (density: number) => taskPress(() => breakDown(density, false), "breakDown"),
    [taskPress, breakDown],
  );

  return {
    task,
    aiMessage,
    loading,
    error,
    working,
    redecomposing,
    load,
    reload,
    saveFields,
    saveFieldsOnPress,
    served,
    refusedAt,
    unsaved,
    unsavedSteps,
    retryUnsaved,
    setDensity,
    breakDownOnPress,
    toggleStep,
    editStep,
    addStep,
    deleteStep,
    reorder,
    activate,
    askRefresh,
  };
}

export type TaskPageModel = ReturnType<typeof useTaskPage>;
export type { TaskStep };
