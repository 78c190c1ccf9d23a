// Loading the section: whether this machine has the agent runtime, the service's status and skills
// and the account's capability choice, each within a time limit (a newer load wins). A saved choice
// the running service does not have yet is handed to it; what went partly wrong shows as a warning.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { settingsApi } from "@/api/operations/settings";
import type { UserPreferences } from "@/model/types";
import {
  getLocalAgentStatus,
  isLocalAgentRuntimeAvailable,
  listLocalSkills,
  updateLocalCapabilityPreferences,
} from "@/native/localAgent";
import type { LocalAgentStatus, LocalCapabilitySummary } from "@/native/localAgentTypes";
import { errorAsText, withTimeout } from "./errors";
import { asProfile, normalizePacks, samePackSet, withPacks, type CapabilityProfile } from "./capabilities/packs";
import { defaultDeviceName } from "./device";

/** What a load found for the section's editable fields: the device's name and the capability choice. */
export interface LoadedChoices {
  deviceName: string;
  profile: CapabilityProfile;
  packs: string[];
}

export function useAgentStatus({ onLoaded }: { onLoaded: (choices: LoadedChoices) => void }) {
  const t = useTranslations("LocalRuntime");
  const [available, setAvailable] = useState<boolean | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState("");
  const [warning, setWarning] = useState("");
  const [status, setStatus] = useState<LocalAgentStatus | null>(null);
  const [skills, setSkills] = useState<LocalCapabilitySummary[]>([]);
  const generation = useRef(0);
  const statusRef = useRef<LocalAgentStatus | null>(null);
  statusRef.current = status;
  const onLoadedRef = useRef(onLoaded);
  onLoadedRef.current = onLoaded;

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
      onLoadedRef.current({ deviceName: name, profile: chosenProfile, packs: chosenPacks });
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

  return { available, loading, loadError, warning, status, setStatus, statusRef, skills, load };
}

export type AgentStatus = ReturnType<typeof useAgentStatus>;
