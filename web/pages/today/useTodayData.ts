// The Today page's data: one load per data set on mount, silent refreshes that keep what is shown
// until the reply arrives, and unchanged task objects reused so their rows are not redrawn.
import { useCallback, useEffect, useRef, useState } from "react";
import { aiApi, energyApi, settingsApi, tasksApi } from "@/api";
import type { TimelineTaskItem } from "@/components/timeline";
import { normalizeTaskCompletion } from "@/model/tasks";
import type { UserPreferences } from "@/model/types";
import { DEFAULT_APP_TIME_ZONE } from "@/locale/locales";
import type { AiStatus } from "./aiIndicator";
import { reuseCurrentMva, reuseItems, sameOverdueItem, sameTimelineItem, type OverdueItem } from "./rowReuse";

export interface EnergyStatus {
  energy_level?: string;
  time_slot?: string;
  [extra: string]: unknown;
}
export interface TodayReply {
  tasks: TimelineTaskItem[];
  total?: number;
  date?: string;
  current_mva: TimelineTaskItem | null;
}
export interface DayReply {
  tasks: TimelineTaskItem[];
  total?: number;
  date?: string;
}
export interface OverdueReply {
  tasks: OverdueItem[];
  count?: number;
}

export interface TodayData {
  energy: EnergyStatus | null;
  mode: { mode?: string } | null;
  ai: AiStatus | null;
  today: TodayReply | null;
  tomorrow: DayReply | null;
  overdue: OverdueReply | null;
  preferences: UserPreferences | null;
}

type Key = keyof TodayData;
const ALL: Key[] = ["energy", "mode", "ai", "today", "tomorrow", "overdue", "preferences"];
/** The data sets the page counts as loading while they are first loaded. */
const HOLDS_LOADING: Key[] = ["energy", "mode", "ai", "today", "overdue"];
export const TIMELINE_KEYS: Key[] = ["ai", "today", "tomorrow", "overdue"];
export const FULL_REFRESH_KEYS: Key[] = ["energy", "mode", "ai", "today", "tomorrow", "overdue"];

/** The runtime's own IANA time zone. */
export function runtimeTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || DEFAULT_APP_TIME_ZONE;
  } catch {
    return DEFAULT_APP_TIME_ZONE;
  }
}

const items = (list: unknown): TimelineTaskItem[] =>
  Array.isArray(list) ? (list as TimelineTaskItem[]).map((t) => normalizeTaskCompletion(t)) : [];

function fetchSet(key: Key, zone: string): Promise<unknown> {
  switch (key) {
    case "energy":
      return energyApi.getStatus(zone);
    case "mode":
      return energyApi.getMode();
    case "ai":
      return aiApi.getStatus();
    case "today":
      return tasksApi.getTodayTasks(zone);
    case "tomorrow":
      return tasksApi.getTomorrowTasks(zone);
    case "overdue":
      return tasksApi.getOverdueTasks();
    case "preferences":
      return settingsApi.getPreferences();
  }
}

/** The next state of one data set from a reply, reusing what did not change. */
function merge(key: Key, previous: TodayData, reply: unknown): TodayData[Key] {
  const r = (reply ?? {}) as Record<string, unknown>;
  switch (key) {
    case "today": {
      const prev = previous.today;
      const tasks = reuseItems(prev?.tasks, items(r.tasks), sameTimelineItem);
      const mva = r.current_mva ? normalizeTaskCompletion(r.current_mva as TimelineTaskItem) : null;
      return { ...(r as object), tasks, current_mva: reuseCurrentMva(prev?.current_mva, mva, tasks) } as TodayReply;
    }
    case "tomorrow":
      return {
        ...(r as object),
        tasks: reuseItems(previous.tomorrow?.tasks, items(r.tasks), sameTimelineItem),
      } as DayReply;
    case "overdue": {
      const list = Array.isArray(r.tasks) ? (r.tasks as OverdueItem[]) : [];
      return { ...(r as object), tasks: reuseItems(previous.overdue?.tasks, list, sameOverdueItem) } as OverdueReply;
    }
    default:
      return reply as TodayData[Key];
  }
}

const EMPTY: TodayData = {
  energy: null,
  mode: null,
  ai: null,
  today: null,
  tomorrow: null,
  overdue: null,
  preferences: null,
};

export function useTodayData() {
  const [data, setData] = useState<TodayData>(EMPTY);
  const dataRef = useRef(data);
  dataRef.current = data;
  const [pending, setPending] = useState<ReadonlySet<Key>>(() => new Set(ALL));
  const [preferencesSettled, setPreferencesSettled] = useState(false);
  // Per data set, the number of the newest request; an older reply is dropped.
  const generation = useRef<Record<string, number>>({});
  const zone = useRef(runtimeTimeZone());

  const load = useCallback(async (key: Key, silent: boolean) => {
    const mine = (generation.current[key] = (generation.current[key] ?? 0) + 1);
    try {
      const reply = await fetchSet(key, zone.current);
      if (generation.current[key] !== mine) return;
      setData((prev) => {
        const next = { ...prev, [key]: merge(key, prev, reply) };
        dataRef.current = next;
        return next;
      });
    } catch (err) {
      if (key === "preferences") console.error("Failed to load Today entry view preference:", err);
      else if (!silent) console.error(`Failed to load ${key}:`, err);
      else console.error(`Failed to refresh ${key}:`, err);
    } finally {
      if (generation.current[key] === mine) {
        if (key === "preferences") setPreferencesSettled(true);
        setPending((prev) => {
          if (!prev.has(key)) return prev;
          const next = new Set(prev);
          next.delete(key);
          return next;
        });
      }
    }
  }, []);

  useEffect(() => {
    for (const key of ALL) void load(key, false);
  }, [load]);

  const refresh = useCallback(
    (keys: Key[]) => Promise.all(keys.map((k) => load(k, true))).then(() => undefined),
    [load],
  );
  const refreshTimeline = useCallback(() => refresh(TIMELINE_KEYS), [refresh]);
  const refreshAll = useCallback(() => refresh(FULL_REFRESH_KEYS), [refresh]);

  /** Keeps the stored interface language a later reply reported. */
  const setStoredUiLocale = useCallback((uiLocale: string) => {
    setData((prev) => ({ ...prev, preferences: { ...(prev.preferences ?? {}), ui_locale: uiLocale } }));
  }, []);

  const loading = HOLDS_LOADING.some((k) => pending.has(k));
  return {
    data,
    loading,
    preferencesSettled,
    refresh,
    refreshTimeline,
    refreshAll,
    setStoredUiLocale,
    timeZone: zone.current,
  };
}
