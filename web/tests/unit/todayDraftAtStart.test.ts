// The Today text view's draft found in the journal at a start: what it asks for (the view's own
// rules), and the replay that sends it before any page of the text view opens.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { ENGLISH_LABELS, renderSnapshot, type ChecklistSnapshot } from "@/pages/today/checklist";
import { draftAtStart, restoreDraft } from "@/pages/today/text-view/draftRules";
import type { StoredDraft } from "@/pages/today/text-view/draftStorage";
import { replayChecklistDraft } from "@/pages/today/text-view/replayDraft";
import type { ChecklistApi, ChecklistMutationReply } from "@/pages/today/text-view/checklistApi";
import { useChecklistTextMode } from "@/pages/today/text-view/useChecklistTextMode";
import { journalEntry, openJournal, resetJournalForTests, type JournalBackend } from "@/lib/saving/journal";
import { journalKeys, type JournalEntry } from "@/lib/saving/journalRules";
import { addStartReplay, resetStartReplaysForTests, runStartReplays } from "@/lib/saving/startReplays";
import { resetWindDownForTests } from "@/native/windDown";

const EN = ENGLISH_LABELS;
const ZH = { today: "今天", tomorrow: "明天" };
const AT = "2026-05-10T02:00:00.000Z";
const LATER = "2026-05-10T03:00:00.000Z";
const KEY = journalKeys.checklist();

function snap(at: string, today: string[], tomorrow: string[] = []): ChecklistSnapshot {
  const task = (bucket: string) => (title: string, i: number) => ({
    id: `${bucket}-${i}`,
    title,
    status: "active",
    completed_at: null,
    scheduled_at: null,
    steps: [],
  });
  return { today: today.map(task("t")), tomorrow: tomorrow.map(task("m")), timezone: "UTC", server_snapshot_at: at };
}

function draft(text: string, base: string | null = AT, labels: typeof EN | null = EN): StoredDraft {
  return { text, baseSnapshotAt: base, headerLabels: labels };
}

const manyLines = Array.from({ length: 10_000 }, (_, i) => `Task ${i}`);

describe("a draft taken back over the service's tasks", () => {
  it.each([
    ["the service's own text", draft("Today\n[] Alpha\n\nTomorrow"), null],
    ["the same under the other language's headers", draft("今天\n[] Alpha\n\n明天", AT, ZH), null],
    [
      "a line added over the same version",
      draft("Today\n[] Alpha\n[] Beta\n\nTomorrow"),
      { text: "Today\n[] Alpha\n[] Beta\n\nTomorrow", baseSnapshotAt: AT, conflict: false },
    ],
    [
      "a line added over an older version",
      draft("Today\n[] Alpha\n[] Beta\n\nTomorrow", "2026-05-09T00:00:00.000Z"),
      { text: "Today\n[] Alpha\n[] Beta\n\nTomorrow", baseSnapshotAt: "2026-05-09T00:00:00.000Z", conflict: true },
    ],
    [
      "a draft that names no version",
      draft("Today\n[] Beta\n\nTomorrow", null, null),
      { text: "Today\n[] Beta\n\nTomorrow", baseSnapshotAt: AT, conflict: false },
    ],
  ])("%s", (_name, stored, expected) => {
    const snapshot = snap(AT, ["Alpha"]);
    expect(restoreDraft(stored, snapshot, renderSnapshot(snapshot, EN), EN)).toEqual(expected);
  });
});

describe("a draft found at a start", () => {
  it.each([
    ["the service holds it already", draft("Today\n[] Alpha\n\nTomorrow"), snap(AT, ["Alpha"]), "settled"],
    [
      "lines typed over the version the service holds",
      draft("Today\n[] Alpha\n[] Beta\n\nTomorrow"),
      snap(AT, ["Alpha"]),
      "send",
    ],
    ["typed under other labels", draft("今天\n[] Alpha\n[] Beta\n\n明天", AT, ZH), snap(AT, ["Alpha"]), "send"],
    ["the tasks changed meanwhile", draft("Today\n[] Alpha\n[] Beta\n\nTomorrow"), snap(LATER, ["Alpha"]), "conflict"],
    [
      "a line the view would not send",
      draft("Today\n[] Alpha\n[] Beta @25:99\n\nTomorrow"),
      snap(AT, ["Alpha"]),
      "diagnostics",
    ],
    ["no version named", draft("Today\n[] Beta\n\nTomorrow", null), snap(AT, ["Alpha"]), "unknown_base"],
    ["no labels named", draft("Today\n[] Beta\n\nTomorrow", AT, null), snap(AT, ["Alpha"]), "unknown_base"],
    [
      "10,000 lines typed over 10,000",
      draft(`Today\n${manyLines.map((t) => `[] ${t}`).join("\n")}\n[] One more\n\nTomorrow`),
      snap(AT, manyLines),
      "send",
    ],
  ])("%s", (_name, stored, snapshot, expected) => {
    const next = draftAtStart(stored, snapshot);
    expect(next.kind === "wait" ? next.reason : next.kind).toBe(expected);
  });

  it("asks for what the text view would send", () => {
    const next = draftAtStart(draft("Today\n[x] Alpha\n[] Beta\n\nTomorrow"), snap(AT, ["Alpha"]));
    expect(next.kind).toBe("send");
    if (next.kind !== "send") return;
    expect(next.request.base_snapshot_at).toBe(AT);
    expect(next.request.operations).toEqual(
      expect.arrayContaining([
        expect.objectContaining({ type: "update_task", task_ref: "t-0", is_completed: true }),
        expect.objectContaining({ type: "create_task", title: "Beta" }),
      ]),
    );
  });
});

