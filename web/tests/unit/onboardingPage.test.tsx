import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { Providers } from "@/app/Providers";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import OnboardingPage from "@/pages/onboarding/Page";
import { ONBOARDING_DRAFT_STORAGE_KEY } from "@/pages/onboarding/draft";
import { resetLoginRedirectForTests } from "@/api/client";
import { jsonResponse, stubFetch } from "./helpers/stubFetch";

type Routes = Record<string, (method: string) => Response>;

function serve(routes: Routes) {
  return stubFetch((call) => {
    const path = new URL(call.url).pathname.replace("/api/v1", "");
    const handler = routes[`${call.method} ${path}`];
    return handler ? handler(call.method) : jsonResponse({ detail: "not_found" }, 404);
  });
}

function Where() {
  const location = useLocation();
  return <div data-testid="where">{location.pathname + location.search}</div>;
}

function renderAt(path: string) {
  return render(
    <Providers locale="en-US" messages={ENGLISH_MESSAGES}>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path="/onboarding" element={<OnboardingPage />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>
    </Providers>,
  );
}

const signedIn = {
  "GET /auth/me": () => jsonResponse({ id: "u1", email: "a@example.test" }),
  "GET /onboarding/status": () => jsonResponse({ onboarding_completed: false }),
};

beforeEach(() => {
  localStorage.clear();
  resetLoginRedirectForTests();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("onboarding page", () => {
  it("shows a signed-out visitor the account step for any later step, with the way back to it", async () => {
    serve({ "GET /auth/me": () => jsonResponse({ detail: "not_authenticated" }, 401) });
    renderAt("/onboarding?step=5");
    await screen.findByTestId("onboarding-account");
    expect(screen.getByTestId("onboarding").dataset.step).toBe("1");
    fireEvent.click(screen.getByTestId("onboarding-email"));
    expect(screen.getByTestId("where").textContent).toBe("/login?next=%2Fonboarding%3Fstep%3D5");
  });

  it("moves on to the demo after the fifth answer even when saving fails", async () => {
    localStorage.setItem(
      ONBOARDING_DRAFT_STORAGE_KEY,
      JSON.stringify({ currentStep: 6, surveyAnswers: { q_start_difficulty: 2 } }),
    );
    serve({
      ...signedIn,
      "GET /onboarding/survey": () => jsonResponse(null),
      "POST /onboarding/survey": () => jsonResponse({ detail: "boom" }, 500),
    });
    renderAt("/onboarding");
    fireEvent.click(await screen.findByRole("button", { name: "Often" }));
    await screen.findByTestId("onboarding-demo");
    const draft = JSON.parse(localStorage.getItem(ONBOARDING_DRAFT_STORAGE_KEY)!);
    expect(draft).toMatchObject({ currentStep: 7, surveyAnswers: { q_start_difficulty: 2, q_forgetfulness: 2 } });
  });

  it('shows the slides plan for "PPT" when the breakdown fails, and opens Today when completion fails, keeping the draft', async () => {
    localStorage.setItem(ONBOARDING_DRAFT_STORAGE_KEY, JSON.stringify({ currentStep: 7, surveyAnswers: {} }));
    serve({
      ...signedIn,
      "GET /onboarding/survey": () =>
        jsonResponse({
          id: "srv_1",
          answers: { q_time_blindness: 3 },
          notification_enabled: false,
          completed_demo: false,
        }),
      "POST /onboarding/task-decompose": () => jsonResponse({ detail: "ai_down" }, 503),
      "POST /onboarding/survey": () => jsonResponse({ id: "srv_1" }),
      "POST /onboarding/complete": () => jsonResponse({ detail: "boom" }, 500),
    });
    renderAt("/onboarding");
    fireEvent.change(await screen.findByTestId("demo-input"), { target: { value: "PPT" } });
    fireEvent.click(screen.getByTestId("demo-submit"));
    fireEvent.click(screen.getByTestId("demo-skip"));
    expect((await screen.findByTestId("demo-first-step")).textContent).toBe("Write the title of the first slide");
    expect(screen.getByTestId("demo-error").textContent).toBe(
      "We couldn't break that down right now. Here's an example plan to try.",
    );
    fireEvent.click(screen.getByTestId("demo-enter-focus"));
    fireEvent.click(screen.getByTestId("demo-done"));
    fireEvent.click(await screen.findByTestId("demo-complete"));
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/today"));
    const draft = JSON.parse(localStorage.getItem(ONBOARDING_DRAFT_STORAGE_KEY)!);
    expect(draft).toMatchObject({ completedDemo: true, surveyAnswers: { q_time_blindness: 3 } });
  });
});
