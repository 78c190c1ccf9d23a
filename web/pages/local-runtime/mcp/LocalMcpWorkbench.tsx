import { useCallback, useEffect, useRef, useState } from "react";
import clsx from "clsx";
import { useLocale, useTranslations } from "use-intl";
import { toast } from "@/components/toast/useToast";
import { getLocalMcpCatalog, invokeLocalMcpTool } from "@/native/localAgent";
import type { LocalMcpCatalog, LocalMcpServerCatalog } from "@/native/localAgentTypes";
import { Badge, Button, Notice, Panel, Pre, TextArea, tone } from "../ui";
import { shortErrorText } from "../errors";
import { draftToolArguments, parseToolArguments } from "./draft";
import { formatLocalizedDateTime, NUMERIC_DATE_TIME } from "@/locale/format";

export function pickSelection(catalog: LocalMcpCatalog | null, server: string | null, tool: string | null) {
  const servers = catalog?.servers ?? [];
  const s =
    servers.find((x) => x.name === server) ?? servers.find((x) => (x.tools?.length ?? 0) > 0) ?? servers[0] ?? null;
  const tools = s?.tools ?? [];
  const tl = tools.find((x) => x.name === tool) ?? tools[0] ?? null;
  return { server: s?.name ?? null, tool: tl?.name ?? null };
}

function time(value: string | null | undefined, locale: string) {
  if (!value) return "";
  return formatLocalizedDateTime(value, locale, NUMERIC_DATE_TIME) ?? value;
}

