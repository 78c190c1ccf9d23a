import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import english from "@/i18n/en-US.json";
import { ENGLISH_LABELS, type ChecklistMutationRequest, type ChecklistSnapshot } from "@/pages/today/checklist";
import { DRAFT_STORAGE_KEY, parseStoredDraft, resetStoredDraftForTests } from "@/pages/today/text-view/draftStorage";
import { changeAllowed, headerRanges } from "@/pages/today/text-view/headerProtection";
import { reuseSnapshot } from "@/pages/today/text-view/snapshotReuse";
import { resetWindDownForTests, windDown } from "@/native/windDown";
import { statusBarLabelKey, workspaceLabelKey, type SyncInputs } from "@/pages/today/text-view/syncStatus";
import {
  useChecklistTextMode,
  VALIDATE_DELAY_MS,
  type ChecklistApi,
  type ChecklistMutationReply,
} from "@/pages/today/text-view/useChecklistTextMode";

vi.mock("@/pages/today/text-view/ChecklistTextEditor", () => ({
  default: ({ text, onChange, syncLabel }: { text: string; onChange: (v: string) => void; syncLabel: string }) => (
    <div>
      <textarea aria-label="checklist" value={text} onChange={(e) => onChange(e.target.value)} />
      <span data-testid="status-sync">{syncLabel}</span>
    </div>
  ),
}));

const ZONE = "UTC";

function snap(at: string, titles: string[], tomorrow: string[] = []): ChecklistSnapshot {
  const task = (title: string, i: number, bucket: string) => ({
    id: `${bucket}-${i}`,
    title,
    status: "active",
    completed_at: null,
    scheduled_at: null,
    updated_at: at,
    steps: [],
  });
  return {
    today: titles.map((t, i) => task(t, i, "t")),
    tomorrow: tomorrow.map((t, i) => task(t, i, "m")),
    timezone: ZONE,
    server_snapshot_at: at,
  };
}

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (v: T) => void;
  reject: (e: unknown) => void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A service whose replies the test hands out one by one. */
function fakeApi(first: ChecklistSnapshot) {
  const loads: Array<Deferred<ChecklistSnapshot>> = [];
  const saves: Array<{ request: ChecklistMutationRequest; reply: Deferred<ChecklistMutationReply> }> = [];
  let served = 0;
  const api: ChecklistApi = {
    getDaySections: vi.fn(() => {
      if (served++ === 0) return Promise.resolve(first);
      const d = deferred<ChecklistSnapshot>();
      loads.push(d);
      return d.promise;
    }),
    batchTreeMutate: vi.fn((request: ChecklistMutationRequest) => {
      const reply = deferred<ChecklistMutationReply>();
      saves.push({ request, reply });
      return reply.promise;
    }),
  };
  return { api, loads, saves };
}

const describeCode = (code: string) => code;

async function mount(api: ChecklistApi, refreshToken = 0) {
  const hook = renderHook(
    (props: { token: number }) =>
      useChecklistTextMode({ api, labels: ENGLISH_LABELS, describe: describeCode, refreshToken: props.token }),
    {
      initialProps: { token: refreshToken },
    },
  );
  await act(async () => {});
  return hook;
}

