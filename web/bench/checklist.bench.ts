// Parse + diff of a 500-line Today checklist: render a snapshot, make a realistic edit (titles
// changed, boxes ticked, a task moved to tomorrow, lines added and removed) and time
// diffChecklist, which parses, validates and diffs the draft. Run: npm run bench:checklist
import { performance } from "node:perf_hooks";
import {
  diffChecklist,
  ENGLISH_LABELS,
  renderSnapshot,
  type ChecklistSnapshot,
  type ChecklistTaskRecord,
} from "../pages/today/checklist";

function task(bucket: string, i: number): ChecklistTaskRecord {
  return {
    id: `${bucket}-task-${i}`,
    title: `${bucket} task number ${i} with a reasonably long title`,
    status: i % 5 === 0 ? "completed" : "active",
    completed_at: null,
    scheduled_at: i % 3 === 0 ? `2026-05-10T${String(1 + (i % 12)).padStart(2, "0")}:30:00Z` : null,
    steps: Array.from({ length: 3 }, (_, s) => ({
      id: `${bucket}-step-${i}-${s}`,
      title: `Step ${s} of task ${i}`,
      is_completed: s === 0,
      substeps: s === 1 ? [{ id: `${bucket}-sub-${i}-${s}`, title: `Detail of step ${s}`, is_completed: false }] : [],
    })),
  };
}

// 5 lines per task: 60 today + 39 tomorrow tasks = 495 item lines + headers and the blank line.
const snapshot: ChecklistSnapshot = {
  today: Array.from({ length: 60 }, (_, i) => task("today", i)),
  tomorrow: Array.from({ length: 39 }, (_, i) => task("tomorrow", i)),
  timezone: "Asia/Shanghai",
  server_snapshot_at: "2026-05-10T02:00:00.000Z",
};
const base = renderSnapshot(snapshot, ENGLISH_LABELS);
const lineCount = base.text.split("\n").length;

const lines = base.text.split("\n");
const edited = lines.map((line, n) => {
  if (n % 17 === 5) return line.replace("task number", "renamed task");
  if (n % 23 === 7) return line.replace("[] ", "[x] ");
  return line;
});
// Move one task block (5 lines) from today to the end of tomorrow, drop a step, add new lines.
const moved = edited.splice(6, 5);
edited.push(...moved);
edited.splice(40, 1);
edited.splice(100, 0, "[] A brand new task @09:00", "  [] Its first step");
const draft = edited.join("\n");

function measure(runs: number): number[] {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    const result = diffChecklist(base, draft, ENGLISH_LABELS, snapshot.server_snapshot_at, snapshot.timezone);
    times.push(performance.now() - start);
    if (!result.request || result.diagnostics.length > 0) throw new Error("the edit should give a clean request");
  }
  return times;
}

measure(30); // warm-up
const times = measure(200).sort((a, b) => a - b);
const at = (q: number) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
const ops = diffChecklist(base, draft, ENGLISH_LABELS, snapshot.server_snapshot_at, snapshot.timezone).request
  ?.operations.length;
console.log(
  `checklist parse+diff: ${lineCount} lines, ${ops} operations, 200 runs: median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms (target median < 20 ms)`,
);
