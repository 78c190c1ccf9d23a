// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  buildTree,
  diffChecklist,
  ENGLISH_LABELS,
  normalizeHeaders,
  parseChecklist,
  renderSnapshot,
  validateChecklist,
  type ChecklistOperation,
  type ChecklistSnapshot,
  type ChecklistTaskRecord,
} from "@/pages/today/checklist";

const EN = ENGLISH_LABELS;
const ZH = { today: "今天", tomorrow: "明天" };
const ZONE = "Asia/Shanghai";

function diagnosticsOf(text: string) {
  return validateChecklist(parseChecklist(text, EN)).map((d) => [d.lineNumber, d.code, d.fromOffset, d.toOffset]);
}

describe("parsing", () => {
  it("reads headers, items, depth, boxes and times", () => {
    const doc = parseChecklist(
      "Today\r\n[x] Call mum @09:05\r  [ ] Dial\n    [] Wait\n\tTabbed\n\nTomorrow\n[] Gym",
      EN,
    );
    expect(doc.text).not.toMatch(/\r/);
    expect(doc.lines.map((l) => [l.kind, l.depth, l.title, l.checked, l.scheduledTime, l.sectionKey])).toEqual([
      ["header", 0, null, null, null, "today"],
      ["task", 0, "Call mum", true, "09:05", "today"],
      ["step", 1, "Dial", false, null, "today"],
      ["substep", 2, "Wait", false, null, "today"],
      // A tab counts as one character: still a task.
      ["task", 0, "Tabbed", null, null, "today"],
      ["blank", 0, null, null, null, "today"],
      ["header", 0, null, null, null, "tomorrow"],
      ["task", 0, "Gym", false, null, "tomorrow"],
    ]);
    expect(doc.sections).toEqual([
      { key: "today", label: "Today", taskCount: 2, startLine: 1, endLine: 6 },
      { key: "tomorrow", label: "Tomorrow", taskCount: 1, startLine: 7, endLine: 8 },
    ]);
  });

  it.each([
    ["[] ", "", true],
    ["[]", "[]", false],
    ["[x]", "[x]", false],
    ["[] Meet @home", "Meet @home", false],
    ["  [] Meet @10:30", "Meet", false],
  ])("line %j has title %j", (line, title, emptyTitle) => {
    const doc = parseChecklist(`Today\n[] Parent\n${line}\n\nTomorrow`, EN);
    expect(doc.lines[2].title).toBe(title);
    expect(validateChecklist(doc).some((d) => d.code === "empty-title")).toBe(emptyTitle);
  });

  it("uses the Chinese labels by default", () => {
    expect(parseChecklist("今天\n[] a\n\n明天").sections.map((s) => s.key)).toEqual(["today", "tomorrow"]);
  });
});

describe("validation", () => {
  it.each<[string, string, Array<[number, string, number, number]>]>([
    ["task @9:30", "[] Call @9:30", [[2, "invalid-time", 8, 13]]],
    ["step @10:30", "[] Call\n  [] Dial @10:30", [[3, "time-not-allowed", 10, 16]]],
    ["step full-width", "[] Call\n  [] Dial @１０：３０", [[3, "time-not-allowed", 10, 16]]],
    ["task full-width", "[] Call @１０：３０", [[2, "invalid-time", 8, 14]]],
    ["task @25:00", "[] Call @25:00", [[2, "invalid-time", 8, 14]]],
    ["@home is a title", "[] Meet @home", []],
    ["box glued to text", "[x]Buy milk", [[2, "invalid-checkbox", 0, 4]]],
    ["unknown box", "[y] Buy", [[2, "invalid-checkbox", 0, 3]]],
    ["unclosed box", "[abcdef", [[2, "invalid-checkbox", 0, 4]]],
    ["indented glued box", "[] T\n  [ ]x", [[3, "invalid-checkbox", 2, 6]]],
    ["box alone", "[x]", []],
    ["empty title", "[] ", [[2, "empty-title", 0, 2]]],
    ["orphan step", "  [] Lonely", [[2, "orphan-step", 2, 11]]],
    ["four-space lines under a task", "[] Task\n    [] One\n    [] Two", []],
  ])("%s", (_name, body, expected) => {
    expect(diagnosticsOf(`Today\n${body}\n\nTomorrow`)).toEqual(expected);
  });

  it("reports items above the first header instead of dropping them", () => {
    expect(diagnosticsOf("[] Stray\n\nToday\n[] A\n\nTomorrow")).toEqual([[1, "outside-section", 0, 8]]);
  });

  it("sorts by line, offset and code and fills messages", () => {
    const doc = parseChecklist("Today\n  [y]Bad @1:2\n\nTomorrow", EN);
    const found = validateChecklist(doc, (code) => `msg:${code}`);
    expect(found.map((d) => [d.lineNumber, d.code, d.fromOffset])).toEqual([
      [2, "invalid-checkbox", 2],
      [2, "orphan-step", 2],
      [2, "invalid-time", 9],
    ]);
    expect(found[0].message).toBe("msg:invalid-checkbox");
  });
});

