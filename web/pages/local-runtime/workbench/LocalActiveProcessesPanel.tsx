import { useCallback, useEffect, useRef, useState } from "react";
import clsx from "clsx";
import { RefreshCw } from "lucide-react";
import { useLocale, useTranslations } from "use-intl";
import { toast } from "@/components/toast/useToast";
import { listLocalProcesses, stopLocalProcess } from "@/native/localAgent";
import type { LocalManagedProcess } from "@/native/localAgentTypes";
import { formatLocalProcessError, formatLocalProcessTimestamp, isTerminalLocalProcessStatus } from "./localProcess";
import { Badge, Button, Mono, Notice, Panel } from "../ui";
import { useProcessStatusMeta } from "./statusLabels";

export function sortProcesses(list: LocalManagedProcess[]): LocalManagedProcess[] {
  return [...list].sort((a, b) => {
    const la = isTerminalLocalProcessStatus(a.status) ? 1 : 0;
    const lb = isTerminalLocalProcessStatus(b.status) ? 1 : 0;
    if (la !== lb) return la - lb;
    const sa = a.started_at ?? "";
    const sb = b.started_at ?? "";
    return sa < sb ? 1 : sa > sb ? -1 : 0;
  });
}

export function LocalActiveProcessesPanel({
  daemonRunning,
  attachedProcessId,
  onAttachProcess,
}: {
  daemonRunning: boolean;
  attachedProcessId: string | null;
  onAttachProcess: (id: string) => Promise<void>;
}) {
  const t = useTranslations("LocalRuntime");
  const locale = useLocale();
  const statusMeta = useProcessStatusMeta();
  const [list, setList] = useState<LocalManagedProcess[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState("");
  const [stopping, setStopping] = useState<string | null>(null);
  const generation = useRef(0);

  const load = useCallback(async () => {
    const gen = ++generation.current;
    setLoading(true);
    try {
      const reply = await listLocalProcesses();
      if (gen !== generation.current) return;
      setList(Array.isArray(reply) ? reply : []);
      setError("");
    } catch (err) {
      if (gen !== generation.current) return;
      setError(formatLocalProcessError(err));
    } finally {
      if (gen === generation.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (!daemonRunning) {
      generation.current++;
      setList([]);
      setError("");
      setLoading(false);
      return;
    }
    void load();
    const timer = setInterval(() => void load(), 2000);
    return () => {
      clearInterval(timer);
      // eslint-disable-next-line react-hooks/exhaustive-deps -- a counter, not an element: raising it at clean-up drops the replies still on their way
      generation.current++;
    };
  }, [daemonRunning, load]);

  const stop = async (id: string) => {
    setStopping(id);
    try {
      await stopLocalProcess(id, "SIGTERM");
      await load();
    } catch (err) {
      toast({
        title: t("activeProcesses.toasts.stopFailedTitle"),
        description: formatLocalProcessError(err),
        variant: "destructive",
      });
    } finally {
      setStopping(null);
    }
  };

  return (
    <Panel
      testId="active-processes"
      title={t("activeProcesses.title")}
      description={t("activeProcesses.description")}
      aside={
        <Button disabled={loading || !daemonRunning} onClick={() => void load()}>
          <RefreshCw className={clsx("h-4 w-4", loading && "animate-spin")} />
          {t("activeProcesses.refresh")}
        </Button>
      }
    >
      {!daemonRunning ? (
        <p className="text-sm text-stone-500">{t("activeProcesses.daemonNotRunning")}</p>
      ) : (
        <>
          {error ? <Notice kind="error">{error}</Notice> : null}
          {list.length === 0 ? (
            <p className="text-sm text-stone-500">{t("activeProcesses.empty")}</p>
          ) : (
            <ul className="space-y-2">
              {sortProcesses(list).map((p) => {
                const live = !isTerminalLocalProcessStatus(p.status);
                const meta = statusMeta(p.status);
                return (
                  <li
                    key={p.id}
                    data-testid="process-row"
                    className={clsx(
                      "flex flex-wrap items-start justify-between gap-2 rounded-xl border p-3",
                      p.id === attachedProcessId
                        ? "border-amber-500 bg-amber-50/60 dark:bg-amber-900/20"
                        : "border-stone-200 dark:border-stone-700",
                    )}
                  >
                    <div className="min-w-0 space-y-1">
                      <p className="flex flex-wrap items-center gap-2 text-sm font-medium">
                        <span className="break-all">{p.summary || p.command}</span>
                        <Badge className={meta.className}>{meta.label}</Badge>
                        {p.run_kind ? <Badge>{p.run_kind}</Badge> : null}
                      </p>
                      <p className="flex flex-wrap gap-x-3 text-xs text-stone-500">
                        <span>{t("activeProcesses.labels.process", { id: p.id })}</span>
                        <span>pid {p.pid ?? "-"}</span>
                        <span>{formatLocalProcessTimestamp(p.started_at, locale)}</span>
                        <span>
                          {t("activeProcesses.labels.bytes")} {p.combined_bytes ?? 0}
                        </span>
                        {p.skill_name ? (
                          <span>
                            {t("activeProcesses.labels.skill")} <Mono>{p.skill_name}</Mono>
                          </span>
                        ) : null}
                      </p>
                    </div>
                    <div className="flex flex-wrap gap-2">
                      <Button
                        onClick={() =>
                          onAttachProcess(p.id).catch((err) =>
                            toast({
                              title: t("activeProcesses.toasts.attachFailedTitle"),
                              description: formatLocalProcessError(err),
                              variant: "destructive",
                            }),
                          )
                        }
                      >
                        {live ? t("activeProcesses.buttons.attach") : t("activeProcesses.buttons.viewLog")}
                      </Button>
                      {live ? (
                        <Button variant="danger" disabled={stopping === p.id} onClick={() => void stop(p.id)}>
                          {stopping === p.id
                            ? t("activeProcesses.buttons.stopping")
                            : t("activeProcesses.buttons.stop")}
                        </Button>
                      ) : null}
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </>
      )}
    </Panel>
  );
}
