import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import { InboxInputBar } from "@/pages/inbox/parts";

function renderBar(onSubmit: Parameters<typeof InboxInputBar>[0]["onSubmit"]) {
  render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES as never} timeZone="UTC">
      <InboxInputBar onSubmit={onSubmit} />
    </IntlProvider>,
  );
  return screen.getByTestId("inbox-capture") as HTMLInputElement;
}

describe("inbox capture", () => {
  it("keeps the typed text when the capture fails and empties the field once it succeeds", async () => {
    const onSubmit = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    const field = renderBar(onSubmit);
    fireEvent.change(field, { target: { value: "  call the bank " } });
    await act(async () => {
      fireEvent.keyDown(field, { key: "Enter" });
    });
    expect(onSubmit).toHaveBeenLastCalledWith({ content: "call the bank", source: "text" });
    expect(field.value).toBe("  call the bank ");
    await act(async () => {
      fireEvent.keyDown(field, { key: "Enter" });
    });
    expect(field.value).toBe("");
  });

  it("sends nothing for a blank field or Shift+Enter", async () => {
    const onSubmit = vi.fn().mockResolvedValue(true);
    const field = renderBar(onSubmit);
    fireEvent.change(field, { target: { value: "   " } });
    await act(async () => fireEvent.keyDown(field, { key: "Enter" }));
    fireEvent.change(field, { target: { value: "idea" } });
    await act(async () => fireEvent.keyDown(field, { key: "Enter", shiftKey: true }));
    expect(onSubmit).not.toHaveBeenCalled();
  });
});
