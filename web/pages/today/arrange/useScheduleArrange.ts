// The arrange dialog's state: dry-run previews guarded by a generation counter, then the confirmed
// times sent back.
import { useCallback, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { tasksApi } from "@/api";
import type { TimelineTaskItem } from "@/components/timeline";
import type { OverdueItem } from "../rowReuse";
import { runtimeTimeZone } from "../useTodayData";
import {
  confirmedTasksOf,
  localOptimizeList,
  localRescheduleList,
  rescheduleMessageKey,
  type ArrangeMode,
  type ArrangePhase,
} from "./arrangeRules";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

export interface ArrangeState {
  open: boolean;
  mode: ArrangeMode;
  phase: ArrangePhase;
  message: string | null;
  suggestions: string[] | null;
  tasks: TimelineTaskItem[];
  overdueIds: string[] | null;
  includeToday: boolean;
}

const CLOSED: ArrangeState = {
  open: false,
  mode: "reschedule",
  phase: "idle",
  message: null,
  suggestions: null,
  tasks: [],
  overdueIds: null,
  includeToday: false,
};

function textList(value: unknown): string[] | null {
  return Array.isArray(value) ? value.filter((s): s is string => typeof s === "string") : null;
}

export function useScheduleArrange(refreshTodayAndOverdue: () => Promise<void>, refreshToday: () => Promise<void>) {
  const t = useTranslations("TodayPage");
  const [state, setState] = useState<ArrangeState>(CLOSED);
  const generation = useRef(0);
  const stateRef = useRef(state);
  stateRef.current = state;
  const sources = useRef<{ overdue: OverdueItem[]; today: TimelineTaskItem[] }>({ overdue: [], today: [] });

  const previewReschedule = useCallback(
    async (overdue: OverdueItem[], today: TimelineTaskItem[], includeToday: boolean) => {
      if (overdue.length === 0) return;
      sources.current = { overdue, today };
      const gen = ++generation.current;
      const local = localRescheduleList(overdue, today, includeToday, t("taskTimeLabel.overdue"));
      const m = rescheduleMessageKey(local.length, includeToday);
      const message = m.count === undefined ? t(m.key) : t(m.key, { count: m.count });
      const ids = overdue.map((o) => o.id);
      setState({
        open: true,
        mode: "reschedule",
        phase: "previewing",
        message,
        suggestions: null,
        tasks: local,
        overdueIds: ids,
        includeToday,
      });
      try {
        const reply = await tasksApi.reschedule(
          { task_ids: ids, dry_run: true, include_today_tasks: includeToday },
          runtimeTimeZone(),
        );
        if (gen !== generation.current) return;
        const preview = (reply?.preview_tasks ?? []) as unknown as TimelineTaskItem[];
        setState((s) => ({
          ...s,
          tasks: preview.length ? preview : local,
          message: reply?.message || message,
          phase: "ready",
        }));
      } catch (err) {
        if (gen !== generation.current) return;
        console.error("Failed to preview reschedule:", err);
        setState((s) => ({ ...s, tasks: [], message: t("arrange.reschedule.error"), phase: "idle" }));
      }
    },
    [t],
  );

  const previewOptimize = useCallback(
    async (today: TimelineTaskItem[]) => {
      const gen = ++generation.current;
      const local = localOptimizeList(today);
      const message =
        local.length === 0 ? t("arrange.optimize.empty") : t("arrange.optimize.ready", { count: local.length });
      setState({
        open: true,
        mode: "optimize",
        phase: "previewing",
        message,
        suggestions: null,
        tasks: local,
        overdueIds: null,
        includeToday: false,
      });
      try {
        const reply = await tasksApi.optimize({ dry_run: true }, runtimeTimeZone());
        if (gen !== generation.current) return;
        const preview = (reply?.preview_tasks ?? []) as unknown as TimelineTaskItem[];
        setState((s) => ({
          ...s,
          message: reply?.message || message,
          suggestions: textList(reply?.suggestions),
          tasks: preview.length ? preview : local,
          phase: "ready",
        }));
      } catch (err) {
        if (gen !== generation.current) return;
        console.error("Failed to preview optimize:", err);
        setState((s) => ({ ...s, message: t("arrange.optimize.error"), suggestions: null, tasks: [], phase: "idle" }));
      }
    },
    [t],
  );

  const setIncludeToday = useCallback(
    (value: boolean) => {
      if (!stateRef.current.overdueIds) return;
      void previewReschedule(sources.current.overdue, sources.current.today, value);
    },
    [previewReschedule],
  );

  const close = useCallback(() => {
    if (stateRef.current.phase === "applying") return false;
    generation.current++;
    setState(CLOSED);
    return true;
  }, []);

  const { run: confirmOnce } = useOneAtATime();
  const confirmNow = useCallback(async () => {
    const s = stateRef.current;
    if (s.phase !== "ready") return false;
    const confirmed = confirmedTasksOf(s.tasks);
    if (confirmed.length === 0) return false;
    setState((x) => ({ ...x, phase: "applying" }));
    stateRef.current = { ...s, phase: "applying" };
    try {
      if (s.mode === "reschedule") {
        await tasksApi.reschedule(
          { task_ids: s.overdueIds ?? [], include_today_tasks: s.includeToday, confirmed_tasks: confirmed },
          runtimeTimeZone(),
        );
        await refreshTodayAndOverdue();
      } else {
        await tasksApi.optimize({ confirmed_tasks: confirmed }, runtimeTimeZone());
        await refreshToday();
      }
      generation.current++;
      setState(CLOSED);
      return true;
    } catch (err) {
      console.error("Failed to apply arrange action:", err);
      setState((x) => ({ ...x, phase: "ready" }));
      return false;
    }
  }, [refreshToday, refreshTodayAndOverdue]);
  // The plan is applied once per press of its confirm button.
  const confirm = useCallback(async () => (await confirmOnce(() => confirmNow())) ?? false, [confirmOnce, confirmNow]);

  return { state, previewReschedule, previewOptimize, setIncludeToday, close, confirm };
}
