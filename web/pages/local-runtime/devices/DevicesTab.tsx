// The devices tab: the account's paired devices, their runs and approvals, and this machine's agent.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { deviceApi } from "@/api/operations/devices";
import type { DeviceRun, PairedDevice } from "@/model/types";
import { toast } from "@/components/toast/useToast";
import { Button, Notice } from "../ui";
import { DeviceManagementSection } from "./DeviceManagementSection";
import { useLocalRuntimeMonitor } from "./useLocalRuntimeMonitor";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

export interface DevicesTabHandle {
  reloadQuietly: () => void;
}

export const DevicesTab = forwardRef<DevicesTabHandle, { monitorEnabled: boolean }>(function DevicesTab(
  { monitorEnabled },
  ref,
) {
  const t = useTranslations("LocalRuntime");
  const tt = useTranslations("LocalRuntime.deviceManagement.toasts");
  const [devices, setDevices] = useState<PairedDevice[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const [refreshing, setRefreshing] = useState(false);
  const [runsById, setRunsById] = useState<Record<string, DeviceRun[]>>({});
  const [loadingRunsDeviceId, setLoadingRunsDeviceId] = useState<string | null>(null);
  const [busyRunApprovalId, setBusyRunApprovalId] = useState<string | null>(null);
  const monitor = useLocalRuntimeMonitor(monitorEnabled);
  const mounted = useRef(true);

  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const load = useCallback(
    async (quiet: boolean) => {
      if (quiet) setRefreshing(true);
      else {
        setLoading(true);
        setError("");
      }
      try {
        const reply = await deviceApi.list();
        if (!mounted.current) return;
        setDevices(Array.isArray(reply?.items) ? reply.items : []);
        setError("");
      } catch (err) {
        console.error("Failed to load devices page:", err);
        if (!mounted.current) return;
        if (quiet) toast({ title: tt("refreshFailed"), description: tt("tryAgainLater"), variant: "destructive" });
        else setError(t("deviceManagement.loadFailed"));
      } finally {
        if (mounted.current) {
          if (quiet) setRefreshing(false);
          else setLoading(false);
        }
      }
    },
    [t, tt],
  );

  useEffect(() => {
    void load(false);
  }, [load]);

  useImperativeHandle(ref, () => ({ reloadQuietly: () => void load(true) }), [load]);

  // Rename, delete and approve: one request per press.
  const { run: renameOnce } = useOneAtATime();
  const onRenameNow = async (id: string, name: string) => {
    try {
      const reply = await deviceApi.rename(id, name);
      setDevices((list) => list.map((d) => (d.id === id ? { ...d, ...reply } : d)));
      toast({ title: tt("renamed"), description: tt("renamedDescription") });
    } catch (err) {
      console.error("Failed to rename device:", err);
      toast({ title: tt("renameFailed"), description: tt("tryAgainLater"), variant: "destructive" });
      throw err;
    }
  };
  const onRename = (id: string, name: string) => renameOnce(() => onRenameNow(id, name));

  const { run: deleteOnce } = useOneAtATime();
  const onDeleteNow = async (id: string) => {
    try {
      await deviceApi.remove(id);
      setDevices((list) => list.filter((d) => d.id !== id));
      setRunsById((runs) => {
        const { [id]: _gone, ...rest } = runs;
        return rest;
      });
      toast({ title: tt("deleted"), description: tt("deletedDescription") });
    } catch (err) {
      console.error("Failed to delete device:", err);
      toast({ title: tt("deleteFailed"), description: tt("tryAgainLater"), variant: "destructive" });
      throw err;
    }
  };
  const onDelete = (id: string) => deleteOnce(() => onDeleteNow(id));

  const fetchRuns = async (id: string) => {
    const reply = await deviceApi.listRuns(id, { limit: 10 });
    setRunsById((runs) => ({ ...runs, [id]: Array.isArray(reply?.items) ? reply.items : [] }));
  };

  const onLoadRuns = async (id: string) => {
    setLoadingRunsDeviceId(id);
    try {
      await fetchRuns(id);
    } catch (err) {
      console.error("Failed to load device runs:", err);
      toast({ title: tt("runsLoadFailed"), description: tt("tryAgainLater"), variant: "destructive" });
      throw err;
    } finally {
      setLoadingRunsDeviceId((cur) => (cur === id ? null : cur));
    }
  };

  const { run: decideOnce } = useOneAtATime();
  const onResolveRunApprovalNow = async (deviceId: string, runId: string, decision: "approve" | "deny") => {
    setBusyRunApprovalId(runId);
    try {
      const run = await deviceApi.resolveRunApproval(deviceId, runId, decision);
      setRunsById((runs) => ({ ...runs, [deviceId]: (runs[deviceId] ?? []).map((r) => (r.id === runId ? run : r)) }));
      const pending = run.status === "approval_required";
      toast({
        title: decision === "approve" ? tt("approvalSent") : tt("denialSent"),
        description: pending ? tt("devicePending") : tt("deviceUpdated"),
      });
      if (pending) {
        setTimeout(() => {
          if (mounted.current) fetchRuns(deviceId).catch(() => undefined);
        }, 800);
      }
    } catch (err) {
      console.error("Failed to resolve device run approval:", err);
      toast({ title: tt("decisionFailed"), description: tt("checkDeviceOnline"), variant: "destructive" });
      throw err;
    } finally {
      setBusyRunApprovalId(null);
    }
  };
  const onResolveRunApproval = (deviceId: string, runId: string, decision: "approve" | "deny") =>
    decideOnce(() => onResolveRunApprovalNow(deviceId, runId, decision));

  const onRefresh = () => {
    void load(true);
    if (monitorEnabled) void monitor.refresh();
  };

  if (loading) {
    return (
      <p className="py-8 text-center text-sm text-stone-500" data-testid="devices-loading">
        {t("page.devicesLoading")}
      </p>
    );
  }
  if (error) {
    return (
      <div className="space-y-3 py-4">
        <Notice kind="error" testId="devices-error">
          {error}
        </Notice>
        <Button onClick={() => void load(false)}>{t("page.retry")}</Button>
      </div>
    );
  }
  return (
    <DeviceManagementSection
      devices={devices}
      deviceRunsById={runsById}
      localMonitor={monitorEnabled ? monitor : null}
      onRename={onRename}
      onDelete={onDelete}
      onLoadRuns={onLoadRuns}
      onResolveRunApproval={onResolveRunApproval}
      onResolveLocalApproval={monitor.resolveApproval}
      onRefresh={onRefresh}
      isRefreshing={refreshing || (monitorEnabled && monitor.loading)}
      loadingRunsDeviceId={loadingRunsDeviceId}
      busyRunApprovalId={busyRunApprovalId}
    />
  );
});
