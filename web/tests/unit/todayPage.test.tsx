import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import en from "@/i18n/en-US.json";

const api = vi.hoisted(() => ({
  energyApi: { getStatus: vi.fn(), getMode: vi.fn(), setMode: vi.fn() },
  aiApi: { getStatus: vi.fn() },
  tasksApi: { getTodayTasks: vi.fn(), getTomorrowTasks: vi.fn(), getOverdueTasks: vi.fn() },
  settingsApi: { getPreferences: vi.fn(), updatePreferences: vi.fn() },
  taskApi: { complete: vi.fn(), create: vi.fn(), snooze: vi.fn(), update: vi.fn(), delete: vi.fn(), list: vi.fn() },
  notificationApi: {
    list: vi.fn(async () => ({ notifications: [], unread_count: 0 })),
    getStreamUrl: () => "http://127.0.0.1:9/api/v1/notifications/stream",
    markRead: vi.fn(),
    markSingleRead: vi.fn(),
    listNativeReminders: vi.fn(),
  },
}));
vi.mock("@/api", () => api);
vi.mock("@/lib/auth/AuthProvider", () => ({ useAuth: () => ({ user: { id: "u", display_name: "Mia" } }) }));
vi.mock("@/locale/hooks", () => ({ useStoredLocaleSync: () => undefined }));
const setLocale = vi.hoisted(() => vi.fn());
vi.mock("@/locale/AppLocaleProvider", () => ({
  useAppLocaleController: () => ({ locale: "en-US", isPending: false, setLocale }),
}));
// The assistant pieces in the page's slots have their own tests.
vi.mock("@/components/ai-modal/AiHelperModal", () => ({ AiHelperModal: () => null }));
vi.mock("@/components/voice/useVADSTTController", () => ({
  useVADSTTController: () => ({
    state: { isRecording: false, isSpeaking: false },
    startRecording: vi.fn(),
    stopRecording: vi.fn(),
    connect: vi.fn(),
    disconnect: vi.fn(),
  }),
}));
vi.mock("@/pages/today/text-view/TodayTextView", () => ({
  TodayTextView: ({ refreshToken }: { refreshToken: number }) => <p data-testid="text-view-token">{refreshToken}</p>,
}));

import { TodayPage } from "@/pages/today/TodayPage";
import { useLanguageChange } from "@/pages/today/useLanguageChange";
import { getToastState, resetToastsForTests } from "@/components/toast/store";
import { renderHook } from "@testing-library/react";

const FR_TITLE = "Langue mise à jour";
const item = (id: string, title: string, over = {}) => ({
  id,
  title,
  status: "scheduled",
  time_label: "09:00",
  focus_step_id: null,
  ...over,
});

let lastLocation = "";
function LocationProbe() {
  const l = useLocation();
  lastLocation = l.pathname + l.search;
  return null;
}

function show(path = "/today") {
  return render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route
            path="*"
            element={
              <>
                <TodayPage />
                <LocationProbe />
              </>
            }
          />
        </Routes>
      </MemoryRouter>
    </IntlProvider>,
  );
}

beforeEach(() => {
  sessionStorage.clear();
  api.energyApi.getStatus.mockResolvedValue({ energy_level: "high", time_slot: "morning" });
  api.energyApi.getMode.mockResolvedValue({ mode: "normal" });
  api.aiApi.getStatus.mockResolvedValue({ current_work: null, recent_completed_work: null });
  api.tasksApi.getTodayTasks.mockResolvedValue({
    tasks: [item("a", "Alpha"), item("b", "Beta")],
    total: 2,
    date: "2026-05-10",
    current_mva: item("a", "Alpha"),
  });
  api.tasksApi.getTomorrowTasks.mockResolvedValue({ tasks: [], total: 0, date: "2026-05-11" });
  api.tasksApi.getOverdueTasks.mockResolvedValue({ tasks: [], count: 0 });
  api.settingsApi.getPreferences.mockResolvedValue({ ui_locale: "en-US", today_entry_view_preference: "default" });
  api.taskApi.complete.mockResolvedValue(undefined);
});

