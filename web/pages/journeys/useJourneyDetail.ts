// The journey page's data: loading (a newer load wins), the stage shown, and the changes (journey
// and stage status, new and edited stages, new tasks), each reloading the journey once it is made.
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalDrop } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { journeysApi } from "@/api";
import { ApiError } from "@/api/ApiError";
import { buildTaskPageHref } from "@/components/links/taskHref";
import { selectStageAfterLoad, toggledJourneyStatus } from "@/components/journeys/journeyRules";
import type { Journey, JourneyStage, Task } from "@/model/types";
import {
  EMPTY_STAGE,
  emptyTask,
  newStage,
  newTask,
  stageChanges,
  stageFormOf,
  type StageForm,
  type TaskForm,
  type TaskKind,
} from "./forms";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

const apiMessage = (error: unknown, fallback: string) =>
  error instanceof ApiError && error.message ? error.message : fallback;

export type StageDialogMode = null | "create" | "edit";

/** A dialog's form as the journal keeps it: which dialog, for which stage, and what was typed. */
interface JournaledDialog<F> {
  mode: "create" | "edit";
  stageId: string | null;
  form: F;
}

export function useJourneyDetail(journeyId: string) {
  const t = useTranslations("JourneyDetail");
  const navigate = useNavigate();
  const [journey, setJourney] = useState<Journey | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [stageDialog, setStageDialog] = useState<StageDialogMode>(null);
  const [stageForm, setStageForm] = useState<StageForm>(EMPTY_STAGE);
  const [taskDialog, setTaskDialog] = useState<null | { stage: JourneyStage }>(null);
  const [taskForm, setTaskForm] = useState<TaskForm>(emptyTask("action"));
  // What is typed into a dialog is in the journal until it is saved; found as the page opens (the
  // dialog was open when the program ended), the dialog opens again with it, to be saved.
  const [stageOpenedWith, setStageOpenedWith] = useState<StageForm>(EMPTY_STAGE);
  const [taskOpenedWith, setTaskOpenedWith] = useState<TaskForm>(emptyTask("action"));
  const stageKey = journalKeys.journeyStageDialog(journeyId);
  const taskKey = journalKeys.journeyTaskDialog(journeyId);
  const loaded = journey !== null;
  const stageTyped = useMemo(
    () => (stageDialog ? { mode: stageDialog, stageId: selected, form: stageForm } : null),
    [stageDialog, selected, stageForm],
  );
  const stageServed = useMemo(
    () => (loaded ? { mode: stageDialog ?? ("create" as const), stageId: selected, form: stageOpenedWith } : undefined),
    [loaded, stageDialog, selected, stageOpenedWith],
  );
  useJournaledField<JournaledDialog<StageForm>>(loaded ? stageKey : null, stageTyped, stageServed, (entry) => {
    const found = entry.value;
    if (!found?.form || (found.mode !== "create" && found.mode !== "edit")) return;
    if (found.stageId) setSelected(found.stageId);
    setStageOpenedWith(found.mode === "edit" ? found.form : EMPTY_STAGE);
    setStageForm(found.form);
    setStageDialog(found.mode);
  });
  const taskStageId = taskDialog?.stage.id ?? null;
  const taskTyped = useMemo(
    () => (taskStageId ? { mode: "create" as const, stageId: taskStageId, form: taskForm } : null),
    [taskStageId, taskForm],
  );
  const taskServed = useMemo(
    () => (loaded ? { mode: "create" as const, stageId: taskStageId, form: taskOpenedWith } : undefined),
    [loaded, taskStageId, taskOpenedWith],
  );
  useJournaledField<JournaledDialog<TaskForm>>(loaded ? taskKey : null, taskTyped, taskServed, (entry) => {
    const found = entry.value;
    const stage = journey?.stages?.find((s) => s.id === found?.stageId);
    if (!found?.form || !stage) return;
    setTaskOpenedWith(emptyTask(found.form.taskType));
    setTaskForm(found.form);
    setTaskDialog({ stage });
  });
  const closeStageDialog = () => {
    setStageDialog(null);
    void journalDrop(stageKey);
  };
  const closeTaskDialog = () => {
    setTaskDialog(null);
    void journalDrop(taskKey);
  };
  const selectedRef = useRef<string | null>(null);
  selectedRef.current = selected;
  const generation = useRef(0);
  const tRef = useRef(t);
  tRef.current = t;

  const load = useCallback(async () => {
    const gen = ++generation.current;
    setLoading(true);
    setError(null);
    try {
      const reply = await journeysApi.get(journeyId);
      if (gen !== generation.current) return;
      setJourney(reply);
      setSelected(selectStageAfterLoad(reply.stages ?? [], selectedRef.current));
    } catch (e) {
      if (gen !== generation.current) return;
      console.error("Failed to load journey detail:", e);
      setError(tRef.current("loadError"));
    } finally {
      if (gen === generation.current) setLoading(false);
    }
  }, [journeyId]);

  useEffect(() => {
    void load();
  }, [load]);

  /** Runs one change under the busy flag; a failure is logged and shown. True when it went through. */
  // Every change of the journey is one press, one request: a double click sends nothing more.
  const { run: changeOnce } = useOneAtATime();
  const changeNow = async (run: () => Promise<void>, logText: string, message: (e: unknown) => string) => {
    setBusy(true);
    setError(null);
    try {
      await run();
      return true;
    } catch (e) {
      console.error(logText, e);
      setError(message(e));
      return false;
    } finally {
      setBusy(false);
    }
  };
  const change = async (run: () => Promise<void>, logText: string, message: (e: unknown) => string) =>
    (await changeOnce(() => changeNow(run, logText, message))) ?? false;

  const stages = journey?.stages ?? [];
  const shown = stages.find((s) => s.id === selected) ?? stages.find((s) => s.status === "active") ?? stages[0] ?? null;
  const openTask = (id: string) => navigate(buildTaskPageHref(id, { sourcePage: "inbox" }));

  const toggleStatus = () =>
    journey &&
    void change(
      async () => {
        await journeysApi.updateStatus(journey.id, toggledJourneyStatus(journey.status));
        await load();
      },
      "Failed to update journey status:",
      () => t("statusError"),
    );

  const setStageStatus = (status: string) =>
    shown &&
    void change(
      async () => {
        await journeysApi.updateStage(shown.id, { status });
        await load();
      },
      "Failed to update stage status:",
      () => t("stageStatusError"),
    );

  const openStageDialog = (mode: "create" | "edit") => {
    if (mode === "edit" && shown) {
      setSelected(shown.id);
      setStageForm(stageFormOf(shown));
      setStageOpenedWith(stageFormOf(shown));
    } else {
      setStageForm(EMPTY_STAGE);
      setStageOpenedWith(EMPTY_STAGE);
    }
    setStageDialog(mode);
  };

  const openTaskDialog = (stage: JourneyStage, kind: TaskKind) => {
    setTaskForm(emptyTask(kind));
    setTaskOpenedWith(emptyTask(kind));
    setTaskDialog({ stage });
  };

  const saveStage = async () => {
    if (!journey || busy) return;
    const editing = stageDialog === "edit" && shown;
    const body = editing ? stageChanges(stageForm) : newStage(stageForm);
    if (!body) return;
    const ok = await change(
      async () => {
        if (editing) await journeysApi.updateStage(shown.id, body);
        else await journeysApi.createStage(journey.id, body);
      },
      "Failed to create stage:",
      (err) => apiMessage(err, t("createStageError")),
    );
    if (ok) {
      void journalDrop(stageKey);
      setStageDialog(null);
      setStageForm(EMPTY_STAGE);
      await load();
    }
  };

  const saveTask = async () => {
    if (!taskDialog || busy) return;
    const body = newTask(taskForm);
    if (!body) return;
    let created: Task | null = null;
    const ok = await change(
      async () => {
        created = await journeysApi.createStageTask(taskDialog.stage.id, body);
      },
      "Failed to create stage task:",
      (err) => apiMessage(err, t("createTaskError")),
    );
    if (ok) {
      void journalDrop(taskKey);
      setTaskDialog(null);
      setTaskForm(emptyTask("action"));
      await load();
      if (created) openTask((created as Task).id);
    }
  };

  return {
    journey,
    loading,
    error,
    busy,
    stages,
    shown,
    select: setSelected,
    openTask,
    toggleStatus,
    setStageStatus,
    stageDialog,
    stageForm,
    setStageForm,
    openStageDialog,
    closeStageDialog,
    saveStage,
    taskDialog,
    taskForm,
    setTaskForm,
    openTaskDialog,
    closeTaskDialog,
    saveTask,
  };
}