describe("tree", () => {
  it("hangs four-space lines under the task and keys lines without ids", () => {
    const [today] = buildTree(parseChecklist("Today\n[] Task\n    [] One\n    [] Two\n\nTomorrow", EN));
    const [task] = today.nodes;
    expect(task.children.map((c) => [c.key, c.parentId, c.taskId])).toEqual([
      ["line-3", "line-2", "line-2"],
      ["line-4", "line-2", "line-2"],
    ]);
  });
});

describe("header normalisation", () => {
  it.each([
    ["keeps a text valid under the current labels", "今天\n[] a\n\n明天", ZH, "今天\n[] a\n\n明天"],
    ["takes the English pair", "Today\n  [] a\n\n Tomorrow ", ZH, "今天\n  [] a\n\n明天"],
    ["takes the other language's pair", "今天\n[] a\n\n明天", EN, "Today\n[] a\n\nTomorrow"],
    ["keeps a text no pair fits", "Heute\n[] a", ZH, "Heute\n[] a"],
  ])("%s", (_name, text, current, expected) => {
    expect(normalizeHeaders(text, current, [ZH, EN])).toBe(expected);
  });
});

function task(id: string, title: string, extra: Partial<ChecklistTaskRecord> = {}): ChecklistTaskRecord {
  return { id, title, status: "active", completed_at: null, scheduled_at: null, steps: [], ...extra };
}

function snapshot(today: ChecklistTaskRecord[], tomorrow: ChecklistTaskRecord[] = []): ChecklistSnapshot {
  return { today, tomorrow, timezone: ZONE, server_snapshot_at: "2026-05-10T02:00:00.000Z" };
}

describe("rendering", () => {
  it("writes boxes, times in the snapshot's zone, steps and substeps", () => {
    const doc = renderSnapshot(
      snapshot(
        [
          task("t1", "Report", {
            scheduled_at: "2026-05-10T01:30:00Z",
            steps: [
              {
                id: "s1",
                title: "Outline",
                is_completed: true,
                substeps: [{ id: "x1", title: "Intro", is_completed: false }],
              },
            ],
          }),
          task("t2", "Mail", { status: "completed" }),
          task("t3", "Old", { completed_at: "2026-05-10T00:00:00Z", scheduled_at: "not a time" }),
        ],
        [task("t4", "Gym")],
      ),
      EN,
    );
    expect(doc.text).toBe(
      "Today\n[] Report @09:30\n  [x] Outline\n    [] Intro\n[x] Mail\n[x] Old\n\nTomorrow\n[] Gym",
    );
    expect(doc.lines.map((l) => l.nodeId)).toEqual([null, "t1", "s1", "x1", "t2", "t3", null, null, "t4"]);
    expect(doc.sections).toEqual([
      { key: "today", label: "Today", taskCount: 3, startLine: 1, endLine: 7 },
      { key: "tomorrow", label: "Tomorrow", taskCount: 1, startLine: 8, endLine: 9 },
    ]);
  });

  it("shows a title with line breaks on one line", () => {
    const doc = renderSnapshot(snapshot([task("t1", "First line\nsecond\r\nthird\u2028fourth")]), EN);
    expect(doc.text).toBe("Today\n[] First line second third fourth\n\nTomorrow");
    expect(buildTree(doc)[0].nodes).toHaveLength(1);
  });
});

