// The assistant modal and its timer dial with the keyboard alone.
import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import en from "@/i18n/en-US.json";

vi.mock("@/components/chat/QuickChatPanel", () => ({
  QuickChatPanel: () => <div data-testid="chat-stub">conversation</div>,
}));

import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import { QuickTimerPanel } from "@/components/quick-timer/QuickTimerPanel";
import { QuickTimerProvider } from "@/components/quick-timer";

function Page() {
  const assistant = useAiHelperModalState();
  return (
    <>
      <button type="button" onClick={() => assistant.openOn("chat")}>
        Ask
      </button>
      <AiHelperModal {...assistant.modalProps} />
    </>
  );
}

const wrap = (ui: React.ReactNode) =>
  render(
    <IntlProvider locale="en-US" messages={en}>
      <QuickTimerProvider>{ui}</QuickTimerProvider>
    </IntlProvider>,
  );

describe("the assistant modal by keyboard", () => {
  it("Escape closes it and the focus goes back to what opened it; so does the close button", async () => {
    wrap(<Page />);
    const opener = screen.getByRole("button", { name: "Ask" });
    for (const shut of [
      () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" }),
      () => fireEvent.click(screen.getByTestId("ai-helper-close")),
    ]) {
      act(() => opener.focus());
      fireEvent.click(opener);
      const dialog = screen.getByRole("dialog");
      await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
      // The conversation lives on while the modal is closed: the same element comes back.
      const chat = screen.getByTestId("chat-stub");
      act(() => shut());
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
      await waitFor(() => expect(document.activeElement).toBe(opener));
      fireEvent.click(opener);
      expect(screen.getByTestId("chat-stub")).toBe(chat);
      fireEvent.click(screen.getByTestId("ai-helper-close"));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    }
  });

  it("the dial takes the focus and the arrow, page and end keys set it", () => {
    wrap(<QuickTimerPanel />);
    const dial = screen.getByRole("slider", { name: en.QuickTimer.dialAriaLabel });
    expect(dial.tabIndex).toBe(0);
    const start = Number(dial.getAttribute("aria-valuenow"));
    const steps: Array<[string, (n: number) => number]> = [
      ["ArrowUp", (n) => n + 1],
      ["ArrowRight", (n) => n + 1],
      ["ArrowDown", (n) => n - 1],
      ["PageUp", (n) => n + 5],
      ["PageDown", (n) => n - 5],
      ["End", () => 60],
      ["ArrowUp", () => 60],
      ["Home", () => 0],
      ["ArrowLeft", () => 0],
    ];
    let want = start;
    for (const [key, next] of steps) {
      fireEvent.keyDown(dial, { key });
      want = next(want);
      expect([key, Number(dial.getAttribute("aria-valuenow"))]).toEqual([key, want]);
    }
    expect(dial.getAttribute("aria-valuemin")).toBe("0");
    expect(dial.getAttribute("aria-valuemax")).toBe("60");
  });
});
