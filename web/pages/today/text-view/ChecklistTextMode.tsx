// The Today page's text view: today's and tomorrow's tasks as one editable checklist.
import { lazy, Suspense, useCallback, useMemo, type ReactNode } from "react";
import { useTranslations } from "use-intl";
import { ArrowLeft, RefreshCw } from "lucide-react";
import clsx from "clsx";
import { DIAGNOSTIC_MESSAGE_KEYS, type DiagnosticCode, type HeaderLabels } from "../checklist";
import { ChecklistConflictDialog } from "./ChecklistConflictDialog";
import { statusBarLabelKey, syncState, workspaceLabelKey, type SyncInputs } from "./syncStatus";
import { defaultChecklistApi, type ChecklistApi } from "./checklistApi";
import { useChecklistTextMode } from "./useChecklistTextMode";

// The editor library loads only when the text view is shown.
const ChecklistTextEditor = lazy(() => import("./ChecklistTextEditor"));

export interface ChecklistTextModeProps {
  onBack: () => void;
  refreshToken: number;
  /** Where the tasks come from; the cloud service unless a test gives another. */
  api?: ChecklistApi;
}

function Notice({ tone, children, testId }: { tone: "info" | "warn" | "error"; children: ReactNode; testId?: string }) {
  return (
    <div
      data-testid={testId}
      className={clsx(
        "rounded-2xl border px-4 py-3 text-sm",
        tone === "info" &&
          "border-stone-200 bg-stone-50 text-stone-700 dark:border-stone-700 dark:bg-stone-800/60 dark:text-stone-200",
        tone === "warn" &&
          "border-amber-200 bg-amber-50 text-amber-900 dark:border-amber-900 dark:bg-amber-950/40 dark:text-amber-200",
        tone === "error" &&
          "border-red-200 bg-red-50 text-red-800 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200",
      )}
    >
      {children}
    </div>
  );
}

function NoticeButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="mt-2 rounded-lg bg-white px-3 py-1 text-sm font-medium shadow-sm dark:bg-stone-800"
    >
      {children}
    </button>
  );
}

const SYNC_DOT: Record<string, string> = {
  synced: "bg-emerald-500",
  syncing: "bg-sky-500 animate-pulse",
  dirty: "bg-amber-500",
  error: "bg-red-500",
};