async function settle(fn: () => void) {
  await act(async () => {
    fn();
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  resetStoredDraftForTests();
  sessionStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => vi.useRealTimers());

describe("autosave", () => {
  it("saves 700 ms after the last edit, adopts the reply and settles back to idle", async () => {
    const base = snap("2026-01-01T00:00:00.000Z", ["Alpha"]);
    const { api, saves } = fakeApi(base);
    const { result } = await mount(api);
    expect(result.current.text).toBe("Today\n[] Alpha\n\nTomorrow");

    await settle(() => result.current.setText("Today\n[x] Alpha\n\nTomorrow"));
    // The copy in session storage is written off the key's path, as the journal's is.
    expect(sessionStorage.getItem(DRAFT_STORAGE_KEY)).toBeNull();
    await settle(() => vi.advanceTimersByTime(100));
    expect(JSON.parse(sessionStorage.getItem(DRAFT_STORAGE_KEY) ?? "null")).toEqual({
      text: "Today\n[x] Alpha\n\nTomorrow",
      baseSnapshotAt: "2026-01-01T00:00:00.000Z",
      headerLabels: ENGLISH_LABELS,
    });
    await settle(() => vi.advanceTimersByTime(599));
    expect(saves).toHaveLength(0);
    await settle(() => vi.advanceTimersByTime(1));
    expect(saves).toHaveLength(1);
    expect(saves[0].request.operations[0]).toEqual({
      type: "update_task",
      task_ref: "t-0",
      title: "Alpha",
      is_completed: true,
      scheduled_time: null,
    });
    expect(result.current.saveState).toBe("saving");

    const after = { ...snap("2026-01-01T00:01:00.000Z", ["Alpha"]) };
    after.today[0].status = "completed";
    await settle(() =>
      saves[0].reply.resolve({ status: "applied", snapshot: after, server_snapshot_at: after.server_snapshot_at }),
    );
    expect(result.current.saveState).toBe("saved");
    expect(result.current.baseSnapshotAt).toBe("2026-01-01T00:01:00.000Z");
    expect(sessionStorage.getItem(DRAFT_STORAGE_KEY)).toBeNull();
    await settle(() => vi.advanceTimersByTime(1200));
    expect(result.current.saveState).toBe("idle");
  });

  it("keeps text typed during a save and sends it 700 ms after the reply, never two saves at once", async () => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n\nTomorrow"));
    await settle(() => vi.advanceTimersByTime(700));
    expect(saves).toHaveLength(1);

    // Typing on while the first save is out: its timer runs out, but nothing is sent.
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n[] Gamma\n\nTomorrow"));
    await settle(() => vi.advanceTimersByTime(5000));
    expect(saves).toHaveLength(1);

    const applied = snap("s2", ["Alpha", "Beta"]);
    await settle(() => saves[0].reply.resolve({ status: "applied", snapshot: applied, server_snapshot_at: "s2" }));
    expect(result.current.text).toBe("Today\n[] Alpha\n[] Beta\n[] Gamma\n\nTomorrow");
    expect(result.current.saveState).toBe("dirty");
    await settle(() => vi.advanceTimersByTime(699));
    expect(saves).toHaveLength(1);
    await settle(() => vi.advanceTimersByTime(1));
    expect(saves).toHaveLength(2);
    expect(saves[1].request.base_snapshot_at).toBe("s2");
    expect(saves[1].request.operations.filter((o) => o.type.startsWith("create_"))).toHaveLength(1);
  });

  it("holds an explicit save made during a save until the reply is in", async () => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n\nTomorrow"));
    await settle(() => result.current.saveNow());
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n[] Gamma\n\nTomorrow"));
    await settle(() => result.current.saveNow());
    expect(saves).toHaveLength(1);
    await settle(() =>
      saves[0].reply.resolve({ status: "applied", snapshot: snap("s2", ["Alpha", "Beta"]), server_snapshot_at: "s2" }),
    );
    expect(saves).toHaveLength(2);
    expect(saves[1].request.base_snapshot_at).toBe("s2");
  });

  it("sends nothing while a line is invalid", async () => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => result.current.setText("Today\n[] Alpha\n[y] Beta\n\nTomorrow"));
    await settle(() => vi.advanceTimersByTime(700));
    expect(saves).toHaveLength(0);
    expect(result.current.saveState).toBe("dirty");
    expect(result.current.diagnostics.map((d) => d.code)).toEqual(["invalid-checkbox"]);
  });

  it("saves around a stored step whose title ends in a time and still flags a typed one", async () => {
    const base = snap("s1", ["Alpha", "Beta"]);
    base.today[0].steps = [{ id: "st", title: "Call Bob @10:30", is_completed: false, updated_at: "s1", substeps: [] }];
    const { api, saves } = fakeApi(base);
    const { result } = await mount(api);
    expect(result.current.text).toBe("Today\n[] Alpha\n  [] Call Bob @10:30\n[] Beta\n\nTomorrow");
    expect(result.current.diagnostics).toEqual([]);

    await settle(() =>
      result.current.setText("Today\n[] Alpha\n  [] Call Bob @10:30\n[] Beta\n  [] Dial @11:00\n\nTomorrow"),
    );
    await settle(() => vi.advanceTimersByTime(700));
    expect(saves).toHaveLength(0);
    expect(result.current.diagnostics.map((d) => [d.lineNumber, d.code])).toEqual([[5, "time-not-allowed"]]);

    await settle(() => result.current.setText("Today\n[] Alpha\n  [] Call Bob @10:30\n[x] Beta\n\nTomorrow"));
    await settle(() => vi.advanceTimersByTime(700));
    expect(result.current.diagnostics).toEqual([]);
    expect(saves).toHaveLength(1);
    expect(saves[0].request.operations[0]).toEqual({
      type: "update_task",
      task_ref: "t-1",
      title: "Beta",
      is_completed: true,
      scheduled_time: null,
    });
  });

  it("a failed save waits for the retry", async () => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => result.current.setText("Today\n[x] Alpha\n\nTomorrow"));
    await settle(() => vi.advanceTimersByTime(700));
    await settle(() => saves[0].reply.reject(new Error("offline")));
    expect(result.current.saveState).toBe("retryable_error");
    await settle(() => vi.advanceTimersByTime(10000));
    expect(saves).toHaveLength(1);
    await settle(() => result.current.retrySave());
    await settle(() => vi.advanceTimersByTime(700));
    expect(saves).toHaveLength(2);
  });
});