const AT = "2026-05-10T02:00:00.000Z";

function ops(base: ChecklistSnapshot, edit: (text: string) => string): ChecklistOperation[] {
  const doc = renderSnapshot(base, EN);
  const result = diffChecklist(doc, edit(doc.text), EN, AT, ZONE);
  expect(result.diagnostics).toEqual([]);
  if (result.request) {
    expect(result.request.base_snapshot_at).toBe(AT);
    expect(result.request.timezone).toBe(ZONE);
  }
  return result.request?.operations ?? [];
}

const withSteps = (id: string, title: string, steps: string[]) =>
  task(id, title, {
    steps: steps.map((s, i) => ({ id: `${id}-s${i + 1}`, title: s, is_completed: false, substeps: [] })),
  });

describe("diff", () => {
  it("sends nothing for an unchanged text", () => {
    expect(ops(snapshot([task("a", "A")]), (t) => t)).toEqual([]);
  });

  it.each<[string, ChecklistSnapshot, (text: string) => string, ChecklistOperation[]]>([
    [
      "a title edit keeps the id",
      snapshot([task("a", "Alpha"), task("b", "Beta")]),
      (t) => t.replace("Alpha", "Alpha two"),
      [
        { type: "update_task", task_ref: "a", title: "Alpha two", is_completed: false, scheduled_time: null },
        { type: "reorder_tasks", bucket: "today", task_refs: ["a", "b"] },
      ],
    ],
    [
      "a swap only reorders",
      snapshot([task("a", "Alpha"), task("b", "Beta")]),
      () => "Today\n[] Beta\n[] Alpha\n\nTomorrow",
      [{ type: "reorder_tasks", bucket: "today", task_refs: ["b", "a"] }],
    ],
    [
      "a task with steps moved from Today to Tomorrow",
      snapshot([withSteps("a", "Alpha", ["One", "Two"]), task("b", "Beta")], [task("c", "Gamma")]),
      () => "Today\n[] Beta\n\nTomorrow\n[] Gamma\n[] Alpha\n  [] One\n  [] Two",
      [
        { type: "reorder_tasks", bucket: "today", task_refs: ["b"] },
        { type: "reorder_tasks", bucket: "tomorrow", task_refs: ["c", "a"] },
        { type: "reorder_steps", task_ref: "a", parent_step_ref: null, step_refs: ["a-s1", "a-s2"] },
      ],
    ],
    [
      "identical twins cut and one pasted into Tomorrow",
      snapshot([task("a1", "Twin"), task("a2", "Twin")]),
      () => "Today\n\nTomorrow\n[] Twin",
      [
        {
          type: "create_task",
          client_temp_id: "tmp-task-1",
          bucket: "tomorrow",
          title: "Twin",
          is_completed: false,
          scheduled_time: null,
        },
        { type: "delete_task", task_ref: "a1" },
        { type: "delete_task", task_ref: "a2" },
        { type: "reorder_tasks", bucket: "tomorrow", task_refs: ["tmp-task-1"] },
      ],
    ],
    [
      "a new step under an existing task",
      snapshot([withSteps("a", "Alpha", ["One"])]),
      (t) => t.replace("  [] One", "  [] One\n  [] Fresh"),
      [
        {
          type: "create_step",
          client_temp_id: "tmp-step-1",
          task_ref: null,
          parent_step_ref: null,
          title: "Fresh",
          is_completed: false,
        },
        { type: "reorder_tasks", bucket: "today", task_refs: ["a"] },
        { type: "reorder_steps", task_ref: "a", parent_step_ref: null, step_refs: ["a-s1", "tmp-step-1"] },
      ],
    ],
    [
      "a new task with a step and a substep",
      snapshot([]),
      () => "Today\n[x] New @08:00\n  [] Step\n    [x] Sub\n\nTomorrow",
      [
        {
          type: "create_task",
          client_temp_id: "tmp-task-1",
          bucket: "today",
          title: "New",
          is_completed: true,
          scheduled_time: "08:00",
        },
        {
          type: "create_step",
          client_temp_id: "tmp-step-1",
          task_ref: "tmp-task-1",
          parent_step_ref: null,
          title: "Step",
          is_completed: false,
        },
        {
          type: "create_step",
          client_temp_id: "tmp-step-2",
          task_ref: "tmp-task-1",
          parent_step_ref: "tmp-step-1",
          title: "Sub",
          is_completed: true,
        },
        { type: "reorder_tasks", bucket: "today", task_refs: ["tmp-task-1"] },
        { type: "reorder_steps", task_ref: "tmp-task-1", parent_step_ref: null, step_refs: ["tmp-step-1"] },
        { type: "reorder_steps", task_ref: "tmp-task-1", parent_step_ref: "tmp-step-1", step_refs: ["tmp-step-2"] },
      ],
    ],
    [
      "a step moved to another task",
      snapshot([withSteps("a", "Alpha", ["One", "Two"]), task("b", "Beta")]),
      () => "Today\n[] Alpha\n  [] One\n[] Beta\n  [] Two\n\nTomorrow",
      [
        { type: "move_step", step_ref: "a-s2", task_ref: "b", parent_step_ref: null },
        { type: "reorder_tasks", bucket: "today", task_refs: ["a", "b"] },
        { type: "reorder_steps", task_ref: "a", parent_step_ref: null, step_refs: ["a-s1"] },
        { type: "reorder_steps", task_ref: "b", parent_step_ref: null, step_refs: ["a-s2"] },
      ],
    ],
    [
      "a deleted task with steps sends one delete",
      snapshot([withSteps("a", "Alpha", ["One"]), task("b", "Beta")]),
      () => "Today\n[x] Beta\n\nTomorrow",
      [
        // Beta is paired by the LCS, Alpha is left over and deleted as a whole.
        { type: "delete_task", task_ref: "a" },
        { type: "update_task", task_ref: "b", title: "Beta", is_completed: true, scheduled_time: null },
        { type: "reorder_tasks", bucket: "today", task_refs: ["b"] },
      ],
    ],
    [
      "a task moved to Tomorrow and a new one typed in its place",
      snapshot([task("a", "Alpha"), task("b", "Beta")], [task("c", "Gamma")]),
      () => "Today\n[] New\n[] Beta\n\nTomorrow\n[] Gamma\n[] Alpha",
      [
        {
          type: "create_task",
          client_temp_id: "tmp-task-1",
          bucket: "today",
          title: "New",
          is_completed: false,
          scheduled_time: null,
        },
        { type: "reorder_tasks", bucket: "today", task_refs: ["tmp-task-1", "b"] },
        { type: "reorder_tasks", bucket: "tomorrow", task_refs: ["c", "a"] },
      ],
    ],
    [
      "a moved task with an edited step keeps its id while a new task takes its place",
      snapshot([withSteps("a", "Alpha", ["One", "Two"])]),
      () => "Today\n[] New\n\nTomorrow\n[] Alpha\n  [] One\n  [] Two more",
      [
        {
          type: "create_task",
          client_temp_id: "tmp-task-1",
          bucket: "today",
          title: "New",
          is_completed: false,
          scheduled_time: null,
        },
        { type: "update_step", step_ref: "a-s2", title: "Two more", is_completed: false },
        { type: "reorder_tasks", bucket: "today", task_refs: ["tmp-task-1"] },
        { type: "reorder_tasks", bucket: "tomorrow", task_refs: ["a"] },
        { type: "reorder_steps", task_ref: "a", parent_step_ref: null, step_refs: ["a-s1", "a-s2"] },
      ],
    ],
    [
      "a step moved to another task and a new step typed in its place",
      snapshot([withSteps("a", "Alpha", ["One", "Two"]), task("b", "Beta")]),
      () => "Today\n[] Alpha\n  [] One\n  [] Fresh\n[] Beta\n  [] Two\n\nTomorrow",
      [
        {
          type: "create_step",
          client_temp_id: "tmp-step-1",
          task_ref: null,
          parent_step_ref: null,
          title: "Fresh",
          is_completed: false,
        },
        { type: "move_step", step_ref: "a-s2", task_ref: "b", parent_step_ref: null },
        { type: "reorder_tasks", bucket: "today", task_refs: ["a", "b"] },
        { type: "reorder_steps", task_ref: "a", parent_step_ref: null, step_refs: ["a-s1", "tmp-step-1"] },
        { type: "reorder_steps", task_ref: "b", parent_step_ref: null, step_refs: ["a-s2"] },
      ],
    ],
  ])("%s", (_name, base, edit, expected) => {
    expect(ops(base, edit)).toEqual(expected);
  });

  it("breaks LCS ties towards the earlier draft item", () => {
    // Base [A, B], draft [B, A]: the walk keeps the later "A" pair, B pairs by position.
    const base = snapshot([task("a", "A"), task("b", "B")]);
    expect(ops(base, () => "Today\n[] B\n[] A\n\nTomorrow")).toEqual([
      { type: "reorder_tasks", bucket: "today", task_refs: ["b", "a"] },
    ]);
  });

  it("normalises headers of the other language before diffing", () => {
    const doc = renderSnapshot(snapshot([task("a", "A")]), ZH);
    const result = diffChecklist(doc, "Today\n[x] A\n\nTomorrow", ZH, AT, ZONE);
    expect(result.text).toBe("今天\n[x] A\n\n明天");
    expect(result.request?.operations[0]).toEqual({
      type: "update_task",
      task_ref: "a",
      title: "A",
      is_completed: true,
      scheduled_time: null,
    });
  });

  it("returns diagnostics with the request so the caller can hold it back", () => {
    const doc = renderSnapshot(snapshot([task("a", "A")]), EN);
    const result = diffChecklist(doc, "Today\n[] A\n[y] B\n\nTomorrow", EN, AT, ZONE);
    expect(result.diagnostics.map((d) => d.code)).toEqual(["invalid-checkbox"]);
  });
});

