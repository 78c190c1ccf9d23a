import { useState, type ReactNode } from "react";
import clsx from "clsx";
import { ChevronDown, ChevronRight, Monitor, RefreshCw } from "lucide-react";
import { useLocale, useTranslations } from "use-intl";
import type { DeviceRun, PairedDevice } from "@/model/types";
import type { LocalApproval, LocalRunHistoryItem } from "@/native/localAgentTypes";
import { Badge, Button, Notice, Panel, TextField, tone } from "../ui";
import { RUN_KIND_LABELS, RUN_STATUS_LABELS, requestDetails, runTitle, type RequestOrigin } from "./requestDetails";
import { ShownValue, type ReadWhole } from "./ShownValue";
import { shortText } from "./longText";
import { shownText } from "./shownText";
import { readLocalApproval, readLocalRun } from "@/native/localAgent";
import type { LocalRuntimeMonitor } from "./useLocalRuntimeMonitor";
import { formatLocalizedDateTime, NUMERIC_DATE_TIME } from "@/locale/format";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

type T = ReturnType<typeof useTranslations<"LocalRuntime">>;

const DEVICE_STATUSES = ["online", "offline", "pairing", "error"] as const;

function formatTime(value: string | null | undefined, locale: string): string | undefined {
  if (!value) return undefined;
  return formatLocalizedDateTime(value, locale, NUMERIC_DATE_TIME) ?? value;
}

function kindLabel(t: T, kind: string | null | undefined): string {
  if (!kind) return t("deviceManagement.runKind.unknown");
  const key = RUN_KIND_LABELS[kind];
  return key ? t(`deviceManagement.runKind.${key}` as "deviceManagement.runKind.command") : shownText(shortText(kind));
}

/** A request as read whole by its record's id: its kind and payload. */
type WholeRequest = { runType: string | null | undefined; payload: unknown };

// Readers of the whole of what this computer's agent service listed bounded, by the record's id.
const wholeApproval = (id: string) => () => readLocalApproval(id);
const wholeRun = (id: string) => () => readLocalRun(id);

/** A reader of one text of a record read whole. */
function wholeText<R>(read: () => Promise<R>, pick: (record: R) => string | null | undefined): ReadWhole {
  return async () => pick(await read()) ?? undefined;
}

function StatusBadge({ t, status }: { t: T; status: string | null | undefined }) {
  const key = status ? RUN_STATUS_LABELS[status] : undefined;
  const label = key
    ? t(`deviceManagement.runStatus.${key}` as "deviceManagement.runStatus.queued")
    : shortText(status ?? "");
  const cls =
    status === "completed"
      ? tone.green
      : status === "failed"
        ? tone.red
        : status === "approval_required"
          ? tone.amber
          : status === "running"
            ? tone.sky
            : tone.neutral;
  return <Badge className={cls}>{label}</Badge>;
}

function Details({
  t,
  runType,
  payload,
  origin = "local",
  readWhole,
}: {
  t: T;
  runType: string | null | undefined;
  payload: unknown;
  origin?: RequestOrigin;
  /** The request whole, when the list carried it bounded. */
  readWhole?: () => Promise<WholeRequest>;
}) {
  const details = requestDetails(runType, payload, origin);
  const wholeDetail =
    (label: string): ReadWhole =>
    async () => {
      if (!readWhole) return undefined;
      const whole = await readWhole();
      const found = requestDetails(whole.runType, whole.payload, origin).find((d) => d.label === label);
      return typeof found?.value === "string" ? found.value : undefined;
    };
  if (!details.length) return null;
  return (
    <dl className="mt-2 grid gap-1 text-xs sm:grid-cols-[max-content_1fr] sm:gap-x-3">
      {details.map((d, i) => (
        <div key={i} className="contents">
          <dt className="text-stone-500">
            {t(`deviceManagement.requestDetail.${d.label}` as "deviceManagement.requestDetail.command")}
          </dt>
          <dd className="min-w-0" data-testid={`detail-${d.label}`}>
            {typeof d.value === "string" ? (
              <ShownValue
                text={d.value}
                mono={d.mono}
                readWhole={readWhole ? wholeDetail(d.label) : undefined}
                className={
                  d.mono
                    ? "block whitespace-pre-wrap break-all rounded bg-stone-100 px-1.5 py-0.5 font-mono dark:bg-stone-800"
                    : undefined
                }
              />
            ) : (
              t(`deviceManagement.requestDetail.${d.value.key}` as "deviceManagement.requestDetail.yes", d.value.values)
            )}
          </dd>
        </div>
      ))}
    </dl>
  );
}

