import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import {
  dismissCurrentAchievementUnlock,
  enqueueAchievementUnlocks,
  getAchievementQueue,
  replayAchievementUnlock,
  resetAchievementQueueForTests,
} from "@/components/achievements/queue";
import { accentOf, achievementFromNotification, overlayTexts, unitKeyOf } from "@/components/achievements/rules";
import { AchievementUnlockCenter } from "@/components/achievements/AchievementUnlockCenter";
import { PHASE_MS } from "@/components/achievements/AchievementUnlockOverlay";
import type { Achievement } from "@/model/types";

const ach = (id: string, over: Partial<Achievement> = {}): Achievement => ({
  id,
  type: "tasks_completed",
  title: `Title ${id}`,
  icon: "🌱",
  description: "",
  is_unlocked: true,
  progress: 1,
  target: 1,
  unit: "minutes",
  accent_color: "emerald",
  celebration_message: "",
  unlocked_at: "2026-01-01T00:00:00Z",
  ...over,
});

beforeEach(() => resetAchievementQueueForTests());

describe("the unlock queue", () => {
  it("shows an achievement once however often it is listed", () => {
    enqueueAchievementUnlocks([ach("a"), ach("a"), ach("b")]);
    enqueueAchievementUnlocks([ach("a")]);
    expect(getAchievementQueue().map((e) => e.achievement.id)).toEqual(["a", "b"]);
    dismissCurrentAchievementUnlock();
    dismissCurrentAchievementUnlock();
    enqueueAchievementUnlocks([ach("a"), ach("b")]);
    expect(getAchievementQueue()).toEqual([]);
    enqueueAchievementUnlocks([ach("a", { unlocked_at: "2026-02-01T00:00:00Z" })]);
    expect(getAchievementQueue()).toHaveLength(1);
  });

  it("puts a replay in front, without a duplicate test", () => {
    enqueueAchievementUnlocks([ach("a"), ach("b")]);
    replayAchievementUnlock(ach("a"));
    expect(getAchievementQueue().map((e) => [e.achievement.id, e.mode])).toEqual([
      ["a", "replay"],
      ["a", "new"],
      ["b", "new"],
    ]);
  });
});

describe("overlay rules", () => {
  it.each([
    ["new", 1, "button.claim", "helper.new", undefined],
    ["replay", 1, "button.close", "helper.replay", undefined],
    ["replay", 3, "button.next", "helper.more", 2],
    ["new", 2, "button.next", "helper.more", 1],
  ] as const)("%s with %i remaining", (mode, remaining, button, helper, count) => {
    const texts = overlayTexts(mode, remaining);
    expect(texts.button).toBe(button);
    expect(texts.helper).toEqual(count === undefined ? { key: helper } : { key: helper, count });
  });

  it.each([
    ["Minutes ", "minutes"],
    ["分钟", "minutes"],
    ["HOURS", "hours"],
    ["次", "times"],
    ["items", "count"],
    ["session", "sessions"],
    ["captures", undefined],
    ["", undefined],
  ])("unit %j -> %s", (unit, key) => {
    expect(unitKeyOf(unit)).toBe(key);
  });

  it("falls back to amber for unknown accents", () => {
    expect(accentOf("sky")).toBe("sky");
    expect(accentOf("purple")).toBe("amber");
  });

  it("takes an achievement from a notification only when id, title, icon and type are texts", () => {
    const payload = { id: "a", title: "T", icon: "🌱", type: "x" };
    expect(achievementFromNotification({ type: "achievement_unlocked", payload: { achievement: payload } })).toEqual({
      ...payload,
      description: "",
      unit: "",
      is_unlocked: true,
      progress: 0,
      target: 0,
      accent_color: "amber",
      celebration_message: null,
      unlocked_at: null,
    });
    const { icon: _icon, ...noIcon } = payload;
    expect(achievementFromNotification({ type: "achievement_unlocked", payload: { achievement: noIcon } })).toBeNull();
    expect(achievementFromNotification({ type: "message", payload: { achievement: payload } })).toBeNull();
    expect(achievementFromNotification({ type: "achievement_unlocked", payload: { achievement: [] } })).toBeNull();
  });
});

describe("the overlay", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const show = () =>
    render(
      <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
        <AchievementUnlockCenter />
      </IntlProvider>,
    );

  it("shows the replay first with the next button, then animates the last one out", async () => {
    show();
    expect(document.body.textContent).toBe("");
    act(() => enqueueAchievementUnlocks([ach("a"), ach("b", { unit: "Minutes ", progress: 30, target: 60 })]));
    act(() => replayAchievementUnlock(ach("c")));
    // The overlay's module loads with the first achievement.
    await act(async () => {
      await import("@/components/achievements/AchievementUnlockOverlay");
    });
    act(() => vi.advanceTimersByTime(PHASE_MS * 2));
    expect(screen.getByTestId("achievement-title").textContent).toBe("Title c");
    expect(screen.getByTestId("achievement-main-button").textContent).toBe("Next");
    expect(screen.getByText("2 more to see")).toBeTruthy();

    fireEvent.click(screen.getByTestId("achievement-main-button"));
    act(() => vi.advanceTimersByTime(PHASE_MS * 2));
    expect(screen.getByTestId("achievement-title").textContent).toBe("Title a");
    fireEvent.click(screen.getByTestId("achievement-main-button"));
    act(() => vi.advanceTimersByTime(PHASE_MS * 2));
    expect(screen.getByTestId("achievement-title").textContent).toBe("Title b");
    expect(screen.getByText("Done 30/60 min")).toBeTruthy();
    expect(screen.getByTestId("achievement-main-button").textContent).toBe("Claim");

    fireEvent.click(screen.getByTestId("achievement-main-button"));
    expect(screen.getByTestId("achievement-overlay").getAttribute("data-phase")).toBe("closing");
    expect((screen.getByTestId("achievement-main-button") as HTMLButtonElement).disabled).toBe(true);
    act(() => vi.advanceTimersByTime(PHASE_MS));
    expect(screen.queryByTestId("achievement-overlay")).toBeNull();
  });
});
