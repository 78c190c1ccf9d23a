import { Link2 } from "lucide-react";
import { useLocale, useTranslations } from "use-intl";
import { Badge, Button, Panel, TextField, tone } from "./ui";
import { defaultDeviceName, isPaired } from "./device";
import type { LocalAgentSectionState } from "./useLocalAgentSection";

export function StatusTab({ section }: { section: LocalAgentSectionState }) {
  const t = useTranslations("LocalRuntime");
  const fullStop = useLocale().startsWith("zh") ? "。" : ".";
  const status = section.agent.status;
  const paired = isPaired(status);
  const currentName = status?.device?.name?.trim() || defaultDeviceName(status);
  const trimmed = section.device.name.trim();
  const stateText = paired
    ? t("agentSection.pair.currentStatus.paired")
    : status?.device_configured
      ? t("agentSection.pair.currentStatus.configured")
      : t("agentSection.pair.currentStatus.unconfigured");
  return (
    <Panel
      testId="pair-panel"
      title={t("agentSection.pair.title")}
      aside={
        <Badge className={paired ? tone.green : tone.neutral}>
          <span data-testid="pair-badge" data-state={paired ? "paired" : "unpaired"}>
            {paired ? t("agentSection.pair.badges.paired") : t("agentSection.pair.badges.unpaired")}
          </span>
        </Badge>
      }
    >
      <div className="flex flex-col gap-2 sm:flex-row">
        <div className="flex-1">
          <TextField
            data-testid="device-name-input"
            aria-label={t("agentSection.pair.deviceNamePlaceholder")}
            placeholder={t("agentSection.pair.deviceNamePlaceholder")}
            value={section.device.name}
            onChange={(e) => section.device.setName(e.target.value)}
          />
        </div>
        <div className="flex flex-wrap gap-2">
          {paired ? (
            <Button
              variant="primary"
              data-testid="save-device-name"
              disabled={section.busy !== null || !trimmed || trimmed === currentName}
              onClick={() => void section.device.rename()}
            >
              {t("agentSection.pair.actions.saveName")}
            </Button>
          ) : (
            <Button
              variant="primary"
              data-testid="pair-device"
              disabled={section.busy !== null}
              onClick={() => void section.device.pair()}
            >
              <Link2 className="h-4 w-4" />
              {t("agentSection.pair.actions.pairDevice")}
            </Button>
          )}
          <Button
            variant="danger"
            data-testid="disconnect-device"
            disabled={section.busy !== null || !status?.device_configured}
            onClick={() => void section.device.disconnect()}
          >
            {t("agentSection.pair.actions.disconnectDevice")}
          </Button>
        </div>
      </div>
      <p className="mt-3 text-sm text-stone-600 dark:text-stone-300" data-testid="pair-status">
        {t("agentSection.pair.currentStatus.label")}
        {stateText}
        {paired ? `${t("agentSection.pair.currentStatus.currentNamePrefix")}${currentName}` : ""}
        {t("agentSection.pair.currentStatus.wsPrefix")}
        {status?.ws_connected
          ? t("agentSection.pair.currentStatus.wsConnected")
          : t("agentSection.pair.currentStatus.wsDisconnected")}
        {fullStop}
      </p>
    </Panel>
  );
}
