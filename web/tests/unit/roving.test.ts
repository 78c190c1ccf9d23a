// The keys of a group with one tab stop (tabs, radios, options).
import { describe, expect, it } from "vitest";
import { movedIndex } from "@/components/ui/roving";

describe("movedIndex", () => {
  it.each([
    ["ArrowRight", 0, 3, "horizontal", 1],
    ["ArrowRight", 2, 3, "horizontal", 0],
    ["ArrowLeft", 0, 3, "horizontal", 2],
    ["ArrowDown", 1, 3, "horizontal", null],
    ["ArrowDown", 1, 3, "vertical", 2],
    ["ArrowUp", 0, 3, "vertical", 2],
    ["ArrowRight", 1, 3, "vertical", null],
    ["Home", 2, 3, "vertical", 0],
    ["End", 0, 3, "horizontal", 2],
    ["ArrowRight", -1, 3, "horizontal", 0],
    ["ArrowLeft", -1, 3, "horizontal", 2],
    ["ArrowDown", 2, 3, "both", 0],
    ["ArrowLeft", 1, 3, "both", 0],
    ["Tab", 1, 3, "horizontal", null],
    ["ArrowRight", 0, 0, "horizontal", null],
  ] as const)("%s from %i of %i (%s) goes to %s", (key, index, count, orientation, expected) => {
    expect(movedIndex(key, index, count, orientation)).toBe(expected);
  });
});
