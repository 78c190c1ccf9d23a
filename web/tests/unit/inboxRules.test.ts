import { describe, expect, it, vi } from "vitest";
import type { InboxItem } from "@/model/types";
import { captureRequestOf } from "@/pages/inbox/capture";
import { inboxCardLabel } from "@/pages/inbox/cardLabel";
import { confirmAsync } from "@/pages/inbox/useInboxPage";
import { collectPending, organizeItems, undoOrganize } from "@/pages/inbox/organize";
import { triageInboxContent } from "@/pages/inbox/triage";
import { makeTaskFromItem } from "@/pages/inbox/makeTask";

const item = (id: string, content: string, category = "pending"): InboxItem => ({
  id,
  content,
  category,
  source: "text",
  created_at: "2026-01-01T00:00:00Z",
});

describe("triage", () => {
  it.each([
    ["明早 9:30 交周报", "reminder"],
    ["明早 9：30 交周报", "reminder"],
    ["3 小时后给他回电话", "reminder"],
    ["DEADLINE friday", "reminder"],
    ["2024/5/1 开会", "reminder"],
    ["5月1日出发", "reminder"],
    ["星期天跑步", "reminder"],
    ["下午开会", "reminder"],
    ["突然有个 Idea", "idea"],
    ["研究 一下新框架", "idea"],
    ["研究\u3000一下新框架", "idea"],
    ["读书笔记整理", "idea"],
    ["研究新框架", "task"],
    ["周末去爬山", "task"],
    ["买牛奶", "task"],
    ["room 12:345", "task"],
    ["   ", "pending"],
    ["", "pending"],
  ])("%j is %s", (content, category) => {
    expect(triageInboxContent(content)).toBe(category);
  });
});

describe("organise", () => {
  it("pages through pending items 200 at a time", async () => {
    const offsets: number[] = [];
    const all = Array.from({ length: 450 }, (_, i) => item(`i${i}`, "买牛奶"));
    const found = await collectPending(async (offset) => {
      offsets.push(offset);
      return all.slice(offset, offset + 200);
    });
    expect(offsets).toEqual([0, 200, 400]);
    expect(found).toHaveLength(450);
  });

  it("stops paging a service that never sends a short page", async () => {
    const listPending = vi.fn(async () => Array.from({ length: 200 }, (_, i) => item(`x${i}`, "a")));
    await collectPending(listPending);
    expect(listPending).toHaveBeenCalledTimes(50);
  });

  it("keeps only the items that changed in the undo set and restores just those", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const items = [
      item("a", "买牛奶"),
      item("b", "DEADLINE friday"),
      item("c", "突然有个 Idea"),
      item("d", "读书笔记"),
      item("e", "周末去爬山"),
      item("f", "  "),
      item("g", "买菜", "task"),
    ];
    const failing = new Set(["b", "d"]);
    const setCategory = vi.fn(async (id: string) => {
      if (failing.has(id)) throw new Error("offline");
    });
    const state = await organizeItems(items, { listPending: async () => [], setCategory });
    expect(setCategory.mock.calls.map((c) => c.join(":"))).toEqual([
      "a:task",
      "b:reminder",
      "c:idea",
      "d:idea",
      "e:task",
    ]);
    expect(state.affectedItemIds).toEqual(["a", "c", "e"]);
    const undo = vi.fn(async () => undefined);
    await undoOrganize(state, undo);
    expect(undo.mock.calls).toEqual([
      ["a", "pending"],
      ["c", "pending"],
      ["e", "pending"],
    ]);
  });
});

describe("capture", () => {
  it("sends a dictated field as voice with its transcript, a typed one as text, a blank one not at all", () => {
    expect(captureRequestOf(" call mum ", true)).toEqual({
      content: "call mum",
      source: "voice",
      voice_transcript: "call mum",
    });
    expect(captureRequestOf(" call mum ", false)).toEqual({ content: "call mum", source: "text" });
    expect(captureRequestOf("  ", true)).toBeNull();
  });

  it("waits for a confirmation that answers later", async () => {
    let answer!: (v: boolean) => void;
    vi.spyOn(window, "confirm").mockImplementation(
      () => new Promise<boolean>((r) => (answer = r)) as unknown as boolean,
    );
    const pending = confirmAsync("Delete?");
    let settled = false;
    void pending.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    answer(false);
    expect(await pending).toBe(false);
    vi.spyOn(window, "confirm").mockReturnValue(true);
    expect(await confirmAsync("Delete?")).toBe(true);
  });
});

describe("card label", () => {
  const now = new Date(2026, 4, 20, 12, 0);
  const ago = (hours: number) => new Date(now.getTime() - hours * 3600 * 1000).toISOString();
  it.each([
    [ago(2), "time"],
    [ago(25), "yesterday"],
    [ago(72), "weekday"],
    [ago(240), "date"],
    ["garbage", "none"],
  ])("%s gives %s", (createdAt, kind) => {
    expect(inboxCardLabel(createdAt, "en-US", now).kind).toBe(kind);
  });
});

describe("make a task", () => {
  const deps = (item: InboxItem, task?: Partial<import("@/model/types").Task>) => {
    const calls: string[] = [];
    return {
      calls,
      api: {
        getItem: vi.fn(async () => item),
        setTaskCategory: vi.fn(async () => ({ ...item, category: "task" })),
        getTask: vi.fn(async () => ({ id: "t1", title: "x", status: "active", steps: [], ...task }) as never),
        decompose: vi.fn(async () => ({ task: { id: "new" } as never })),
        storeDensity: vi.fn(async () => calls.push("density")),
        itemChanged: vi.fn(),
        requestRefresh: vi.fn(),
      },
    };
  };

  it.each([
    [
      "linked task with steps",
      { ...item("i", "x", "task"), task_id: "t1" },
      { steps: [{ id: "s" }] },
      {},
      "/task/t1?from=inbox",
    ],
    [
      "linked task with steps, asked to go on",
      { ...item("i", "x", "task"), task_id: "t1" },
      { steps: [{ id: "s" }] },
      { autoDecompose: true },
      "/task/t1?from=inbox&autoDecompose=1",
    ],
    [
      "linked task without steps",
      { ...item("i", "x", "task"), task_id: "t1" },
      { steps: [] },
      {},
      "/task/t1?from=inbox&autoDecompose=1",
    ],
  ] as const)("%s", async (_name, it, task, options, href) => {
    const { api } = deps(it as InboxItem, task as never);
    expect(await makeTaskFromItem("i", options, api)).toBe(href);
    expect(api.decompose).not.toHaveBeenCalled();
  });

  it("creates the task at depth 2, stores depth 1 and opens it without further options", async () => {
    const { api, calls } = deps(item("i", "Plan the party"));
    expect(await makeTaskFromItem("i", {}, api)).toBe("/task/new?from=inbox");
    expect(api.setTaskCategory).toHaveBeenCalledWith("i");
    expect(api.decompose).toHaveBeenCalledWith({ title: "Plan the party", inbox_item_id: "i", density: 2 });
    expect(calls).toEqual(["density"]);
    expect(api.itemChanged).toHaveBeenCalledWith(expect.objectContaining({ category: "task" }));
  });
});
