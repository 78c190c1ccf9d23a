// "/task/{id}": one task, shaped before and while it is done.
import { useCallback, useEffect, useState } from "react";
import clsx from "clsx";
import { ArrowLeft } from "lucide-react";
import { useNavigate, useParams, useSearchParams } from "react-router";
import { useTranslations } from "use-intl";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import { JourneyTaskRecordPanel } from "@/components/journey-records/JourneyTaskRecordPanel";
import { handleTaskAiAssist } from "@/model/aiAssist";
import type { AiQuickAction, TaskStep } from "@/model/types";
import { DecomposeLoadingBanner } from "./DecomposeLoadingBanner";
import { TaskDecomposeView } from "./TaskDecomposeView";
import { sourcePageOf, useTaskPage } from "./useTaskPage";
import { Tab, TabList, tabIds } from "@/components/ui/Tabs";
import { journalEntry, journalReady } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";

function BackButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="inline-flex items-center gap-1.5 rounded-full px-2 py-1 text-sm text-stone-500 hover:text-stone-900 dark:text-stone-400 dark:hover:text-stone-100"
      data-testid="task-back"
    >
      <ArrowLeft className="h-4 w-4" aria-hidden /> {label}
    </button>
  );
}

function TaskDecomposeSkeleton({ onBack }: { onBack: () => void }) {
  const t = useTranslations("TaskDecomposeScreen");
  return (
    <div className="space-y-5" data-testid="task-skeleton">
      <BackButton label={t("back")} onClick={onBack} />
      <DecomposeLoadingBanner />
      <span className="inline-flex rounded-full bg-amber-100 px-2.5 py-0.5 text-xs font-semibold text-amber-800 dark:bg-amber-900/40 dark:text-amber-200">
        {t("badge")}
      </span>
      <div className="h-8 w-2/3 animate-pulse rounded-lg bg-stone-200 dark:bg-stone-800" />
      <p className="text-sm text-stone-500">{t("description")}</p>
      <ul className="space-y-2">
        {[0, 1, 2].map((i) => (
          <li key={i} className="h-14 animate-pulse rounded-2xl bg-white dark:bg-stone-900" />
        ))}
      </ul>
    </div>
  );
}

// The one panel the task's tabs show (the detail or the records).
const TASK_PANEL = "task-tab-panel";

export function TaskPage() {
  const t = useTranslations("TaskDecompose");
  const tScreen = useTranslations("TaskDecomposeScreen");
  const navigate = useNavigate();
  const { id = "" } = useParams();
  const [params] = useSearchParams();
  const source = sourcePageOf(params.get("from"));
  const autoFocusTitle = params.get("autoFocusTitle") === "1";
  const autoDecompose = params.get("autoDecompose") === "1";
  const model = useTaskPage(id, source, autoDecompose);
  const [tab, setTab] = useState<"detail" | "history">("detail");
  // A record typed and not saved when the program ended waits in the journal: the page opens on the
  // history, where its dialog opens again with it.
  const recordsShown = Boolean(model.task?.journey_id) || model.task?.task_type === "checkin";
  useEffect(() => {
    if (!recordsShown) return;
    let live = true;
    void journalReady().then(() => {
      if (live && journalEntry(journalKeys.taskRecord(id))) setTab("history");
    });
    return () => {
      live = false;
    };
  }, [recordsShown, id]);
  const assistant = useAiHelperModalState();

  const goBack = useCallback(() => {
    if (window.history.length > 1) navigate(-1);
    else navigate("/today");
  }, [navigate]);

  const onQuickAction = (step: TaskStep, action: AiQuickAction) => {
    if (!model.task) return;
    handleTaskAiAssist({
      task: model.task,
      step: { id: step.id, title: step.title, description: step.description ?? undefined },
      quickAction: action,
      openAiHelper: assistant.openOn,
      openAiHelperWithAction: assistant.openWithAction,
    });
  };

  let body;
  if (model.loading) body = <TaskDecomposeSkeleton onBack={goBack} />;
  else if (model.error)
    body = (
      <div
        className="flex min-h-[50vh] flex-col items-center justify-center gap-4 text-center"
        data-testid="task-error"
      >
        <p className="text-rose-600">{tScreen(`errors.${model.error}`)}</p>
        <button
          type="button"
          onClick={() => void model.load()}
          className="rounded-full bg-stone-900 px-5 py-2 text-sm font-medium text-white dark:bg-stone-100 dark:text-stone-900"
        >
          {tScreen("retry")}
        </button>
      </div>
    );
  else if (!model.task)
    body = (
      <p className="flex min-h-[50vh] items-center justify-center text-stone-500" data-testid="task-missing">
        {tScreen("missing")}
      </p>
    );
  else {
    const task = model.task;
    const hasRecords = recordsShown;
    const tabs = hasRecords ? (
      <TabList label={tScreen("tabsLabel")} className="flex gap-1 rounded-full bg-stone-100 p-1 dark:bg-stone-800">
        {(["detail", "history"] as const).map((key) => (
          <Tab
            key={key}
            id={tabIds("task", key).tab}
            controls={TASK_PANEL}
            selected={tab === key}
            data-testid={`task-tab-${key}`}
            onClick={() => setTab(key)}
            className={clsx(
              "flex-1 rounded-full px-3 py-1.5 text-sm font-medium",
              tab === key ? "bg-white shadow-sm dark:bg-stone-900" : "text-stone-600 dark:text-stone-300",
            )}
          >
            {tScreen(`tabs.${key}`)}
          </Tab>
        ))}
      </TabList>
    ) : null;
    const history =
      hasRecords && tab === "history" ? (
        <JourneyTaskRecordPanel
          task={task}
          onRecorded={async () => {
            model.askRefresh();
            await model.reload();
          }}
        />
      ) : null;
    body = (
      <div className="flex gap-8">
        <aside className="hidden w-28 shrink-0 md:block">
          <div className="sticky top-8">
            <BackButton label={t("back")} onClick={goBack} />
          </div>
        </aside>
        <TaskDecomposeView
          model={model}
          autoFocusTitle={autoFocusTitle}
          fromToday={source === "today"}
          tabs={tabs}
          tabPanel={hasRecords ? { id: TASK_PANEL, labelledBy: tabIds("task", tab).tab } : null}
          history={history}
          backControl={<BackButton label={t("back")} onClick={goBack} />}
          onSchedule={async () => {
            if (await model.activate("active")) goBack();
          }}
          onStart={async () => {
            if (await model.activate("in_progress")) navigate("/today");
          }}
          onQuickAction={onQuickAction}
        />
      </div>
    );
  }

  return (
    <div className="min-h-screen bg-stone-50/60 dark:bg-stone-950">
      {model.working ? (
        <div className="fixed inset-x-0 top-0 z-50 h-0.5 animate-pulse bg-amber-500" data-testid="task-working" />
      ) : null}
      <main className="mx-auto w-full max-w-4xl px-4 pb-6 pt-6 sm:px-6 md:pt-10">
        <h1 className="sr-only" data-testid="page-title">
          {model.task?.title ?? t("badge")}
        </h1>
        {body}
      </main>
      <AiHelperModal {...assistant.modalProps} />
    </div>
  );
}
