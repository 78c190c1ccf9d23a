import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import en from "@/i18n/en-US.json";
import zh from "@/i18n/zh-CN.json";
import { Toaster } from "@/components/toast/Toaster";
import { getToastState, resetToastsForTests, setHeldToasts, toast } from "@/components/toast/store";
import { placeToastArea, type PlacementInput } from "@/components/toast/placement";
import { ToastActionButton } from "@/components/toast/ToastActionButton";

const openTitles = () =>
  getToastState()
    .toasts.filter((t) => t.open)
    .map((t) => t.title);

function show(locale = "en-US", messages: object = en) {
  return render(
    <IntlProvider locale={locale} messages={messages}>
      <Toaster />
    </IntlProvider>,
  );
}

function reminder(title: string, onClick = vi.fn()) {
  toast({
    title,
    duration: 12000,
    action: <ToastActionButton label={`Snooze ${title}`} altText="Snooze" onClick={onClick} />,
  });
}

describe("Toaster", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetToastsForTests();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  // Radix pauses every close timer while the pointer or the focus is in the area, and an action
  // moves the focus there as its toast closes; the store's own timers run whatever happens.
  it.each([
    ["a pointer click", (el: HTMLElement) => fireEvent.click(el)],
    [
      "Enter, then Tab",
      (el: HTMLElement) => {
        act(() => el.focus());
        fireEvent.keyDown(el, { key: "Enter" });
        fireEvent.click(el);
        fireEvent.keyDown(document.activeElement ?? document.body, { key: "Tab" });
      },
    ],
  ])("closes both of two toasts on time after one's action was used by %s", (_how, press) => {
    show();
    const snooze = vi.fn();
    act(() => reminder("Water the plants", snooze));
    act(() => reminder("Call back"));
    const area = screen.getByTestId("toast-area");
    fireEvent.pointerMove(area);
    act(() => press(screen.getByRole("button", { name: "Snooze Water the plants" })));
    expect(snooze).toHaveBeenCalledTimes(1);
    expect(openTitles()).toEqual(["Call back"]);
    act(() => vi.advanceTimersByTime(11900));
    expect(openTitles()).toEqual(["Call back"]);
    act(() => vi.advanceTimersByTime(200));
    expect(openTitles()).toEqual([]);

    // A later toast closes after its own time too.
    act(() => {
      toast({ title: "Stretch" });
    });
    act(() => vi.advanceTimersByTime(5100));
    expect(openTitles()).toEqual([]);
  });

  // A burst over an overlay with room for one: the older toasts wait out of sight and keep their
  // whole time until they show, however long they waited.
  it("keeps the time of a toast held out of sight until it shows", () => {
    const first = toast({ title: "First", duration: 5000 });
    toast({ title: "Second", duration: 5000 });
    act(() => vi.advanceTimersByTime(1000));
    setHeldToasts([first.id]);
    act(() => vi.advanceTimersByTime(60000));
    expect(openTitles()).toEqual(["First"]);
    // Held from its start: a toast that came while the area held it has all its time.
    const third = toast({ title: "Third", duration: 5000 });
    setHeldToasts([first.id, third.id]);
    act(() => vi.advanceTimersByTime(60000));
    expect(openTitles()).toEqual(["Third", "First"]);
    setHeldToasts([third.id]);
    act(() => vi.advanceTimersByTime(3999));
    expect(openTitles()).toEqual(["Third", "First"]);
    act(() => vi.advanceTimersByTime(1));
    expect(openTitles()).toEqual(["Third"]);
    setHeldToasts([]);
    act(() => vi.advanceTimersByTime(4999));
    expect(openTitles()).toEqual(["Third"]);
    act(() => vi.advanceTimersByTime(1));
    expect(openTitles()).toEqual([]);
  });

  it("gives the focus back where it was after the pointer closes a toast", () => {
    const view = show();
    const field = document.createElement("input");
    document.body.appendChild(field);
    act(() => field.focus());
    act(() => reminder("Water the plants"));
    const close = view.getByTestId("toast-close");
    fireEvent.pointerDown(close);
    act(() => close.focus());
    fireEvent.click(close);
    act(() => vi.advanceTimersByTime(10));
    expect(document.activeElement).toBe(field);
    field.remove();
  });

  it("names the area and the close button in the interface's language", () => {
    show("zh-CN", zh);
    act(() => {
      toast({ title: "已保存" });
    });
    expect(screen.getByRole("region", { name: "通知" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "关闭" })).toBeTruthy();
  });
});

