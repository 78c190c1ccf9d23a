import { afterEach, describe, expect, it, vi } from "vitest";
import {
  journalConfirm,
  journalDrop,
  journalEntry,
  journalFlush,
  journalReady,
  journalWrite,
  openJournal,
  resetJournalForTests,
  WRITE_DELAY_MS,
  type JournalBackend,
} from "@/lib/saving/journal";
import { replayOf, type JournalEntry } from "@/lib/saving/journalRules";
import { resetWindDownForTests, windDown } from "@/native/windDown";
import { ApiError } from "@/api/ApiError";
import { refusedLimit } from "@/lib/saving/fieldLimits";
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { renderHook } from "@testing-library/react";

// A backend that keeps each account's file as the native store does (an entry goes only when its
// value is confirmed), and counts the writes.
function fakeDisk(files: Record<string, Record<string, JournalEntry>> = {}) {
  const calls: string[] = [];
  const backend: JournalBackend = {
    read: async (account) => {
      calls.push(`read ${account}`);
      if (files[account] === undefined) return {};
      if (files[account] === null) throw new Error("journal_unreadable");
      return structuredClone(files[account]);
    },
    put: async (account, key, entry) => {
      calls.push(`put ${key}=${JSON.stringify(entry.value)}`);
      files[account] = { ...files[account], [key]: structuredClone(entry) };
    },
    confirm: async (account, key, value) => {
      calls.push(`confirm ${key}=${JSON.stringify(value)}`);
      const file = files[account] ?? {};
      if (file[key] && JSON.stringify(file[key].value) === JSON.stringify(value)) delete file[key];
    },
  };
  return { files, calls, backend };
}

afterEach(() => {
  vi.useRealTimers();
  resetJournalForTests();
  resetWindDownForTests();
});

describe("the journal's replay rule", () => {
  it.each([
    ["the service holds the typed value", { value: "Call Mom", base: "Call" }, "Call Mom", "settled"],
    ["the service still holds the copy it was typed over", { value: "Call Mom", base: "Call" }, "Call", "resend"],
    ["a field that had no copy yet", { value: "new", base: null }, undefined, "resend"],
    ["the service's copy changed meanwhile", { value: "Call Mom", base: "Call" }, "Call Dad", "conflict"],
    ["objects compare by value", { value: { text: "a" }, base: { text: "" } }, { text: "a" }, "settled"],
    [
      "an object read back with its members in another order is the same",
      { value: { title: "Juniper", note: "b" }, base: { note: "", title: "" } },
      { title: "", note: "" },
      "resend",
    ],
    ["a member without a value is none", { value: { text: "a", at: undefined }, base: null }, { text: "a" }, "settled"],
    ["a member more is a change", { value: { text: "a" }, base: { text: "" } }, { text: "", more: "x" }, "conflict"],
    ["lists compare item by item", { value: ["a", "b"], base: ["a"] }, ["a"], "resend"],
  ] as const)("%s", (_what, entry, served, replay) => {
    expect(replayOf(entry, served)).toBe(replay);
  });
});

