// Searches the MCP server registry through the local agent and installs a server as a local proxy.
import { useEffect, useRef, useState } from "react";
import clsx from "clsx";
import { Search } from "lucide-react";
import { useTranslations } from "use-intl";
import { Select } from "@/components/layer";
import { toast } from "@/components/toast/useToast";
import {
  getSmitheryMcpServerDetails,
  installSmitheryMcpServer,
  listLocalMcpServers,
  searchSmitheryMcpServers,
} from "@/native/localAgent";
import type { McpRegistrySearchReply, McpServerDetails } from "@/native/localAgentTypes";
import { Badge, Button, Notice, Panel, TextField, tone } from "../ui";
import { shortErrorText } from "../errors";
import {
  blockingFields,
  buildInstallConfig,
  defaultInstallName,
  initialConfigValues,
  redactSecrets,
  secretValues,
  type ConfigValue,
} from "./draft";

export function LocalSmitheryWorkbench({
  daemonRunning,
  onInstalled,
}: {
  daemonRunning: boolean;
  onInstalled?: () => void;
}) {
  const t = useTranslations("LocalRuntime.smithery");
  const [query, setQuery] = useState("github issues pull requests");
  const [reply, setReply] = useState<McpRegistrySearchReply | null>(null);
  const [searching, setSearching] = useState(false);
  const [searchError, setSearchError] = useState("");
  const [selected, setSelected] = useState<string | null>(null);
  const [details, setDetails] = useState<McpServerDetails | null>(null);
  const [loadingDetails, setLoadingDetails] = useState(false);
  const [detailsError, setDetailsError] = useState("");
  const [values, setValues] = useState<Record<string, ConfigValue>>({});
  const [installName, setInstallName] = useState("");
  const [installed, setInstalled] = useState<string[]>([]);
  const [installing, setInstalling] = useState(false);
  const searchGen = useRef(0);
  const detailsGen = useRef(0);

  const readInstalled = async () => {
    if (!daemonRunning) {
      setInstalled([]);
      return;
    }
    try {
      const list = await listLocalMcpServers();
      setInstalled(
        (Array.isArray(list) ? list : [])
          .map((s) => (typeof s?.name === "string" ? s.name.trim() : ""))
          .filter(Boolean),
      );
    } catch {
      setInstalled([]);
    }
  };

  useEffect(() => {
    void readInstalled();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read again when the service starts or stops; `readInstalled` is made anew on every render
  }, [daemonRunning]);

  const clearDetails = () => {
    setDetails(null);
    setValues({});
    setInstallName("");
  };

  const loadDetails = async (qualifiedName: string, connectionUrl?: string | null) => {
    const gen = ++detailsGen.current;
    setSelected(qualifiedName);
    setLoadingDetails(true);
    setDetailsError("");
    try {
      const d = await getSmitheryMcpServerDetails(qualifiedName, { connectionUrl });
      if (gen !== detailsGen.current) return;
      setDetails(d);
      setValues(initialConfigValues(d.configFields ?? []));
      setInstallName(defaultInstallName(d.qualifiedName ?? qualifiedName));
    } catch (err) {
      if (gen !== detailsGen.current) return;
      clearDetails();
      setDetailsError(shortErrorText(err));
    } finally {
      if (gen === detailsGen.current) setLoadingDetails(false);
    }
  };

  const search = async () => {
    const q = query.trim();
    if (!q) {
      setSearchError(t("queryRequired"));
      return;
    }
    const gen = ++searchGen.current;
    setSearching(true);
    setSearchError("");
    setDetailsError("");
    try {
      const r = await searchSmitheryMcpServers(q, { limit: 8 });
      if (gen !== searchGen.current) return;
      setReply(r);
      const first = r?.results?.[0];
      if (first) void loadDetails(first.qualifiedName, first.connectionUrl);
      else {
        setSelected(null);
        clearDetails();
      }
    } catch (err) {
      if (gen !== searchGen.current) return;
      setReply(null);
      setSelected(null);
      clearDetails();
      setSearchError(shortErrorText(err));
    } finally {
      if (gen === searchGen.current) setSearching(false);
    }
  };

  const fields = details?.configFields ?? [];
  const blocking = blockingFields(fields);
  const overwrite = installed.includes(installName.trim());

  const install = async () => {
    if (!details) return;
    const name = installName.trim();
    if (!name) {
      toast({ title: t("toasts.nameMissingTitle"), description: t("toasts.nameMissingDescription") });
      return;
    }
    setInstalling(true);
    const secrets = secretValues(fields, values);
    try {
      const r = await installSmitheryMcpServer({
        qualifiedName: details.qualifiedName,
        connectionUrl: details.connectionUrl,
        installName: name,
        config: buildInstallConfig(fields, values),
        overwrite,
      });
      await readInstalled();
      onInstalled?.();
      toast({
        title: overwrite ? t("toasts.reinstalled") : t("toasts.installed"),
        description: `${r.name} -> ${r.qualifiedName}`,
      });
    } catch (err) {
      toast({
        title: t("toasts.installFailed"),
        description: redactSecrets(shortErrorText(err), secrets),
        variant: "destructive",
      });
    } finally {
      setInstalling(false);
    }
  };

  const setValue = (key: string, v: ConfigValue) => setValues((cur) => ({ ...cur, [key]: v }));

  return (
    <Panel
      testId="smithery-workbench"
      title={t("title")}
      description={t("description")}
      aside={<Badge className={tone.sky}>remote → local stdio proxy</Badge>}
    >
      {!daemonRunning ? (
        <p className="text-sm text-stone-500">{t("daemonStopped")}</p>
      ) : (
        <div className="space-y-4">
          <form
            className="space-y-1"
            onSubmit={(e) => {
              e.preventDefault();
              void search();
            }}
          >
            <p className="text-xs font-medium text-stone-600">Natural Language Search</p>
            <div className="flex flex-col gap-2 sm:flex-row">
              <div className="flex-1">
                <TextField
                  aria-label="Natural Language Search"
                  placeholder={t("searchPlaceholder")}
                  value={query}
                  onChange={(e) => setQuery(e.target.value)}
                />
              </div>
              <Button type="submit" variant="primary" disabled={searching}>
                <Search className="h-4 w-4" />
                {t("search")}
              </Button>
            </div>
          </form>
          {searchError ? <Notice kind="error">{searchError}</Notice> : null}
          <div className="grid gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,3fr)]">
            <div className="min-w-0 space-y-2">
              {!reply ? (
                <div className="rounded-xl border border-dashed border-stone-300 p-4 text-sm dark:border-stone-700">
                  <p className="font-medium">{t("emptyTitle")}</p>
                  <p className="mt-1 text-xs text-stone-500">{t("emptyBody")}</p>
                </div>
              ) : (
                <ul className="space-y-2">
                  {(reply.results ?? []).map((r) => (
                    <li key={r.qualifiedName}>
                      <button
                        type="button"
                        onClick={() => void loadDetails(r.qualifiedName, r.connectionUrl)}
                        className={clsx(
                          "w-full rounded-xl border p-3 text-left",
                          r.qualifiedName === selected
                            ? "border-amber-500 bg-amber-50/60 dark:bg-amber-900/20"
                            : "border-stone-200 dark:border-stone-700",
                        )}
                      >
                        <span className="block text-sm font-medium">{r.name || r.qualifiedName}</span>
                        <span className="block font-mono text-xs text-stone-500">
                          {r.qualifiedName} · use {r.useCount ?? 0}
                        </span>
                        <span className="mt-1 block text-xs text-stone-500">
                          {r.description || t("noServerDescription")}
                        </span>
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </div>
            <div className="min-w-0 space-y-3 rounded-xl border border-stone-200 p-3 dark:border-stone-700">
              <p className="flex items-center justify-between text-sm font-semibold">
                Server Detail {details ? <Badge>tools {details.toolCount ?? details.tools?.length ?? 0}</Badge> : null}
              </p>
              {loadingDetails ? (
                <p className="text-sm text-stone-500">{t("loadingDetails")}</p>
              ) : detailsError ? (
                <Notice kind="error">{detailsError}</Notice>
              ) : !details ? (
                <p className="text-sm text-stone-500">{t("pickServer")}</p>
              ) : (
                <>
                  <div>
                    <p className="flex flex-wrap items-center gap-2 text-sm font-medium">
                      {details.displayName || details.qualifiedName}
                      <Badge>remote</Badge>
                      {details.requiresConfig ? <Badge className={tone.amber}>needs config</Badge> : null}
                    </p>
                    <p className="font-mono text-xs text-stone-500">{details.qualifiedName}</p>
                    {details.description ? <p className="mt-1 text-xs text-stone-500">{details.description}</p> : null}
                    <p className="mt-1 break-all text-xs">Smithery URL: {details.connectionUrl}</p>
                    {details.remoteUrl ? <p className="break-all text-xs">Proxy URL: {details.remoteUrl}</p> : null}
                  </div>
                  <div className="space-y-2">
                    <p className="text-sm font-semibold">{t("installConfig")}</p>
                    <p className="text-xs text-stone-500">{t("installExplain")}</p>
                    <TextField
                      label={t("installNameLabel")}
                      placeholder={t("installNamePlaceholder")}
                      value={installName}
                      onChange={(e) => setInstallName(e.target.value)}
                    />
                    {overwrite ? <Notice kind="warning">{t("overwriteWarning")}</Notice> : null}
                    {fields.length === 0 ? <p className="text-xs text-stone-500">{t("noConfig")}</p> : null}
                    {blocking.length ? (
                      <Notice kind="warning">
                        {t("blockingFields", { fields: blocking.map((f) => f.key).join(", ") })}
                      </Notice>
                    ) : null}
                    {fields.map((f) => {
                      const unknown = f.source === "unknown";
                      const sourceBadge =
                        f.source === "query"
                          ? `query:${f.sourceName || f.key}`
                          : f.source === "header"
                            ? `header:${f.sourceName || f.key}`
                            : "source:unknown";
                      const v = values[f.key];
                      const firstExample = (f.examples ?? []).find((x): x is string => typeof x === "string");
                      return (
                        <div
                          key={f.key}
                          className="space-y-1 rounded-lg border border-stone-200 p-2 dark:border-stone-700"
                        >
                          <p className="flex flex-wrap items-center gap-2 text-xs font-medium">
                            {f.title || f.key}
                            <span className="font-mono text-stone-500">
                              {f.key} · {f.required ? "required" : "optional"}
                            </span>
                            <Badge>{sourceBadge}</Badge>
                          </p>
                          {f.description ? <p className="text-xs text-stone-500">{f.description}</p> : null}
                          {Array.isArray(f.enumValues) && f.enumValues.length ? (
                            <Select
                              layer="mcp-config-choice"
                              label={f.title || f.key}
                              disabled={unknown}
                              value={String(v ?? "")}
                              onValueChange={(value) => setValue(f.key, value)}
                              options={[
                                ...(!f.required ? [{ value: "", label: t("choose") }] : []),
                                ...f.enumValues.map((o) => ({ value: String(o), label: String(o) })),
                              ]}
                              className="h-9 px-2 py-1.5"
                            />
                          ) : f.type === "boolean" ? (
                            <label className="flex items-center gap-2 text-sm">
                              <input
                                type="checkbox"
                                disabled={unknown}
                                checked={v === true}
                                onChange={(e) => setValue(f.key, e.target.checked)}
                              />
                              {t("enable")}
                            </label>
                          ) : (
                            <TextField
                              disabled={unknown}
                              type={
                                f.secret ? "password" : f.type === "integer" || f.type === "number" ? "number" : "text"
                              }
                              autoComplete="off"
                              placeholder={
                                firstExample ?? (f.required ? t("requiredPlaceholder") : t("optionalPlaceholder"))
                              }
                              value={String(v ?? "")}
                              onChange={(e) => setValue(f.key, e.target.value)}
                            />
                          )}
                          {unknown ? <p className="text-xs text-amber-700">{t("unknownSource")}</p> : null}
                        </div>
                      );
                    })}
                    <Button
                      variant="primary"
                      disabled={blocking.length > 0 || installing || loadingDetails || !installName.trim()}
                      onClick={() => void install()}
                    >
                      {overwrite ? t("reinstall") : t("install")}
                    </Button>
                  </div>
                  {details.tools?.length ? (
                    <div className="space-y-1">
                      <p className="text-sm font-semibold">Published Tools Preview</p>
                      <ul className="space-y-1">
                        {details.tools.slice(0, 5).map((x) => (
                          <li key={x.name} className="text-xs">
                            <span className="font-mono">{x.name}</span> —{" "}
                            <span className="text-stone-500">{x.description || t("noToolDescription")}</span>
                          </li>
                        ))}
                      </ul>
                    </div>
                  ) : null}
                </>
              )}
            </div>
          </div>
        </div>
      )}
    </Panel>
  );
}
