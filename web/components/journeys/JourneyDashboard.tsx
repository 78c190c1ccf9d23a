import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalDrop } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { Search, X } from "lucide-react";
import clsx from "clsx";
import { journeysApi } from "@/api";
import { ApiError } from "@/api/ApiError";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import {
  cardStatusTile,
  journeyCardTheme,
  triggerOpens,
  visibleJourneys,
  type JourneyFilter,
  type JourneySummary,
} from "./journeyRules";
import { JOURNEY_TRACK, ThemeChip, cardClass, inputClass, primaryButton, secondaryButton } from "./ThemeChip";
import { ProgressBar } from "@/components/ui/ProgressBar";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { layerTrigger } from "@/components/layer";

interface Stats {
  active_count?: number;
  risk_count?: number;
  pending_checkin_count?: number;
  paused_count?: number;
}

const CATEGORIES = ["fitness", "learning", "work", "life"] as const;

type JourneyForm = { title: string; outcome: string; category: (typeof CATEGORIES)[number]; ai: boolean };
const EMPTY_FORM: JourneyForm = { title: "", outcome: "", category: "fitness", ai: true };

export function JourneyDashboard({
  createTrigger = 0,
  onJourneyCountChange,
}: {
  createTrigger?: number;
  onJourneyCountChange?: (count: number) => void;
}) {
  const t = useTranslations("JourneyDashboard");
  const navigate = useNavigate();
  const [journeys, setJourneys] = useState<JourneySummary[] | null>(null);
  const [stats, setStats] = useState<Stats>({});
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [query, setQuery] = useState("");
  const [filter, setFilter] = useState<JourneyFilter>("recent");
  const [dialogOpen, setDialogOpen] = useState(false);
  const [sending, setSending] = useState(false);
  const [form, setForm] = useState<JourneyForm>(EMPTY_FORM);
  // What is typed into the new journey's dialog is in the journal until the journey is made; found
  // as the page opens, the dialog opens again with it.
  useJournaledField<JourneyForm>(journalKeys.journeyCreate(), dialogOpen ? form : null, EMPTY_FORM, (entry) => {
    if (!entry.value || typeof entry.value.title !== "string") return;
    setForm(entry.value);
    setDialogOpen(true);
  });
  const closeDialog = () => {
    setDialogOpen(false);
    void journalDrop(journalKeys.journeyCreate());
  };
  const lastTrigger = useRef(createTrigger);
  const countCallback = useRef(onJourneyCountChange);
  countCallback.current = onJourneyCountChange;
  const tRef = useRef(t);
  tRef.current = t;

  useEffect(() => {
    if (triggerOpens(lastTrigger.current, createTrigger)) setDialogOpen(true);
    lastTrigger.current = createTrigger;
  }, [createTrigger]);

  useEffect(() => {
    let live = true;
    setLoading(true);
    setError(null);
    journeysApi
      .list()
      .then((reply) => {
        if (!live) return;
        const list = (reply.journeys ?? []) as JourneySummary[];
        setJourneys(list);
        setStats((reply.stats ?? {}) as Stats);
        countCallback.current?.(list.length);
      })
      .catch((e) => {
        if (!live) return;
        console.error("Failed to load journeys:", e);
        setError(tRef.current("loadError"));
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, []);

  const shown = useMemo(() => visibleJourneys(journeys ?? [], query, filter), [journeys, query, filter]);

  // One journey per press of Create (or Enter).
  const { run: createOnce } = useOneAtATime();
  const submitNow = async (e: FormEvent) => {
    e.preventDefault();
    const title = form.title.trim();
    if (!title || sending) return;
    setSending(true);
    try {
      const outcome = form.outcome.trim();
      const created = await journeysApi.create({
        title,
        ...(outcome ? { target_outcome: outcome } : {}),
        category: form.category,
        generate_initial_stage: form.ai,
      });
      closeDialog();
      setForm(EMPTY_FORM);
      navigate(`/journeys/${encodeURIComponent(created.id)}`);
    } catch (err) {
      console.error("Failed to create journey:", err);
      setError(err instanceof ApiError && err.message ? err.message : t("createError"));
    } finally {
      setSending(false);
    }
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    return createOnce(() => submitNow(e));
  };

  const tiles: [string, number | undefined][] = [
    ["stats.active", stats.active_count],
    ["stats.risk", stats.risk_count],
    ["stats.checkins", stats.pending_checkin_count],
    ["stats.paused", stats.paused_count],
  ];

  return (
    <div className="space-y-4" data-testid="journey-dashboard">
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
        {tiles.map(([key, value]) => (
          <div
            key={key}
            className="rounded-2xl border border-amber-100 bg-white px-4 py-3 dark:border-stone-800 dark:bg-stone-900"
          >
            <p className="text-xs text-stone-500">{t(key)}</p>
            <p className="text-xl font-semibold text-stone-900 dark:text-stone-50">{value ?? 0}</p>
          </div>
        ))}
      </div>
      {error ? (
        <p
          className="rounded-2xl bg-rose-50 px-4 py-3 text-sm text-rose-700 dark:bg-rose-900/30 dark:text-rose-200"
          role="alert"
        >
          {error}
        </p>
      ) : null}
      <div className="flex flex-col gap-3 sm:flex-row sm:items-center">
        <div className="relative flex-1">
          <Search className="pointer-events-none absolute left-3 top-2.5 h-4 w-4 text-stone-400" />
          <input
            className={clsx(inputClass, "pl-9 pr-9")}
            value={query}
            placeholder={t("searchPlaceholder")}
            onChange={(e) => setQuery(e.target.value)}
            data-testid="journey-search"
          />
          {query ? (
            <button
              type="button"
              aria-label={t("createModal.close")}
              className="absolute right-2 top-2 text-stone-400"
              onClick={() => setQuery("")}
            >
              <X className="h-4 w-4" />
            </button>
          ) : null}
        </div>
        <div className="flex gap-2">
          {(["recent", "risk", "paused"] as const).map((f) => (
            <button
              key={f}
              type="button"
              onClick={() => setFilter(f)}
              className={clsx(
                "rounded-full px-3 py-1.5 text-sm",
                filter === f
                  ? "bg-amber-500 text-stone-950"
                  : "bg-white text-stone-600 ring-1 ring-stone-200 dark:bg-stone-900 dark:text-stone-300 dark:ring-stone-700",
              )}
            >
              {t(`filters.${f}`)}
            </button>
          ))}
        </div>
      </div>
      {loading ? (
        <div className="grid gap-3 md:grid-cols-2">
          {[0, 1, 2, 3].map((i) => (
            <div key={i} className="h-40 animate-pulse rounded-3xl bg-stone-200/70 dark:bg-stone-800" />
          ))}
        </div>
      ) : !journeys?.length ? (
        <div className={clsx(cardClass, "text-center")}>
          <p className="text-base font-semibold text-stone-900 dark:text-stone-50">{t("empty.title")}</p>
          <p className="mt-1 text-sm text-stone-500">{t("empty.description")}</p>
          <button
            type="button"
            className={clsx(primaryButton, "mt-4")}
            onClick={() => setDialogOpen(true)}
            {...layerTrigger("journey-create")}
            data-testid="journey-create-empty"
          >
            {t("empty.action")}
          </button>
        </div>
      ) : !shown.length ? (
        <div className={clsx(cardClass, "text-center")}>
          <p className="text-base font-semibold text-stone-900 dark:text-stone-50">{t("empty.filteredTitle")}</p>
          <p className="mt-1 text-sm text-stone-500">{t("empty.filteredDescription")}</p>
        </div>
      ) : (
        <div className="grid gap-3 md:grid-cols-2">
          {shown.map((j) => {
            const tile = cardStatusTile(j);
            return (
              <button
                key={j.id}
                type="button"
                onClick={() => navigate(`/journeys/${encodeURIComponent(j.id)}`)}
                className={clsx(cardClass, "space-y-3 text-left hover:border-amber-300")}
                data-testid="journey-card"
              >
                <ThemeChip theme={journeyCardTheme(j)} />
                <p className="break-words text-base font-semibold text-stone-900 dark:text-stone-50">{j.title}</p>
                <p className="line-clamp-2 text-sm text-stone-500">
                  {j.target_outcome || j.description || t("fallback.noSummary")}
                </p>
                <p className="text-xs text-stone-500">{j.current_stage?.title || t("fallback.noStage")}</p>
                <div className="flex items-center gap-2">
                  <ProgressBar value={j.progress_percent ?? 0} minPercent={8} track={JOURNEY_TRACK} />
                  <span className="text-xs font-semibold">{j.progress_percent ?? 0}%</span>
                </div>
                <div className="grid grid-cols-2 gap-2 text-xs">
                  <div className="rounded-xl bg-stone-50 px-3 py-2 dark:bg-stone-800">
                    <p className="text-stone-500">{t("cards.todoCount")}</p>
                    <p className="font-semibold">{j.pending_task_count ?? 0}</p>
                  </div>
                  <div className="rounded-xl bg-stone-50 px-3 py-2 dark:bg-stone-800">
                    <p className="text-stone-500">{t(tile.label)}</p>
                    <p className="font-semibold">{typeof tile.value === "number" ? tile.value : t(tile.value)}</p>
                  </div>
                </div>
              </button>
            );
          })}
        </div>
      )}
      <JourneyResponsiveModal
        layer="journey-create"
        open={dialogOpen}
        onClose={closeDialog}
        dialogLabel={t("createModal.title")}
        closeAriaLabel={t("createModal.close")}
      >
        <form className="space-y-3 p-5" onSubmit={submit}>
          <h2 className="text-lg font-semibold text-stone-900 dark:text-stone-50">{t("createModal.title")}</h2>
          <p className="text-sm text-stone-500">{t("createModal.description")}</p>
          <label className="block space-y-1">
            <span className="text-xs font-medium text-stone-600">{t("createModal.fields.title")}</span>
            <input
              className={inputClass}
              value={form.title}
              placeholder={t("createModal.placeholders.title")}
              onChange={(e) => setForm({ ...form, title: e.target.value })}
              data-testid="journey-title"
            />
          </label>
          <div className="space-y-1">
            <span className="text-xs font-medium text-stone-600">{t("createModal.fields.category")}</span>
            <div className="flex flex-wrap gap-2">
              {CATEGORIES.map((c) => (
                <button
                  key={c}
                  type="button"
                  onClick={() => setForm({ ...form, category: c })}
                  className={clsx(
                    "rounded-full px-3 py-1.5 text-sm",
                    form.category === c
                      ? "bg-amber-500 text-stone-950"
                      : "bg-stone-100 text-stone-700 dark:bg-stone-800 dark:text-stone-200",
                  )}
                >
                  {t(`createModal.categories.${c}`)}
                </button>
              ))}
            </div>
          </div>
          <label className="block space-y-1">
            <span className="text-xs font-medium text-stone-600">{t("createModal.fields.outcome")}</span>
            <input
              className={inputClass}
              value={form.outcome}
              placeholder={t("createModal.placeholders.outcome")}
              onChange={(e) => setForm({ ...form, outcome: e.target.value })}
            />
          </label>
          <label className="flex items-start gap-2 text-sm">
            <input
              type="checkbox"
              className="mt-1"
              checked={form.ai}
              onChange={(e) => setForm({ ...form, ai: e.target.checked })}
            />
            <span>
              <span className="block font-medium text-stone-800 dark:text-stone-100">
                {t("createModal.aiAssist.label")}
              </span>
              <span className="block text-xs text-stone-500">{t("createModal.aiAssist.description")}</span>
            </span>
          </label>
          <div className="flex justify-end gap-2 pt-2">
            <button type="button" className={secondaryButton} onClick={closeDialog}>
              {t("createModal.cancel")}
            </button>
            <button
              type="submit"
              className={primaryButton}
              disabled={sending || !form.title.trim()}
              data-testid="journey-submit"
            >
              {sending ? t("createModal.pending") : t("createModal.submit")}
            </button>
          </div>
        </form>
      </JourneyResponsiveModal>
    </div>
  );
}
