import { describe, expect, it } from "vitest";
import en from "@/i18n/en-US.json";
import { createTranslator } from "use-intl";
import {
  addDeviceRun,
  attachmentsOfArtifacts,
  contextTargetLine,
  extractActiveTurn,
  formatErrorText,
  matchExchangeIds,
  resumeContext,
  statusTextFor,
  toolLabel,
  type Translate,
} from "@/components/chat/chatRules";
import type { ChatArtifact, ChatMessage } from "@/model/types";
import type { PanelMessage } from "@/components/chat/types";

const t = createTranslator({ locale: "en-US", messages: en, namespace: "ChatPanel" }) as unknown as Translate;

describe("tool labels and status lines", () => {
  it.each([
    ["kelvra_task_create_task", "Create task"],
    ["  ", "Tool"],
    ["kelvra_journey_do_thing", "journey do thing"],
    ["artifact_store", "Save file"],
    ["kelvra_artifact_store", "artifact store"],
    ["plain_tool", "plain tool"],
  ])("tool %j", (tool, label) => expect(toolLabel(tool, t)).toBe(label));

  it.each([
    ["routing", undefined, false, "Choosing the best approach..."],
    ["done", undefined, true, undefined],
    ["done", undefined, false, "Done"],
    ["tool_running", { tool: "kelvra_task_update_task" }, false, "Running: Update task..."],
    ["tool_running", { title: "Step 2", tool: "x" }, false, "Running a tool... Step 2"],
    ["tool_failed_observed", { tool: "kelvra_inbox_get_item" }, false, "Read inbox item didn't work; adjusting..."],
    ["custom_phase", undefined, false, "custom_phase"],
    ["", undefined, false, "..."],
  ])("phase %j %j", (phase, info, hasContent, text) => expect(statusTextFor(phase, info, hasContent, t)).toBe(text));
});

describe("error text", () => {
  const prefix = "Something went wrong: ";
  it.each([
    ["", `${prefix}unknown error`],
    ["boom (trace_id=t1)", `${prefix}boom`],
    ["boom  (TRACE_ID=abc)  ", `${prefix}boom`],
    [`${prefix}already`, `${prefix}already`],
    ["Chat stream disconnected before completion", `${prefix}Chat stream disconnected before completion`],
  ])("%j", (text, shown) => expect(formatErrorText(text, prefix, "unknown error")).toBe(shown));
});

describe("the turn to resume", () => {
  const msg = (m: Partial<PanelMessage>): PanelMessage =>
    ({ id: "x", role: "assistant", content: "", ...m }) as PanelMessage;

  it("takes the newest queued or streaming reply out of the list", () => {
    const list = [
      msg({
        id: "u1",
        role: "user",
        content: "first",
        created_at: "2026-01-01T10:00:00Z",
        context: { task_title: "A" },
      }),
      msg({ id: "a1", turn_id: "t1", delivery_status: "streaming", content: "old" }),
      msg({ id: "u2", role: "user", content: "second", created_at: "2026-01-01T11:00:00Z" }),
      msg({
        id: "a2",
        turn_id: "t2",
        delivery_status: " Queued ",
        content: "par",
        attachments: [{ filename: "f", file_path: "p" }],
      }),
    ];
    const { messages, active } = extractActiveTurn(list, 5);
    expect(messages.map((m) => m.id)).toEqual(["u1", "a1", "u2"]);
    expect(active).toMatchObject({
      turnId: "t2",
      userMessage: "second",
      content: "par",
      assistantMessageId: "a2",
      startedAt: Date.parse("2026-01-01T11:00:00Z"),
    });
    expect(active?.context).toBeUndefined();
    expect(active?.assistantAttachments).not.toBe(list[3].attachments);
  });

  it("uses the user's context and the current time when nothing parses", () => {
    const { active } = extractActiveTurn(
      [
        msg({ id: "u", role: "user", content: "q", context: { task_title: "T" }, created_at: "nope" }),
        msg({ id: "a", turn_id: "t", delivery_status: "streaming" }),
      ],
      42,
    );
    expect(active).toMatchObject({ context: { task_title: "T" }, startedAt: 42 });
  });

  it("leaves finished replies alone", () => {
    const list = [
      msg({ id: "a", turn_id: "t", delivery_status: "completed" }),
      msg({ id: "b", delivery_status: "streaming" }),
    ];
    expect(extractActiveTurn(list, 0)).toEqual({ messages: list });
  });
});

describe("composer context", () => {
  it.each<[string, PanelMessage[], unknown]>([
    [
      "today starter carries over",
      [
        { id: "1", role: "user", content: "", context: { source: "today_starter", task_title: "x" } },
        { id: "2", role: "assistant", content: "" },
      ],
      { source: "today_starter", task_title: "x" },
    ],
    [
      "the newest context decides",
      [
        { id: "1", role: "user", content: "", context: { source: "today_starter" } },
        { id: "2", role: "user", content: "", context: { source: "task" } },
      ],
      undefined,
    ],
    ["no context", [{ id: "1", role: "user", content: "" }], undefined],
  ])("%s", (_, list, context) => expect(resumeContext(list)).toEqual(context));

  it.each([
    [{ task_title: "Write", step_title: "Outline" }, "Write · Outline"],
    [{ task_title: "", step_title: "Outline" }, "Outline"],
    [{ source: "today_starter", task_title: "Write" }, undefined],
    [{ source: "task" }, undefined],
  ])("target line of %j", (context, line) => expect(contextTargetLine(context)).toBe(line));
});

describe("artifacts of a reply", () => {
  const run = (id: string, status: string): ChatArtifact => ({
    artifact_type: "device_run",
    run_id: id,
    device_id: "d",
    status,
  });

  it("keeps one entry per run id, the later one", () => {
    const list = addDeviceRun(addDeviceRun([], run("r1", "running")), run("r1", "completed"));
    expect(list).toEqual([run("r1", "completed")]);
    expect(addDeviceRun(list, run("r2", "queued")).length).toBe(2);
  });

  it("adds attachment artifacts once per file path and name, and only complete ones", () => {
    const att = (filename: string, file_path?: string): ChatArtifact => ({
      artifact_type: "attachment",
      attachment: { filename, file_path },
    });
    expect(
      attachmentsOfArtifacts([att("a", "p"), att("a", "p"), att("b"), att("a", "q"), { artifact_type: "canvas" }]),
    ).toEqual([
      { filename: "a", file_path: "p" },
      { filename: "a", file_path: "q" },
    ]);
  });
});

describe("id lookup of a finished exchange", () => {
  const sentAt = Date.parse("2026-03-01T12:00:00Z");
  const m = (
    id: string,
    role: "user" | "assistant",
    content: string,
    created_at: string,
    extra: Partial<ChatMessage> = {},
  ): ChatMessage => ({ id, role, content, created_at, ...extra });
  it("matches the newest user message with the same text and context, and the reply by content", () => {
    const history = [
      m("old", "user", "hi", "2026-03-01T11:00:00Z"),
      m("u1", "user", "hi", "2026-03-01T11:59:30Z", { context: { task_id: "t" } }),
      m("u2", "user", "hi", "2026-03-01T11:59:50Z"),
      m("a1", "assistant", "hello", "bad date"),
    ];
    expect(matchExchangeIds(history, { text: "hi", sentAt }, "hello")).toEqual({
      userMessageId: "u2",
      assistantMessageId: "a1",
    });
    expect(matchExchangeIds(history, { text: "hi", context: { task_id: "t" }, sentAt }, "nope")).toEqual({
      userMessageId: "u1",
      assistantMessageId: undefined,
    });
  });
});
