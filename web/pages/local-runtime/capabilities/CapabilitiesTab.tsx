import { useState } from "react";
import clsx from "clsx";
import { Radio, RadioGroup } from "@/components/ui/RadioGroup";
import { Check } from "lucide-react";
import { useLocale, useTranslations } from "use-intl";
import { Badge, Button, Notice, Panel, tone } from "../ui";
import type { LocalAgentSectionState } from "../useLocalAgentSection";
import { CAPABILITY_PACKS, CAPABILITY_PROFILES, PROFILE_KEYS } from "./packs";
import { LocalRecommendedSkillsPanel } from "../skills/LocalRecommendedSkillsPanel";
import { formatLocalizedDateTime, NUMERIC_DATE_TIME } from "@/locale/format";

function time(value: string | null | undefined, locale: string) {
  if (!value) return undefined;
  return formatLocalizedDateTime(value, locale, NUMERIC_DATE_TIME) ?? value;
}

function ManagedPythonPanel({ section }: { section: LocalAgentSectionState }) {
  const t = useTranslations("LocalRuntime");
  const locale = useLocale();
  const [open, setOpen] = useState(false);
  const mp = section.agent.status?.managed_python ?? null;
  const installed = Boolean(mp?.installed && mp.executable);
  const badge = mp?.installing
    ? { label: t("agentSection.managedPython.badges.installing"), cls: tone.sky }
    : installed
      ? { label: t("agentSection.managedPython.badges.installed"), cls: tone.green }
      : mp?.last_error
        ? { label: t("agentSection.managedPython.badges.failed"), cls: tone.red }
        : { label: t("agentSection.managedPython.badges.notInstalled"), cls: tone.neutral };
  const action = mp?.installed
    ? t("agentSection.managedPython.actions.check")
    : mp?.last_error
      ? t("agentSection.managedPython.actions.retryDownload")
      : t("agentSection.managedPython.actions.install");
  const folder =
    mp?.path ||
    (section.agent.status?.state_dir
      ? `${section.agent.status.state_dir}/runtimes/python/current`
      : "~/.norvanta/runtimes/python/current");
  const row = (label: string, value: string) => (
    <div className="grid gap-0.5 sm:grid-cols-[10rem_1fr] sm:gap-3">
      <dt className="text-stone-500">{label}</dt>
      <dd className="min-w-0 break-all font-mono">{value}</dd>
    </div>
  );
  return (
    <Panel
      testId="managed-python"
      title={t("agentSection.managedPython.title")}
      aside={
        <>
          <Badge className={badge.cls}>{badge.label}</Badge>
          {mp?.proxy_configured ? (
            <Badge className={tone.sky}>{t("agentSection.managedPython.proxyDetected")}</Badge>
          ) : null}
        </>
      }
    >
      <div className="flex flex-wrap gap-2">
        <Button
          variant="primary"
          disabled={section.busy !== null}
          onClick={() => void section.skillActions.ensurePython()}
        >
          {action}
        </Button>
        <Button variant="ghost" onClick={() => setOpen(!open)} aria-expanded={open}>
          {open ? t("agentSection.managedPython.collapse") : t("agentSection.managedPython.expand")}
        </Button>
      </div>
      {open ? (
        <dl className="mt-3 space-y-2 text-xs">
          {row(t("agentSection.managedPython.labels.installDirectory"), folder)}
          {row(
            t("agentSection.managedPython.labels.executable"),
            mp?.executable || t("agentSection.managedPython.labels.executableMissing"),
          )}
          {row(
            t("agentSection.managedPython.labels.versionPlatform"),
            [
              mp?.asset_name || mp?.release_tag || t("agentSection.managedPython.labels.notInstalled"),
              mp?.target_triple,
            ]
              .filter(Boolean)
              .join(" · "),
          )}
          {row(
            t("agentSection.managedPython.labels.networkProxy"),
            mp?.proxy_configured
              ? `${mp.proxy_source || t("agentSection.managedPython.proxySourceFallback")}: ${mp.proxy_url || t("agentSection.managedPython.proxyConfigured")}`
              : t("agentSection.managedPython.noProxyConfigured"),
          )}
          {mp?.installed_at
            ? row(t("agentSection.managedPython.installedAt"), time(mp.installed_at, locale) ?? "")
            : null}
        </dl>
      ) : null}
      {mp?.last_error ? (
        <div className="mt-3">
          <Notice kind="error">
            <p className="font-medium">{t("agentSection.managedPython.lastFailureTitle")}</p>
            <p>{mp.last_error}</p>
            {mp.last_error_hint ? <p>{mp.last_error_hint}</p> : null}
            {mp.last_error_at ? (
              <p className="text-xs">
                {t("agentSection.managedPython.failedAt")} {time(mp.last_error_at, locale)}
              </p>
            ) : null}
            {mp.last_error_details ? (
              <pre className="mt-1 whitespace-pre-wrap font-mono text-xs">{mp.last_error_details}</pre>
            ) : null}
          </Notice>
        </div>
      ) : !mp?.installed ? (
        <p className="mt-3 text-sm text-stone-500">{t("agentSection.managedPython.notInstalledHint")}</p>
      ) : null}
    </Panel>
  );
}

