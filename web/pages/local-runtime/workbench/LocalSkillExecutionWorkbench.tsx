import { useEffect, useState } from "react";
import { Play } from "lucide-react";
import { useTranslations } from "use-intl";
import { Select } from "@/components/layer";
import { toast } from "@/components/toast/useToast";
import {
  LocalProcessInputError,
  formatLocalProcessError,
  parseLocalProcessArgsInput,
  parseOptionalLocalProcessInteger,
} from "./localProcess";
import type { LocalCapabilitySummary } from "@/native/localAgentTypes";
import { Badge, Button, Mono, Panel, TextField } from "../ui";
import type { LocalProcessSession } from "./useLocalProcessSession";
import { useProcessStatusMeta } from "./statusLabels";

export function isRunnableSkill(skill: LocalCapabilitySummary): boolean {
  const runtime = skill.runtime;
  if (runtime && typeof runtime.hasRunner === "boolean") return runtime.hasRunner;
  return Boolean(skill.runner?.command);
}

export function LocalSkillExecutionWorkbench({
  daemonRunning,
  skills,
  session,
}: {
  daemonRunning: boolean;
  skills: LocalCapabilitySummary[];
  session: LocalProcessSession;
}) {
  const t = useTranslations("LocalRuntime");
  const statusMeta = useProcessStatusMeta();
  const runnable = skills.filter(isRunnableSkill);
  const [chosen, setChosen] = useState("");
  const [args, setArgs] = useState("");
  const [timeoutMs, setTimeoutMs] = useState("300000");
  const [noOutput, setNoOutput] = useState("60000");

  useEffect(() => {
    if (!runnable.some((s) => s.name === chosen)) setChosen(runnable[0]?.name ?? "");
  }, [runnable, chosen]);

  const skill = runnable.find((s) => s.name === chosen);

  const start = async () => {
    const name = chosen.trim();
    if (!name) {
      toast({
        title: t("skillWorkbench.toasts.missingSkillTitle"),
        description: t("skillWorkbench.toasts.missingSkillDescription"),
      });
      return;
    }
    try {
      const overall = parseOptionalLocalProcessInteger(timeoutMs);
      const quiet = parseOptionalLocalProcessInteger(noOutput, { allowZero: true });
      await session.startSkill({
        name,
        args: parseLocalProcessArgsInput(args),
        timeoutMs: overall,
        noOutputTimeoutMs: quiet,
      });
      toast({
        title: t("skillWorkbench.toasts.startedTitle"),
        description: t("skillWorkbench.toasts.startedDescription", { name }),
      });
    } catch (err) {
      toast({
        title: t("skillWorkbench.toasts.failedTitle"),
        description: err instanceof LocalProcessInputError ? err.code : formatLocalProcessError(err),
        variant: "destructive",
      });
    }
  };

  const isSkillSession = session.runKind === "skill";
  const meta = statusMeta(session.activeStatus);
  return (
    <Panel testId="skill-workbench" title={t("skillWorkbench.title")} description={t("skillWorkbench.hint")}>
      {runnable.length === 0 ? (
        <p className="text-sm text-stone-500">{t("skillWorkbench.empty")}</p>
      ) : (
        <div className="space-y-3">
          <Select
            layer="local-skill-select"
            label={t("skillWorkbench.selectPlaceholder")}
            value={chosen}
            onValueChange={setChosen}
            options={runnable.map((s) => ({ value: s.name, label: s.label || s.name }))}
            testId="local-skill-select"
          />
          {skill?.description ? <p className="text-xs text-stone-500">{skill.description}</p> : null}
          <TextField
            placeholder={t("skillWorkbench.argsPlaceholder")}
            aria-label={t("skillWorkbench.argsPlaceholder")}
            value={args}
            onChange={(e) => setArgs(e.target.value)}
          />
          <details className="rounded-lg border border-stone-200 p-3 dark:border-stone-700">
            <summary className="cursor-pointer text-sm font-medium">{t("skillWorkbench.advancedOptions")}</summary>
            <div className="mt-3 grid gap-3 md:grid-cols-2">
              <TextField
                inputMode="numeric"
                label={t("skillWorkbench.fields.timeoutMs")}
                placeholder={t("skillWorkbench.placeholders.timeoutMs")}
                value={timeoutMs}
                onChange={(e) => setTimeoutMs(e.target.value)}
              />
              <TextField
                inputMode="numeric"
                label={t("skillWorkbench.fields.noOutputTimeoutMs")}
                placeholder={t("skillWorkbench.placeholders.noOutputTimeoutMs")}
                value={noOutput}
                onChange={(e) => setNoOutput(e.target.value)}
              />
            </div>
          </details>
        </div>
      )}
      <div className="mt-3">
        <Button
          variant="primary"
          disabled={!daemonRunning || session.launching === "skill" || session.attaching || !chosen}
          onClick={() => void start()}
        >
          <Play className="h-4 w-4" />
          {session.launching === "skill" ? t("skillWorkbench.buttons.starting") : t("skillWorkbench.buttons.start")}
        </Button>
      </div>
      <div className="mt-4 rounded-xl border border-stone-200 p-3 dark:border-stone-700">
        {isSkillSession ? (
          <div className="space-y-2">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <p className="text-sm font-semibold">{t("skillWorkbench.currentSession")}</p>
              <Badge className={meta.className}>{meta.label}</Badge>
            </div>
            <p className="text-sm">
              {session.skillName || session.summary || t("skillWorkbench.skillFallback")} ·{" "}
              {t("skillWorkbench.process")} <Mono>{session.processId ?? "-"}</Mono>
            </p>
            <pre className="max-h-60 overflow-auto whitespace-pre-wrap break-all rounded-lg bg-stone-950 p-3 font-mono text-xs text-stone-100">
              {session.output || t("skillWorkbench.output.waiting")}
            </pre>
          </div>
        ) : (
          <div>
            <p className="text-sm font-medium">{t("skillWorkbench.notAttached")}</p>
            <p className="text-xs text-stone-500">{t("skillWorkbench.output.description")}</p>
          </div>
        )}
      </div>
    </Panel>
  );
}
