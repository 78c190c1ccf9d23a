// Starting, stopping and syncing the agent service of this machine.
import { useTranslations } from "use-intl";
import { toast } from "@/components/toast/useToast";
import { startLocalAgentService, stopLocalAgentService, syncLocalCapabilities } from "@/native/localAgent";
import type { AgentStatus } from "./useAgentStatus";
import type { BusyRunner } from "./useBusyAction";

export function useAgentService({
  agent,
  actions,
  onServiceStopping,
}: {
  agent: AgentStatus;
  actions: BusyRunner;
  onServiceStopping?: () => void;
}) {
  const t = useTranslations("LocalRuntime");
  const { run, busy } = actions;
  const { load, setStatus } = agent;

  // A service being stopped already counts as not running.
  const running = Boolean(agent.status?.daemon_running) && busy !== "stop";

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

  return { running, start, stop, sync };
}
