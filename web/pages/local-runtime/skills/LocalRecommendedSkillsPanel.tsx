// Recommended skills for the chosen capability packs: hub search, scoring, and installs that need an
// explicit choice unless the match is exact.
import { useEffect, useRef, useState } from "react";
import clsx from "clsx";
import { Search, ShieldAlert } from "lucide-react";
import { useTranslations } from "use-intl";
import { searchClawHubSkills } from "@/native/localAgent";
import type { LocalCapabilitySummary } from "@/native/localAgentTypes";
import { Badge, Button, Notice, Panel, TextField, Toggle, tone } from "../ui";
import { shortErrorText } from "../errors";
import {
  confidenceOf,
  findInstalledSkill,
  isExactCandidate,
  manualTopic,
  scoreCandidates,
  topicStatus,
  topicsForPacks,
  type ConfidenceLevel,
  type ConfidenceReason,
  type ScoredCandidate,
  type SkillTopic,
} from "./matching";

interface TopicSearch {
  query: string;
  loading: boolean;
  error: string;
  candidates: ScoredCandidate[];
  confidenceLevel: ConfidenceLevel;
  confidenceReasonKey: ConfidenceReason;
}

export interface InstallRequest {
  slug: string;
  displayName?: string | null;
  installDeps?: boolean;
}

const STATUS_TONE: Record<string, string> = {
  failed: tone.red,
  installing: tone.sky,
  available: tone.green,
  setup_required: tone.amber,
  installed: tone.green,
  not_installed: tone.neutral,
};

