import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { getThirdPartyAuthError, type ThirdPartyAuthErrorResult } from "@/lib/auth/thirdPartyAuthQuery";

/**
 * A failed Apple or Google attempt comes back in the address: `onError` is told once per address,
 * then the keys are dropped by replacing the address with `failurePath`.
 */
export function useReturnedThirdPartyError(
  params: URLSearchParams | undefined,
  failurePath: string,
  onError: (error: ThirdPartyAuthErrorResult) => void,
): void {
  const navigate = useNavigate();
  const shownFor = useRef<string | null>(null);
  const thirdPartyError = params ? getThirdPartyAuthError(params) : undefined;
  const query = params?.toString() ?? "";
  useEffect(() => {
    if (!thirdPartyError || shownFor.current === query) return;
    shownFor.current = query;
    onError(thirdPartyError);
    navigate(failurePath, { replace: true });
  }, [thirdPartyError, query, failurePath, navigate, onError]);
}
