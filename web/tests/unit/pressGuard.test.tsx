import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { createPressGuard, DOUBLE_CLICK_INTERVAL_MS, isRepeatedPress } from "@/lib/saving/pressGuard";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { NEXT_INTENT_MS } from "../pace.mjs";

const I = DOUBLE_CLICK_INTERVAL_MS;

// Each case: presses at times (ms), each { at, repeated }, and when the write each started ends
// (`lasts` ms later); what is expected is which presses started a write.
const cases: Array<{
  name: string;
  presses: Array<[at: number, repeated?: boolean]>;
  lasts: number;
  started: number[];
}> = [
  { name: "a single press", presses: [[0]], lasts: 50, started: [0] },
  { name: "a second press while the write runs", presses: [[0], [100]], lasts: 300, started: [0] },
  { name: "a fast write: the second press comes after it ended", presses: [[0], [120]], lasts: 20, started: [0] },
  { name: "a triple press against a fast write", presses: [[0], [100], [200]], lasts: 10, started: [0] },
  { name: "a press once the interval has passed", presses: [[0], [50 + I]], lasts: 50, started: [0, 50 + I] },
  { name: "just inside the interval", presses: [[0], [49 + I]], lasts: 50, started: [0] },
  { name: "a double click's second press, late", presses: [[0], [2000, true]], lasts: 10, started: [0] },
  { name: "a repeated press first (a card slid under it)", presses: [[0, true]], lasts: 10, started: [] },
  {
    name: "a slow write, then a deliberate press",
    presses: [[0], [900], [1100 + I]],
    lasts: 1000,
    started: [0, 1100 + I],
  },
];

describe("the press guard", () => {
  it("holds only the same control after its write, when the controls sharing the guard are named", () => {
    const guard = createPressGuard();
    expect(guard.take(0, false, "start")).toBe(true);
    expect(guard.take(10, false, "pair")).toBe(false); // while start runs
    guard.end(100);
    expect(guard.take(150, false, "start")).toBe(false);
    expect(guard.take(160, false, "pair")).toBe(true);
    guard.end(200);
    expect(guard.take(210, true, "start")).toBe(false); // a double click's repeat, whatever it lands on
  });

  it("takes the browser tests' next intent: a press of the same control a person's pace after its write", () => {
    const guard = createPressGuard();
    expect(guard.take(0, false, "done")).toBe(true);
    guard.end(100);
    expect(guard.take(100 + NEXT_INTENT_MS, false, "done")).toBe(true);
  });

  it.each(cases)("$name", ({ presses, lasts, started }) => {
    const guard = createPressGuard();
    const ends: number[] = [];
    const took: number[] = [];
    for (const [at, repeated = false] of presses) {
      while (ends.length && ends[0] <= at) guard.end(ends.shift()!);
      if (guard.take(at, repeated)) {
        took.push(at);
        ends.push(at + lasts);
      }
    }
    expect(took).toEqual(started);
  });

  const presses: Array<[string, () => Event | undefined, boolean]> = [
    ["a first click", () => new MouseEvent("click", { detail: 1 }), false],
    ["a double click's second click", () => new MouseEvent("click", { detail: 2 }), true],
    ["a triple click's third click", () => new MouseEvent("click", { detail: 3 }), true],
    ["a click made with Enter or Space", () => new MouseEvent("click", { detail: 0 }), false],
    ["a key pressed", () => new KeyboardEvent("keydown", { key: "Enter" }), false],
    ["a key held down", () => new KeyboardEvent("keydown", { key: "Enter", repeat: true }), true],
    ["no event", () => undefined, false],
  ];
  it.each(presses)("%s: repeated %s", (_name, event, repeated) => {
    expect(isRepeatedPress(event())).toBe(repeated);
  });
});

// A button that writes through the guard; the write ends when the test says so.
function Writer({ writes }: { writes: Array<() => void> }) {
  const { run, running } = useOneAtATime();
  return (
    <>
      <button type="button" onClick={() => void run(() => new Promise<void>((end) => writes.push(end)))}>
        write
      </button>
      <span data-testid="state">{running ? "running" : "idle"}</span>
    </>
  );
}

// Two buttons that write through one guard without naming themselves.
function TwoWriters({ writes }: { writes: Array<() => void> }) {
  const { run } = useOneAtATime();
  const write = () => void run(() => new Promise<void>((end) => writes.push(end)));
  return (
    <>
      <button type="button" onClick={write}>
        first
      </button>
      <button type="button" onClick={write}>
        <span>second</span>
      </button>
    </>
  );
}

describe("useOneAtATime, the guard's clock standing still", () => {
  // The guard's clock stands still: a press right after a write ended stays within the interval,
  // however slowly a busy machine runs the test.
  beforeEach(() => {
    vi.spyOn(performance, "now").mockReturnValue(1_000);
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  describe("useOneAtATime", () => {
    it("takes the press in hand: the second click of a double click writes nothing, a keyboard click does", async () => {
      const writes: Array<() => void> = [];
      render(<Writer writes={writes} />);
      const button = screen.getByRole("button");
      fireEvent.click(button, { detail: 2 });
      expect(writes).toHaveLength(0);
      fireEvent.click(button, { detail: 1 });
      fireEvent.click(button, { detail: 2 });
      fireEvent.click(button, { detail: 0 });
      expect(writes).toHaveLength(1);
      expect(screen.getByTestId("state").textContent).toBe("running");
      await act(async () => writes[0]());
      expect(screen.getByTestId("state").textContent).toBe("idle");
      // Ended just now: a press of the same intent is still refused.
      fireEvent.click(button, { detail: 0 });
      expect(writes).toHaveLength(1);
    });
  });

  describe("useOneAtATime shared by controls", () => {
    it("runs a press of the other control made while a write runs once that write has ended", async () => {
      const writes: Array<() => void> = [];
      render(<TwoWriters writes={writes} />);
      fireEvent.click(screen.getByText("first"), { detail: 1 });
      fireEvent.click(screen.getByText("second"), { detail: 1 }); // while the first write runs: it waits
      fireEvent.click(screen.getByText("second"), { detail: 1 }); // already waiting: one intent
      expect(writes).toHaveLength(1);
      await act(async () => writes[0]());
      expect(writes).toHaveLength(2); // its inner text: the button counts
      await act(async () => writes[1]());
      // Both ended just now: a press of either is the same intent again.
      fireEvent.click(screen.getByText("first"), { detail: 1 });
      fireEvent.click(screen.getByText("second"), { detail: 1 });
      expect(writes).toHaveLength(2);
    });

    it("holds every row's copy of a control after its write, whichever element takes the next press", async () => {
      // Each row with a guard of its own: the row that slid up under the pointer is the same list.
      const writes: Array<() => void> = [];
      function Row({ label }: { label: string }) {
        const { run } = useOneAtATime();
        return (
          <button
            type="button"
            data-testid="list-row-delete"
            onClick={() => void run(() => new Promise<void>((end) => writes.push(end)))}
          >
            {label}
          </button>
        );
      }
      render(
        <>
          <Row label="row one" />
          <Row label="row two" />
        </>,
      );
      fireEvent.click(screen.getByText("row one"), { detail: 1 });
      await act(async () => writes[0]());
      fireEvent.click(screen.getByText("row two"), { detail: 1 }); // past the engine's double click
      expect(writes).toHaveLength(1);
    });
  });
});