describe("when the program quits", () => {
  beforeEach(() => resetWindDownForTests());

  it("saves a text inside its save delay at once, and the wind-down ends once the reply is in", async () => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n\nTomorrow"));
    let ended = false;
    await settle(() => void (ended = windDown().ended));
    expect(saves).toHaveLength(1);
    expect(ended).toBe(false);
    await settle(() =>
      saves[0].reply.resolve({ status: "applied", snapshot: snap("s2", ["Alpha", "Beta"]), server_snapshot_at: "s2" }),
    );
    expect(windDown().ended).toBe(true);
    expect(saves).toHaveLength(1);
  });

  it("waits for a running save and then sends what was typed during it", async () => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n\nTomorrow"));
    await settle(() => vi.advanceTimersByTime(700));
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n[] Gamma\n\nTomorrow"));
    await settle(() => void windDown());
    expect(saves).toHaveLength(1);
    await settle(() =>
      saves[0].reply.resolve({ status: "applied", snapshot: snap("s2", ["Alpha", "Beta"]), server_snapshot_at: "s2" }),
    );
    expect(saves).toHaveLength(2);
    expect(saves[1].request.base_snapshot_at).toBe("s2");
    expect(windDown().ended).toBe(false);
    await settle(() =>
      saves[1].reply.resolve({
        status: "applied",
        snapshot: snap("s3", ["Alpha", "Beta", "Gamma"]),
        server_snapshot_at: "s3",
      }),
    );
    expect(windDown().ended).toBe(true);
  });

  it.each([
    ["takes it", true],
    ["fails again", false],
  ])("tries a text whose save failed once more, and names it while the service %s", async (_, recovers) => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n\nTomorrow"));
    await settle(() => vi.advanceTimersByTime(700));
    await settle(() => saves[0].reply.reject(new Error("500")));
    expect(result.current.saveState).toBe("retryable_error");
    let report = windDown();
    await settle(() => undefined);
    expect(saves).toHaveLength(2);
    expect(report).toEqual({ ended: false, unsaved: ["today checklist"] });
    await settle(() =>
      recovers
        ? saves[1].reply.resolve({
            status: "applied",
            snapshot: snap("s2", ["Alpha", "Beta"]),
            server_snapshot_at: "s2",
          })
        : saves[1].reply.reject(new Error("500")),
    );
    report = windDown();
    expect(report).toEqual({ ended: true, unsaved: recovers ? [] : ["today checklist"] });
    // One more try, not a loop.
    await settle(() => vi.advanceTimersByTime(10000));
    expect(saves).toHaveLength(2);
  });

  it("has nothing to wait for when the text is saved", async () => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    await mount(api);
    await settle(() => void windDown());
    expect(windDown().ended).toBe(true);
    expect(saves).toHaveLength(0);
  });
});

