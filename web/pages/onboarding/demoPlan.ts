// The plan the demo shows: from the service's breakdown, or one of the page's own scenarios.
import type { Task } from "@/model/types";

export interface DemoPlan {
  first: string;
  further: string[];
}

export type DemoScenario = "report" | "room" | "slides" | "generic";

interface StepLike {
  id?: string;
  title?: string | null;
  order?: number | null;
  is_mva?: boolean | null;
}

export function planFromTask(
  task: Pick<Task, "title"> & { steps?: StepLike[] | null; mva_step_id?: string | null },
): DemoPlan {
  const steps = [...(task.steps ?? [])].sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
  const first =
    steps.find((s) => s.is_mva === true) ??
    steps.find((s) => task.mva_step_id && s.id === task.mva_step_id) ??
    steps[0];
  const further = steps
    .filter((s) => s !== first)
    .map((s) => (s.title ?? "").trim())
    .filter(Boolean)
    .slice(0, 3);
  return { first: first?.title || task.title, further };
}

export function scenarioFor(text: string): DemoScenario {
  const lower = text.toLowerCase();
  if (text.includes("周报") || ["report", "rapport", "informe"].some((w) => lower.includes(w))) return "report";
  if (text.includes("房间") || text.includes("收拾") || ["room", "habitaci", "chambre"].some((w) => lower.includes(w)))
    return "room";
  if (text.includes("PPT") || ["slides", "diapo"].some((w) => lower.includes(w))) return "slides";
  return "generic";
}

/** The local plan of a scenario, its texts through the page's translator. */
export function localPlan(text: string, t: (key: string) => string): DemoPlan {
  const name = scenarioFor(text);
  const key = (k: string) => t(`demo.scenarios.${name}.${k}`);
  return { first: key("mva"), further: [key("step1"), key("step2"), key("step3")] };
}
