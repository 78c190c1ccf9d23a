// State and actions of the local-runtime tab: loading with time limits, the agent service, pairing,
// capability choices, skills and managed Python.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { API_BASE_URL } from "@/api/config";
import { deviceApi } from "@/api/operations/devices";
import { settingsApi } from "@/api/operations/settings";
import type { UserPreferences } from "@/model/types";
import {
  clearLocalDeviceCredentials,
  ensureLocalManagedPython,
  getAppVersion,
  getLocalAgentStatus,
  installLocalSkillFromClawHub,
  isLocalAgentRuntimeAvailable,
  listLocalSkills,
  setLocalDeviceCredentials,
  setupLocalPythonSkillEnv,
  startLocalAgentService,
  stopLocalAgentService,
  syncLocalCapabilities,
  uninstallLocalSkill,
  updateLocalCapabilityPreferences,
  updateLocalDeviceName,
} from "@/native/localAgent";
import type { LocalAgentStatus, LocalCapabilitySummary } from "@/native/localAgentTypes";
import { toast } from "@/components/toast/useToast";
import { redactSecrets } from "./mcp/draft";
import { errorAsText, shortErrorText, withTimeout } from "./errors";
import {
  asProfile,
  defaultPacksFor,
  normalizePacks,
  recommendedSkillsFor,
  samePackSet,
  type CapabilityProfile,
} from "./capabilities/packs";

export const DEFAULT_DEVICE_NAME = "This Norvanta Device";

export function defaultDeviceName(status: LocalAgentStatus | null | undefined): string {
  const platform = status?.platform?.trim();
  return platform ? `This ${platform} Device` : DEFAULT_DEVICE_NAME;
}

export function isPaired(status: LocalAgentStatus | null | undefined): boolean {
  return Boolean(status?.device?.configured && status.device.deviceId?.trim());
}

export type BusyAction = string | null;

function withPacks(status: LocalAgentStatus, profile: string, packs: string[]): LocalAgentStatus {
  return {
    ...status,
    capability_profile: profile,
    enabled_capability_packs: packs,
    recommended_skills: recommendedSkillsFor(packs),
  };
}

