import { afterEach, describe, expect, it } from "vitest";
import { resetWindDownForTests, saveOnWindDown, windDown } from "@/native/windDown";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the page's wind-down", () => {
  const taken: Array<() => void> = [];
  afterEach(() => {
    taken.splice(0).forEach((takeBack) => takeBack());
    resetWindDownForTests();
  });

  it("names what its saves could not save, and nothing of what they saved", async () => {
    let release!: () => void;
    const saves: Array<[string, () => unknown]> = [
      ["saved", () => Promise.resolve(true)],
      ["nothing to say", () => undefined],
      ["refused", () => Promise.resolve(false)],
      ["threw", () => Promise.reject(new Error("offline"))],
      ["slow", () => new Promise<void>((resolve) => (release = resolve))],
    ];
    for (const [what, save] of saves) taken.push(saveOnWindDown(what, save as () => Promise<boolean>));
    const first = windDown(1);
    expect(first.ended).toBe(false);
    await flush();
    // Still running: the slow one is named too (the shell logs it when its time runs out).
    expect(windDown(1)).toEqual({ ended: false, unsaved: ["refused", "threw", "slow"] });
    release();
    await flush();
    expect(windDown(1)).toEqual({ ended: true, unsaved: ["refused", "threw"] });
  });

  it("starts the saves once per round, and again in a later round", async () => {
    let calls = 0;
    taken.push(saveOnWindDown("field", () => void (calls += 1)));
    windDown(1);
    await flush();
    expect(windDown(1)).toEqual({ ended: true, unsaved: [] });
    expect(calls).toBe(1);
    windDown(2);
    expect(calls).toBe(2);
  });

  it("ends at once when nothing waits", () => {
    expect(windDown(1)).toEqual({ ended: true, unsaved: [] });
  });
});
