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
  const t = useTranslations("LocalRuntime");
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
      setSearchError("请输入一个自然语言需求，例如 github issues pull requests。");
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
      toast({ title: "缺少本地名称", description: "先为要安装的 MCP server 指定一个本地名称。" });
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
        title: overwrite ? "Smithery MCP 已覆盖安装" : "Smithery MCP 已安装",
        description: `${r.name} -> ${r.qualifiedName}`,
      });
    } catch (err) {
      toast({
        title: "Smithery MCP 安装失败",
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
      title="Smithery MCP 安装器"
      description="用自然语言搜索 Smithery server，按官方 schema 填配置，并安装成本机 stdio MCP 代理。安装后的 server 会直接出现在下方本地 MCP 工作台中。"
      aside={<Badge className={tone.sky}>remote → local stdio proxy</Badge>}
    >
      {!daemonRunning ? (
        <p className="text-sm text-stone-500">
          daemon 尚未启动，所以暂时不能搜索和安装 Smithery MCP。先启动本地运行时，再回来继续。
        </p>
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
                  placeholder="例如：github issues pull requests / slack notifications / google drive files"
                  value={query}
                  onChange={(e) => setQuery(e.target.value)}
                />
              </div>
              <Button type="submit" variant="primary" disabled={searching}>
                <Search className="h-4 w-4" />
                搜索 Smithery
              </Button>
            </div>
          </form>
          {searchError ? <Notice kind="error">{searchError}</Notice> : null}
          <div className="grid gap-4 lg:grid-cols-[minmax(0,2fr)_minmax(0,3fr)]">
            <div className="min-w-0 space-y-2">
              {!reply ? (
                <div className="rounded-xl border border-dashed border-stone-300 p-4 text-sm dark:border-stone-700">
                  <p className="font-medium">输入需求后开始搜索</p>
                  <p className="mt-1 text-xs text-stone-500">
                    这里会显示 Smithery 按自然语言匹配出来的候选 server。选择一项后，右侧会展开配置表单。
                  </p>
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
                          {r.description || "这个 Smithery server 没有提供额外描述。"}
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
                <p className="text-sm text-stone-500">正在读取 Smithery server 详情...</p>
              ) : detailsError ? (
                <Notice kind="error">{detailsError}</Notice>
              ) : !details ? (
                <p className="text-sm text-stone-500">先从左侧选一个 Smithery server。</p>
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
                    <p className="text-sm font-semibold">安装配置</p>
                    <p className="text-xs text-stone-500">
                      远程 server 会被安装成本机 stdio MCP 代理，复用代理自己的 OAuth、header 和代理处理。
                    </p>
                    <TextField
                      label="本地 server 名称"
                      placeholder="例如 github-issues"
                      value={installName}
                      onChange={(e) => setInstallName(e.target.value)}
                    />
                    {overwrite ? <Notice kind="warning">当前名称已经存在，再次安装会覆盖已有配置。</Notice> : null}
                    {fields.length === 0 ? (
                      <p className="text-xs text-stone-500">这个 server 不需要额外配置，可以直接安装。</p>
                    ) : null}
                    {blocking.length ? (
                      <Notice kind="warning">
                        这个 server 有必填配置字段缺少 Smithery 的 x-from 元数据，当前不能自动生成安装参数：
                        {blocking.map((f) => f.key).join(", ")}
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
                                ...(!f.required ? [{ value: "", label: t("mcpWorkbench.noChoice") }] : []),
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
                              启用
                            </label>
                          ) : (
                            <TextField
                              disabled={unknown}
                              type={
                                f.secret ? "password" : f.type === "integer" || f.type === "number" ? "number" : "text"
                              }
                              autoComplete="off"
                              placeholder={firstExample ?? (f.required ? "请输入必填值" : "留空则不写入")}
                              value={String(v ?? "")}
                              onChange={(e) => setValue(f.key, e.target.value)}
                            />
                          )}
                          {unknown ? (
                            <p className="text-xs text-amber-700">
                              这个字段缺少 Smithery 的来源元数据，当前无法自动映射到 query 或 header。
                            </p>
                          ) : null}
                        </div>
                      );
                    })}
                    <Button
                      variant="primary"
                      disabled={blocking.length > 0 || installing || loadingDetails || !installName.trim()}
                      onClick={() => void install()}
                    >
                      {overwrite ? "覆盖安装" : "安装到本机"}
                    </Button>
                  </div>
                  {details.tools?.length ? (
                    <div className="space-y-1">
                      <p className="text-sm font-semibold">Published Tools Preview</p>
                      <ul className="space-y-1">
                        {details.tools.slice(0, 5).map((x) => (
                          <li key={x.name} className="text-xs">
                            <span className="font-mono">{x.name}</span> —{" "}
                            <span className="text-stone-500">{x.description || "这个 tool 没有提供额外描述。"}</span>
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
