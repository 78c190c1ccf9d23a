// Overlays as layers: Escape closes only the top one, a toast shown over a dialog leaves Escape to
// the dialog, Tab stays inside a modal dialog, and the focus goes back to what opened each.
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import en from "@/i18n/en-US.json";
import { DialogLayer, PopoverLayer } from "@/components/layer";
import { Toaster } from "@/components/toast/Toaster";
import { getToastState, resetToastsForTests, toast } from "@/components/toast/store";

function Page() {
  const [dialog, setDialog] = useState(false);
  const [popover, setPopover] = useState(false);
  return (
    <IntlProvider locale="en-US" messages={en}>
      <button type="button" onClick={() => setDialog(true)}>
        Open dialog
      </button>
      <DialogLayer open={dialog} onClose={() => setDialog(false)} layer="arrange" label="Plan">
        <button type="button">First</button>
        <PopoverLayer
          open={popover}
          onOpenChange={setPopover}
          layer="inbox-organise-help"
          label="Hint"
          trigger={<button type="button">Hint</button>}
        >
          <button type="button">Inside the hint</button>
        </PopoverLayer>
        <button type="button">Last</button>
      </DialogLayer>
      <Toaster />
    </IntlProvider>
  );
}

const escape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });

describe("overlays as layers", () => {
  beforeEach(() => resetToastsForTests());
  afterEach(() => resetToastsForTests());

  it("Escape closes the pop-over alone, then the dialog; the focus goes back each time", async () => {
    render(<Page />);
    const opener = screen.getByRole("button", { name: "Open dialog" });
    act(() => opener.focus());
    fireEvent.click(opener);
    const dialog = await screen.findByRole("dialog", { name: "Plan" });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "First" })));
    const hint = screen.getByRole("button", { name: "Hint" });
    act(() => hint.focus());
    fireEvent.click(hint);
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Inside the hint"));
    escape();
    await waitFor(() => expect(screen.queryByText("Inside the hint")).toBeNull());
    expect(dialog.isConnected).toBe(true);
    await waitFor(() => expect(document.activeElement).toBe(hint));
    escape();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(opener));
  });

  it("Tab from the last control of a modal dialog comes round to its first", async () => {
    render(<Page />);
    fireEvent.click(screen.getByRole("button", { name: "Open dialog" }));
    const last = await screen.findByRole("button", { name: "Last" });
    act(() => last.focus());
    fireEvent.keyDown(last, { key: "Tab" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "First" }));
  });

  it("with a toast shown over the open dialog, Escape closes the dialog and the toast stays", async () => {
    render(<Page />);
    fireEvent.click(screen.getByRole("button", { name: "Open dialog" }));
    await screen.findByRole("dialog", { name: "Plan" });
    act(() => {
      toast({ title: "Saved" });
    });
    await screen.findByText("Saved");
    escape();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(getToastState().toasts.filter((t) => t.open)).toHaveLength(1);
  });
});
