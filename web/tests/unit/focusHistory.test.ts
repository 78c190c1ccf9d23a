// The control a failure is about: the one whose action still runs (it reads as disabled or busy),
// not a control pressed while it ran; the one pressed last once nothing waits.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fireEvent } from "@testing-library/react";
import { controlOfAction, resetFocusHistoryForTests, watchFocusAndPresses } from "@/components/focus/history";

let stop: () => void;
beforeEach(() => {
  resetFocusHistoryForTests();
  stop = watchFocusAndPresses();
  document.body.innerHTML = `
    <button id="organize">Organise</button>
    <div id="list"><button id="save">Save</button></div>
    <div role="tablist"><button role="tab" id="filter">Ideas</button></div>`;
});
afterEach(() => {
  stop();
  document.body.innerHTML = "";
});

const el = (id: string) => document.getElementById(id) as HTMLElement;

describe("the control of the action going on", () => {
  it.each([
    ["disabled", (b: HTMLElement) => b.setAttribute("disabled", "")],
    ["aria-disabled", (b: HTMLElement) => b.setAttribute("aria-disabled", "true")],
    ["busy", (b: HTMLElement) => b.setAttribute("aria-busy", "true")],
    ["in a busy box", (b: HTMLElement) => b.parentElement!.setAttribute("aria-busy", "true")],
  ])("is the control still waiting (%s), not one pressed meanwhile", (_how, wait) => {
    fireEvent.click(el("save"));
    wait(el("save"));
    fireEvent.click(el("filter"));
    expect(controlOfAction()).toBe(el("save"));
  });

  it("is the control that took the place of a pressed one gone from the page, while it waits", () => {
    const box = document.createElement("div");
    box.innerHTML = `<button id="cancel">Cancel</button><button id="confirm">Confirm</button>`;
    document.body.appendChild(box);
    fireEvent.click(el("confirm"));
    box.innerHTML = `<button id="organize-again" disabled>Organising</button>`;
    fireEvent.click(el("filter"));
    expect(controlOfAction()).toBe(el("organize-again"));
    el("organize-again").removeAttribute("disabled");
    expect(controlOfAction()).toBe(el("filter"));
  });

  it("is the one pressed last once no pressed control waits, and never one gone from the page", () => {
    fireEvent.click(el("organize"));
    fireEvent.click(el("filter"));
    expect(controlOfAction()).toBe(el("filter"));
    el("filter").remove();
    expect(controlOfAction()).toBeNull();
  });
});
