import { describe, expect, it } from "vitest";
import { placeMenu } from "@/components/timeline/menuPlacement";

// A phone window 844 px high whose bottom bar starts at 780.
describe("row menu placement", () => {
  it.each([
    ["room below", { top: 200, bottom: 232 }, 300, { side: "below", maxHeight: 540 }],
    ["last row above the bottom bar", { top: 700, bottom: 732 }, 300, { side: "above", maxHeight: 692 }],
    ["exactly fits below", { top: 400, bottom: 432 }, 340, { side: "below", maxHeight: 340 }],
    [
      "too tall for either side: the larger side, capped",
      { top: 300, bottom: 332 },
      900,
      { side: "below", maxHeight: 440 },
    ],
    ["too tall, more room above", { top: 600, bottom: 632 }, 900, { side: "above", maxHeight: 592 }],
    [
      "button under the bar: nothing below, all above",
      { top: 790, bottom: 822 },
      300,
      { side: "above", maxHeight: 782 },
    ],
  ])("%s", (_name, anchor, height, expected) => {
    expect(placeMenu(anchor, height, 0, 780)).toEqual(expected);
  });
});