describe("saving never alters what the user did not edit", () => {
  it("keeps a stored title with line breaks when another line changes", () => {
    const base = snapshot([task("a", "Line one\nline two"), task("b", "Beta")]);
    expect(ops(base, (t) => t.replace("[] Beta", "[x] Beta"))).toEqual([
      { type: "update_task", task_ref: "b", title: "Beta", is_completed: true, scheduled_time: null },
      { type: "reorder_tasks", bucket: "today", task_refs: ["a", "b"] },
    ]);
  });

  it("keeps the stored title with line breaks when only the box changes", () => {
    const base = snapshot([task("a", "Line one\nline two")]);
    expect(ops(base, (t) => t.replace("[] Line", "[x] Line"))[0]).toEqual({
      type: "update_task",
      task_ref: "a",
      title: "Line one\nline two",
      is_completed: true,
      scheduled_time: null,
    });
  });

  it("does not schedule an unscheduled task whose title ends in a time", () => {
    const base = snapshot([task("a", "Call @10:30"), task("b", "Beta")]);
    expect(ops(base, (t) => t.replace("[] Beta", "[] Beta two"))).toEqual([
      { type: "update_task", task_ref: "b", title: "Beta two", is_completed: false, scheduled_time: null },
      { type: "reorder_tasks", bucket: "today", task_refs: ["a", "b"] },
    ]);
    expect(ops(base, (t) => t.replace("[] Call", "[x] Call"))[0]).toEqual({
      type: "update_task",
      task_ref: "a",
      title: "Call @10:30",
      is_completed: true,
      scheduled_time: null,
    });
  });

  it("keeps the time in the title when only the words before it change", () => {
    const base = snapshot([task("a", "Call @10:30")]);
    expect(ops(base, (t) => t.replace("[] Call", "[] Call Bob"))[0]).toEqual({
      type: "update_task",
      task_ref: "a",
      title: "Call Bob @10:30",
      is_completed: false,
      scheduled_time: null,
    });
  });

  it("sends the time the user typed", () => {
    const base = snapshot([task("a", "Call")]);
    expect(ops(base, (t) => t.replace("[] Call", "[] Call @11:15"))[0]).toEqual({
      type: "update_task",
      task_ref: "a",
      title: "Call",
      is_completed: false,
      scheduled_time: "11:15",
    });
  });

  it("sends no update for untouched steps", () => {
    const base = snapshot([withSteps("a", "Alpha", ["One", "Two"])]);
    expect(ops(base, (t) => t.replace("  [] Two", "  [x] Two"))).toEqual([
      { type: "update_step", step_ref: "a-s2", title: "Two", is_completed: true },
      { type: "reorder_tasks", bucket: "today", task_refs: ["a"] },
      { type: "reorder_steps", task_ref: "a", parent_step_ref: null, step_refs: ["a-s1", "a-s2"] },
    ]);
  });
});

