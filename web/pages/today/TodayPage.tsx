// "/today": the greeting, the hero with the next thing to do, the overdue alert, today's and
// tomorrow's timeline, or the whole task area as the text checklist.
import { Suspense, lazy, useCallback, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate, useSearchParams } from "react-router";
import { useTranslations } from "use-intl";
import { energyApi, taskApi } from "@/api";
import { toast } from "@/components/toast/store";
import { requestPageRefresh } from "@/lib/refresh/refreshFlags";
import { usePageRefreshRequest } from "@/lib/refresh/usePageRefreshRequest";
import { MainPageFrame } from "@/components/main-frame/MainPageFrame";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import { useAuth } from "@/lib/auth/AuthProvider";
import { TimelineSection, type TimelineSectionData, type TimelineTaskItem } from "@/components/timeline";
import { buildTaskPageHref } from "@/components/links/taskHref";
import { buildFocusHref, getTaskFocusPreview, getTaskFocusStepId } from "@/components/links/focusHref";
import {
  createContextFromTask,
  createPendingAction,
  createPromptOnlyPendingAction,
  handleTaskAiAssist,
} from "@/model/aiAssist";
import type { AiQuickAction } from "@/model/types";
import { useStoredLocaleSync } from "@/locale/hooks";
import { normalizeAppLocale } from "@/locale/locales";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { aiIndicatorOf } from "./aiIndicator";
import { AiWorkIndicator } from "./AiWorkIndicator";
import { greetingOf, statusLineOf } from "./greeting";
import { DefaultHero, EmptyHero, HeroSkeleton, StarterHero } from "./HeroNextAction";
import { RescheduleAlert } from "./RescheduleAlert";
import { ScheduleArrangeSlot, TodayTopbarSlot } from "./slots";
import type { ScheduleArrangeRequest } from "./arrange/ScheduleArrange";
import { buildStarterPrompt, starterTaskCount } from "./starterPrompt";
import { TodayModeSwitch, markedChoice, type ModeChoice } from "./TodayModeSwitch";
import { useLanguageChange } from "./useLanguageChange";
import { useTodayData } from "./useTodayData";
import {
  chooseTaskView,
  heroVariantOf,
  parseTaskView,
  taskAreaOf,
  taskViewHref,
  type HeroVariant,
  type TaskView,
} from "./view";

const TodayTextView = lazy(() => import("./text-view/TodayTextView").then((m) => ({ default: m.TodayTextView })));

const FAB_IDS = { mobile: "aiFabMobile", desktop: "aiFabDesktop" };

