// The local-runtime tab: the agent service of this machine, pairing, capabilities and workbenches.
import { useState } from "react";
import { Cpu, Play, RefreshCw, Square, RotateCw } from "lucide-react";
import { TabPanel, tabIds } from "@/components/ui/Tabs";
import { useTranslations } from "use-intl";
import { LOCAL_AGENT_DEBUG_ENABLED } from "./debugFlag";
import { Badge, Button, Notice, Panel, SubTabs, tone } from "./ui";
import { useLocalAgentSection } from "./useLocalAgentSection";
import { StatusTab } from "./StatusTab";
import { CapabilitiesTab } from "./capabilities/CapabilitiesTab";
import { WorkbenchTab } from "./workbench/WorkbenchTab";
import { useLocalProcessSession } from "./workbench/useLocalProcessSession";

type SubTab = "status" | "capabilities" | "workbench";

export function LocalAgentSection({ onPaired }: { onPaired?: () => void }) {
  const t = useTranslations("LocalRuntime");
  const [tab, setTab] = useState<SubTab>("status");
  // The section's reload is handed to the process session through a ref-like closure below.
  const session = useLocalProcessSession({ onProcessSettled: () => void section.agent.load() });
  const section = useLocalAgentSection({ onPaired, onServiceStopping: session.clearSession });

  if (section.agent.loading && !section.agent.status && !section.agent.loadError) {
    return (
      <Panel
        testId="local-agent-loading"
        title={t("agentSection.loadingState.title")}
        description={t("agentSection.loadingState.description")}
      >
        <p className="flex items-center gap-2 text-sm text-stone-500">
          <RefreshCw className="h-4 w-4 animate-spin" />
          {t("agentSection.loadingState.loading")}
        </p>
      </Panel>
    );
  }

  if (section.agent.available === false || section.agent.loadError) {
    return (
      <Panel
        testId="local-agent-unavailable"
        title={t("agentSection.unavailable.title")}
        description={
          LOCAL_AGENT_DEBUG_ENABLED
            ? t("agentSection.unavailable.debugDescription")
            : t("agentSection.unavailable.description")
        }
      >
        <div className="space-y-3">
          <p className="text-sm">
            {section.agent.available
              ? t("agentSection.unavailable.statusReadFailed")
              : t("agentSection.unavailable.notDetected")}
          </p>
          {section.agent.loadError ? (
            <Notice kind="error">{section.agent.loadError}</Notice>
          ) : (
            <p className="text-sm text-stone-500">{t("agentSection.unavailable.pairingHidden")}</p>
          )}
          <Button onClick={() => void section.agent.load()}>
            <RotateCw className="h-4 w-4" />
            {t("agentSection.buttons.reloadLocalRuntime")}
          </Button>
        </div>
      </Panel>
    );
  }

  const status = section.agent.status;
  const daemonState =
    section.busy === "stop" ? "stopping" : !status ? "unknown" : status.daemon_running ? "running" : "stopped";
  const daemonLabel = t(`agentSection.status.daemonLabels.${daemonState}`);

  return (
    <div className="mt-4 space-y-4" data-testid="local-agent-section">
      <Panel>
        <div className="flex flex-wrap items-center justify-between gap-3">
          <div className="flex min-w-0 items-center gap-3">
            <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-amber-100 text-amber-700 dark:bg-amber-900/40 dark:text-amber-200">
              <Cpu className="h-5 w-5" />
            </span>
            <div className="min-w-0">
              <div className="flex flex-wrap items-center gap-2">
                <Badge className={status?.daemon_running && section.busy !== "stop" ? tone.green : tone.neutral}>
                  <span data-testid="daemon-label" data-state={daemonState}>
                    {daemonLabel}
                  </span>
                </Badge>
              </div>
              <p className="mt-1 text-xs text-stone-500" data-testid="daemon-meta">
                {t("agentSection.status.daemonMeta", {
                  port: status?.daemon_port ?? t("agentSection.status.portUnassigned"),
                  skills: status?.skill_count ?? 0,
                  approvals: status?.approval_count ?? 0,
                })}
              </p>
            </div>
          </div>
          <div className="flex flex-wrap gap-2">
            <Button
              variant="primary"
              data-testid="start-daemon"
              disabled={section.busy !== null || section.service.running}
              onClick={() => void section.service.start()}
            >
              <Play className="h-4 w-4" />
              {t("agentSection.buttons.startDaemon")}
            </Button>
            <Button
              data-testid="stop-daemon"
              disabled={section.busy !== null || !section.service.running}
              onClick={() => void section.service.stop()}
            >
              <Square className="h-4 w-4" />
              {t("agentSection.buttons.stopDaemon")}
            </Button>
            <Button disabled={section.busy !== null} onClick={() => void section.agent.load()}>
              <RefreshCw className="h-4 w-4" />
              {t("agentSection.buttons.refreshStatus")}
            </Button>
            <Button disabled={section.busy !== null} onClick={() => void section.service.sync()}>
              {t("agentSection.buttons.syncCapabilities")}
            </Button>
          </div>
        </div>
      </Panel>
      {section.agent.warning ? (
        <Notice kind="warning" testId="local-agent-warning">
          {section.agent.warning}
        </Notice>
      ) : null}
      <SubTabs
        label={t("agentSection.tabsAriaLabel")}
        idPrefix="local-agent"
        value={tab}
        onChange={setTab}
        tabs={[
          { id: "status", label: t("agentSection.tabs.status") },
          { id: "capabilities", label: t("agentSection.tabs.capabilities") },
          { id: "workbench", label: t("agentSection.tabs.workbench") },
        ]}
      />
      <TabPanel
        id={tabIds("local-agent", "status").panel}
        labelledBy={tabIds("local-agent", "status").tab}
        hidden={tab !== "status"}
      >
        <StatusTab section={section} />
      </TabPanel>
      <TabPanel
        id={tabIds("local-agent", "capabilities").panel}
        labelledBy={tabIds("local-agent", "capabilities").tab}
        hidden={tab !== "capabilities"}
      >
        <CapabilitiesTab section={section} />
      </TabPanel>
      <TabPanel
        id={tabIds("local-agent", "workbench").panel}
        labelledBy={tabIds("local-agent", "workbench").tab}
        hidden={tab !== "workbench"}
      >
        <WorkbenchTab section={section} session={session} />
      </TabPanel>
    </div>
  );
}
