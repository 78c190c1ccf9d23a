import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { AuthProvider, useAuth, type AuthContextValue } from "@/lib/auth/AuthProvider";
import { AuthGuard } from "@/lib/auth/AuthGuard";
import { resetLoginRedirectForTests } from "@/api/client";
import { clearCookies, jsonResponse, stubFetch } from "./helpers/stubFetch";

let auth: AuthContextValue;
function Probe() {
  auth = useAuth();
  return <p data-testid="who">{auth.loading ? "loading" : (auth.user?.id ?? "nobody")}</p>;
}

function deferred() {
  let resolve!: (r: Response) => void;
  const promise = new Promise<Response>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  clearCookies();
  localStorage.clear();
  resetLoginRedirectForTests();
});
afterEach(() => vi.unstubAllGlobals());

describe("session provider", () => {
  it("drops a late start-up answer once someone signed in", async () => {
    const probe = deferred();
    stubFetch(
      () => probe.promise,
      () => jsonResponse({ user: { id: "u2" } }),
    );
    render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    await act(() => auth.login("a@b.c", "pw"));
    expect(screen.getByTestId("who").textContent).toBe("u2");
    await act(async () => probe.resolve(jsonResponse({ detail: "not_authenticated" }, 401)));
    expect(screen.getByTestId("who").textContent).toBe("u2");
  });

  it("keeps the session when sign-out fails", async () => {
    stubFetch(
      () => jsonResponse({ id: "u1" }),
      () => jsonResponse({ detail: "boom" }, 500),
    );
    render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    await vi.waitFor(() => expect(screen.getByTestId("who").textContent).toBe("u1"));
    await act(async () => {
      await expect(auth.logout()).rejects.toMatchObject({ status: 500 });
    });
    expect(screen.getByTestId("who").textContent).toBe("u1");
  });

  it("sends a signed-out visitor of a guarded page to the login page without next", async () => {
    stubFetch(() => jsonResponse({ detail: "not_authenticated" }, 401));
    render(
      <AuthProvider>
        <MemoryRouter initialEntries={["/today?x=1"]}>
          <Routes>
            <Route path="/today" element={<AuthGuard>secret</AuthGuard>} />
            <Route path="/login" element={<p data-testid="login">login</p>} />
          </Routes>
        </MemoryRouter>
      </AuthProvider>,
    );
    expect(screen.getByRole("status")).toBeTruthy();
    await screen.findByTestId("login");
    expect(screen.queryByText("secret")).toBeNull();
  });
});