export function TodayPage() {
  const t = useTranslations("TodayPage");
  const tStarter = useTranslations("TodayStarterPrompt");
  const navigate = useNavigate();
  const location = useLocation();
  const [searchParams] = useSearchParams();
  const { user } = useAuth();
  const { data, loading, preferencesSettled, refresh, refreshTimeline, refreshAll, setStoredUiLocale } = useTodayData();
  const { changeLanguage, isLocaleUpdating } = useLanguageChange(setStoredUiLocale);

  // View and hero variant.
  const queryView = parseTaskView(searchParams.get("taskView"));
  const preference = data.preferences?.today_entry_view_preference;
  const view: TaskView = chooseTaskView(queryView, preference);
  const [pickedVariant, setPickedVariant] = useState<HeroVariant | null>(null);
  const variant: HeroVariant = pickedVariant ?? heroVariantOf(preference);
  useStoredLocaleSync(data.preferences?.ui_locale);

  const setView = useCallback(
    (next: TaskView) => navigate(taskViewHref(location.search, next), { replace: true, preventScrollReset: true }),
    [navigate, location.search],
  );

  // The text view's silent reload counter and the one-shot refresh flag.
  const [textRefreshToken, setTextRefreshToken] = useState(0);
  const viewRef = useRef(view);
  viewRef.current = view;
  const refreshAsFlagged = useCallback(() => {
    if (viewRef.current === "text") setTextRefreshToken((n) => n + 1);
    else void refreshTimeline();
  }, [refreshTimeline]);
  usePageRefreshRequest("today", refreshAsFlagged);

  // The assistant.
  const assistant = useAiHelperModalState({ onTasksChanged: refreshAsFlagged });
  const { openOn: openAssistant, openWithAction: openAssistantWithAction } = assistant;

  // The arrange dialog.
  const [arrange, setArrange] = useState<ScheduleArrangeRequest | null>(null);

  // Links.
  const openTaskPage = useCallback(
    (taskId: string, autoFocusTitle = false) =>
      navigate(buildTaskPageHref(taskId, { sourcePage: "today", autoFocusTitle })),
    [navigate],
  );
  const openTask = useCallback(
    (task: TimelineTaskItem, source: "today-task" | "hero-next-action") => {
      const stepId = getTaskFocusStepId(task);
      if (!stepId) {
        openTaskPage(task.id);
        return;
      }
      navigate(buildFocusHref(task.id, stepId, { source, ...getTaskFocusPreview(task) }));
    },
    [navigate, openTaskPage],
  );

  // Row actions: each waits for its request, then refreshes the timeline; a failure ends the row's
  // pending state and says that the change did not happen. One guard for every row: after a row is
  // completed or deleted the next one moves up under the pointer, and must not take the next press.
  const { run: rowWrite } = useOneAtATime();
  const rowAction = useCallback(
    (what: string, request: () => Promise<unknown>) =>
      rowWrite(() => request()).then(
        () => refreshTimeline(),
        (err) => {
          console.error(`Failed to ${what}:`, err);
          toast({
            variant: "destructive",
            title: t("rowActionFailed.title"),
            description: t("rowActionFailed.description"),
          });
        },
      ),
    [refreshTimeline, t, rowWrite],
  );
  const handlers = useMemo(
    () => ({
      onTaskClick: (task: TimelineTaskItem) => openTask(task, "today-task"),
      onEdit: (task: TimelineTaskItem) => openTaskPage(task.id, true),
      onTaskAiAssist: (task: TimelineTaskItem, chip?: AiQuickAction) =>
        handleTaskAiAssist({
          task,
          quickAction: chip,
          openAiHelper: openAssistant,
          openAiHelperWithAction: openAssistantWithAction,
          openDecomposeTask: (x) => openTaskPage(x.id),
          treatDraftAsDecompose: true,
        }),
      onToggleMustDoToday: (id: string, value: boolean) =>
        rowAction("update task", () => taskApi.update(id, { must_do_today: value })),
      onMarkInProgress: (id: string) => rowAction("update task", () => taskApi.update(id, { status: "in_progress" })),
      onComplete: (id: string) => rowAction("complete task", () => taskApi.complete(id)),
      onSnooze: (id: string, minutes: number) =>
        rowAction("snooze task", () => taskApi.snooze(id, { snooze_minutes: minutes })),
      onDelete: (id: string) => rowAction("delete task", () => taskApi.delete(id)),
    }),
    [openTask, openTaskPage, openAssistant, openAssistantWithAction, rowAction],
  );

  // One new task at a time: a second press while the first is being made would make another.
  const { run: oneAtATime } = useOneAtATime();
  const addTask = useCallback(
    () =>
      oneAtATime(async () => {
        try {
          const task = await taskApi.create({ title: t("newTaskTitle"), density: 1 });
          requestPageRefresh("today");
          openTaskPage(task.id, true);
        } catch (err) {
          console.error("Failed to create task:", err);
        }
      }),
    [t, openTaskPage, oneAtATime],
  );

  // Power mode: one change at a time, then everything is reloaded silently.
  const { run: energyWrite } = useOneAtATime();
  const toggleEnergy = useCallback(
    () =>
      energyWrite(async () => {
        try {
          const current = data.mode?.mode ?? "normal";
          await energyApi.setMode(current === "low" ? "normal" : "low");
          await refreshAll();
        } catch (err) {
          console.error("Failed to toggle energy mode:", err);
        }
      }),
    [data.mode, refreshAll, energyWrite],
  );

  // What the page shows.
  const today = data.today;
  const currentMva = today?.current_mva ?? null;
  const companionHref = currentMva ? "/companion?task=" + encodeURIComponent(currentMva.id) : "/companion";
  const area = taskAreaOf({
    queryView,
    preferenceSettled: preferencesSettled,
    view,
    loading,
    variant,
    hasCurrentMva: Boolean(currentMva),
  });

  const indicator = useMemo(() => {
    const ids = new Set<string>();
    for (const list of [today?.tasks, data.tomorrow?.tasks, data.overdue?.tasks])
      for (const task of list ?? []) ids.add(task.id);
    if (currentMva) ids.add(currentMva.id);
    return aiIndicatorOf(data.ai, ids, Date.now());
  }, [today, data.tomorrow, data.overdue, data.ai, currentMva]);

  const sections = useMemo<TimelineSectionData[]>(
    () => [
      {
        title: t("timeline.today"),
        date: today?.date ?? new Date().toISOString(),
        tasks: today?.tasks ?? [],
        task_count: today?.total ?? 0,
        is_collapsed: false,
      },
      {
        title: t("timeline.tomorrow"),
        date: data.tomorrow?.date ?? new Date().toISOString(),
        tasks: data.tomorrow?.tasks ?? [],
        task_count: data.tomorrow?.total ?? 0,
        is_collapsed: true,
      },
    ],
    [t, today, data.tomorrow],
  );

  const chooseMode = (choice: ModeChoice) => {
    if (choice === "text") {
      setView("text");
      return;
    }
    setPickedVariant(choice);
    setView("timeline");
  };
  const header = (
    <TodayModeSwitch marked={markedChoice(view, variant)} companionHref={companionHref} onChoose={chooseMode} />
  );

  const submitStarter = (text: string) => {
    const prompt = buildStarterPrompt((key) => tStarter(key), starterTaskCount(today), text);
    openAssistantWithAction(createPromptOnlyPendingAction(prompt, true, { source: "today_starter" }));
  };

  let hero;
  switch (area) {
    case "skeleton":
      hero = <HeroSkeleton />;
      break;
    case "text":
      hero = null;
      break;
    case "starter":
      hero = <StarterHero header={header} onSubmit={submitStarter} />;
      break;
    case "default":
      hero = (
        <DefaultHero
          header={header}
          mva={currentMva!}
          onStart={() => openTask(currentMva!, "hero-next-action")}
          onAskAi={() =>
            openAssistantWithAction(createPendingAction(createContextFromTask(currentMva!, "hero_quick_start")))
          }
          onBreakDown={() => openTaskPage(currentMva!.id)}
          onSnooze={() => rowAction("snooze task", () => taskApi.snooze(currentMva!.id, { snooze_minutes: 30 }))}
        />
      );
      break;
    case "empty":
      hero = <EmptyHero header={header} onOpenInbox={() => navigate("/inbox")} />;
      break;
  }

  const overdueCount = data.overdue?.count ?? 0;

  return (
    <MainPageFrame
      activeKey="today"
      fabIds={FAB_IDS}
      mainClassName="mx-auto w-full min-w-0 max-w-3xl flex-1 px-4 pb-28 pt-6 sm:px-6 md:pb-12 md:pt-10"
      adoptStoredLanguage={false}
      assistant={assistant}
      overlays={
        <ScheduleArrangeSlot
          request={arrange}
          onClose={() => setArrange(null)}
          refreshTodayAndOverdue={() => refresh(["today", "overdue"])}
          refreshToday={() => refresh(["today"])}
        />
      }
    >
      <h1 className="sr-only" data-testid="page-title">
        {t("timeline.today")}
      </h1>
      <TodayTopbarSlot
        greetingTitle={greetingOf((k) => t(k), data.energy?.time_slot, user?.display_name)}
        statusLabel={statusLineOf((k) => t(k), data.energy?.energy_level)}
        avatarUrl={user?.avatar_url}
        companionHref={companionHref}
        onEnergyToggle={toggleEnergy}
        uiLocale={data.preferences?.ui_locale ? normalizeAppLocale(data.preferences.ui_locale) : undefined}
        onLocaleChange={changeLanguage}
        isLocaleUpdating={isLocaleUpdating}
      />
      <div className="mt-4 space-y-4">
        {area === "text" ? (
          <>
            <div className="rounded-3xl border border-amber-100 bg-white px-4 py-3 dark:border-stone-800 dark:bg-stone-900">
              {header}
            </div>
            <div data-testid="today-text-view">
              <Suspense fallback={<HeroSkeleton />}>
                <TodayTextView onBack={() => setView("timeline")} refreshToken={textRefreshToken} />
              </Suspense>
            </div>
          </>
        ) : (
          <>
            {view === "timeline" && indicator ? <AiWorkIndicator indicator={indicator} /> : null}
            {hero}
            {view === "timeline" ? (
              <>
                <RescheduleAlert
                  count={overdueCount}
                  action={() =>
                    setArrange({
                      mode: "reschedule",
                      overdueTasks: data.overdue?.tasks ?? [],
                      todayTasks: today?.tasks ?? [],
                    })
                  }
                />
                <div className="pt-2">
                  <TimelineSection
                    sections={sections}
                    loading={loading}
                    onOpenTextMode={() => setView("text")}
                    onAddTask={addTask}
                    onOptimize={() =>
                      setArrange({ mode: "optimize", overdueTasks: [], todayTasks: today?.tasks ?? [] })
                    }
                    {...handlers}
                  />
                </div>
              </>
            ) : null}
          </>
        )}
      </div>
    </MainPageFrame>
  );
}