function RunCard({ children, testId }: { children: ReactNode; testId?: string }) {
  return (
    <li
      data-testid={testId}
      className="rounded-xl border border-stone-200 bg-white/70 p-3 dark:border-stone-700 dark:bg-stone-900/60"
    >
      {children}
    </li>
  );
}

function ErrorLines({
  error,
  stderr,
  readWhole,
}: {
  error?: string | null;
  stderr?: string | null;
  readWhole?: () => Promise<{ error_message?: string | null; stderr?: string | null }>;
}) {
  return (
    <>
      {error ? (
        <p className="mt-2 break-words text-xs text-red-700 dark:text-red-300">
          <ShownValue
            text={error}
            mono={false}
            readWhole={readWhole ? wholeText(readWhole, (r) => r.error_message) : undefined}
          />
        </p>
      ) : null}
      {stderr ? (
        <pre className="mt-2 max-h-32 overflow-auto whitespace-pre-wrap break-all rounded bg-stone-100 p-2 font-mono text-xs dark:bg-stone-800">
          <ShownValue
            text={stderr}
            mono={false}
            readWhole={readWhole ? wholeText(readWhole, (r) => r.stderr) : undefined}
          />
        </pre>
      ) : null}
    </>
  );
}

/** A card's title: a run's summary (bounded, as every text of a card) or its kind's label. */
function CardTitle({ text, readWhole }: { text: string; readWhole?: ReadWhole }) {
  return (
    <p className="min-w-0 break-words text-sm font-medium" data-testid="card-title">
      <ShownValue text={text} mono={false} readWhole={readWhole} />
    </p>
  );
}

/** The kind, source and times under a run's title, joined by dots; missing parts are left out. */
function MetaLine({ parts }: { parts: Array<string | null | undefined> }) {
  return (
    <p className="text-xs text-stone-500">
      {parts
        .filter((p): p is string => Boolean(p))
        .map((p) => shortText(p))
        .join(" · ")}
    </p>
  );
}

function serverRunTitle(t: T, run: DeviceRun): string {
  return runTitle(run.response_payload?.approval?.summary, run.run_type) ?? kindLabel(t, run.run_type);
}

/** The cards of a section, or `emptyText` in their place when `empty`. */
function CardList({ empty, emptyText, children }: { empty: boolean; emptyText: string; children: ReactNode }) {
  return empty ? <p className="text-sm text-stone-500">{emptyText}</p> : <ul className="space-y-2">{children}</ul>;
}

/** Approve and deny for one waiting request; both are disabled while any decision is being sent. */
function DecisionButtons({
  disabled,
  approveLabel,
  denyLabel,
  onDecide,
}: {
  disabled: boolean;
  approveLabel: string;
  denyLabel: string;
  onDecide: (decision: "approve" | "deny") => void;
}) {
  return (
    <div className="mt-2 flex flex-wrap gap-2">
      <Button variant="primary" disabled={disabled} onClick={() => onDecide("approve")}>
        {approveLabel}
      </Button>
      <Button variant="danger" disabled={disabled} onClick={() => onDecide("deny")}>
        {denyLabel}
      </Button>
    </div>
  );
}

/** Runs the server recorded for a device, newest first: title, status, `meta`, request details, errors and `actions`. */
function ServerRunList({
  t,
  runs,
  emptyText,
  meta,
  showStderr,
  actions,
}: {
  t: T;
  runs: DeviceRun[];
  emptyText: string;
  meta: (run: DeviceRun) => Array<string | null | undefined>;
  showStderr?: boolean;
  actions?: (run: DeviceRun) => ReactNode;
}) {
  return (
    <CardList empty={runs.length === 0} emptyText={emptyText}>
      {runs.map((run) => (
        <RunCard key={run.id} testId="server-run">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <CardTitle text={serverRunTitle(t, run)} />
            <StatusBadge t={t} status={run.status} />
          </div>
          <MetaLine parts={meta(run)} />
          <Details t={t} runType={run.run_type} payload={run.request_payload} origin="cloud" />
          <ErrorLines error={run.error_message} stderr={showStderr ? run.stderr : undefined} />
          {actions?.(run)}
        </RunCard>
      ))}
    </CardList>
  );
}