describe("conflicts", () => {
  it("a conflict reply stops saving until the latest version is taken", async () => {
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => result.current.setText("Today\n[x] Alpha\n\nTomorrow"));
    await settle(() => vi.advanceTimersByTime(700));
    const newer = snap("s9", ["Alpha", "Written elsewhere"]);
    await settle(() =>
      saves[0].reply.resolve({
        status: "conflict",
        snapshot: newer,
        conflict: { message: "changed" },
        server_snapshot_at: "s9",
      }),
    );
    expect(result.current.saveState).toBe("conflicted");
    expect(result.current.dialogOpen).toBe(true);
    expect(result.current.conflict).toMatchObject({ reason: "conflict", conflict: { message: "changed" } });

    await settle(() => result.current.setText("Today\n[x] Alpha two\n\nTomorrow"));
    await settle(() => result.current.saveNow());
    await settle(() => vi.advanceTimersByTime(5000));
    expect(saves).toHaveLength(1);
    expect(result.current.saveState).toBe("conflicted");

    await settle(() => result.current.replaceWithLatest());
    expect(result.current.text).toBe("Today\n[] Alpha\n[] Written elsewhere\n\nTomorrow");
    expect(result.current.saveState).toBe("idle");
    expect(result.current.conflict).toBeNull();
    expect(sessionStorage.getItem(DRAFT_STORAGE_KEY)).toBeNull();
  });

  it("a newer snapshot with the same rendering only moves the base time", async () => {
    const { api, loads, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result, rerender } = await mount(api);
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n\nTomorrow"));
    rerender({ token: 1 });
    await settle(() => loads[0].resolve(snap("s2", ["Alpha"])));
    expect(result.current.conflict).toBeNull();
    expect(result.current.baseSnapshotAt).toBe("s2");
    await settle(() => vi.advanceTimersByTime(700));
    expect(saves[0].request.base_snapshot_at).toBe("s2");
  });

  it("a newer snapshot that reads differently raises the remote-update conflict", async () => {
    const { api, loads } = fakeApi(snap("s1", ["Alpha"]));
    const { result, rerender } = await mount(api);
    await settle(() => result.current.setText("Today\n[] Alpha\n[] Beta\n\nTomorrow"));
    rerender({ token: 1 });
    await settle(() => loads[0].resolve(snap("s2", ["Alpha", "Other"])));
    expect(result.current.conflict?.reason).toBe("remote_update");
    expect(result.current.dialogOpen).toBe(true);
    expect(result.current.text).toBe("Today\n[] Alpha\n[] Beta\n\nTomorrow");
  });
});

describe("restored drafts", () => {
  it("restores a draft on the same base and saves it", async () => {
    sessionStorage.setItem(
      DRAFT_STORAGE_KEY,
      JSON.stringify({
        text: "今天\n[] Alpha\n[] Kept\n\n明天",
        baseSnapshotAt: "s1",
        headerLabels: { today: "今天", tomorrow: "明天" },
      }),
    );
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    expect(result.current.restored).toBe(true);
    expect(result.current.text).toBe("Today\n[] Alpha\n[] Kept\n\nTomorrow");
    expect(result.current.saveState).toBe("dirty");
    await settle(() => vi.advanceTimersByTime(700));
    expect(saves).toHaveLength(1);
  });

  it("opens the conflict dialog for a draft written on an older base", async () => {
    sessionStorage.setItem(
      DRAFT_STORAGE_KEY,
      JSON.stringify({ text: "Today\n[] Kept\n\nTomorrow", baseSnapshotAt: "s0", headerLabels: null }),
    );
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    expect(result.current.conflict?.reason).toBe("remote_update");
    expect(result.current.dialogOpen).toBe(true);
    await settle(() => vi.advanceTimersByTime(5000));
    expect(saves).toHaveLength(0);
  });

  it("reports a restored line above the first header instead of deleting the task", async () => {
    sessionStorage.setItem(
      DRAFT_STORAGE_KEY,
      JSON.stringify({ text: "[] Alpha\n\nToday\n\nTomorrow", baseSnapshotAt: "s1", headerLabels: null }),
    );
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const { result } = await mount(api);
    await settle(() => vi.advanceTimersByTime(5000));
    expect(result.current.diagnostics.map((d) => [d.lineNumber, d.code])).toEqual([[1, "outside-section"]]);
    expect(saves).toHaveLength(0);
  });

  it.each([
    ["missing", null, null],
    ["plain text", "Today\n[] x", { text: "Today\n[] x", baseSnapshotAt: null, headerLabels: null }],
    ["JSON without a text", JSON.stringify({ baseSnapshotAt: "s1" }), null],
    ["JSON string", JSON.stringify("hello"), null],
    [
      "odd members",
      JSON.stringify({ text: "t", baseSnapshotAt: 5, headerLabels: { today: "A" } }),
      { text: "t", baseSnapshotAt: null, headerLabels: null },
    ],
  ])("stored draft: %s", (_name, raw, expected) => {
    expect(parseStoredDraft(raw)).toEqual(expected);
  });
});

describe("header protection", () => {
  const text = "Today\n[] a\n\nTomorrow";
  const headers = headerRanges(text, ENGLISH_LABELS);
  it.each([
    ["typing inside a header", { from: 2, to: 2, inserted: "x" }, false],
    ["typing at a header's start", { from: 0, to: 0, inserted: "x" }, false],
    ["Enter at the end of a header", { from: 5, to: 5, inserted: "\n[] " }, true],
    ["text at the end of a header", { from: 5, to: 5, inserted: "x" }, false],
    ["deleting the header's line break", { from: 5, to: 6, inserted: "" }, false],
    ["deleting inside an item", { from: 7, to: 9, inserted: "" }, true],
    ["deleting up to a header's start", { from: 11, to: 12, inserted: "" }, true],
    ["replacing across a header", { from: 10, to: 14, inserted: "z" }, false],
    ["typing in an item", { from: 9, to: 9, inserted: "b" }, true],
  ])("%s", (_name, change, allowed) => {
    expect(changeAllowed(headers, [change])).toBe(allowed);
  });
});

