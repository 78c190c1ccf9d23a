// Commands the assistant ran on a paired device, with their status and output.
import { useEffect, useState } from "react";
import clsx from "clsx";
import { ChevronDown, ChevronRight, Loader2 } from "lucide-react";
import { deviceApi } from "@/api";
import type { ChatArtifact } from "@/model/types";
import type { Translate } from "./chatRules";
import { formatLocalizedDateTime, NUMERIC_DATE_TIME } from "@/locale/format";

type DeviceRunArtifact = Extract<ChatArtifact, { artifact_type: "device_run" }>;

const STATUS_KEYS: Record<string, string> = {
  approval_required: "approvalRequired",
  running: "running",
  queued: "queued",
  completed: "completed",
  failed: "failed",
  canceled: "canceled",
  timed_out: "timedOut",
};
const PENDING = new Set(["approval_required", "running", "queued"]);

function statusLabel(status: string, t: Translate) {
  const key = STATUS_KEYS[status];
  return key ? t(`deviceRun.status.${key}`) : status;
}

function RunItem({ run, t, locale }: { run: DeviceRunArtifact; t: Translate; locale: string }) {
  const status = String(run.status ?? "");
  const [expanded, setExpanded] = useState(status === "failed" || status === "running" || status === "queued");
  const [fetched, setFetched] = useState<Record<string, unknown> | undefined>();
  const [querying, setQuerying] = useState(false);
  const [queryError, setQueryError] = useState<string | undefined>();
  const stdout = String((fetched?.stdout as string | undefined) ?? run.stdout ?? "").trim();
  const errorText = String(
    (fetched?.error_message as string | undefined) ?? run.error_message ?? run.stderr ?? "",
  ).trim();
  const canQuery = !!run.device_id && !!run.run_id;
  const expandable = !!(run.stdout || run.error_message || run.stderr) || canQuery;
  const approval = run.approval as { summary?: unknown } | undefined;
  const when = (v: unknown) =>
    typeof v === "string" && v ? (formatLocalizedDateTime(v, locale, NUMERIC_DATE_TIME) ?? v) : "—";

  const query = async () => {
    setQuerying(true);
    setQueryError(undefined);
    try {
      setFetched(
        (await deviceApi.getRun(String(run.device_id), String(run.run_id))) as unknown as Record<string, unknown>,
      );
    } catch (err) {
      setQueryError(err instanceof Error && err.message ? err.message : t("deviceRun.loadFailed"));
    } finally {
      setQuerying(false);
    }
  };

  return (
    <li className="rounded-lg border border-stone-200 bg-white/70 p-2 text-xs dark:border-stone-700 dark:bg-stone-900/40">
      <button
        type="button"
        className="flex w-full items-start gap-2 text-left"
        onClick={() => expandable && setExpanded((v) => !v)}
        aria-expanded={expanded}
      >
        {expandable ? (
          expanded ? (
            <ChevronDown className="mt-0.5 h-3 w-3 shrink-0" aria-hidden="true" />
          ) : (
            <ChevronRight className="mt-0.5 h-3 w-3 shrink-0" aria-hidden="true" />
          )
        ) : null}
        <span className="min-w-0 flex-1">
          <span className="block truncate font-medium">{run.title}</span>
          {run.summary ? <span className="block text-stone-500">{run.summary}</span> : null}
        </span>
        <span
          className={clsx(
            "shrink-0 rounded px-1.5 py-0.5",
            status === "failed"
              ? "bg-red-100 text-red-700"
              : status === "completed"
                ? "bg-emerald-100 text-emerald-700"
                : "bg-amber-100 text-amber-800",
          )}
        >
          {statusLabel(status, t)}
        </span>
      </button>
      {status === "approval_required" && typeof approval?.summary === "string" && approval.summary ? (
        <div className="mt-1 text-amber-700">{t("deviceRun.pendingApproval", { summary: approval.summary })}</div>
      ) : null}
      {expanded ? (
        <div className="mt-2 space-y-1">
          {stdout ? (
            <pre className="max-h-40 overflow-auto whitespace-pre-wrap rounded bg-stone-100 p-2 dark:bg-stone-800">
              {stdout}
            </pre>
          ) : null}
          {errorText ? (
            <pre className="max-h-40 overflow-auto whitespace-pre-wrap rounded bg-red-50 p-2 text-red-700 dark:bg-red-950/40">
              {errorText}
            </pre>
          ) : null}
          {fetched ? (
            <div className="text-stone-500">
              <div>
                {t("deviceRun.serverStatus")}: {statusLabel(String(fetched.status ?? ""), t)}
              </div>
              <div>
                {t("deviceRun.startedAt")}: {when(fetched.started_at)}
              </div>
              <div>
                {t("deviceRun.completedAt")}: {when(fetched.completed_at)}
              </div>
            </div>
          ) : null}
          {queryError ? <div className="text-red-600">{queryError}</div> : null}
          {canQuery ? (
            <button
              type="button"
              disabled={querying}
              onClick={query}
              className="rounded border border-stone-300 px-2 py-0.5 disabled:opacity-50 dark:border-stone-600"
            >
              {querying ? t("deviceRun.querying") : t("deviceRun.queryLatest")}
            </button>
          ) : null}
        </div>
      ) : null}
    </li>
  );
}

export function DeviceRunList({ artifacts, t, locale }: { artifacts: ChatArtifact[]; t: Translate; locale: string }) {
  const runs = artifacts.filter((a): a is DeviceRunArtifact => a.artifact_type === "device_run");
  const anyFailed = runs.some((r) => r.status === "failed");
  const anyPending = runs.some((r) => PENDING.has(String(r.status)));
  const [open, setOpen] = useState(anyFailed || anyPending);
  useEffect(() => {
    if (anyFailed || anyPending) setOpen(true);
  }, [anyFailed, anyPending]);
  if (runs.length === 0) return null;
  return (
    <div className="mt-2" data-testid="device-runs">
      <button
        type="button"
        onClick={() => setOpen((v) => !v)}
        className="flex items-center gap-2 text-xs font-medium text-stone-600 dark:text-stone-300"
        aria-expanded={open}
      >
        {anyPending ? <Loader2 className="h-3 w-3 animate-spin text-amber-500" aria-hidden="true" /> : null}
        {anyFailed ? <span className="h-2 w-2 rounded-full bg-red-500" aria-hidden="true" /> : null}
        {t("deviceRun.listTitle", { count: runs.length })}
      </button>
      {open ? (
        <ul className="mt-1 space-y-1">
          {runs.map((run, i) => (
            <RunItem key={String(run.run_id ?? i)} run={run} t={t} locale={locale} />
          ))}
        </ul>
      ) : null}
    </div>
  );
}