export function LocalRecommendedSkillsPanel(props: {
  selectedPacks: string[];
  packsVersion: number;
  skills: LocalCapabilitySummary[];
  installDeps: boolean;
  onInstallDepsChange: (v: boolean) => void;
  busy: boolean;
  managedPythonInstalled: boolean;
  running: boolean;
  onInstallSkill: (input: InstallRequest) => Promise<void>;
  onSetupPython: (name: string) => Promise<void>;
}) {
  const t = useTranslations("LocalRuntime");
  const [searches, setSearches] = useState<Record<string, TopicSearch>>({});
  const searchesRef = useRef(searches);
  searchesRef.current = searches;
  const [opened, setOpened] = useState<Record<string, boolean>>({});
  const [pending, setPending] = useState<string | null>(null);
  const [actionErrors, setActionErrors] = useState<Record<string, string>>({});
  const [confirming, setConfirming] = useState<Record<string, ScoredCandidate | undefined>>({});
  const [manualText, setManualText] = useState("");
  const [manualRunning, setManualRunning] = useState(false);
  const [manualError, setManualError] = useState("");
  const [manualResults, setManualResults] = useState<ScoredCandidate[]>([]);
  const shown = topicsForPacks(props.selectedPacks);

  const searchTopic = async (topic: SkillTopic, refresh: boolean) => {
    setSearches((s) => ({
      ...s,
      [topic.id]: {
        query: topic.query,
        loading: true,
        error: "",
        candidates: s[topic.id]?.candidates ?? [],
        confidenceLevel: "low",
        confidenceReasonKey: "searching",
      },
    }));
    try {
      const reply = await searchClawHubSkills(topic.query, { limit: 6, refresh });
      const sorted = scoreCandidates(topic, Array.isArray(reply?.results) ? reply.results : []);
      const c = confidenceOf(topic, sorted);
      setSearches((s) => ({
        ...s,
        [topic.id]: {
          query: topic.query,
          loading: false,
          error: "",
          candidates: sorted,
          confidenceLevel: c.level,
          confidenceReasonKey: c.reason,
        },
      }));
    } catch (err) {
      setSearches((s) => ({
        ...s,
        [topic.id]: {
          query: topic.query,
          loading: false,
          error: shortErrorText(err),
          candidates: [],
          confidenceLevel: "low",
          confidenceReasonKey: "searchFailed",
        },
      }));
    }
  };

  useEffect(() => {
    const ids = new Set(shown.map((x) => x.id));
    setSearches((s) => Object.fromEntries(Object.entries(s).filter(([id]) => ids.has(id))));
    if (!props.running) return;
    for (const topic of shown) {
      const prev = searchesRef.current[topic.id];
      if (prev && prev.query === topic.query && prev.candidates.length > 0) continue;
      void searchTopic(topic, false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs when the chosen packs change (their version) or the service starts; `shown` is a new list on every render
  }, [props.packsVersion, props.running]);

  const install = async (key: string, candidate: ScoredCandidate) => {
    setPending(key);
    setConfirming((c) => ({ ...c, [key]: undefined }));
    setActionErrors((e) => ({ ...e, [key]: "" }));
    try {
      await props.onInstallSkill({
        slug: candidate.slug,
        displayName: candidate.displayName,
        installDeps: props.installDeps,
      });
    } catch (err) {
      setActionErrors((e) => ({ ...e, [key]: shortErrorText(err) }));
    } finally {
      setPending(null);
    }
  };

  const prepare = async (key: string, name: string) => {
    setPending(key);
    setActionErrors((e) => ({ ...e, [key]: "" }));
    try {
      await props.onSetupPython(name);
    } catch (err) {
      setActionErrors((e) => ({ ...e, [key]: shortErrorText(err) }));
    } finally {
      setPending(null);
    }
  };

  const runManual = async () => {
    const text = manualText.trim();
    if (!text) {
      setManualResults([]);
      setManualError("");
      return;
    }
    setManualRunning(true);
    setManualError("");
    try {
      const reply = await searchClawHubSkills(text, { limit: 8, refresh: true });
      setManualResults(scoreCandidates(manualTopic(text), Array.isArray(reply?.results) ? reply.results : []));
    } catch (err) {
      setManualResults([]);
      setManualError(shortErrorText(err));
    } finally {
      setManualRunning(false);
    }
  };

  const topicTitle = (topic: SkillTopic) =>
    t.has(`agentSection.recommendedSkills.topics.${topic.id}.title`)
      ? t(`agentSection.recommendedSkills.topics.${topic.id}.title`)
      : topic.title;
  const topicDescription = (topic: SkillTopic) =>
    t.has(`agentSection.recommendedSkills.topics.${topic.id}.description`)
      ? t(`agentSection.recommendedSkills.topics.${topic.id}.description`)
      : topic.description;

  const candidateRow = (key: string, c: ScoredCandidate) => (
    <li
      key={c.slug}
      className="flex flex-wrap items-start justify-between gap-2 rounded-lg border border-stone-200 p-2 dark:border-stone-700"
      data-testid="skill-candidate"
    >
      <div className="min-w-0">
        <p className="text-sm font-medium">{c.displayName || c.slug}</p>
        <p className="font-mono text-xs text-stone-500">{c.slug}</p>
        {c.summary ? <p className="mt-0.5 break-words text-xs text-stone-500">{c.summary}</p> : null}
      </div>
      <Button disabled={props.busy || pending !== null} onClick={() => void install(key, c)}>
        {t("agentSection.recommendedSkills.candidateList.install")}
      </Button>
    </li>
  );

  return (
    <Panel
      testId="recommended-skills"
      title={t("agentSection.recommendedSkills.eyebrow")}
      description={t("agentSection.recommendedSkills.description")}
      aside={
        <Toggle
          checked={props.installDeps}
          onChange={props.onInstallDepsChange}
          label={t("agentSection.recommendedSkills.autoInstallDeps")}
        />
      }
    >
      {shown.length === 0 ? (
        <p className="text-sm text-stone-500">{t("agentSection.recommendedSkills.empty")}</p>
      ) : (
        <ul className="grid gap-3 lg:grid-cols-2">
          {shown.map((topic) => {
            const search = searches[topic.id];
            const installed = findInstalledSkill(topic, props.skills);
            const status = topicStatus({
              failed: Boolean(actionErrors[topic.id]),
              pending: pending === topic.id,
              installed,
            });
            const best = search?.candidates[0];
            const reason: ConfidenceReason = search?.confidenceReasonKey ?? "notSearched";
            const listOpen = opened[topic.id] || search?.confidenceLevel === "low" || Boolean(actionErrors[topic.id]);
            const disabled = props.busy || pending === topic.id;
            const confirm = confirming[topic.id];
            return (
              <li
                key={topic.id}
                data-testid={`topic-${topic.id}`}
                className="min-w-0 space-y-2 rounded-xl border border-stone-200 p-3 dark:border-stone-700"
              >
                <div className="flex items-start justify-between gap-2">
                  <div className="min-w-0">
                    <p className="text-sm font-semibold">{topicTitle(topic)}</p>
                    <p className="text-xs text-stone-500">{topicDescription(topic)}</p>
                  </div>
                  <Badge className={STATUS_TONE[status]}>{t(`agentSection.recommendedSkills.status.${status}`)}</Badge>
                </div>
                <div className="text-xs">
                  {installed ? (
                    <p>
                      {t("agentSection.recommendedSkills.installedSkill.matched")}{" "}
                      <strong>{installed.label || installed.name}</strong>{" "}
                      <span className="text-stone-500">
                        {typeof installed.slug === "string" && installed.slug
                          ? `${t("agentSection.recommendedSkills.labels.slug")}: ${installed.slug}`
                          : `${t("agentSection.recommendedSkills.labels.name")}: ${installed.name}`}
                      </span>
                    </p>
                  ) : search?.loading ? (
                    <p className="text-stone-500">{t("agentSection.recommendedSkills.states.searchingCandidates")}</p>
                  ) : best ? (
                    <div>
                      <p>
                        {t("agentSection.recommendedSkills.suggestedCandidate")}{" "}
                        <strong>{best.displayName || best.slug}</strong>
                      </p>
                      <p className="font-mono text-stone-500" data-testid="suggested-slug">
                        {t("agentSection.recommendedSkills.labels.slug")}: {best.slug} ·{" "}
                        {t("agentSection.recommendedSkills.labels.source")}
                      </p>
                      {best.summary ? <p className="mt-0.5 break-words text-stone-500">{best.summary}</p> : null}
                    </div>
                  ) : (
                    <p className="text-stone-500">{t("agentSection.recommendedSkills.states.noCandidates")}</p>
                  )}
                </div>
                <div className="flex flex-wrap items-center justify-between gap-2 text-xs">
                  <span
                    className={clsx(search?.error ? "text-red-700 dark:text-red-300" : "text-stone-500")}
                    data-testid="topic-reason"
                  >
                    {search?.error || t(`agentSection.recommendedSkills.confidenceReasons.${reason}`)}
                  </span>
                  {(search?.candidates.length ?? 0) > 1 ? (
                    <button
                      type="button"
                      className="text-amber-700 hover:underline dark:text-amber-300"
                      onClick={() => setOpened((o) => ({ ...o, [topic.id]: !o[topic.id] }))}
                    >
                      {opened[topic.id]
                        ? t("agentSection.recommendedSkills.candidateList.hideCandidates")
                        : t("agentSection.recommendedSkills.candidateList.showCandidates")}
                    </button>
                  ) : null}
                </div>
                {actionErrors[topic.id] ? <Notice kind="error">{actionErrors[topic.id]}</Notice> : null}
                {confirm ? (
                  <div
                    className="space-y-2 rounded-lg border border-amber-300 bg-amber-50 p-2 text-xs dark:border-amber-800 dark:bg-amber-950/40"
                    data-testid="confirm-install"
                  >
                    <p className="flex items-center gap-1 font-medium">
                      <ShieldAlert className="h-4 w-4" />
                      {t("agentSection.recommendedSkills.confirmInstall.title")}
                    </p>
                    <p>{t("agentSection.recommendedSkills.confirmInstall.description", { slug: confirm.slug })}</p>
                    <div className="flex flex-wrap gap-2">
                      <Button
                        variant="primary"
                        data-testid="confirm-install-button"
                        disabled={disabled}
                        onClick={() => void install(topic.id, confirm)}
                      >
                        {t("agentSection.recommendedSkills.confirmInstall.confirm", { slug: confirm.slug })}
                      </Button>
                      <Button onClick={() => setConfirming((c) => ({ ...c, [topic.id]: undefined }))}>
                        {t("agentSection.recommendedSkills.confirmInstall.cancel")}
                      </Button>
                    </div>
                  </div>
                ) : null}
                {listOpen && (search?.candidates.length ?? 0) > 0 ? (
                  <ul className="space-y-1">{search!.candidates.slice(0, 5).map((c) => candidateRow(topic.id, c))}</ul>
                ) : null}
                <div className="flex flex-wrap gap-2">
                  {status === "not_installed" || status === "failed" ? (
                    <Button
                      variant="primary"
                      data-testid="install-suggested"
                      disabled={disabled || !best}
                      onClick={() => {
                        if (!best) return;
                        if (isExactCandidate(topic, best)) void install(topic.id, best);
                        else {
                          setConfirming((c) => ({ ...c, [topic.id]: best }));
                          setOpened((o) => ({ ...o, [topic.id]: true }));
                        }
                      }}
                    >
                      {t("agentSection.recommendedSkills.actions.installSuggested")}
                    </Button>
                  ) : null}
                  {status === "setup_required" && installed ? (
                    <Button disabled={disabled} onClick={() => void prepare(topic.id, installed.name)}>
                      {props.managedPythonInstalled
                        ? t("agentSection.recommendedSkills.actions.prepareRuntime")
                        : t("agentSection.recommendedSkills.actions.installAndPrepare")}
                    </Button>
                  ) : null}
                  <Button
                    variant="ghost"
                    disabled={disabled || !props.running}
                    onClick={() => void searchTopic(topic, true)}
                  >
                    {t("agentSection.recommendedSkills.actions.refreshRecommendations")}
                  </Button>
                </div>
              </li>
            );
          })}
        </ul>
      )}
      <div className="mt-4 space-y-2 border-t border-stone-200 pt-4 dark:border-stone-700">
        <p className="text-sm font-semibold">{t("agentSection.recommendedSkills.manualSearch.title")}</p>
        <p className="text-xs text-stone-500">{t("agentSection.recommendedSkills.manualSearch.description")}</p>
        <form
          className="flex flex-col gap-2 sm:flex-row"
          onSubmit={(e) => {
            e.preventDefault();
            void runManual();
          }}
        >
          <div className="flex-1">
            <TextField
              aria-label={t("agentSection.recommendedSkills.manualSearch.title")}
              placeholder={t("agentSection.recommendedSkills.manualSearch.placeholder")}
              value={manualText}
              onChange={(e) => setManualText(e.target.value)}
            />
          </div>
          <Button type="submit" disabled={props.busy || manualRunning}>
            <Search className="h-4 w-4" />
            {t("agentSection.recommendedSkills.actions.searchCandidates")}
          </Button>
        </form>
        {manualError ? <Notice kind="error">{manualError}</Notice> : null}
        {manualResults.length ? (
          <>
            <p className="text-xs text-stone-500">
              {t("agentSection.recommendedSkills.manualSearch.resultDescription")}
            </p>
            <ul className="space-y-1">{manualResults.map((c) => candidateRow(`manual:${c.slug}`, c))}</ul>
          </>
        ) : null}
      </div>
    </Panel>
  );
}