describe("sync labels", () => {
  const base: SyncInputs = {
    loadFailed: false,
    loading: false,
    refreshing: false,
    saveState: "idle",
    hasConflict: false,
    draftDiffers: false,
  };
  it.each<[Partial<SyncInputs>, string, string]>([
    [{}, "synced", "synced"],
    [{ saveState: "saved" }, "saved", "saved"],
    [{ draftDiffers: true }, "localDraft", "localDraft"],
    [{ saveState: "saving" }, "saving", "saving"],
    [{ refreshing: true }, "syncing", "syncing"],
    [{ hasConflict: true }, "remoteUpdate", "remoteUpdate"],
    [{ hasConflict: true, saveState: "conflicted" }, "conflict", "conflict"],
    [{ saveState: "retryable_error" }, "saveError", "saveError"],
    [{ loadFailed: true, saveState: "conflicted" }, "syncError", "conflict"],
  ])("%o", (patch, workspace, statusBar) => {
    expect([workspaceLabelKey({ ...base, ...patch }), statusBarLabelKey({ ...base, ...patch })]).toEqual([
      workspace,
      statusBar,
    ]);
  });
});

describe("silent reload", () => {
  it("keeps unchanged task objects", () => {
    const a = snap("s1", ["Alpha", "Beta"]);
    const b = snap("s2", ["Alpha", "Beta"]);
    b.today[0].updated_at = "s1";
    const merged = reuseSnapshot(a, b);
    expect(merged.today[0]).toBe(a.today[0]);
    expect(merged.today[1]).toBe(b.today[1]);
  });
});

describe("text view", () => {
  it("shows the checklist, saves an edit and offers the latest version on a conflict", async () => {
    const { ChecklistTextMode } = await import("@/pages/today/text-view/ChecklistTextMode");
    const { api, saves } = fakeApi(snap("s1", ["Alpha"]));
    const onBack = vi.fn();
    render(
      <IntlProvider locale="en-US" messages={english} timeZone="UTC">
        <ChecklistTextMode onBack={onBack} refreshToken={0} api={api} />
      </IntlProvider>,
    );
    for (let i = 0; i < 5 && !screen.queryByLabelText("checklist"); i++) await act(async () => {});
    const box = screen.getByLabelText("checklist") as HTMLTextAreaElement;
    expect(box.value).toBe("Today\n[] Alpha\n\nTomorrow");
    expect(screen.getByTestId("checklist-sync-label").textContent).toBe("Synced");

    fireEvent.change(box, { target: { value: "Today\n[] Alpha\n[y] Bad\n\nTomorrow" } });
    // Typed text is checked once the keys pause.
    expect(screen.queryByTestId("checklist-diagnostics")).toBeNull();
    await settle(() => vi.advanceTimersByTime(VALIDATE_DELAY_MS));
    expect(screen.getByTestId("checklist-diagnostics").textContent).toContain(
      "Line 3: Use [] or [x] followed by a space.",
    );
    fireEvent.change(box, { target: { value: "Today\n[] Alpha\n[] Beta\n\nTomorrow" } });
    expect(screen.getByTestId("checklist-sync-label").textContent).toBe("Draft on this device");
    await settle(() => vi.advanceTimersByTime(700));
    expect(saves).toHaveLength(1);
    expect(screen.getByTestId("status-sync").textContent).toBe("Saving...");

    await settle(() =>
      saves[0].reply.resolve({ status: "conflict", snapshot: snap("s5", ["Alpha", "Remote"]), conflict: null }),
    );
    expect(screen.getByTestId("checklist-conflict-dialog")).toBeTruthy();
    expect(screen.getByTestId("checklist-sync-label").textContent).toBe("Needs your choice");
    fireEvent.click(screen.getByTestId("checklist-overwrite"));
    expect(box.value).toBe("Today\n[] Alpha\n[] Remote\n\nTomorrow");
    expect(screen.queryByTestId("checklist-conflict-dialog")).toBeNull();

    fireEvent.click(screen.getByText("Back to timeline"));
    expect(onBack).toHaveBeenCalledTimes(1);
  });
});
