import { describe, expect, it } from "vitest";
import { singleFlight } from "@/lib/refresh/singleFlight";

// A reading that ends when the test says so.
function readings() {
  const ends: Array<{ resolve: () => void; reject: (e: unknown) => void }> = [];
  let started = 0;
  const read = () =>
    new Promise<void>((resolve, reject) => {
      started += 1;
      ends.push({ resolve, reject });
    });
  return { read, ends, started: () => started };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("single flight", () => {
  it("calls while a reading runs make one reading after it, and every caller waits for that one", async () => {
    const r = readings();
    const refresh = singleFlight(r.read);
    const done: string[] = [];
    void refresh().then(() => done.push("first"));
    for (let i = 0; i < 5; i += 1) void refresh().then(() => done.push(`press ${i}`));
    await settle();
    expect(r.started()).toBe(1);
    r.ends[0].resolve();
    await settle();
    expect(done).toEqual(["first"]);
    expect(r.started()).toBe(2);
    r.ends[1].resolve();
    await settle();
    expect(done).toEqual(["first", "press 0", "press 1", "press 2", "press 3", "press 4"]);
    // Once all is quiet, a call starts a reading of its own at once.
    void refresh();
    expect(r.started()).toBe(3);
  });

  it("a failed reading fails its caller; the one asked for meanwhile still runs", async () => {
    const r = readings();
    const refresh = singleFlight(r.read);
    const first = refresh();
    const second = refresh();
    r.ends[0].reject(new Error("agent gone"));
    await expect(first).rejects.toThrow("agent gone");
    await settle();
    expect(r.started()).toBe(2);
    r.ends[1].resolve();
    await expect(second).resolves.toBeUndefined();
  });
});

describe("single flight of a job that ends on its own", () => {
  it("never overlaps runs, however the calls come", async () => {
    const releases: Array<() => void> = [];
    let active = 0;
    let most = 0;
    let runs = 0;
    const run = singleFlight(async () => {
      runs += 1;
      active += 1;
      most = Math.max(most, active);
      await new Promise<void>((r) => releases.push(r));
      active -= 1;
    });
    const calls = [run(), run(), run(), run()];
    expect(runs).toBe(1);
    releases.shift()!();
    await settle();
    expect(runs).toBe(2);
    const late = run();
    releases.shift()!();
    await Promise.all(calls);
    await settle();
    // The call made during the second run asked for a third.
    expect(runs).toBe(3);
    releases.shift()!();
    await late;
    expect(most).toBe(1);
  });
});
