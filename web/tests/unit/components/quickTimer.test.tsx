import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import {
  minutesForAngle,
  pointerAngle,
  presetDial,
  progressArcD,
  snapAngle,
  timerLabel,
  wrapDelta,
} from "@/components/quick-timer/dialMath";

const prefs = vi.hoisted(() => ({ alarm: true, operation: true }));
const sounds = vi.hoisted(() => ({ alarm: 0, beep: 0, tick: 0, click: 0 }));
vi.mock("@/api/runtimePreferences", () => ({
  ensureRuntimeUserSettings: () => Promise.resolve(undefined),
  isQuickTimerAlarmSoundEnabled: () => prefs.alarm,
  isQuickTimerOperationSoundEnabled: () => prefs.operation,
}));
vi.mock("@/components/quick-timer/sounds", () => ({
  createAudioContext: () => ({ state: "running", resume: () => Promise.resolve() }),
  loadAlarm: () => Promise.reject(new Error("no file in tests")),
  playBeep: () => sounds.beep++,
  playBuffer: () => sounds.alarm++,
  playTick: () => sounds.tick++,
  playClick: () => sounds.click++,
}));

import { QuickTimerProvider, useQuickTimer } from "@/components/quick-timer/QuickTimerProvider";

describe("dial math", () => {
  it.each([
    [0, -10, 0],
    [10, 0, 90],
    [0, 10, 180],
    [-10, 0, 270],
    [-1, -100, 359.427],
  ])("pointer at (%d, %d) is %d degrees", (dx, dy, deg) => {
    expect(pointerAngle(dx, dy)).toBeCloseTo(deg, 2);
  });

  it.each([
    [2.9, 0],
    [3, 6],
    [357, 360],
    [359.4, 360],
    [61, 60],
  ])("snaps %d to %d", (angle, snapped) => expect(snapAngle(angle)).toBe(snapped));

  it.each([
    [354, 6, 12],
    [6, 354, -12],
    [0, 180, 180],
    [60, 300, -120],
    [360, 0, 0],
  ])("turn from %d to %d is %d", (from, to, delta) => expect(wrapDelta(from, to)).toBe(delta));

  it.each([
    [0, 0],
    [6, 1],
    [354, 59],
    [360, 60],
  ])("angle %d is %d minutes", (angle, minutes) => expect(minutesForAngle(angle)).toBe(minutes));

  it.each([
    [10, 60, { minutes: 10, angle: 60, rotation: 60 }],
    [5, 366, { minutes: 5, angle: 30, rotation: 390 }],
    [60, 12, { minutes: 60, angle: 360, rotation: 0 }],
    [60, 300, { minutes: 60, angle: 360, rotation: 360 }],
    [72.4, -700, { minutes: 60, angle: 360, rotation: -720 }],
    [-3, 0, { minutes: 0, angle: 0, rotation: 0 }],
  ])("preset %d from rotation %d", (minutes, rotation, expected) =>
    expect(presetDial(minutes, rotation)).toEqual(expected),
  );

  it.each([
    [0, ""],
    [-5, ""],
    [360, "M 50 50 m -50 0 a 50 50 0 1 0 100 0 a 50 50 0 1 0 -100 0"],
    [400, "M 50 50 m -50 0 a 50 50 0 1 0 100 0 a 50 50 0 1 0 -100 0"],
    [90, "M 50 100 A 50 50 0 0 0 100 50 L 50 50 Z"],
    [180, "M 0 50 A 50 50 0 0 0 100 50 L 50 50 Z"],
    [270, "M 50 0 A 50 50 0 1 0 100 50 L 50 50 Z"],
  ])("wedge for %d", (angle, d) => {
    const rounded = progressArcD(angle).replace(/-?\d+\.\d+(e-?\d+)?/g, (n) =>
      String(Math.round(Number(n) * 1000) / 1000).replace(/^-0$/, "0"),
    );
    expect(rounded).toBe(d);
  });

  it.each([
    [3600, false, 0, "60:00"],
    [3599, false, 0, "59:59"],
    [252, false, 0, "04:12"],
    [0, false, 0, "00:00"],
    [0, true, 0, "-00:00"],
    [0, true, 61, "-01:01"],
  ])("label for %d s (done %s, overtime %d)", (remaining, done, overtime, label) =>
    expect(timerLabel(remaining, done, overtime)).toBe(label),
  );
});

