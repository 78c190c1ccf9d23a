import { useEffect, useRef, useState } from "react";
import { Play, RotateCw, Square, Trash2 } from "lucide-react";
import { useLocale, useTranslations } from "use-intl";
import { toast } from "@/components/toast/useToast";
import {
  LocalProcessInputError,
  formatLocalProcessError,
  formatLocalProcessTimestamp,
  parseLocalProcessArgsInput,
  parseOptionalLocalProcessInteger,
} from "./localProcess";
import { Badge, Button, Mono, Notice, Panel, TextArea, TextField } from "../ui";
import type { LocalProcessSession } from "./useLocalProcessSession";
import { useProcessStatusMeta } from "./statusLabels";

class EnvInputError extends Error {}

export function parseEnvInput(text: string): Record<string, unknown> {
  const trimmed = text.trim();
  if (!trimmed) return {};
  const value: unknown = JSON.parse(trimmed);
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new EnvInputError("not_object");
  return value as Record<string, unknown>;
}

export function LocalCommandWorkbench({
  daemonRunning,
  session,
}: {
  daemonRunning: boolean;
  session: LocalProcessSession;
}) {
  const t = useTranslations("LocalRuntime");
  const locale = useLocale();
  const statusMeta = useProcessStatusMeta();
  const [command, setCommand] = useState("");
  const [cwd, setCwd] = useState("");
  const [args, setArgs] = useState("");
  const [timeoutMs, setTimeoutMs] = useState("300000");
  const [noOutput, setNoOutput] = useState("60000");
  const [env, setEnv] = useState("{}");
  const outputRef = useRef<HTMLPreElement>(null);

  useEffect(() => {
    const el = outputRef.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [session.output]);

  const start = async () => {
    if (!daemonRunning) {
      toast({
        title: t("commandWorkbench.toasts.daemonNotRunningTitle"),
        description: t("commandWorkbench.toasts.daemonNotRunningDescription"),
      });
      return;
    }
    if (!command.trim()) {
      toast({
        title: t("commandWorkbench.toasts.missingCommandTitle"),
        description: t("commandWorkbench.toasts.missingCommandDescription"),
      });
      return;
    }
    let envValue: Record<string, unknown>;
    try {
      envValue = parseEnvInput(env);
    } catch (err) {
      const message =
        err instanceof EnvInputError
          ? t("commandWorkbench.toasts.invalidEnvObjectDescription")
          : formatLocalProcessError(err);
      toast({ title: t("commandWorkbench.toasts.invalidEnvTitle"), description: message, variant: "destructive" });
      return;
    }
    try {
      const overall = parseOptionalLocalProcessInteger(timeoutMs);
      const quiet = parseOptionalLocalProcessInteger(noOutput, { allowZero: true });
      await session.startCommand({
        command: command.trim(),
        args: parseLocalProcessArgsInput(args),
        cwd: cwd.trim() || undefined,
        env: envValue,
        timeoutMs: overall,
        noOutputTimeoutMs: quiet,
      });
    } catch (err) {
      const description =
        err instanceof LocalProcessInputError
          ? t(`commandWorkbench.parseErrors.${err.code}`)
          : formatLocalProcessError(err);
      toast({ title: t("commandWorkbench.toasts.runFailedTitle"), description, variant: "destructive" });
    }
  };

  const meta = statusMeta(session.activeStatus);
  const kindLabel =
    session.runKind === "skill"
      ? t("commandWorkbench.kind.skillSession")
      : session.runKind === "command"
        ? t("commandWorkbench.kind.commandSession")
        : t("commandWorkbench.kind.detached");
  const placeholder = !daemonRunning
    ? t("commandWorkbench.placeholders.daemonNotRunning")
    : session.launching === "command"
      ? t("commandWorkbench.placeholders.startingCommand")
      : session.launching === "skill"
        ? t("commandWorkbench.placeholders.startingSkill")
        : session.attaching
          ? t("commandWorkbench.placeholders.attaching")
          : session.processId
            ? t("commandWorkbench.placeholders.noOutputYet")
            : t("commandWorkbench.placeholders.outputHelp");
  const liveState = session.busy
    ? t("commandWorkbench.liveOutputState.polling")
    : session.launching || session.attaching
      ? t("commandWorkbench.liveOutputState.switching")
      : t("commandWorkbench.liveOutputState.idle");
  const info = (label: string, value: React.ReactNode) => (
    <div className="min-w-0">
      <dt className="text-xs text-stone-500">{label}</dt>
      <dd className="break-all text-sm">{value}</dd>
    </div>
  );

  return (
    <Panel
      testId="command-workbench"
      title={t("commandWorkbench.title")}
      description={t("commandWorkbench.description")}
    >
      <form
        className="space-y-3"
        onSubmit={(e) => {
          e.preventDefault();
          void start();
        }}
      >
        <div className="grid gap-3 md:grid-cols-2">
          <TextField
            data-testid="command-input"
            label={t("commandWorkbench.fields.command")}
            placeholder={t("commandWorkbench.placeholders.command")}
            value={command}
            onChange={(e) => setCommand(e.target.value)}
          />
          <TextField
            label={t("commandWorkbench.fields.workingDirectory")}
            placeholder={t("commandWorkbench.placeholders.workingDirectory")}
            value={cwd}
            onChange={(e) => setCwd(e.target.value)}
          />
        </div>
        <TextField
          data-testid="args-input"
          label={t("commandWorkbench.fields.args")}
          placeholder={t("commandWorkbench.placeholders.args")}
          value={args}
          onChange={(e) => setArgs(e.target.value)}
        />
        <details className="rounded-lg border border-stone-200 p-3 dark:border-stone-700">
          <summary className="cursor-pointer text-sm font-medium">{t("commandWorkbench.advancedOptions")}</summary>
          <div className="mt-3 grid gap-3 md:grid-cols-2">
            <TextField
              data-testid="timeout-input"
              inputMode="numeric"
              label={t("commandWorkbench.fields.timeoutMs")}
              placeholder={t("commandWorkbench.placeholders.timeoutMs")}
              value={timeoutMs}
              onChange={(e) => setTimeoutMs(e.target.value)}
            />
            <TextField
              inputMode="numeric"
              label={t("commandWorkbench.fields.noOutputTimeoutMs")}
              placeholder={t("commandWorkbench.placeholders.noOutputTimeoutMs")}
              value={noOutput}
              onChange={(e) => setNoOutput(e.target.value)}
            />
          </div>
          <div className="mt-3">
            <TextArea
              data-testid="env-input"
              rows={3}
              label={t("commandWorkbench.fields.envJson")}
              placeholder={t("commandWorkbench.placeholders.envJson")}
              value={env}
              onChange={(e) => setEnv(e.target.value)}
            />
          </div>
        </details>
        <p className="text-xs text-stone-500">{t("commandWorkbench.shellHint")}</p>
        <div className="flex flex-wrap gap-2">
          <Button
            type="submit"
            variant="primary"
            data-testid="run-command"
            disabled={!daemonRunning || session.launching !== null || session.attaching}
          >
            <Play className="h-4 w-4" />
            {session.launching === "command"
              ? t("commandWorkbench.buttons.starting")
              : t("commandWorkbench.buttons.start")}
          </Button>
          <Button
            data-testid="stop-process"
            disabled={!session.canStop}
            onClick={() =>
              session.stopAttachedProcess("SIGTERM").catch((err) =>
                toast({
                  title: t("commandWorkbench.toasts.stopFailedTitle"),
                  description: formatLocalProcessError(err),
                  variant: "destructive",
                }),
              )
            }
          >
            <Square className="h-4 w-4" />
            {t("commandWorkbench.buttons.stop")}
          </Button>
          <Button
            disabled={!session.processId || session.loadingTail}
            onClick={() =>
              session.reloadLogTail().catch((err) =>
                toast({
                  title: t("commandWorkbench.toasts.reloadFailedTitle"),
                  description: formatLocalProcessError(err),
                  variant: "destructive",
                }),
              )
            }
          >
            <RotateCw className="h-4 w-4" />
            {t("commandWorkbench.buttons.reloadLogs")}
          </Button>
          <Button disabled={!session.canClear} onClick={session.clearSession}>
            <Trash2 className="h-4 w-4" />
            {t("commandWorkbench.buttons.clear")}
          </Button>
        </div>
      </form>
      <div className="mt-4 space-y-3 rounded-xl border border-stone-200 p-3 dark:border-stone-700">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <p className="text-sm font-semibold">{t("commandWorkbench.attachedSession")}</p>
          <Badge className={meta.className}>
            <span data-testid="session-status">{meta.label}</span>
          </Badge>
        </div>
        <dl className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
          {info(
            t("commandWorkbench.labels.processId"),
            session.processId ? <Mono>{session.processId}</Mono> : t("commandWorkbench.labels.notAttached"),
          )}
          {info(
            t("commandWorkbench.labels.sessionType"),
            !session.processId
              ? "-"
              : session.skillName
                ? `${kindLabel} · ${t("commandWorkbench.labels.skillName")}: ${session.skillName}`
                : kindLabel,
          )}
          {info(
            t("commandWorkbench.labels.pidExit"),
            <span data-testid="session-exit">
              {t("commandWorkbench.labels.pidExitValue", {
                pid: session.process?.pid ?? "-",
                exitCode: session.exitCode ?? "-",
              })}
            </span>,
          )}
          {info(t("commandWorkbench.labels.signal"), session.signal ?? "-")}
          {info(
            t("commandWorkbench.labels.outputSize"),
            <>
              {t("commandWorkbench.labels.outputSizeValue", { bytes: session.combinedBytes ?? 0 })}
              {session.hiddenOutput > 0 ? (
                <span className="block text-xs text-stone-500">
                  {t("commandWorkbench.labels.hiddenOutput", { count: session.hiddenOutput })}
                </span>
              ) : null}
            </>,
          )}
          {info(
            t("commandWorkbench.labels.summary"),
            session.summary || session.process?.command || t("commandWorkbench.labels.noSummary"),
          )}
          {info(
            t("commandWorkbench.labels.lastOutput"),
            formatLocalProcessTimestamp(session.lastOutputAt, locale) ?? t("commandWorkbench.labels.noOutputYet"),
          )}
          {session.logPath ? info(t("commandWorkbench.labels.logFile"), <Mono>{session.logPath}</Mono>) : null}
        </dl>
        {session.result?.error_message ? <Notice kind="error">{session.result.error_message}</Notice> : null}
        <div className="flex items-center justify-between">
          <p className="text-sm font-semibold">{t("commandWorkbench.liveOutput")}</p>
          <span className="text-xs text-stone-500">{liveState}</span>
        </div>
        <pre
          ref={outputRef}
          data-testid="live-output"
          className="max-h-80 min-h-[6rem] overflow-auto whitespace-pre-wrap break-all rounded-lg bg-stone-950 p-3 font-mono text-xs text-stone-100"
        >
          {session.output || <span className="text-stone-400">{placeholder}</span>}
        </pre>
        {session.error ? (
          <Notice kind="error" testId="session-error">
            {session.error}
          </Notice>
        ) : null}
      </div>
    </Panel>
  );
}
