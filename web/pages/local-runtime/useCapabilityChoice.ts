// The capability choice being edited: profile and packs (any pack toggled makes the profile
// "custom"), whether it differs from what the service has, and saving it to the account and to a
// running service.
import { useCallback, useState } from "react";
import { useTranslations } from "use-intl";
import { settingsApi } from "@/api/operations/settings";
import { toast } from "@/components/toast/useToast";
import { syncLocalCapabilities, updateLocalCapabilityPreferences } from "@/native/localAgent";
import { asProfile, defaultPacksFor, samePackSet, withPacks, type CapabilityProfile } from "./capabilities/packs";
import type { AgentStatus } from "./useAgentStatus";
import type { BusyRunner } from "./useBusyAction";

export function useCapabilityChoice({ agent, actions }: { agent: AgentStatus; actions: BusyRunner }) {
  const t = useTranslations("LocalRuntime");
  const [profile, setProfile] = useState<CapabilityProfile>("white_collar");
  const [packs, setPacks] = useState<string[]>(["office_bridge", "research_assistant"]);
  // Counts every change of the choice from outside the pack list (load, profile, save).
  const [version, setVersion] = useState(0);

  /** Takes the choice a load found. */
  const adopt = useCallback((nextProfile: CapabilityProfile, nextPacks: string[]) => {
    setProfile(nextProfile);
    setPacks(nextPacks);
    setVersion((v) => v + 1);
  }, []);

  const choose = (next: CapabilityProfile) => {
    setProfile(next);
    if (next !== "custom") setPacks(defaultPacksFor(next));
    setVersion((v) => v + 1);
  };

  const toggle = (id: string) => {
    setPacks((list) => (list.includes(id) ? list.filter((p) => p !== id) : [...list, id]));
    setProfile("custom");
    setVersion((v) => v + 1);
  };

  const shownProfile = asProfile(agent.status?.capability_profile) ?? "white_collar";
  const shownPacks = agent.status?.enabled_capability_packs ?? [];
  const dirty = profile !== shownProfile || !samePackSet(packs, shownPacks);

  const save = () =>
    actions.run(
      "save-capabilities",
      async () => {
        const savedPacks = profile === "custom" ? packs : defaultPacksFor(profile);
        await settingsApi.updatePreferences({
          local_capability_profile: profile,
          local_enabled_capability_packs: savedPacks,
        });
        if (agent.statusRef.current?.daemon_running) {
          await updateLocalCapabilityPreferences({ profile, enabledPacks: savedPacks });
          await syncLocalCapabilities();
        }
        setPacks(savedPacks);
        setVersion((v) => v + 1);
        agent.setStatus((s) => (s ? withPacks(s, profile, savedPacks) : s));
        toast({
          title: t("agentSection.toasts.capabilitiesSavedTitle"),
          description: t("agentSection.toasts.capabilitiesSavedDescription"),
        });
      },
      t("agentSection.toasts.saveFailedTitle"),
      "save capabilities",
    );

  return { profile, packs, version, dirty, adopt, choose, toggle, save };
}