export function CapabilitiesTab({ section }: { section: LocalAgentSectionState }) {
  const t = useTranslations("LocalRuntime");
  return (
    <div className="space-y-4">
      <ManagedPythonPanel section={section} />
      <Panel
        testId="capabilities"
        title={t("agentSection.capabilities.title")}
        aside={
          <Button
            variant="primary"
            data-testid="save-capabilities"
            disabled={section.busy !== null || !section.capabilities.dirty}
            onClick={() => void section.capabilities.save()}
          >
            {t("agentSection.capabilities.save")}
          </Button>
        }
      >
        <RadioGroup label={t("agentSection.capabilities.profileLabel")} className="grid gap-2 sm:grid-cols-3">
          {CAPABILITY_PROFILES.map((p, i) => (
            <Radio
              key={p}
              checked={section.capabilities.profile === p}
              tabStop={
                section.capabilities.profile === p ||
                (i === 0 && !CAPABILITY_PROFILES.some((q) => q === section.capabilities.profile))
              }
              data-testid={`profile-${p}`}
              onClick={() => section.capabilities.choose(p)}
              className={clsx(
                "flex flex-col items-start justify-start rounded-xl border p-3 text-left",
                section.capabilities.profile === p
                  ? "border-amber-500 bg-amber-50 dark:bg-amber-900/30"
                  : "border-stone-200 dark:border-stone-700",
              )}
            >
              <p className="text-sm font-semibold">{t(`agentSection.capabilities.profile.${PROFILE_KEYS[p]}.label`)}</p>
              <p className="mt-0.5 text-xs text-stone-500">
                {t(`agentSection.capabilities.profile.${PROFILE_KEYS[p]}.description`)}
              </p>
            </Radio>
          ))}
        </RadioGroup>
        <div className="mt-3 grid gap-2 sm:grid-cols-2">
          {CAPABILITY_PACKS.map((pack) => {
            const on = section.capabilities.packs.includes(pack.id);
            return (
              <button
                key={pack.id}
                type="button"
                role="checkbox"
                aria-checked={on}
                data-testid={`pack-${pack.id}`}
                onClick={() => section.capabilities.toggle(pack.id)}
                className={clsx(
                  "flex items-start gap-3 rounded-xl border p-3 text-left",
                  on ? "border-amber-500" : "border-stone-200 dark:border-stone-700",
                )}
              >
                <span
                  className={clsx(
                    "mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded border",
                    on ? "border-amber-500 bg-amber-500 text-stone-950" : "border-stone-300",
                  )}
                >
                  {on ? <Check className="h-3.5 w-3.5" /> : null}
                </span>
                <span className="min-w-0">
                  <span className="flex flex-wrap items-center gap-2 text-sm font-semibold">
                    {t(`agentSection.capabilities.packs.${pack.id}.label`)}
                    <Badge>{pack.level}</Badge>
                  </span>
                  <span className="mt-0.5 block text-xs text-stone-500">
                    {t(`agentSection.capabilities.packs.${pack.id}.description`)}
                  </span>
                </span>
              </button>
            );
          })}
        </div>
      </Panel>
      <LocalRecommendedSkillsPanel
        selectedPacks={section.capabilities.packs}
        packsVersion={section.capabilities.version}
        skills={section.agent.skills}
        installDeps={section.skillActions.installDeps}
        onInstallDepsChange={section.skillActions.setInstallDeps}
        busy={section.busy !== null}
        managedPythonInstalled={Boolean(section.agent.status?.managed_python?.installed)}
        running={section.service.running}
        onInstallSkill={section.skillActions.install}
        onSetupPython={section.skillActions.setupPython}
      />
      <Panel testId="installed-skills" title={t("agentSection.installedSkills.title")}>
        {section.agent.skills.length === 0 ? (
          <p className="text-sm text-stone-500">{t("agentSection.installedSkills.empty")}</p>
        ) : (
          <ul className="space-y-2">
            {section.agent.skills.map((skill) => {
              const kind = skill.runtime?.kind;
              const readiness = skill.runtime?.readiness;
              return (
                <li
                  key={skill.name}
                  className="flex flex-wrap items-start justify-between gap-2 rounded-xl border border-stone-200 p-3 dark:border-stone-700"
                >
                  <div className="min-w-0">
                    <p className="flex flex-wrap items-center gap-2 text-sm font-semibold">
                      {skill.label || skill.name}
                      <Badge className={skill.enabled ? tone.green : tone.neutral}>
                        {skill.enabled ? "enabled" : "disabled"}
                      </Badge>
                    </p>
                    <p className="mt-0.5 break-words text-xs text-stone-500">{skill.description || skill.name}</p>
                    {readiness === "ready" && kind !== "knowledge" ? (
                      <p className="mt-1 text-xs text-emerald-700">{t("agentSection.installedSkills.ready")}</p>
                    ) : null}
                    {kind === "knowledge" ? (
                      <p className="mt-1 text-xs text-stone-500">{t("agentSection.installedSkills.knowledgeSkill")}</p>
                    ) : null}
                  </div>
                  <div className="flex flex-wrap gap-2">
                    {kind === "python" && readiness === "needs_setup" ? (
                      <Button
                        disabled={section.busy !== null}
                        onClick={() => void section.skillActions.setupPython(skill.name).catch(() => undefined)}
                      >
                        {t("agentSection.installedSkills.setupPython")}
                      </Button>
                    ) : null}
                    <Button
                      variant="danger"
                      disabled={section.busy !== null}
                      onClick={() => void section.skillActions.remove(skill)}
                    >
                      {t("agentSection.installedSkills.remove")}
                    </Button>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </Panel>
    </div>
  );
}