describe("Today page", () => {
  it("shows the starter hero, not a skeleton, when the preferences cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    api.settingsApi.getPreferences.mockRejectedValue(new Error("offline"));
    show();
    await screen.findByTestId("hero-starter");
    expect(screen.queryByTestId("hero-skeleton")).toBeNull();
    expect(screen.getAllByTestId("timeline-row")).toHaveLength(2);
    expect(console.error).toHaveBeenCalledWith("Failed to load Today entry view preference:", expect.any(Error));
  });

  it("keeps the skeleton while the preferences are still on their way", async () => {
    api.settingsApi.getPreferences.mockReturnValue(new Promise(() => {}));
    show();
    await screen.findAllByTestId("timeline-row");
    expect(screen.getByTestId("hero-skeleton")).toBeTruthy();
  });

  it("taskView=text wins over a stored starter preference; the switch goes back keeping other keys", async () => {
    api.settingsApi.getPreferences.mockResolvedValue({ today_entry_view_preference: "starter" });
    show("/today?from=inbox&taskView=text");
    expect((await screen.findByTestId("text-view-token")).textContent).toBe("0");
    // In the text view a refresh request raises the text view's token instead of reloading the timeline.
    sessionStorage.setItem("kelvra-app-web:refresh:today", "1");
    // The person went to another window and came back.
    act(() => {
      window.dispatchEvent(new Event("blur"));
      window.dispatchEvent(new Event("focus"));
    });
    expect(screen.getByTestId("text-view-token").textContent).toBe("1");
    expect(api.tasksApi.getTodayTasks).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByTestId("mode-default"));
    await screen.findByTestId("hero-default");
    expect(lastLocation).toBe("/today?from=inbox&taskView=timeline");
    // A hand-picked variant survives a later preference reply: here the stored one was "starter".
    expect(screen.getByTestId("mode-default").getAttribute("aria-checked")).toBe("true");
  });

  it("completing a row waits for the reply, then refreshes and keeps unchanged rows", async () => {
    show();
    await screen.findByTestId("hero-default");
    const betaBefore = document.querySelector('[data-task-id="b"]');
    expect(api.tasksApi.getTodayTasks).toHaveBeenCalledTimes(1);
    api.tasksApi.getTodayTasks.mockResolvedValue({
      tasks: [item("a", "Alpha", { status: "completed", is_completed: true }), item("b", "Beta")],
      total: 2,
      date: "2026-05-10",
      current_mva: item("b", "Beta"),
    });
    fireEvent.click(screen.getAllByTitle("More actions")[0]);
    await act(async () => fireEvent.click(screen.getByText("Complete")));
    expect(api.taskApi.complete).toHaveBeenCalledWith("a");
    await waitFor(() =>
      expect(document.querySelector('[data-task-id="a"]')?.getAttribute("data-kind")).toBe("completed"),
    );
    expect(document.querySelector('[data-task-id="b"]')).toBe(betaBefore);
    expect(screen.getByTestId("hero-title").textContent).toBe("Beta");
    expect(api.aiApi.getStatus).toHaveBeenCalledTimes(2);
    expect(api.energyApi.getStatus).toHaveBeenCalledTimes(1);
  });

  it("a failed row action does not refresh, and says the task was not changed", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    api.taskApi.complete.mockRejectedValue(new Error("nope"));
    show();
    await screen.findByTestId("hero-default");
    fireEvent.click(screen.getAllByTitle("More actions")[0]);
    await act(async () => fireEvent.click(screen.getByText("Complete")));
    expect(api.tasksApi.getTodayTasks).toHaveBeenCalledTimes(1);
    expect(console.error).toHaveBeenCalledWith("Failed to complete task:", expect.any(Error));
    expect(getToastState().toasts[0]).toMatchObject({
      variant: "destructive",
      title: en.TodayPage.rowActionFailed.title,
      description: en.TodayPage.rowActionFailed.description,
    });
  });

  it("a refresh flag set by another page reloads the timeline once", async () => {
    sessionStorage.setItem("kelvra-app-web:refresh:today", "1");
    show();
    await screen.findByTestId("hero-default");
    await waitFor(() => expect(api.tasksApi.getTodayTasks).toHaveBeenCalledTimes(2));
    expect(sessionStorage.getItem("kelvra-app-web:refresh:today")).toBeNull();
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(api.tasksApi.getTodayTasks).toHaveBeenCalledTimes(2);
  });

  it("adding a task asks for a refresh and opens the new task's page", async () => {
    api.taskApi.create.mockResolvedValue({ id: "new 1", title: "New task" });
    show();
    await screen.findByTestId("hero-default");
    await act(async () => fireEvent.click(screen.getByTestId("timeline-add-task")));
    expect(api.taskApi.create).toHaveBeenCalledWith({ title: "New task", density: 1 });
    expect(sessionStorage.getItem("kelvra-app-web:refresh:today")).toBe("1");
    expect(lastLocation).toBe("/task/new%201?from=today&autoFocusTitle=1");
  });

  it("a second press of add task while the first is being made makes no second task", async () => {
    let made!: (task: { id: string; title: string }) => void;
    api.taskApi.create.mockReturnValue(new Promise((resolve) => (made = resolve)));
    show();
    await screen.findByTestId("hero-default");
    fireEvent.click(screen.getByTestId("timeline-add-task"));
    await act(async () => fireEvent.click(screen.getByTestId("timeline-add-task")));
    await act(async () => made({ id: "new 1", title: "New task" }));
    expect(api.taskApi.create).toHaveBeenCalledTimes(1);
  });

  it("a row with a focus step opens the focus page and waits; one without opens the task page", async () => {
    api.tasksApi.getTodayTasks.mockResolvedValue({
      tasks: [
        item("a", "Alpha", { focus_step_id: "s1", focus_step_title: "Open", focus_step_estimated_minutes: 5 }),
        item("b", "Beta"),
      ],
      total: 2,
      current_mva: null,
    });
    api.settingsApi.getPreferences.mockResolvedValue({ today_entry_view_preference: "default" });
    show();
    await screen.findByTestId("hero-empty");
    fireEvent.click(screen.getByText("Alpha"));
    expect(lastLocation).toBe(
      "/focus?task=a&step=s1&entry=today-task&taskTitle=Alpha&stepTitle=Open&estimatedMinutes=5",
    );
    fireEvent.click(screen.getByText("Beta"));
    expect(lastLocation).toBe("/task/b?from=today");
  });

  it("shows the AI banner for a shown task and the overdue alert", async () => {
    api.aiApi.getStatus.mockResolvedValue({
      current_work: { task_id: "b", task_title: "Beta", step_title: "Outline" },
    });
    api.tasksApi.getOverdueTasks.mockResolvedValue({ tasks: [{ id: "o", title: "Old" }], count: 1 });
    show();
    expect((await screen.findByTestId("ai-work-indicator")).textContent).toBe("AI is working on: Outline");
    expect(screen.getByTestId("reschedule-alert").textContent).toContain("1 task is waiting from earlier");
  });
});

