// Rendering the service's day sections as the base checklist text.
import { parseChecklist } from "./parse";
import type {
  ChecklistDocument,
  ChecklistSnapshot,
  ChecklistTaskRecord,
  HeaderLabels,
  NodeKind,
  SectionKey,
  StoredItem,
} from "./types";

const formatters = new Map<string, Intl.DateTimeFormat>();

function timeFormatter(timeZone: string): Intl.DateTimeFormat {
  let f = formatters.get(timeZone);
  if (!f) {
    f = new Intl.DateTimeFormat("en-GB", { timeZone, hour: "2-digit", minute: "2-digit", hourCycle: "h23" });
    formatters.set(timeZone, f);
  }
  return f;
}

/** "HH:MM" of an instant in a time zone, or null when there is none or it cannot be formatted. */
export function formatClockTime(iso: string | null | undefined, timeZone: string): string | null {
  if (!iso) return null;
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return null;
  try {
    const parts = timeFormatter(timeZone).formatToParts(new Date(at));
    const hour = parts.find((p) => p.type === "hour")?.value;
    const minute = parts.find((p) => p.type === "minute")?.value;
    if (!hour || !minute) return null;
    return `${hour.padStart(2, "0")}:${minute.padStart(2, "0")}`;
  } catch {
    return null;
  }
}

/**
 * A title as one line of text. Line breaks inside a stored title would split the item in two, so
 * they are shown as single spaces; the stored title itself is kept and sent back unchanged unless
 * the line is edited.
 */
export function titleForLine(title: string): string {
  return title.replace(/[\r\n\u2028\u2029]+/g, " ");
}

export function isTaskCompleted(task: ChecklistTaskRecord): boolean {
  return Boolean(task.completed_at) || task.status === "completed";
}

interface RenderedItem {
  id: string;
  kind: NodeKind;
  stored: StoredItem;
}

function box(done: boolean): string {
  return done ? "[x]" : "[]";
}

export function renderSnapshot(snapshot: ChecklistSnapshot, labels: HeaderLabels): ChecklistDocument {
  const out: string[] = [];
  const items = new Map<number, RenderedItem>();
  const write = (line: string, item?: RenderedItem) => {
    out.push(line);
    if (item) items.set(out.length, item);
  };
  const sections: Array<[SectionKey, ChecklistTaskRecord[]]> = [
    ["today", snapshot.today ?? []],
    ["tomorrow", snapshot.tomorrow ?? []],
  ];
  for (const [key, tasks] of sections) {
    if (out.length > 0) write("");
    write(labels[key]);
    for (const task of tasks) {
      const done = isTaskCompleted(task);
      const time = formatClockTime(task.scheduled_at, snapshot.timezone);
      const title = String(task.title ?? "");
      write(`${box(done)} ${titleForLine(title)}${time ? ` @${time}` : ""}`, {
        id: task.id,
        kind: "task",
        stored: { title, checked: done, scheduledTime: time },
      });
      for (const step of task.steps ?? []) {
        const stepTitle = String(step.title ?? "");
        write(`  ${box(step.is_completed)} ${titleForLine(stepTitle)}`, {
          id: step.id,
          kind: "step",
          stored: { title: stepTitle, checked: Boolean(step.is_completed), scheduledTime: null },
        });
        for (const sub of step.substeps ?? []) {
          const subTitle = String(sub.title ?? "");
          write(`    ${box(sub.is_completed)} ${titleForLine(subTitle)}`, {
            id: sub.id,
            kind: "substep",
            stored: { title: subTitle, checked: Boolean(sub.is_completed), scheduledTime: null },
          });
        }
      }
    }
  }

  // The records are those of the text as it reads, with the ids and stored values attached.
  const doc = parseChecklist(out.join("\n"), labels);
  for (const line of doc.lines) {
    const item = items.get(line.lineNumber);
    if (!item) continue;
    line.nodeId = item.id;
    line.nodeKind = item.kind;
    line.stored = item.stored;
  }
  return doc;
}