export function LocalMcpWorkbench({
  daemonRunning,
  refreshCounter,
}: {
  daemonRunning: boolean;
  refreshCounter: number;
}) {
  const t = useTranslations("LocalRuntime");
  const locale = useLocale();
  const [catalog, setCatalog] = useState<LocalMcpCatalog | null>(null);
  const [loading, setLoading] = useState(false);
  const [invoking, setInvoking] = useState(false);
  const [error, setError] = useState("");
  const [serverName, setServerName] = useState<string | null>(null);
  const [toolName, setToolName] = useState<string | null>(null);
  const [argsText, setArgsText] = useState("{}");
  const [result, setResult] = useState<unknown>(null);
  const generation = useRef(0);
  const selection = useRef({ server: serverName, tool: toolName });
  selection.current = { server: serverName, tool: toolName };

  const load = useCallback(
    async (refresh = false) => {
      if (!daemonRunning) {
        generation.current++;
        setCatalog(null);
        setError("");
        setServerName(null);
        setToolName(null);
        setResult(null);
        return;
      }
      const gen = ++generation.current;
      setLoading(true);
      setError("");
      try {
        const reply = await getLocalMcpCatalog({ refresh });
        if (gen !== generation.current) return;
        setCatalog(reply);
        const next = pickSelection(reply, selection.current.server, selection.current.tool);
        setServerName(next.server);
        setToolName(next.tool);
      } catch (err) {
        if (gen !== generation.current) return;
        setCatalog(null);
        setServerName(null);
        setToolName(null);
        setError(shortErrorText(err));
      } finally {
        if (gen === generation.current) setLoading(false);
      }
    },
    [daemonRunning],
  );

  useEffect(() => {
    void load(false);
  }, [load, refreshCounter]);

  const servers = catalog?.servers ?? [];
  const server: LocalMcpServerCatalog | undefined = servers.find((s) => s.name === serverName);
  const tool = server?.tools?.find((x) => x.name === toolName) ?? null;

  useEffect(() => {
    setArgsText(draftToolArguments(tool));
    setResult(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the draft follows the pair of server and tool (and the tool's schema), not every new catalog object
  }, [serverName, toolName, tool ? JSON.stringify(tool.input_schema ?? null) : ""]);

  const selectServer = (s: LocalMcpServerCatalog) => {
    setServerName(s.name);
    if (!s.tools?.some((x) => x.name === toolName)) setToolName(s.tools?.[0]?.name ?? null);
  };

  const invoke = async () => {
    if (!server || !tool) return;
    const parsed = parseToolArguments(argsText);
    if (!parsed.ok) {
      if (parsed.kind === "json")
        toast({
          title: t("mcpWorkbench.toasts.invalidJsonTitle"),
          description: parsed.message,
          variant: "destructive",
        });
      else
        toast({
          title: t("mcpWorkbench.toasts.invalidArgsTitle"),
          description: t("mcpWorkbench.toasts.invalidArgsDescription"),
          variant: "destructive",
        });
      return;
    }
    setInvoking(true);
    try {
      const reply = await invokeLocalMcpTool(server.name, tool.name, parsed.value);
      setResult(reply);
      toast({ title: t("mcpWorkbench.toasts.invokeSuccessTitle"), description: `${server.name} / ${tool.name}` });
    } catch (err) {
      const message = shortErrorText(err);
      setResult({ ok: false, error: message });
      toast({ title: t("mcpWorkbench.toasts.invokeFailedTitle"), description: message, variant: "destructive" });
    } finally {
      setInvoking(false);
    }
  };

  const toolCount = servers.reduce((n, s) => n + (s.tool_count ?? 0), 0);
  const stateBadge = (s: LocalMcpServerCatalog) => {
    if (s.error || s.discovery_state === "error")
      return <Badge className={tone.red}>{t("mcpWorkbench.state.error")}</Badge>;
    const state = s.discovery_state ?? "";
    const label = t.has(`mcpWorkbench.state.${state}` as "mcpWorkbench.state.ready")
      ? t(`mcpWorkbench.state.${state}` as "mcpWorkbench.state.ready")
      : state;
    return (
      <Badge className={state === "ready" ? tone.green : state === "cached" ? tone.amber : tone.neutral}>{label}</Badge>
    );
  };
  const buttonsDisabled = !daemonRunning || loading || invoking;

  return (
    <Panel
      testId="mcp-workbench"
      title={t("mcpWorkbench.title")}
      description={t("mcpWorkbench.description")}
      aside={
        <>
          <Button disabled={buttonsDisabled} onClick={() => void load(false)}>
            {t("mcpWorkbench.buttons.refreshCache")}
          </Button>
          <Button disabled={buttonsDisabled} onClick={() => void load(true)}>
            {t("mcpWorkbench.buttons.rediscover")}
          </Button>
        </>
      }
    >
      {!daemonRunning ? (
        <p className="text-sm text-stone-500">{t("mcpWorkbench.daemonNotRunning")}</p>
      ) : error ? (
        <Notice kind="error">{error}</Notice>
      ) : servers.length === 0 ? (
        <p className="text-sm text-stone-500">{loading ? "…" : t("mcpWorkbench.empty.noCatalog")}</p>
      ) : (
        <div className="space-y-4">
          <p className="flex flex-wrap gap-3 text-xs text-stone-500">
            <span>{t("mcpWorkbench.labels.servers", { count: servers.length })}</span>
            <span>{t("mcpWorkbench.labels.tools", { count: toolCount })}</span>
            {catalog?.generated_at ? (
              <span>{t("mcpWorkbench.labels.generatedAt", { value: time(catalog.generated_at, locale) })}</span>
            ) : null}
          </p>
          <div className="grid gap-4 lg:grid-cols-2">
            <div className="min-w-0 space-y-2">
              <p className="text-sm font-semibold">{t("mcpWorkbench.sections.servers")}</p>
              <ul className="space-y-2">
                {servers.map((s) => (
                  <li key={s.name}>
                    <button
                      type="button"
                      onClick={() => selectServer(s)}
                      className={clsx(
                        "w-full rounded-xl border p-3 text-left",
                        s.name === serverName
                          ? "border-amber-500 bg-amber-50/60 dark:bg-amber-900/20"
                          : "border-stone-200 dark:border-stone-700",
                      )}
                    >
                      <span className="flex flex-wrap items-center gap-2 text-sm font-medium">
                        {s.label || s.name} <span className="font-mono text-xs text-stone-500">{s.name}</span>
                        {stateBadge(s)}
                        {s.transport ? <Badge>{s.transport}</Badge> : null}
                        <Badge>{t("mcpWorkbench.labels.tools", { count: s.tool_count ?? 0 })}</Badge>
                      </span>
                      {s.description ? (
                        <span className="mt-1 block text-xs text-stone-500">{s.description}</span>
                      ) : null}
                      <span className="mt-1 block text-xs text-stone-500">
                        {t("mcpWorkbench.labels.source", { value: s.source ?? "" })} ·{" "}
                        {s.cached ? t("mcpWorkbench.labels.cached") : t("mcpWorkbench.labels.live")}
                      </span>
                      {s.command ? (
                        <span className="block break-all font-mono text-xs text-stone-500">
                          {t("mcpWorkbench.labels.command")}: {s.command}
                        </span>
                      ) : null}
                      {s.url ? (
                        <span className="block break-all font-mono text-xs text-stone-500">
                          {t("mcpWorkbench.labels.url")}: {s.url}
                        </span>
                      ) : null}
                    </button>
                  </li>
                ))}
              </ul>
            </div>
            <div className="min-w-0 space-y-2">
              <p className="text-sm font-semibold">{t("mcpWorkbench.sections.tools")}</p>
              {!server ? (
                <p className="text-sm text-stone-500">{t("mcpWorkbench.empty.noServer")}</p>
              ) : (server.tools?.length ?? 0) === 0 ? (
                <div className="text-sm">
                  <p className="font-medium">{server.label || server.name}</p>
                  <p className="text-stone-500">{t("mcpWorkbench.empty.noTools")}</p>
                  {server.error?.message ? (
                    <p className="mt-1 break-words text-xs text-red-700">{server.error.message}</p>
                  ) : null}
                </div>
              ) : (
                <ul className="space-y-1">
                  {server.tools!.map((x) => (
                    <li key={x.name}>
                      <button
                        type="button"
                        onClick={() => setToolName(x.name)}
                        className={clsx(
                          "w-full rounded-lg border p-2 text-left",
                          x.name === toolName
                            ? "border-amber-500 bg-amber-50/60 dark:bg-amber-900/20"
                            : "border-stone-200 dark:border-stone-700",
                        )}
                      >
                        <span className="block text-sm font-medium">
                          {x.title || x.name} <span className="font-mono text-xs text-stone-500">{x.name}</span>
                        </span>
                        <span className="block text-xs text-stone-500">
                          {x.description || t("mcpWorkbench.empty.noToolDescription")}
                        </span>
                      </button>
                    </li>
                  ))}
                </ul>
              )}
              {server?.discovered_at ? (
                <p className="text-xs text-stone-500">
                  {t("mcpWorkbench.labels.discoveredAt", { value: time(server.discovered_at, locale) })}
                </p>
              ) : null}
            </div>
          </div>
          <div className="space-y-2 rounded-xl border border-stone-200 p-3 dark:border-stone-700">
            <p className="text-sm font-semibold">{t("mcpWorkbench.sections.invoke")}</p>
            <p className="text-xs text-stone-500">{t("mcpWorkbench.invokeDescription")}</p>
            {server ? (
              <p className="text-xs">
                {t("mcpWorkbench.labels.server")}: {server.label || server.name}
                {server.server_info?.title ? ` (${server.server_info.title})` : ""} ·{" "}
                {t("mcpWorkbench.labels.protocol")}:{" "}
                {server.protocol_version || t("mcpWorkbench.labels.protocolUnavailable")}
              </p>
            ) : null}
            <TextArea
              rows={6}
              aria-label={t("mcpWorkbench.sections.invoke")}
              placeholder={t("mcpWorkbench.placeholders.arguments")}
              value={argsText}
              onChange={(e) => setArgsText(e.target.value)}
            />
            <div className="flex flex-wrap gap-2">
              <Button variant="primary" disabled={!tool || invoking || loading} onClick={() => void invoke()}>
                {invoking ? t("mcpWorkbench.buttons.invoking") : t("mcpWorkbench.buttons.invoke")}
              </Button>
              <Button disabled={!tool} onClick={() => setArgsText(draftToolArguments(tool))}>
                {t("mcpWorkbench.buttons.generateDraft")}
              </Button>
            </div>
            <div className="grid gap-3 lg:grid-cols-2">
              <div className="min-w-0">
                <p className="mb-1 text-xs font-medium">{t("mcpWorkbench.sections.schema")}</p>
                <Pre>
                  {tool ? JSON.stringify(tool.input_schema ?? {}, null, 2) : t("mcpWorkbench.empty.selectTool")}
                </Pre>
              </div>
              <div className="min-w-0">
                <p className="mb-1 text-xs font-medium">{t("mcpWorkbench.sections.result")}</p>
                <Pre>{result !== null ? JSON.stringify(result, null, 2) : t("mcpWorkbench.empty.result")}</Pre>
              </div>
            </div>
          </div>
        </div>
      )}
    </Panel>
  );
}