describe("the journal", () => {
  it("writes once within its delay of the last key, and keeps the entry until its own value is confirmed", async () => {
    vi.useFakeTimers();
    const disk = fakeDisk();
    resetJournalForTests(disk.backend);
    await openJournal("me");
    for (const typed of ["C", "Ca", "Cal", "Call"]) journalWrite("task:1:title", typed, "old");
    expect(disk.calls).toEqual(["read me"]);
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(disk.calls).toEqual(["read me", 'put task:1:title="Call"']);
    expect(disk.files.me["task:1:title"]).toEqual({ value: "Call", base: "old" });

    journalWrite("task:1:title", "Call Mom", "Call");
    await journalConfirm("task:1:title", "Call"); // an older value: the newer one stays
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    // The base stays the copy the edit was first typed over.
    expect(disk.files.me["task:1:title"]).toEqual({ value: "Call Mom", base: "old" });

    await journalConfirm("task:1:title", "Call Mom");
    expect(disk.files.me["task:1:title"]).toBeUndefined();
    expect(journalEntry("task:1:title")).toBeUndefined();
  });

  it("takes back what the file holds when the field goes back to the service's copy", async () => {
    vi.useFakeTimers();
    const disk = fakeDisk();
    resetJournalForTests(disk.backend);
    await openJournal("me");
    journalWrite("task:1:title", "ab", "a");
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    journalWrite("task:1:title", "abc", "a"); // still waiting for its delay
    await journalDrop("task:1:title");
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS * 2);
    expect(disk.files.me).toEqual({});
  });

  it("reads only the signed-in account's entries, and starts empty from a file it cannot read", async () => {
    const disk = fakeDisk({ me: { "task:1:title": { value: "mine", base: null } }, broken: null as never });
    disk.files.you = { "task:1:title": { value: "yours", base: null } };
    resetJournalForTests(disk.backend);
    await openJournal("me");
    expect(journalEntry("task:1:title")?.value).toBe("mine");
    await openJournal("you");
    expect(journalEntry("task:1:title")?.value).toBe("yours");
    await openJournal("broken");
    expect(journalEntry("task:1:title")).toBeUndefined();
    journalWrite("task:2:title", "after", null);
    await journalFlush();
    expect(disk.files.broken).toEqual({ "task:2:title": { value: "after", base: null } });
    expect(disk.files.me["task:1:title"].value).toBe("mine");
  });

  it("is written at once by the wind-down, without waiting for its delay", async () => {
    const disk = fakeDisk();
    resetJournalForTests(disk.backend);
    await openJournal("me");
    await journalReady();
    journalWrite("checklist:today", "x".repeat(1_000_000), "t1");
    windDown(1);
    await vi.waitFor(() => expect(windDown(1).ended).toBe(true));
    expect(disk.files.me["checklist:today"].value).toHaveLength(1_000_000);
  });
});

describe("a refusal of what was typed", () => {
  const tooLong = (msg: unknown, type = "string_too_long") =>
    new ApiError("x", 422, { detail: [{ loc: ["body", "title"], msg, type }] });
  it.each([
    ["a title over the service's limit names the limit", tooLong("At most 500 characters"), 500],
    ["another refusal names none", tooLong("Expected a text", "string_type"), null],
    ["an unreachable service names none", new TypeError("Failed to fetch"), null],
    ["a server error names none", new ApiError("x", 500, { detail: "internal_error" }), null],
  ] as const)("%s", (_what, err, limit) => {
    expect(refusedLimit(err)).toBe(limit);
  });
});

describe("a field joined by useJournaledField", () => {
  it.each([
    ["sends again what the service never got", "Call", "resend"],
    ["offers what was typed over a copy that changed meanwhile", "Call Dad", "conflict"],
  ] as const)("%s, also when it mounts showing the service's copy", async (_what, served, replay) => {
    const disk = fakeDisk({ me: { "task:1:title": { value: "Call Mom", base: "Call" } } });
    resetJournalForTests(disk.backend);
    await openJournal("me");
    const found = vi.fn();
    renderHook(() => useJournaledField<string>("task:1:title", served, served, found));
    await vi.waitFor(() => expect(found).toHaveBeenCalledWith({ value: "Call Mom", base: "Call" }, replay));
    await journalFlush();
    expect(disk.files.me["task:1:title"]).toEqual({ value: "Call Mom", base: "Call" });
  });

  it("lets an entry the service already holds go", async () => {
    const disk = fakeDisk({ me: { "task:1:title": { value: "Call Mom", base: "Call" } } });
    resetJournalForTests(disk.backend);
    await openJournal("me");
    const found = vi.fn();
    renderHook(() => useJournaledField<string>("task:1:title", null, "Call Mom", found));
    await vi.waitFor(() => expect(disk.files.me["task:1:title"]).toBeUndefined());
    expect(found).not.toHaveBeenCalled();
  });
});

describe("the journal loaded after sign-in", () => {
  it("opens for the account already signed in before any code that loaded it runs, and follows it", async () => {
    vi.resetModules();
    window.sessionStorage.setItem(
      "journal:acc-9",
      JSON.stringify({ "task:t1:title": { value: "typed", base: "old" } }),
    );
    const { setJournalAccount } = await import("@/lib/saving/journalAccount");
    setJournalAccount("acc-9");
    const journal = await import("@/lib/saving/journal");
    const ready = journal.journalReady();
    await ready;
    expect(journal.journalEntry("task:t1:title")?.value).toBe("typed");

    setJournalAccount(null);
    expect(journal.journalEntry("task:t1:title")).toBeUndefined();
    setJournalAccount("acc-9");
    await journal.journalReady();
    expect(journal.journalEntry("task:t1:title")?.value).toBe("typed");
    setJournalAccount(null);
    window.sessionStorage.clear();
  });
});