// A journal file as the native store keeps it.
function disk(entries: Record<string, JournalEntry>) {
  const file = { ...entries };
  const backend: JournalBackend = {
    read: async () => structuredClone(file),
    put: async (_account, key, entry) => {
      file[key] = structuredClone(entry);
    },
    confirm: async (_account, key, value) => {
      if (file[key] && JSON.stringify(file[key].value) === JSON.stringify(value)) delete file[key];
    },
  };
  return { file, backend };
}

function service(served: ChecklistSnapshot, reply: Partial<ChecklistMutationReply> = {}) {
  const api = {
    getDaySections: vi.fn(async () => served),
    batchTreeMutate: vi.fn(async () => ({ status: "applied", snapshot: served, ...reply })),
  } satisfies ChecklistApi;
  return api;
}

const TYPED = draft("Today\n[] Alpha\n[] Beta\n\nTomorrow");

beforeEach(() => {
  sessionStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  resetJournalForTests();
  resetWindDownForTests();
  resetStartReplaysForTests();
});

describe("the draft's replay at a start", () => {
  it.each([
    ["sends a draft over the version the service holds, then lets it go", snap(AT, ["Alpha"]), {}, 1, false],
    ["lets a draft the service holds go without sending", snap(AT, ["Alpha", "Beta"]), {}, 0, false],
    ["leaves a draft over changed tasks to the text view", snap(LATER, ["Alpha"]), {}, 0, true],
    ["keeps a draft the service refused as a conflict", snap(AT, ["Alpha"]), { status: "conflict" }, 1, true],
  ])("%s", async (_name, served, reply, sent, kept) => {
    const { file, backend } = disk({ [KEY]: { value: TYPED, base: AT } });
    resetJournalForTests(backend);
    await openJournal("ada");
    const api = service(served, reply);
    await replayChecklistDraft(api);
    expect(api.batchTreeMutate).toHaveBeenCalledTimes(sent);
    expect(KEY in file).toBe(kept);
    expect(journalEntry(KEY) !== undefined).toBe(kept);
  });

  it("keeps the draft when the service cannot be reached", async () => {
    const { file, backend } = disk({ [KEY]: { value: TYPED, base: AT } });
    resetJournalForTests(backend);
    await openJournal("ada");
    const api = service(snap(AT, ["Alpha"]));
    api.getDaySections.mockRejectedValueOnce(new Error("offline"));
    await expect(replayChecklistDraft(api)).rejects.toThrow("offline");
    expect(KEY in file).toBe(true);
  });

  it("runs before the text view reads the tasks, so the draft is sent once and the view shows the service's copy", async () => {
    const { file, backend } = disk({ [KEY]: { value: TYPED, base: AT } });
    resetJournalForTests(backend);
    await openJournal("ada");
    // The service takes the draft: its tasks are then Alpha and Beta.
    let served = snap(AT, ["Alpha"]);
    const api: ChecklistApi = {
      getDaySections: vi.fn(async () => served),
      batchTreeMutate: vi.fn(async () => {
        served = snap(LATER, ["Alpha", "Beta"]);
        return { status: "applied", snapshot: served, server_snapshot_at: LATER };
      }),
    };
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    addStartReplay(KEY, async () => async () => {
      await held;
      await replayChecklistDraft(api);
    });
    runStartReplays("ada", () => true);

    // The text view opens first: it waits for the replay.
    const view = renderHook(() => useChecklistTextMode({ api, labels: EN, describe: (code) => code, refreshToken: 0 }));
    await act(async () => {});
    expect(api.getDaySections).not.toHaveBeenCalled();
    await act(async () => release());
    await vi.waitFor(() => expect(view.result.current.text).toBe("Today\n[] Alpha\n[] Beta\n\nTomorrow"));
    expect(api.batchTreeMutate).toHaveBeenCalledTimes(1);
    expect(view.result.current.restored).toBe(false);
    expect(view.result.current.conflict).toBeNull();
    expect(KEY in file).toBe(false);
    view.unmount();
  });
});
