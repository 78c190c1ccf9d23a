// Watches this machine's local agent for the devices tab: its pending approvals and recent runs.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import {
  approveLocalApproval,
  denyLocalApproval,
  getLocalAgentStatus,
  isLocalAgentRuntimeAvailable,
  listLocalApprovals,
  listLocalRunHistory,
} from "@/native/localAgent";
import type { LocalAgentStatus, LocalApproval, LocalRunHistoryItem } from "@/native/localAgentTypes";
import { toast } from "@/components/toast/useToast";
import { singleFlight } from "@/lib/refresh/singleFlight";
import { errorAsText, shortErrorText, withTimeout } from "../errors";

/** A warning of the monitor, by its catalog key under "LocalRuntime.deviceManagement". */
export type MonitorWarning = "" | "daemonStopped";

export interface LocalMonitorState {
  available: boolean | null;
  loading: boolean;
  loadError: string;
  warning: MonitorWarning;
  status: LocalAgentStatus | null;
  deviceId: string | null;
  daemonRunning: boolean;
  approvals: LocalApproval[];
  runHistory: LocalRunHistoryItem[];
  /** The list could not be read (it is then not known to be empty). */
  approvalsUnread: boolean;
  runHistoryUnread: boolean;
  busyApprovalId: string | null;
}

const EMPTY: LocalMonitorState = {
  available: null,
  loading: false,
  loadError: "",
  warning: "",
  status: null,
  deviceId: null,
  daemonRunning: false,
  approvals: [],
  runHistory: [],
  approvalsUnread: false,
  runHistoryUnread: false,
  busyApprovalId: null,
};

export function useLocalRuntimeMonitor(enabled: boolean) {
  const t = useTranslations("LocalRuntime.deviceManagement.toasts");
  const [state, setState] = useState<LocalMonitorState>(EMPTY);
  const generation = useRef(0);

  // A reading's answer is shown unless the page was left meanwhile; readings never overlap.
  const read = useCallback(async () => {
    const gen = generation.current;
    const current = () => gen === generation.current;
    setState((s) => ({ ...s, loading: true, loadError: "", warning: "" }));
    try {
      const available = await withTimeout(isLocalAgentRuntimeAvailable(), 2000, "local_runtime_availability_timeout");
      if (!current()) return;
      if (!available) {
        setState((s) => ({ ...EMPTY, busyApprovalId: s.busyApprovalId, available: false }));
        return;
      }
      const status = await withTimeout(getLocalAgentStatus(), 5000, "local_runtime_status_timeout");
      if (!current()) return;
      const deviceId = status.device?.deviceId?.trim() || null;
      if (!status.daemon_running) {
        setState((s) => ({
          ...EMPTY,
          busyApprovalId: s.busyApprovalId,
          available: true,
          status,
          deviceId,
          warning: status.device?.configured || status.device_configured ? "daemonStopped" : "",
        }));
        return;
      }
      // The service answers each list bounded by size, so a reading is not given up after a guessed
      // time; one that fails says so in its section (never as an empty list) with a way to read again.
      const [approvals, history] = await Promise.allSettled([listLocalApprovals(), listLocalRunHistory(12)]);
      if (!current()) return;
      const listed = <V>(r: PromiseSettledResult<V[]>) => r.status === "fulfilled" && Array.isArray(r.value);
      setState((s) => ({
        ...EMPTY,
        busyApprovalId: s.busyApprovalId,
        available: true,
        status,
        deviceId,
        daemonRunning: true,
        approvals: approvals.status === "fulfilled" && Array.isArray(approvals.value) ? approvals.value : [],
        runHistory: history.status === "fulfilled" && Array.isArray(history.value) ? history.value : [],
        approvalsUnread: !listed(approvals),
        runHistoryUnread: !listed(history),
      }));
    } catch (err) {
      if (!current()) return;
      setState((s) => ({ ...EMPTY, busyApprovalId: s.busyApprovalId, loadError: errorAsText(err) }));
    } finally {
      if (current()) setState((s) => ({ ...s, loading: false }));
    }
  }, []);

  const refresh = useMemo(() => singleFlight(read), [read]);

  useEffect(() => {
    if (enabled) void refresh();
  }, [enabled, refresh]);

  useEffect(
    () => () => {
      generation.current += 1;
    },
    [],
  );

  const resolveApproval = useCallback(
    async (approvalId: string, decision: "approve" | "deny") => {
      setState((s) => ({ ...s, busyApprovalId: approvalId }));
      try {
        if (decision === "approve") await approveLocalApproval(approvalId);
        else await denyLocalApproval(approvalId);
        // The decided request leaves its list at once; the reading that follows brings the rest.
        setState((s) => ({ ...s, approvals: s.approvals.filter((a) => a.id !== approvalId) }));
        toast({ title: decision === "approve" ? t("approved") : t("denied") });
        await refresh();
      } catch (err) {
        toast({
          title: decision === "approve" ? t("approveFailed") : t("denyFailed"),
          description: shortErrorText(err),
          variant: "destructive",
        });
        throw err;
      } finally {
        setState((s) => ({ ...s, busyApprovalId: null }));
      }
    },
    [refresh, t],
  );

  return { ...state, refresh, resolveApproval };
}

export type LocalRuntimeMonitor = ReturnType<typeof useLocalRuntimeMonitor>;
