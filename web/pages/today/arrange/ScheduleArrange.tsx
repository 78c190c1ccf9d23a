// Opens the arrange dialog for each request the Today page makes and runs its previews.
import { useEffect } from "react";
import type { TimelineTaskItem } from "@/components/timeline";
import type { OverdueItem } from "../rowReuse";
import { ScheduleArrangeModal } from "./ScheduleArrangeModal";
import { useScheduleArrange } from "./useScheduleArrange";

export interface ScheduleArrangeRequest {
  mode: "reschedule" | "optimize";
  overdueTasks: OverdueItem[];
  todayTasks: TimelineTaskItem[];
}

export function ScheduleArrange({
  request,
  onClose,
  refreshTodayAndOverdue,
  refreshToday,
}: {
  request: ScheduleArrangeRequest | null;
  onClose: () => void;
  refreshTodayAndOverdue: () => Promise<void>;
  refreshToday: () => Promise<void>;
}) {
  const arrange = useScheduleArrange(refreshTodayAndOverdue, refreshToday);
  const { previewReschedule, previewOptimize } = arrange;

  useEffect(() => {
    if (!request) return;
    if (request.mode === "reschedule") {
      if (request.overdueTasks.length === 0) onClose();
      else void previewReschedule(request.overdueTasks, request.todayTasks, false);
    } else {
      void previewOptimize(request.todayTasks);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new request object is a new opening; nothing else opens it again
  }, [request]);

  const { state } = arrange;
  return (
    <ScheduleArrangeModal
      open={state.open}
      mode={state.mode}
      message={state.message}
      suggestions={state.suggestions}
      tasks={state.tasks}
      previewing={state.phase === "previewing"}
      applying={state.phase === "applying"}
      includeTodayTasks={state.includeToday}
      onIncludeTodayTasksChange={arrange.setIncludeToday}
      onClose={() => {
        if (arrange.close()) onClose();
      }}
      onConfirm={() => {
        void arrange.confirm().then((done) => {
          if (done) onClose();
        });
      }}
    />
  );
}
