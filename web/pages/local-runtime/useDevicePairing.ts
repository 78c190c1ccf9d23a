// This machine as a device of the account: its name as typed, pairing (the device token goes
// straight to the native side and is kept out of any message), renaming and disconnecting.
import { useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { API_BASE_URL } from "@/api/config";
import { deviceApi } from "@/api/operations/devices";
import { toast } from "@/components/toast/useToast";
import {
  clearLocalDeviceCredentials,
  getAppVersion,
  getLocalAgentStatus,
  setLocalDeviceCredentials,
  startLocalAgentService,
  syncLocalCapabilities,
  updateLocalDeviceName,
} from "@/native/localAgent";
import { DEFAULT_DEVICE_NAME } from "./device";
import type { AgentStatus } from "./useAgentStatus";
import type { BusyRunner } from "./useBusyAction";

export function useDevicePairing({
  agent,
  actions,
  onPaired,
}: {
  agent: AgentStatus;
  actions: BusyRunner;
  onPaired?: () => void;
}) {
  const t = useTranslations("LocalRuntime");
  const [name, setName] = useState(DEFAULT_DEVICE_NAME);
  const onPairedRef = useRef(onPaired);
  onPairedRef.current = onPaired;
  const { run } = actions;
  const { load, setStatus, statusRef } = agent;

  const pair = () => {
    let token = "";
    return run(
      "pair",
      async () => {
        const deviceName = name.trim() || DEFAULT_DEVICE_NAME;
        if (!statusRef.current?.daemon_running) await startLocalAgentService();
        const fresh = await getLocalAgentStatus();
        const fingerprint = fresh.device?.fingerprint?.trim();
        const fingerprintVersion = fresh.device?.fingerprintVersion?.trim();
        if (!fingerprint || !fingerprintVersion) throw new Error("local_device_fingerprint_unavailable");
        let clientVersion: string | undefined;
        try {
          clientVersion = await getAppVersion();
        } catch {
          clientVersion = undefined;
        }
        const platform = fresh.platform?.trim() || "desktop";
        const reply = await deviceApi.pair({
          name: deviceName,
          platform,
          device_family: platform,
          client_version: clientVersion as string,
          device_fingerprint: fingerprint,
          device_fingerprint_version: fingerprintVersion,
          metadata: {
            managed_by: "kelvra-app-native",
            source: "settings_page",
            device_identity_strategy: "stable_device_fingerprint",
          },
        });
        token = reply.device_token;
        const d = reply.device;
        await setLocalDeviceCredentials(API_BASE_URL, d.id, reply.device_token, {
          name: d.name ?? undefined,
          platform: d.platform ?? undefined,
          deviceFamily: d.device_family ?? undefined,
          clientVersion: d.client_version ?? undefined,
        });
        token = "";
        await syncLocalCapabilities().catch(() => undefined);
        await load();
        onPairedRef.current?.();
        toast({ title: t("agentSection.toasts.pairedTitle"), description: t("agentSection.toasts.pairedDescription") });
      },
      t("agentSection.toasts.pairFailedTitle"),
      "pair this device",
      () => [token],
    );
  };

  const rename = () =>
    run(
      "rename-device",
      async () => {
        const id = statusRef.current?.device?.deviceId?.trim();
        const newName = name.trim();
        if (!id || !newName) return;
        await deviceApi.rename(id, newName);
        await updateLocalDeviceName(newName);
        setStatus((s) => (s && s.device ? { ...s, device: { ...s.device, name: newName } } : s));
        onPairedRef.current?.();
        toast({
          title: t("agentSection.toasts.renameDeviceTitle"),
          description: t("agentSection.toasts.renameDeviceDescription"),
        });
      },
      t("agentSection.toasts.renameFailedTitle"),
      "rename this device",
    );

  const disconnect = () =>
    run(
      "clear",
      async () => {
        await clearLocalDeviceCredentials();
        await load();
        toast({
          title: t("agentSection.toasts.clearedDeviceTitle"),
          description: t("agentSection.toasts.clearedDeviceDescription"),
        });
      },
      t("agentSection.toasts.disconnectFailedTitle"),
      "disconnect this device",
    );

  return { name, setName, pair, rename, disconnect };
}
