import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import en from "@/i18n/en-US.json";
import { AIFabButton, type AIFabAction } from "@/components/assistant-button/AIFabButton";

function setup() {
  const actions: AIFabAction[] = [];
  const view = render(
    <IntlProvider locale="en-US" messages={en}>
      <AIFabButton id="aiFabDesktop" showDesktopTooltip onAction={(a) => actions.push(a)} />
    </IntlProvider>,
  );
  const button = view.container.querySelector("#aiFabDesktop") as HTMLButtonElement;
  const press = () => fireEvent.pointerDown(button, { pointerType: "mouse" });
  const release = () => fireEvent.pointerUp(button, { pointerType: "mouse" });
  return { actions, button, press, release, view };
}

describe("assistant button gestures", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

  it("one click reports chat 250 ms after the release", () => {
    const { actions, press, release } = setup();
    press();
    release();
    wait(249);
    expect(actions).toEqual([]);
    wait(1);
    expect(actions).toEqual(["chat"]);
  });

  it.each([2, 3])("%d quick clicks report capture once", (n) => {
    const { actions, press, release } = setup();
    for (let i = 0; i < n; i++) {
      press();
      release();
      wait(200);
    }
    wait(300);
    expect(actions).toEqual(["capture"]);
  });

  it("a 600 ms hold reports timer while held, and the release reports nothing", () => {
    const { actions, press, release } = setup();
    press();
    wait(600);
    expect(actions).toEqual(["timer"]);
    release();
    wait(1000);
    expect(actions).toEqual(["timer"]);
  });

  it("leaving the button before 600 ms cancels the press; the release outside reports nothing", () => {
    const { actions, press, release, button } = setup();
    press();
    wait(300);
    fireEvent.pointerLeave(button);
    wait(400);
    release();
    wait(500);
    expect(actions).toEqual([]);
  });

  it("Enter and Space report chat at once; the context menu is suppressed", () => {
    const { actions, button } = setup();
    fireEvent.keyDown(button, { key: "Enter" });
    fireEvent.keyDown(button, { key: " " });
    expect(actions).toEqual(["chat", "chat"]);
    expect(fireEvent.contextMenu(button)).toBe(false);
  });

  it("shows the three hints on hover and on focus; Escape, a press or leaving hides them", () => {
    const { view, button } = setup();
    const tooltip = () => view.queryByRole("tooltip");
    fireEvent.pointerEnter(button, { pointerType: "mouse" });
    expect(tooltip()?.textContent).toContain("Long press: quick timer");
    expect(button.getAttribute("aria-describedby")).toBe(tooltip()?.id);
    fireEvent.pointerLeave(button, { pointerType: "mouse" });
    expect(tooltip()).toBeNull();

    act(() => button.focus());
    expect(tooltip()?.textContent).toContain("Double-click: quick");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(tooltip()).toBeNull();
    expect(document.activeElement).toBe(button);
    act(() => button.blur());
    act(() => button.focus());
    expect(tooltip()).not.toBeNull();
    act(() => button.blur());
    expect(tooltip()).toBeNull();
  });
});
