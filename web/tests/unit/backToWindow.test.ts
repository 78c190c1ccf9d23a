import { describe, expect, it } from "vitest";
import { nextReturnState, START, type WindowEvent } from "@/lib/refresh/returnRule";

function returns(events: WindowEvent[]): boolean[] {
  let state = START;
  return events.map((event) => {
    const next = nextReturnState(state, event);
    state = next.state;
    return next.isReturn;
  });
}

describe("coming back to the window", () => {
  it.each<[string, WindowEvent[], boolean[]]>([
    ["the window's first show and focus are the start", ["visible", "focus"], [false, false]],
    ["focus first, then the show", ["focus", "visible"], [false, false]],
    ["focus elsewhere and back", ["visible", "focus", "blur", "focus"], [false, false, false, true]],
    ["hidden and shown again", ["visible", "hidden", "visible"], [false, false, true]],
    [
      "a return seen twice (shown and focused) counts once",
      ["blur", "hidden", "visible", "focus"],
      [false, false, true, false],
    ],
    ["a focus with no leave before it", ["visible", "focus", "focus"], [false, false, false]],
    ["every return after a leave", ["blur", "focus", "blur", "focus"], [false, true, false, true]],
  ])("%s", (_name, events, expected) => {
    expect(returns(events)).toEqual(expected);
  });
});
