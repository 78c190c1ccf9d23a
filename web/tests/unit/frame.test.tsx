import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { dismiss, getToastState, resetToastsForTests, toast } from "@/components/toast/store";
import { ThemeProvider, useTheme, type ThemeValue } from "@/lib/theme/ThemeProvider";
import { consumePageRefreshRequest, requestPageRefresh } from "@/lib/refresh/refreshFlags";
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";
import { resolveHistoryBack } from "@/components/ui/HistoryBackLink";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import { press } from "./helpers/press";

describe("toast store", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetToastsForTests();
  });
  afterEach(() => vi.useRealTimers());

  it("keeps the three newest and numbers them from 1", () => {
    for (const title of ["a", "b", "c", "d"]) toast({ title });
    expect(getToastState().toasts.map((t) => [t.id, t.title])).toEqual([
      ["4", "d"],
      ["3", "c"],
      ["2", "b"],
    ]);
  });

  it("closes a dismissed toast at once and removes it 5000 ms later, scheduling once", () => {
    const first = toast({ title: "a" });
    toast({ title: "b" });
    first.dismiss();
    vi.advanceTimersByTime(3000);
    dismiss(first.id);
    expect(getToastState().toasts.find((t) => t.id === first.id)?.open).toBe(false);
    vi.advanceTimersByTime(2000);
    expect(getToastState().toasts.map((t) => t.id)).toEqual(["2"]);
  });

  it("updates by id and closes through onOpenChange", () => {
    const t = toast({ title: "a" });
    t.update({ description: "more" });
    expect(getToastState().toasts[0]).toMatchObject({ title: "a", description: "more", open: true });
    getToastState().toasts[0].onOpenChange(false);
    expect(getToastState().toasts[0].open).toBe(false);
  });
});

describe("theme", () => {
  let dark = false;
  const listeners = new Set<() => void>();
  let value: ThemeValue;
  function Probe() {
    value = useTheme();
    return null;
  }

  beforeEach(() => {
    localStorage.clear();
    dark = false;
    listeners.clear();
    vi.stubGlobal(
      "matchMedia",
      vi.fn(() => ({
        get matches() {
          return dark;
        },
        addEventListener: (_: string, fn: () => void) => listeners.add(fn),
        removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
      })),
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  const systemTurns = (isDark: boolean) =>
    act(() => {
      dark = isDark;
      listeners.forEach((fn) => fn());
    });

  it("treats an unknown stored value as auto and follows the system", () => {
    localStorage.setItem("norvanta-theme", "sepia");
    dark = true;
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    expect(value.theme).toBe("auto");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    systemTurns(false);
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
  });

  it("stops following the system after an explicit choice", () => {
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    act(() => value.setTheme("light"));
    expect(localStorage.getItem("norvanta-theme")).toBe("light");
    systemTurns(true);
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
  });

  it("answers a neutral value outside the provider", () => {
    render(<Probe />);
    expect([value.theme, value.effectiveTheme]).toEqual(["auto", "light"]);
  });
});

describe("page refresh flags", () => {
  it("answers true once after a request", () => {
    requestPageRefresh("inbox");
    expect(sessionStorage.getItem("kelvra-app-web:refresh:inbox")).toBe("1");
    expect(consumePageRefreshRequest("inbox")).toBe(true);
    expect(consumePageRefreshRequest("inbox")).toBe(false);
  });
});

describe("return paths", () => {
  it.each([
    ["/today", "/today"],
    ["/review/companion/1?back=%2Freview", "/review/companion/1?back=%2Freview"],
    ["//evil.example", undefined],
    ["/\\evil.example", undefined],
    ["/a\nb", undefined],
    ["/a\tb", undefined],
    ["https://evil.example", undefined],
    ["today", undefined],
    [null, undefined],
  ])("%j -> %j", (input, expected) => {
    expect(normalizeSafeReturnPath(input)).toBe(expected);
  });

  it.each([
    ["?back=%2Ftoday", 1, { kind: "replace", href: "/today" }],
    ["?back=%2F%2Fevil.example", 3, { kind: "back" }],
    ["?back=https%3A%2F%2Fevil.example", 1, { kind: "open", href: "/login" }],
    ["?back=%2F%5Cevil.example", 1, { kind: "open", href: "/login" }],
    ["", 2, { kind: "back" }],
  ])("HistoryBackLink with %s and %i history entries", (search, length, expected) => {
    expect(resolveHistoryBack(search, length, "/login")).toEqual(expected);
  });
});

describe("dialog shell", () => {
  it("renders nothing while closed", () => {
    render(<JourneyResponsiveModal layer="journey-create" open={false} onClose={() => {}} dialogLabel="Edit" />);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("takes the focus, closes on Escape and on the backdrop, and not on a press inside", async () => {
    const onClose = vi.fn();
    render(
      <JourneyResponsiveModal layer="journey-create" open onClose={onClose} dialogLabel="Edit stage">
        <p>content</p>
      </JourneyResponsiveModal>,
    );
    const dialog = screen.getByRole("dialog", { name: "Edit stage" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByTestId("mobile-handle")).toBeTruthy();
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Close dialog" })));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    press(screen.getByText("content"));
    press(screen.getByTestId("modal-backdrop"));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(2));
  });
});