describe("language change from the top bar", () => {
  const wrapper = ({ children }: { children: React.ReactNode }) => (
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      {children}
    </IntlProvider>
  );

  it("saves both locales, switches, and confirms in the new language", async () => {
    resetToastsForTests();
    setLocale.mockResolvedValue(undefined);
    api.settingsApi.updatePreferences.mockResolvedValue({ ui_locale: "fr-FR", content_locale: "fr-FR" });
    const stored = vi.fn();
    const { result } = renderHook(() => useLanguageChange(stored), { wrapper });
    await act(() => result.current.changeLanguage("fr-FR"));
    expect(api.settingsApi.updatePreferences).toHaveBeenCalledWith({ ui_locale: "fr-FR", content_locale: "fr-FR" });
    expect(stored).toHaveBeenCalledWith("fr-FR");
    expect(setLocale).toHaveBeenCalledWith("fr-FR");
    expect(getToastState().toasts[0].title).toBe(FR_TITLE);
    expect(result.current.isLocaleUpdating).toBe(false);
  });

  it("a failed save shows the destructive toast and switches nothing", async () => {
    resetToastsForTests();
    vi.spyOn(console, "error").mockImplementation(() => {});
    setLocale.mockClear();
    api.settingsApi.updatePreferences.mockRejectedValue(new Error("offline"));
    const { result } = renderHook(() => useLanguageChange(vi.fn()), { wrapper });
    await act(() => result.current.changeLanguage("es-ES"));
    expect(setLocale).not.toHaveBeenCalled();
    expect(getToastState().toasts[0]).toMatchObject({ variant: "destructive" });
    expect(console.error).toHaveBeenCalledWith("Failed to update language preference:", expect.any(Error));
  });
});
