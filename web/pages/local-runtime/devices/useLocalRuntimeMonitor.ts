// Watches this machine's local agent for the devices tab: its pending approvals and recent runs.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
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
import { errorAsText, errorLabel, shortErrorText, withTimeout } from "../errors";

export interface LocalMonitorState {
  available: boolean | null;
  loading: boolean;
  loadError: string;
  warning: string;
  status: LocalAgentStatus | null;
  deviceId: string | null;
  daemonRunning: boolean;
  approvals: LocalApproval[];
  runHistory: LocalRunHistoryItem[];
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
  busyApprovalId: null,
};

export const STOPPED_WARNING = "本机 daemon 当前未启动，审批与最近执行暂时不可用。";
export const LISTS_WARNING = "本机审批或执行记录暂时不可用，可以稍后再刷新一次。";

export function useLocalRuntimeMonitor(enabled: boolean) {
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
          warning: status.device?.configured || status.device_configured ? STOPPED_WARNING : "",
        }));
        return;
      }
      const [approvals, history] = await Promise.allSettled([
        withTimeout(listLocalApprovals(), 4000, "local_runtime_approvals_timeout"),
        withTimeout(listLocalRunHistory(12), 4000, "local_runtime_history_timeout"),
      ]);
      if (!current()) return;
      const warn = [approvals, history].some(
        (r) => r.status === "rejected" && !errorLabel(r.reason).includes("agentd_connect_failed"),
      );
      setState((s) => ({
        ...EMPTY,
        busyApprovalId: s.busyApprovalId,
        available: true,
        status,
        deviceId,
        daemonRunning: true,
        approvals: approvals.status === "fulfilled" && Array.isArray(approvals.value) ? approvals.value : [],
        runHistory: history.status === "fulfilled" && Array.isArray(history.value) ? history.value : [],
        warning: warn ? LISTS_WARNING : "",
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
        toast({ title: decision === "approve" ? "已批准本地操作" : "已拒绝本地操作" });
        await refresh();
      } catch (err) {
        toast({
          title: decision === "approve" ? "批准失败" : "拒绝失败",
          description: shortErrorText(err),
          variant: "destructive",
        });
        throw err;
      } finally {
        setState((s) => ({ ...s, busyApprovalId: null }));
      }
    },
    [refresh],
  );

  return { ...state, refresh, resolveApproval };
}

export type LocalRuntimeMonitor = ReturnType<typeof useLocalRuntimeMonitor>;
