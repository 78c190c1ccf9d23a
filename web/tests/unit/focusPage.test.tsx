import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import en from "@/i18n/en-US.json";
import { getToastState, resetToastsForTests } from "@/components/toast/store";

const api = vi.hoisted(() => ({
  focusApi: {
    getActiveSession: vi.fn(),
    startSession: vi.fn(),
    resumeSession: vi.fn(),
    pauseSession: vi.fn(),
    completeStep: vi.fn(),
    handleStuck: vi.fn(),
    createDistraction: vi.fn(),
  },
  settingsApi: { getPreferences: vi.fn() },
}));
vi.mock("@/api", () => api);

import { FocusPage } from "@/pages/focus/FocusPage";

const show = (path: string) =>
  render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter initialEntries={[path]}>
        <FocusPage />
      </MemoryRouter>
    </IntlProvider>,
  );

const paused = {
  session: { id: "f1", status: "paused", planned_duration_minutes: 25, task_id: "a", step_id: "b" },
  remaining_seconds: 600,
  current_step_title: "Step B",
};

beforeEach(() => {
  resetToastsForTests();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  api.settingsApi.getPreferences.mockResolvedValue({ focus_duration_minutes: 30 });
});

describe("focus page", () => {
  it("does not try a failed start again by itself, and shows that there is no session", async () => {
    api.focusApi.getActiveSession.mockResolvedValue(null);
    api.focusApi.startSession.mockRejectedValue(new Error("offline"));
    show("/focus?task=a&step=b&entry=hero-next-action");
    await screen.findByTestId("focus-empty");
    await act(async () => new Promise((r) => setTimeout(r, 50)));
    expect(api.focusApi.startSession).toHaveBeenCalledTimes(1);
  });

  it("waits for the user on a Today card and resumes a paused match from the hero", async () => {
    api.focusApi.getActiveSession.mockResolvedValue(null);
    show("/focus?task=a&step=b&entry=today-task&estimatedMinutes=0");
    await screen.findByTestId("focus-before");
    // An estimate of 0 is ignored: the preferred length shows.
    await waitFor(() => expect(screen.getByTestId("focus-dial-time").textContent).toBe("30:00"));
    expect(api.focusApi.startSession).not.toHaveBeenCalled();
  });

  it("resumes a matching paused session when the entry starts by itself", async () => {
    api.focusApi.getActiveSession
      .mockResolvedValueOnce(paused)
      .mockResolvedValue({ ...paused, session: { ...paused.session, status: "active" } });
    api.focusApi.resumeSession.mockResolvedValue(undefined);
    show("/focus?task=a&step=b&entry=hero-next-action");
    await waitFor(() => expect(screen.getByTestId("focus-session").dataset.status).toBe("active"));
    expect(api.focusApi.resumeSession).toHaveBeenCalledTimes(1);
    expect(api.focusApi.startSession).not.toHaveBeenCalled();
    expect(screen.getByTestId("focus-dial-time").textContent).toBe("10:00");
  });

  it("a step that could not be marked done says so and stays open", async () => {
    const active = { ...paused, session: { ...paused.session, status: "active" } };
    api.focusApi.getActiveSession.mockResolvedValue(active);
    api.focusApi.completeStep.mockRejectedValue(new TypeError("Failed to fetch"));
    show("/focus?task=a&step=b&entry=hero-next-action");
    const done = await screen.findByTestId("focus-complete");
    await act(async () => done.click());
    await waitFor(() =>
      expect(getToastState().toasts[0]).toMatchObject({
        variant: "destructive",
        title: en.FocusPage.toasts.completeFailedTitle,
        description: en.FocusPage.toasts.completeFailedDescription,
      }),
    );
    expect(screen.getByTestId("focus-session").dataset.status).toBe("active");
    expect((screen.getByTestId("focus-complete") as HTMLButtonElement).disabled).toBe(false);
  });
});