describe("stored titles that end like a time", () => {
  // Other parts of the app store titles freely: a step "Call Bob @10:30", a task "Pay @1:30".
  const base = snapshot([
    task("a", "Alpha", {
      steps: [
        {
          id: "s1",
          title: "Call Bob @10:30",
          is_completed: false,
          substeps: [{ id: "x1", title: "Dial @１０：３０", is_completed: false }],
        },
        { id: "s2", title: "Plain", is_completed: false, substeps: [] },
      ],
    }),
    task("p", "Pay @1:30"),
    task("b", "Beta"),
  ]);

  it("renders them and saves the unchanged text without diagnostics or operations", () => {
    const doc = renderSnapshot(base, EN);
    expect(doc.text).toBe(
      "Today\n[] Alpha\n  [] Call Bob @10:30\n    [] Dial @１０：３０\n  [] Plain\n[] Pay @1:30\n[] Beta\n\nTomorrow",
    );
    expect(validateChecklist(doc, undefined, doc)).toEqual([]);
    expect(diffChecklist(doc, doc.text, EN, AT, ZONE)).toMatchObject({ request: null, diagnostics: [] });
  });

  it.each<[string, (text: string) => string, Array<[number, string]>, ChecklistOperation | null]>([
    [
      "another line edited",
      (t) => t.replace("[] Beta", "[x] Beta"),
      [],
      { type: "update_task", task_ref: "b", title: "Beta", is_completed: true, scheduled_time: null },
    ],
    [
      "the stored step ticked",
      (t) => t.replace("[] Call Bob", "[x] Call Bob"),
      [],
      { type: "update_step", step_ref: "s1", title: "Call Bob @10:30", is_completed: true },
    ],
    [
      "the stored task ticked",
      (t) => t.replace("[] Pay", "[x] Pay"),
      [],
      { type: "update_task", task_ref: "p", title: "Pay @1:30", is_completed: true, scheduled_time: null },
    ],
    [
      "the stored step copied under another task",
      (t) => t.replace("[] Beta", "[] Beta\n  [] Call Bob @10:30"),
      [],
      {
        type: "create_step",
        client_temp_id: "tmp-step-1",
        task_ref: null,
        parent_step_ref: null,
        title: "Call Bob @10:30",
        is_completed: false,
      },
    ],
    ["a time typed on a step", (t) => t.replace("  [] Plain", "  [] Plain @09:00"), [[5, "time-not-allowed"]], null],
    ["the stored step's time changed", (t) => t.replace("Bob @10:30", "Bob @11:00"), [[3, "time-not-allowed"]], null],
    ["the stored task's time text changed", (t) => t.replace("Pay @1:30", "Pay @1:45"), [[6, "invalid-time"]], null],
  ])("%s", (_name, edit, diagnostics, firstOperation) => {
    const doc = renderSnapshot(base, EN);
    const result = diffChecklist(doc, edit(doc.text), EN, AT, ZONE);
    expect(result.diagnostics.map((d) => [d.lineNumber, d.code])).toEqual(diagnostics);
    if (firstOperation) expect(result.request?.operations[0]).toEqual(firstOperation);
  });

  it("does not block saving an unscheduled task whose title ends in a valid time", () => {
    const doc = renderSnapshot(snapshot([task("a", "Call @10:30"), task("b", "Beta")]), EN);
    const result = diffChecklist(doc, doc.text.replace("[] Beta", "[x] Beta"), EN, AT, ZONE);
    expect(result.diagnostics).toEqual([]);
    expect(result.request?.operations.filter((op) => op.type === "update_task")).toEqual([
      { type: "update_task", task_ref: "b", title: "Beta", is_completed: true, scheduled_time: null },
    ]);
  });
});
