// Skills and Python on this machine: installing a skill (with or without its dependencies),
// preparing a skill's Python environment, removing a skill, and setting up the managed Python.
// Each reloads the section whether it went through or not.
import { useState } from "react";
import { useTranslations } from "use-intl";
import { toast } from "@/components/toast/useToast";
import {
  ensureLocalManagedPython,
  installLocalSkillFromClawHub,
  setupLocalPythonSkillEnv,
  syncLocalCapabilities,
  uninstallLocalSkill,
} from "@/native/localAgent";
import type { LocalCapabilitySummary } from "@/native/localAgentTypes";
import type { AgentStatus } from "./useAgentStatus";
import { failureText, type BusyRunner } from "./useBusyAction";

export function useSkillActions({ agent, actions }: { agent: AgentStatus; actions: BusyRunner }) {
  const t = useTranslations("LocalRuntime");
  const [installDeps, setInstallDeps] = useState(true);
  const { setBusy } = actions;
  const { load } = agent;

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
        description: failureText("set up managed Python", err),
        variant: "destructive",
      });
    } finally {
      setBusy(null);
    }
  };

  const install = async (input: { slug: string; displayName?: string | null; installDeps?: boolean }) => {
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
        description: failureText("install skill", err),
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
        description: failureText("prepare Python environment", err),
        variant: "destructive",
      });
      throw err;
    } finally {
      setBusy(null);
    }
  };

  const remove = async (skill: LocalCapabilitySummary) => {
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
        description: failureText("remove skill", err),
        variant: "destructive",
      });
    } finally {
      setBusy(null);
    }
  };

  return { installDeps, setInstallDeps, ensurePython, install, setupPython, remove };
}
