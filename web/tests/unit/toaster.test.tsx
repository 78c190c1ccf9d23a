import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Toaster } from "@/components/toast/Toaster";
import { getToastState, resetToastsForTests, toast } from "@/components/toast/store";
import { ToastActionButton } from "@/components/notifications/ToastActionButton";

const openTitles = () =>
  getToastState()
    .toasts.filter((t) => t.open)
    .map((t) => t.title);

describe("Toaster", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetToastsForTests();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("keeps closing toasts on time after a toast's action was used", () => {
    render(<Toaster />);
    const snooze = vi.fn();
    act(() => {
      toast({
        title: "Water the plants",
        duration: 12000,
        action: <ToastActionButton label="Snooze 10 min" altText="Snooze" onClick={snooze} />,
      });
    });
    // A person tabs to the action and uses it: the toast closes and the focus lands on the toast area.
    const action = screen.getByRole("button", { name: "Snooze 10 min" });
    act(() => action.focus());
    fireEvent.click(action);
    expect(snooze).toHaveBeenCalledTimes(1);
    expect(openTitles()).toEqual([]);
    act(() => vi.advanceTimersByTime(6000));

    // Later reminders still close by themselves, each after its own duration.
    for (const title of ["Stretch", "Call back"]) {
      act(() => {
        toast({ title, duration: 12000 });
      });
      act(() => vi.advanceTimersByTime(11900));
      expect(openTitles()).toEqual([title]);
      act(() => vi.advanceTimersByTime(200));
      expect(openTitles()).toEqual([]);
    }
  });

  it("closes a toast without an action after the default 5000 ms", () => {
    render(<Toaster />);
    act(() => {
      toast({ title: "Saved" });
    });
    act(() => vi.advanceTimersByTime(4900));
    expect(openTitles()).toEqual(["Saved"]);
    act(() => vi.advanceTimersByTime(200));
    expect(openTitles()).toEqual([]);
  });
});