export function ChecklistTextMode({ onBack, refreshToken, api = defaultChecklistApi }: ChecklistTextModeProps) {
  const t = useTranslations("TodayPage.textMode");
  const todayLabel = t("sectionHeaders.today");
  const tomorrowLabel = t("sectionHeaders.tomorrow");
  const labels: HeaderLabels = useMemo(
    () => ({ today: todayLabel, tomorrow: tomorrowLabel }),
    [todayLabel, tomorrowLabel],
  );
  const describe = useCallback(
    (code: DiagnosticCode) => t(DIAGNOSTIC_MESSAGE_KEYS[code].replace("TodayPage.textMode.", "")),
    [t],
  );
  const view = useChecklistTextMode({ api, labels, describe, refreshToken });

  const inputs: SyncInputs = {
    loadFailed: view.loadFailed,
    loading: view.loading,
    refreshing: view.refreshing,
    saveState: view.saveState,
    hasConflict: view.conflict !== null,
    draftDiffers: view.draftDiffers,
  };
  const state = syncState(inputs);
  const hasItems = view.baseDoc?.lines.some((l) => l.nodeId !== null) ?? false;

  return (
    <section className="space-y-3" data-testid="checklist-text-mode" data-save-state={view.saveState}>
      <div className="flex flex-wrap items-center gap-2">
        <button
          type="button"
          onClick={onBack}
          className="inline-flex items-center gap-1.5 rounded-xl px-3 py-2 text-sm font-medium text-stone-600 hover:bg-stone-100 dark:text-stone-300 dark:hover:bg-stone-800"
        >
          <ArrowLeft className="h-4 w-4" />
          {t("backToTimeline")}
        </button>
        <span className="rounded-full bg-amber-100 px-3 py-1 text-sm font-semibold text-amber-900 dark:bg-amber-900/40 dark:text-amber-100">
          {t("taskTab")}
        </span>
        <span
          className="ml-auto inline-flex items-center gap-2 text-sm text-stone-500 dark:text-stone-400"
          data-testid="checklist-sync-label"
          data-sync-state={state}
        >
          <span className={clsx("h-2 w-2 rounded-full", SYNC_DOT[state])} />
          {t(workspaceLabelKey(inputs))}
        </span>
        <button
          type="button"
          onClick={view.refresh}
          disabled={view.loading || view.refreshing}
          aria-label={t("refresh")}
          title={t("refresh")}
          className="rounded-xl p-2 text-stone-600 hover:bg-stone-100 disabled:opacity-50 dark:text-stone-300 dark:hover:bg-stone-800"
        >
          <RefreshCw className={clsx("h-4 w-4", view.refreshing && "animate-spin")} />
        </button>
      </div>

      {view.loading && !view.snapshot ? (
        <Notice tone="info" testId="checklist-loading">
          <p className="font-medium">{t("loadingTitle")}</p>
          <p>{t("loadingDescription")}</p>
        </Notice>
      ) : null}
      {view.loadFailed && !view.snapshot ? (
        <Notice tone="error">
          <p className="font-medium">{t("errorTitle")}</p>
          <p>{t("errorDescription")}</p>
          <NoticeButton onClick={view.refresh}>{t("retry")}</NoticeButton>
        </Notice>
      ) : null}
      {view.loadFailed && view.snapshot ? <Notice tone="warn">{t("staleWarning")}</Notice> : null}
      {view.saveState === "retryable_error" ? (
        <Notice tone="error" testId="checklist-save-error">
          <p>{t("saveErrorDescription")}</p>
          <NoticeButton onClick={view.retrySave}>{t("retry")}</NoticeButton>
        </Notice>
      ) : null}
      {view.restored ? <Notice tone="info">{t("restoredDraftDescription")}</Notice> : null}
      {view.conflict ? (
        <Notice tone="warn" testId="checklist-conflict-notice">
          <p>{view.conflict.reason === "conflict" ? t("conflictDescription") : t("remoteUpdateDescription")}</p>
          {view.conflict.conflict?.message ? <p className="mt-1 opacity-80">{view.conflict.conflict.message}</p> : null}
          <NoticeButton onClick={view.openDialog}>{t("resolveConflict")}</NoticeButton>
        </Notice>
      ) : null}
      {view.diagnostics.length > 0 ? (
        <Notice tone="error" testId="checklist-diagnostics">
          <p className="font-medium">{t("invalidDraftDescription")}</p>
          <ul className="mt-1 space-y-0.5">
            {view.diagnostics.map((d) => (
              <li key={`${d.lineNumber}-${d.code}-${d.fromOffset}-${d.toOffset}`}>
                {t("validation.lineIssue", { line: d.lineNumber, message: d.message })}
              </li>
            ))}
          </ul>
        </Notice>
      ) : null}
      {view.baseDoc && !hasItems ? (
        <Notice tone="info">
          <p className="font-medium">{t("emptyTitle")}</p>
          <p>{t("emptyDescription")}</p>
        </Notice>
      ) : null}

      {view.snapshot && view.baseDoc ? (
        <Suspense fallback={<div className="min-h-[320px] animate-pulse rounded-2xl bg-stone-100 dark:bg-stone-800" />}>
          <ChecklistTextEditor
            text={view.text}
            labels={labels}
            diagnostics={view.diagnostics}
            diagnosticsText={view.diagnosticsText}
            syncLabel={t(statusBarLabelKey(inputs))}
            onChange={view.setText}
            onSaveNow={view.saveNow}
          />
        </Suspense>
      ) : null}

      <ChecklistConflictDialog
        open={view.dialogOpen}
        conflict={view.conflict}
        draftText={view.text}
        onClose={view.closeDialog}
        onReplaceWithLatest={view.replaceWithLatest}
      />
    </section>
  );
}