describe("placeToastArea", () => {
  const vh = 800;
  const right = { left: 860, right: 1280, height: 120 };
  const full = { left: 0, right: 390, height: 120 };
  const cases: Array<[string, PlacementInput, ReturnType<typeof placeToastArea>]> = [
    [
      "nothing in the way",
      { viewportHeight: vh, area: right, obstacles: [], prefer: "bottom" },
      { edge: "bottom", offset: 0, covered: 0 },
    ],
    [
      "lifted above the assistant button",
      {
        viewportHeight: vh,
        area: right,
        obstacles: [{ left: 1192, right: 1248, top: 712, bottom: 768 }],
        prefer: "bottom",
      },
      { edge: "bottom", offset: 88, covered: 0 },
    ],
    [
      "above the bottom bar, then above the timer pill that stands on it",
      {
        viewportHeight: vh,
        area: { left: 280, right: 700, height: 120 },
        obstacles: [
          { left: 0, right: 700, top: 736, bottom: 800 },
          { left: 250, right: 450, top: 650, bottom: 704 },
        ],
        prefer: "bottom",
      },
      { edge: "bottom", offset: 150, covered: 0 },
    ],
    [
      "into the gap between two controls",
      {
        viewportHeight: 300,
        area: right,
        obstacles: [
          { left: 900, right: 1000, top: 200, bottom: 240 },
          { left: 900, right: 1000, top: 20, bottom: 60 },
        ],
        prefer: "bottom",
      },
      { edge: "bottom", offset: 100, covered: 0 },
    ],
    [
      "below a control at the top of a narrow window",
      { viewportHeight: 844, area: full, obstacles: [{ left: 300, right: 340, top: 10, bottom: 50 }], prefer: "top" },
      { edge: "top", offset: 50, covered: 0 },
    ],
    [
      "the preferred edge when no place is free",
      { viewportHeight: 200, area: full, obstacles: [{ left: 0, right: 390, top: 0, bottom: 200 }], prefer: "top" },
      { edge: "top", offset: 0, covered: 1 },
    ],
    [
      "right above a tall control at the preferred edge",
      {
        viewportHeight: vh,
        area: right,
        obstacles: [{ left: 1200, right: 1260, top: 500, bottom: 790, action: true }],
        prefer: "bottom",
      },
      { edge: "bottom", offset: 300, covered: 0 },
    ],
    [
      "controls beside the area's column are no obstacle",
      {
        viewportHeight: vh,
        area: right,
        obstacles: [{ left: 700, right: 850, top: 700, bottom: 790 }],
        prefer: "bottom",
      },
      { edge: "bottom", offset: 0, covered: 0 },
    ],
    // A dialog in a short window: a header with its close button, a list of rows, a footer with
    // Cancel and Apply. No place is free; the rows are covered, never the header or the footer.
    [
      "a short window: rows covered, not the dialog's close or apply",
      {
        viewportHeight: 500,
        area: { left: 0, right: 390, height: 250 },
        obstacles: [
          { left: 340, right: 380, top: 20, bottom: 60, action: true },
          ...[0, 1, 2, 3, 4, 5].map((i) => ({ left: 20, right: 370, top: 80 + i * 56, bottom: 128 + i * 56 })),
          { left: 200, right: 280, top: 440, bottom: 480, action: true },
          { left: 290, right: 380, top: 440, bottom: 480, action: true },
        ],
        prefer: "top",
      },
      { edge: "top", offset: 184, covered: 4 },
    ],
    [
      "a short window: as few controls covered as can be",
      {
        viewportHeight: 500,
        area: { left: 0, right: 390, height: 300 },
        obstacles: [
          { left: 0, right: 390, top: 0, bottom: 60 },
          { left: 0, right: 390, top: 100, bottom: 140 },
          { left: 0, right: 390, top: 180, bottom: 220 },
          { left: 0, right: 390, top: 440, bottom: 500 },
        ],
        prefer: "top",
      },
      { edge: "top", offset: 140, covered: 1 },
    ],
  ];
  it.each(cases)("%s", (_name, input, want) => {
    expect(placeToastArea(input)).toEqual(want);
  });
});