function Collapsible({ title, loading, t, children }: { title: string; loading?: boolean; t: T; children: ReactNode }) {
  const [open, setOpen] = useState(true);
  return (
    <div className="space-y-2">
      <button
        type="button"
        className="flex items-center gap-1 text-sm font-semibold"
        onClick={() => setOpen(!open)}
        aria-expanded={open}
      >
        {open ? <ChevronDown className="h-4 w-4" /> : <ChevronRight className="h-4 w-4" />}
        {title}
        {loading ? (
          <span className="ml-2 text-xs font-normal text-stone-500">{t("deviceManagement.loading")}</span>
        ) : null}
      </button>
      {open ? <div className="space-y-2 pl-5">{children}</div> : null}
    </div>
  );
}

export function DeviceManagementSection(props: {
  devices: PairedDevice[];
  deviceRunsById: Record<string, DeviceRun[]>;
  localMonitor: LocalRuntimeMonitor | null;
  onRename: (id: string, name: string) => Promise<void>;
  onDelete: (id: string) => Promise<void>;
  onLoadRuns: (id: string) => Promise<void>;
  onResolveRunApproval: (deviceId: string, runId: string, decision: "approve" | "deny") => Promise<void>;
  onResolveLocalApproval: (approvalId: string, decision: "approve" | "deny") => Promise<void>;
  onRefresh: () => void;
  isRefreshing: boolean;
  loadingRunsDeviceId: string | null;
  busyRunApprovalId: string | null;
}) {
  const t = useTranslations("LocalRuntime");
  const locale = useLocale();
  const [openId, setOpenId] = useState<string | null>(null);
  const [editing, setEditing] = useState<{ id: string; name: string } | null>(null);
  // One rename at a time: a second press of "Save name" while the first runs sends nothing.
  const renaming = useOneAtATime();
  const monitor = props.localMonitor;
  const quiet = (p: Promise<unknown>) => void p.catch(() => undefined);

  const toggle = (id: string) => {
    if (openId === id) setOpenId(null);
    else {
      setOpenId(id);
      quiet(props.onLoadRuns(id));
    }
  };

  const serverRunButtons = (deviceId: string, run: DeviceRun) =>
    run.status === "approval_required" ? (
      <DecisionButtons
        disabled={props.busyRunApprovalId !== null}
        approveLabel={
          props.busyRunApprovalId === run.id
            ? t("deviceManagement.approvals.submitting")
            : t("deviceManagement.approvals.approveExecution")
        }
        denyLabel={t("deviceManagement.approvals.denyExecution")}
        onDecide={(decision) => quiet(props.onResolveRunApproval(deviceId, run.id, decision))}
      />
    ) : null;

  const localApprovalCard = (a: LocalApproval) => (
    <RunCard key={a.id} testId="local-approval">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <CardTitle
          text={runTitle(a.summary, a.kind) ?? kindLabel(t, a.kind)}
          readWhole={wholeText(wholeApproval(a.id), (w) => runTitle(w.summary, w.kind))}
        />
        <Badge>{kindLabel(t, a.kind)}</Badge>
      </div>
      <p className="text-xs text-stone-500">{formatTime(a.created_at, locale)}</p>
      <Details
        t={t}
        runType={a.kind}
        payload={a.payload}
        readWhole={async () => {
          const whole = await readLocalApproval(a.id);
          return { runType: whole.kind, payload: whole.payload };
        }}
      />
      <DecisionButtons
        disabled={monitor?.busyApprovalId != null}
        approveLabel={
          monitor?.busyApprovalId === a.id
            ? t("deviceManagement.approvals.processing")
            : t("deviceManagement.approvals.approve")
        }
        denyLabel={t("deviceManagement.approvals.deny")}
        onDecide={(decision) => quiet(props.onResolveLocalApproval(a.id, decision))}
      />
    </RunCard>
  );

  const localRunCard = (r: LocalRunHistoryItem) => (
    <RunCard key={r.id} testId="local-run">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <CardTitle
          text={runTitle(r.summary, r.run_type) ?? kindLabel(t, r.run_type)}
          readWhole={wholeText(wholeRun(r.id), (w) => runTitle(w.summary, w.run_type))}
        />
        <StatusBadge t={t} status={r.status} />
      </div>
      <MetaLine parts={[kindLabel(t, r.run_type), r.source, formatTime(r.started_at, locale)]} />
      <Details
        t={t}
        runType={r.run_type}
        payload={r.request_payload}
        readWhole={async () => {
          const whole = await readLocalRun(r.id);
          return { runType: whole.run_type, payload: whole.request_payload };
        }}
      />
      <ErrorLines error={r.error_message} stderr={r.stderr} readWhole={wholeRun(r.id)} />
    </RunCard>
  );

  const renderOpened = (device: PairedDevice) => {
    const runs = props.deviceRunsById[device.id] ?? [];
    const runsLoading = props.loadingRunsDeviceId === device.id;
    const isLocal = Boolean(monitor?.deviceId && monitor.deviceId === device.id);
    if (isLocal && monitor) {
      const monitorNotice = monitor.loadError ? (
        <Notice kind="error">{monitor.loadError}</Notice>
      ) : monitor.warning ? (
        <Notice kind="warning">{t(`deviceManagement.${monitor.warning}`)}</Notice>
      ) : null;
      // A list that could not be read says so, with a way to read it again; it is never shown as empty.
      const readFailed = (list: "approvals" | "runs") => (
        <div className="space-y-2" data-testid={`local-${list}-unread`}>
          <Notice kind="error">{t(`deviceManagement.readFailed.${list}`)}</Notice>
          <Button disabled={monitor.loading} onClick={() => void monitor.refresh()}>
            {t("deviceManagement.readFailed.retry")}
          </Button>
        </div>
      );
      return (
        <div className="mt-3 space-y-4">
          <Collapsible t={t} title={t("deviceManagement.sections.localApprovals")} loading={monitor.loading}>
            {monitorNotice}
            {monitor.approvalsUnread ? readFailed("approvals") : null}
            <CardList
              empty={!monitor.loadError && !monitor.approvalsUnread && monitor.approvals.length === 0}
              emptyText={t("deviceManagement.empty.noPendingApprovals")}
            >
              {monitor.approvals.map(localApprovalCard)}
            </CardList>
          </Collapsible>
          <Collapsible t={t} title={t("deviceManagement.sections.localRecentRuns")} loading={monitor.loading}>
            {monitor.runHistoryUnread ? readFailed("runs") : null}
            <CardList
              empty={!monitor.loadError && !monitor.runHistoryUnread && monitor.runHistory.length === 0}
              emptyText={t("deviceManagement.empty.noLocalRuns")}
            >
              {monitor.runHistory.map(localRunCard)}
            </CardList>
          </Collapsible>
          <Collapsible t={t} title={t("deviceManagement.sections.serverRuns")} loading={runsLoading}>
            <ServerRunList
              t={t}
              runs={runs}
              emptyText={t("deviceManagement.empty.noServerRuns")}
              meta={(run) => [
                formatTime(run.created_at, locale),
                kindLabel(t, run.run_type),
                run.response_payload?.approval?.kind ? kindLabel(t, run.response_payload.approval.kind) : null,
              ]}
              actions={(run) => serverRunButtons(device.id, run)}
            />
          </Collapsible>
        </div>
      );
    }
    const pending = runs.filter((r) => r.status === "approval_required");
    return (
      <div className="mt-3 space-y-4">
        <Collapsible t={t} title={t("deviceManagement.sections.approvals")} loading={runsLoading}>
          <CardList empty={pending.length === 0} emptyText={t("deviceManagement.empty.noPendingApprovals")}>
            {pending.map((run) => (
              <RunCard key={run.id} testId="server-approval">
                <CardTitle text={serverRunTitle(t, run)} />
                <MetaLine
                  parts={[
                    kindLabel(t, run.response_payload?.approval?.kind ?? run.run_type),
                    formatTime(run.created_at, locale),
                  ]}
                />
                <Details t={t} runType={run.run_type} payload={run.request_payload} origin="cloud" />
                <ErrorLines error={run.error_message} />
                {serverRunButtons(device.id, run)}
              </RunCard>
            ))}
          </CardList>
        </Collapsible>
        <Collapsible t={t} title={t("deviceManagement.sections.recentRuns")} loading={runsLoading}>
          <ServerRunList
            t={t}
            runs={runs}
            emptyText={t("deviceManagement.empty.noRuns")}
            meta={(run) => [kindLabel(t, run.run_type), formatTime(run.started_at ?? run.created_at, locale)]}
            showStderr
          />
        </Collapsible>
      </div>
    );
  };

  return (
    <Panel
      testId="device-management"
      title={t("deviceManagement.panel.title")}
      description={t("deviceManagement.panel.description")}
      aside={
        <Button onClick={props.onRefresh} disabled={props.isRefreshing}>
          <RefreshCw className={clsx("h-4 w-4", props.isRefreshing && "animate-spin")} />
          {t("deviceManagement.panel.refresh")}
        </Button>
      }
    >
      {props.devices.length === 0 ? (
        <div
          className="rounded-xl border border-dashed border-stone-300 p-6 text-center dark:border-stone-700"
          data-testid="devices-empty"
        >
          <p className="font-medium">{t("deviceManagement.empty.title")}</p>
          <p className="mt-1 text-sm text-stone-500">{t("deviceManagement.empty.description")}</p>
        </div>
      ) : (
        <ul className="space-y-3">
          {props.devices.map((device) => {
            const known = (DEVICE_STATUSES as readonly string[]).includes(device.status);
            const isLocal = Boolean(monitor?.deviceId && monitor.deviceId === device.id);
            const isEditing = editing?.id === device.id;
            return (
              <li
                key={device.id}
                data-testid="device-card"
                className="rounded-2xl border border-stone-200 p-4 dark:border-stone-700"
              >
                <div className="flex flex-wrap items-start justify-between gap-3">
                  <div className="flex min-w-0 items-start gap-3">
                    <Monitor className="mt-0.5 h-5 w-5 shrink-0 text-amber-600" />
                    <div className="min-w-0 space-y-1">
                      <div className="flex flex-wrap items-center gap-2">
                        {isEditing ? (
                          <TextField
                            aria-label={t("deviceManagement.buttons.rename")}
                            value={editing.name}
                            onChange={(e) => setEditing({ id: device.id, name: e.target.value })}
                            className="w-56"
                          />
                        ) : (
                          <span className="break-words font-semibold" data-testid="device-name">
                            {shortText(device.name ?? "")}
                          </span>
                        )}
                        {known ? (
                          <Badge
                            className={
                              device.status === "online"
                                ? tone.green
                                : device.status === "error"
                                  ? tone.red
                                  : device.status === "pairing"
                                    ? tone.amber
                                    : tone.neutral
                            }
                          >
                            {t(`deviceManagement.status.${device.status as (typeof DEVICE_STATUSES)[number]}`)}
                          </Badge>
                        ) : null}
                        {isLocal ? <Badge className={tone.sky}>{t("deviceManagement.localBadge")}</Badge> : null}
                      </div>
                      <p className="text-xs text-stone-500">
                        {device.platform ? shortText(device.platform) : t("deviceManagement.platformUnknown")} ·{" "}
                        {device.device_family ? shortText(device.device_family) : t("deviceManagement.familyUnknown")} ·
                        Skills {device.capability_counts?.skills ?? 0} / MCP{" "}
                        {device.capability_counts?.mcp_servers ?? 0}
                      </p>
                      <p className="text-xs text-stone-500">
                        {t("deviceManagement.lastSeen")}{" "}
                        {formatTime(device.last_seen_at, locale) ?? t("deviceManagement.notAvailable")}
                      </p>
                    </div>
                  </div>
                  <div className="flex flex-wrap gap-2">
                    {isEditing ? (
                      <>
                        <Button
                          variant="primary"
                          disabled={!editing.name.trim()}
                          onClick={() => {
                            const name = editing.name.trim();
                            if (!name) return;
                            void renaming.run(() =>
                              props.onRename(device.id, name).then(
                                () => setEditing(null),
                                () => undefined,
                              ),
                            );
                          }}
                        >
                          {t("deviceManagement.buttons.saveName")}
                        </Button>
                        <Button onClick={() => setEditing(null)}>{t("deviceManagement.buttons.cancel")}</Button>
                      </>
                    ) : (
                      <Button onClick={() => setEditing({ id: device.id, name: device.name })}>
                        {t("deviceManagement.buttons.rename")}
                      </Button>
                    )}
                    <Button onClick={() => toggle(device.id)} aria-expanded={openId === device.id}>
                      {t("deviceManagement.buttons.approvalsAndRuns")}
                    </Button>
                    <Button variant="danger" onClick={() => quiet(props.onDelete(device.id))}>
                      {t("deviceManagement.buttons.deleteDevice")}
                    </Button>
                  </div>
                </div>
                {openId === device.id ? renderOpened(device) : null}
              </li>
            );
          })}
        </ul>
      )}
    </Panel>
  );
}