export function useLocalAgentSection({
  onPaired,
  onServiceStopping,
}: {
  onPaired?: () => void;
  onServiceStopping?: () => void;
}) {
  const t = useTranslations("LocalRuntime");
  const [available, setAvailable] = useState<boolean | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState("");
  const [warning, setWarning] = useState("");
  const [busy, setBusy] = useState<BusyAction>(null);
  const [status, setStatus] = useState<LocalAgentStatus | null>(null);
  const [skills, setSkills] = useState<LocalCapabilitySummary[]>([]);
  const [deviceName, setDeviceName] = useState(DEFAULT_DEVICE_NAME);
  const [installDeps, setInstallDeps] = useState(true);
  const [profile, setProfile] = useState<CapabilityProfile>("white_collar");
  const [packs, setPacks] = useState<string[]>(["office_bridge", "research_assistant"]);
  const [packsVersion, setPacksVersion] = useState(0);
  const [mcpRefresh, setMcpRefresh] = useState(0);
  const generation = useRef(0);
  const statusRef = useRef<LocalAgentStatus | null>(null);
  statusRef.current = status;
  const onPairedRef = useRef(onPaired);
  onPairedRef.current = onPaired;

  const load = useCallback(async () => {
    const gen = ++generation.current;
    const current = () => gen === generation.current;
    setLoading(true);
    setLoadError("");
    setWarning("");
    try {
      const ok = await withTimeout(isLocalAgentRuntimeAvailable(), 2000, "local_runtime_availability_timeout");
      if (!current()) return;
      setAvailable(ok);
      if (!ok) {
        setStatus(null);
        setSkills([]);
        return;
      }
      const [statusR, skillsR, prefsR] = await Promise.allSettled([
        withTimeout(getLocalAgentStatus(), 5000, "local_runtime_status_timeout"),
        withTimeout(listLocalSkills(), 5000, "local_runtime_skills_timeout"),
        withTimeout(settingsApi.getPreferences(), 5000, "local_runtime_settings_timeout"),
      ]);
      if (!current()) return;
      if (statusR.status === "rejected") throw statusR.reason;
      const raw = statusR.value;
      const prefs: UserPreferences | null = prefsR.status === "fulfilled" ? prefsR.value : null;
      const warnings: string[] = [];
      const warn = (w: string) => {
        if (!warnings.includes(w)) warnings.push(w);
      };
      const chosenProfile: CapabilityProfile =
        asProfile(prefs?.local_capability_profile) ?? asProfile(raw.capability_profile) ?? "white_collar";
      const chosenPacks = normalizePacks(
        prefs?.local_enabled_capability_packs ?? raw.enabled_capability_packs,
        chosenProfile,
      );
      const shownProfile = asProfile(raw.capability_profile) ?? chosenProfile;
      let shown = withPacks(
        raw,
        raw.capability_profile ?? chosenProfile,
        normalizePacks(raw.enabled_capability_packs, shownProfile),
      );
      const device = raw.device;
      const name = device?.configured && device.name?.trim() ? device.name.trim() : defaultDeviceName(raw);
      setDeviceName(name);
      setProfile(chosenProfile);
      setPacks(chosenPacks);
      setPacksVersion((v) => v + 1);
      if (!prefs) warn(t("agentSection.warnings.preferencesFallback"));
      if (
        raw.daemon_running &&
        prefs &&
        (chosenProfile !== shown.capability_profile || !samePackSet(chosenPacks, shown.enabled_capability_packs ?? []))
      ) {
        try {
          await updateLocalCapabilityPreferences({ profile: chosenProfile, enabledPacks: chosenPacks });
          shown = withPacks(shown, chosenProfile, chosenPacks);
        } catch {
          warn(t("agentSection.warnings.capabilitySyncPending"));
        }
        if (!current()) return;
      }
      if (skillsR.status === "rejected") warn(t("agentSection.warnings.skillsSlow"));
      setStatus(shown);
      setSkills(skillsR.status === "fulfilled" && Array.isArray(skillsR.value) ? skillsR.value : []);
      setWarning(warnings.join(" "));
    } catch (err) {
      if (!current()) return;
      setLoadError(errorAsText(err));
      setStatus(null);
      setSkills([]);
    } finally {
      if (current()) setLoading(false);
    }
  }, [t]);

  useEffect(() => {
    void load();
    return () => {
      generation.current += 1;
    };
  }, [load]);

  const failed = (title: string, err: unknown, secrets: string[] = []) => {
    const text = redactSecrets(shortErrorText(err), secrets);
    console.error(`Failed to ${title}:`, redactSecrets(errorAsText(err), secrets));
    return text;
  };

  /** Runs one action under the busy flag; failures become a destructive toast. */
  const run = async (
    name: string,
    body: () => Promise<void>,
    failTitle: string,
    logName: string,
    secrets: () => string[] = () => [],
  ) => {
    setBusy(name);
    try {
      await body();
    } catch (err) {
      toast({ title: failTitle, description: failed(logName, err, secrets()), variant: "destructive" });
    } finally {
      setBusy(null);
    }
  };

  const running = Boolean(status?.daemon_running) && busy !== "stop";

  const start = () =>
    run(
      "start",
      async () => {
        await startLocalAgentService();
        await load();
        toast({ title: t("agentSection.toasts.started") });
      },
      t("agentSection.toasts.startFailedTitle"),
      "start local agent",
    );

  const stop = () =>
    run(
      "stop",
      async () => {
        onServiceStopping?.();
        setStatus((s) => (s ? { ...s, daemon_running: false, ws_connected: false, approval_count: 0 } : s));
        try {
          await stopLocalAgentService();
        } catch (err) {
          await load();
          throw err;
        }
        await load();
        toast({ title: t("agentSection.toasts.stopped") });
      },
      t("agentSection.toasts.stopFailedTitle"),
      "stop local agent",
    );

  const sync = () =>
    run(
      "sync",
      async () => void (await syncLocalCapabilities()),
      t("agentSection.toasts.syncFailedTitle"),
      "sync local capabilities",
    );

  const pair = () => {
    let token = "";
    return run(
      "pair",
      async () => {
        const name = deviceName.trim() || DEFAULT_DEVICE_NAME;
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
          name,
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
        const name = deviceName.trim();
        if (!id || !name) return;
        await deviceApi.rename(id, name);
        await updateLocalDeviceName(name);
        setStatus((s) => (s && s.device ? { ...s, device: { ...s.device, name } } : s));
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

  const ensurePython = async () => {
    setBusy("managed-python");
    try {
      const reply = await ensureLocalManagedPython();
      await load();
      if (reply?.managed_python?.installed === true) {
        toast({
          title: t("agentSection.toasts.managedPythonReadyTitle"),
          description: t("agentSection.toasts.managedPythonReadyDescription"),
        });
      } else {
        toast({
          title: t("agentSection.toasts.managedPythonRefreshedTitle"),
          description: t("agentSection.toasts.managedPythonRefreshedDescription"),
        });
      }
    } catch (err) {
      await load();
      toast({
        title: t("agentSection.toasts.managedPythonFailedTitle"),
        description: failed("set up managed Python", err),
        variant: "destructive",
      });
    } finally {
      setBusy(null);
    }
  };

  const installSkill = async (input: { slug: string; displayName?: string | null; installDeps?: boolean }) => {
    const slug = input.slug.trim();
    if (!slug) return;
    setBusy(`install:${slug}`);
    try {
      await installLocalSkillFromClawHub(slug, input.installDeps ?? installDeps);
      await syncLocalCapabilities().catch(() => undefined);
      await load();
      toast({
        title: t("agentSection.toasts.skillInstalledTitle"),
        description: t("agentSection.toasts.skillInstalledDescription", { name: input.displayName || slug }),
      });
    } catch (err) {
      await load();
      toast({
        title: t("agentSection.toasts.skillInstallFailedTitle"),
        description: failed("install skill", err),
        variant: "destructive",
      });
      throw err;
    } finally {
      setBusy(null);
    }
  };

  const setupPython = async (name: string) => {
    setBusy(`setup:${name}`);
    try {
      await setupLocalPythonSkillEnv(name);
      await load();
      toast({
        title: t("agentSection.toasts.pythonReadyTitle"),
        description: t("agentSection.toasts.pythonReadyDescription", { name }),
      });
    } catch (err) {
      await load();
      toast({
        title: t("agentSection.toasts.pythonReadyFailedTitle"),
        description: failed("prepare Python environment", err),
        variant: "destructive",
      });
      throw err;
    } finally {
      setBusy(null);
    }
  };

  const removeSkill = async (skill: LocalCapabilitySummary) => {
    const name = skill.name.trim();
    if (!name) return;
    setBusy(`uninstall:${name}`);
    try {
      await uninstallLocalSkill(name);
      await syncLocalCapabilities().catch(() => undefined);
      await load();
      toast({
        title: t("agentSection.toasts.skillRemovedTitle"),
        description: t("agentSection.toasts.skillRemovedDescription", { name: skill.label || name }),
      });
    } catch (err) {
      await load();
      toast({
        title: t("agentSection.toasts.skillRemoveFailedTitle"),
        description: failed("remove skill", err),
        variant: "destructive",
      });
    } finally {
      setBusy(null);
    }
  };

  const shownProfile = asProfile(status?.capability_profile) ?? "white_collar";
  const shownPacks = status?.enabled_capability_packs ?? [];
  const capabilitiesDirty = profile !== shownProfile || !samePackSet(packs, shownPacks);

  const saveCapabilities = () =>
    run(
      "save-capabilities",
      async () => {
        const savedPacks = profile === "custom" ? packs : defaultPacksFor(profile);
        await settingsApi.updatePreferences({
          local_capability_profile: profile,
          local_enabled_capability_packs: savedPacks,
        });
        if (statusRef.current?.daemon_running) {
          await updateLocalCapabilityPreferences({ profile, enabledPacks: savedPacks });
          await syncLocalCapabilities();
        }
        setPacks(savedPacks);
        setPacksVersion((v) => v + 1);
        setStatus((s) => (s ? withPacks(s, profile, savedPacks) : s));
        toast({
          title: t("agentSection.toasts.capabilitiesSavedTitle"),
          description: t("agentSection.toasts.capabilitiesSavedDescription"),
        });
      },
      t("agentSection.toasts.saveFailedTitle"),
      "save capabilities",
    );

  const chooseProfile = (next: CapabilityProfile) => {
    setProfile(next);
    if (next !== "custom") setPacks(defaultPacksFor(next));
    setPacksVersion((v) => v + 1);
  };

  const togglePack = (id: string) => {
    setPacks((list) => (list.includes(id) ? list.filter((p) => p !== id) : [...list, id]));
    setProfile("custom");
    setPacksVersion((v) => v + 1);
  };

  return {
    available,
    loading,
    loadError,
    warning,
    busy,
    status,
    skills,
    deviceName,
    setDeviceName,
    installDeps,
    setInstallDeps,
    profile,
    packs,
    packsVersion,
    mcpRefresh,
    bumpMcpRefresh: () => setMcpRefresh((n) => n + 1),
    running,
    capabilitiesDirty,
    load,
    start,
    stop,
    sync,
    pair,
    rename,
    disconnect,
    ensurePython,
    installSkill,
    setupPython,
    removeSkill,
    saveCapabilities,
    chooseProfile,
    togglePack,
  };
}

export type LocalAgentSectionState = ReturnType<typeof useLocalAgentSection>;
