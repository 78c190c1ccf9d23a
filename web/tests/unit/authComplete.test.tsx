import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { ApiError } from "@/api/ApiError";
import { createPendingDesktopAuthFlow, getPendingDesktopAuthFlow } from "@/components/third-party-auth";
import { useDesktopAuthCompletion, type CompletionDeps } from "@/pages/auth-complete/useDesktopAuthCompletion";
import type { User } from "@/model/types";

beforeEach(() => localStorage.clear());

function setup(search: string, completeDesktopAuth: CompletionDeps["completeDesktopAuth"]) {
  const routeAfterSignIn = vi.fn(async () => {});
  const replacePage = vi.fn();
  const hook = renderHook(
    (props: { user: User | undefined; loading: boolean; search: string }) =>
      useDesktopAuthCompletion({ ...props, completeDesktopAuth, routeAfterSignIn, replacePage }),
    { initialProps: { user: undefined as User | undefined, loading: true, search } },
  );
  return { ...hook, routeAfterSignIn, replacePage };
}

describe("completion page", () => {
  it("redeems the grant once with the flow's verifier, however often it renders", async () => {
    const { desktopFlowId } = await createPendingDesktopAuthFlow("google", { nextPath: "/tasks" });
    const verifier = getPendingDesktopAuthFlow(desktopFlowId)!.codeVerifier;
    let finish!: () => void;
    const complete = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const search = `?next=%2Ftasks&desktop_grant=g1&desktop_flow_id=${desktopFlowId}&thirdPartyAuthProvider=google`;
    const { rerender, routeAfterSignIn, replacePage } = setup(search, complete);
    rerender({ user: undefined, loading: false, search });
    rerender({ user: undefined, loading: false, search: `${search}&x=1` });
    expect(complete).toHaveBeenCalledTimes(1);
    expect(complete).toHaveBeenCalledWith("g1", verifier);
    await act(async () => finish());
    const user = { id: "u1" } as User;
    rerender({ user, loading: false, search });
    rerender({ user, loading: false, search: `${search}&y=2` });
    expect(complete).toHaveBeenCalledTimes(1);
    expect(routeAfterSignIn).toHaveBeenCalledWith("/tasks");
    expect(replacePage).not.toHaveBeenCalled();
    expect(getPendingDesktopAuthFlow(desktopFlowId)).toBeUndefined();
  });

  it.each([
    [new ApiError("x", 400, { detail: "invalid_code_verifier" }), "invalid_code_verifier"],
    [new ApiError("x", 400, { detail: "" }), "session_invalid"],
    [new TypeError("Failed to fetch"), "session_invalid"],
  ])("a refused redemption lands on the failure path with its code", async (error, code) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { desktopFlowId } = await createPendingDesktopAuthFlow("apple", { failurePath: "/register" });
    const { rerender, replacePage } = setup(
      "",
      vi.fn(async () => Promise.reject(error)),
    );
    await act(async () =>
      rerender({ user: undefined, loading: false, search: `?desktop_grant=g&desktop_flow_id=${desktopFlowId}` }),
    );
    expect(replacePage).toHaveBeenCalledWith(`/register?thirdPartyAuthProvider=apple&thirdPartyAuthError=${code}`);
    expect(getPendingDesktopAuthFlow(desktopFlowId)).toBeUndefined();
  });

  it("an unknown or expired flow asks a signed-out visitor to sign in, and never redeems", async () => {
    const complete = vi.fn();
    const { rerender, replacePage } = setup("", complete);
    rerender({
      user: undefined,
      loading: false,
      search: "?next=%2Fonboarding%3Fstep%3D2&desktop_grant=g&desktop_flow_id=gone&thirdPartyAuthProvider=google",
    });
    expect(replacePage).toHaveBeenCalledWith("/login?next=%2Fonboarding%3Fstep%3D2");
    expect(complete).not.toHaveBeenCalled();
  });
});