describe("quick timer countdown", () => {
  const wrapper = ({ children }: { children: ReactNode }) => <QuickTimerProvider>{children}</QuickTimerProvider>;
  beforeEach(() => {
    vi.useFakeTimers();
    prefs.alarm = true;
    prefs.operation = true;
    Object.assign(sounds, { alarm: 0, beep: 0, tick: 0, click: 0 });
  });
  afterEach(() => vi.useRealTimers());
  const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

  it("throws outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useQuickTimer())).toThrow("useQuickTimer must be used within <QuickTimerProvider>.");
  });

  it("60 minutes show 60:00, then 59:59", () => {
    const { result } = renderHook(() => useQuickTimer(), { wrapper });
    act(() => result.current.setPresetMinutes(60));
    expect(sounds.click).toBe(1);
    act(() => result.current.start());
    expect(result.current.toastTimeLabel).toBe("60:00");
    advance(1000);
    expect(result.current.toastTimeLabel).toBe("59:59");
  });

  it("0 minutes are up after the first second", () => {
    const { result } = renderHook(() => useQuickTimer(), { wrapper });
    act(() => result.current.setPresetMinutes(0, true));
    act(() => result.current.start());
    advance(800);
    expect(result.current.timerDone).toBe(false);
    advance(200);
    expect(result.current.timerDone).toBe(true);
    expect(result.current.toastTimeLabel).toBe("-00:00");
  });

  it("pausing keeps the time, resuming continues from it", () => {
    const { result } = renderHook(() => useQuickTimer(), { wrapper });
    act(() => result.current.setPresetMinutes(5, true));
    act(() => result.current.start());
    advance(48000);
    expect(result.current.toastTimeLabel).toBe("04:12");
    act(() => result.current.pauseToggle());
    advance(30000);
    expect(result.current.timerPaused).toBe(true);
    expect(result.current.toastTimeLabel).toBe("04:12");
    act(() => result.current.pauseToggle());
    expect(result.current.toastTimeLabel).toBe("04:12");
    advance(1000);
    expect(result.current.toastTimeLabel).toBe("04:11");
  });

  it("when the time is up: overtime counts, the alarm repeats every 15 s, and the toast goes after 60 s", () => {
    const { result } = renderHook(() => useQuickTimer(), { wrapper });
    act(() => result.current.setPresetMinutes(1, true));
    act(() => result.current.start());
    advance(60000);
    expect(result.current.timerDone).toBe(true);
    expect(sounds.beep).toBe(1);
    advance(2000);
    expect(result.current.toastTimeLabel).toBe("-00:02");
    act(() => result.current.pauseToggle());
    expect(result.current.timerPaused).toBe(false);
    advance(13000);
    expect(sounds.beep).toBe(2);
    advance(44000);
    expect(result.current.toastTimeLabel).toBe("-00:59");
    expect(result.current.toastVisible).toBe(true);
    expect(sounds.beep).toBe(4);
    advance(1000);
    expect(result.current.toastVisible).toBe(false);
    advance(60000);
    expect(sounds.beep).toBe(5);
  });

  it("follows the wall clock when timers fire late (a hidden window)", () => {
    const { result } = renderHook(() => useQuickTimer(), { wrapper });
    act(() => result.current.setPresetMinutes(10, true));
    act(() => result.current.start());
    // Timers held back for 90 s, the clock moved on: the label catches up at the next tick.
    act(() => {
      vi.setSystemTime(Date.now() + 90000);
      vi.advanceTimersByTime(200);
    });
    expect(result.current.toastTimeLabel).toBe("08:30");
  });

  it("with the sounds off, nothing plays", () => {
    prefs.alarm = false;
    prefs.operation = false;
    const { result } = renderHook(() => useQuickTimer(), { wrapper });
    act(() => result.current.setPresetMinutes(0));
    act(() => result.current.start());
    advance(20000);
    expect(sounds).toEqual({ alarm: 0, beep: 0, tick: 0, click: 0 });
  });

  it("dragging past the top turns the indicator forward and sets 1 minute", () => {
    const { result } = renderHook(() => useQuickTimer(), { wrapper });
    const target = {
      getBoundingClientRect: () => ({ left: 0, top: 0, width: 200, height: 200 }),
      setPointerCapture: () => {},
    };
    const at = (deg: number) => {
      const rad = ((deg - 90) * Math.PI) / 180;
      return {
        currentTarget: target,
        pointerId: 1,
        clientX: 100 + 80 * Math.cos(rad),
        clientY: 100 + 80 * Math.sin(rad),
      } as never;
    };
    act(() => result.current.onDialPointerDown(at(60)));
    act(() => result.current.onDialPointerMove(at(354)));
    expect([result.current.currentTimerMinutes, result.current.dialRotation]).toEqual([59, -6]);
    act(() => result.current.onDialPointerMove(at(6)));
    expect([result.current.currentTimerMinutes, result.current.dialRotation]).toEqual([1, 6]);
    expect(sounds.tick).toBe(2);
    act(() => result.current.onDialPointerUp(at(6)));
    act(() => result.current.onDialPointerMove(at(90)));
    expect(result.current.currentTimerMinutes).toBe(1);
  });

  it("stop hides the toast from any state", () => {
    const { result } = renderHook(() => useQuickTimer(), { wrapper });
    act(() => result.current.start());
    act(() => result.current.stop());
    expect(result.current.toastVisible).toBe(false);
    advance(700000);
    expect(result.current.timerDone).toBe(false);
  });
});
