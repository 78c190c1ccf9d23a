import {
  getThirdPartyAuthErrorMessageKey,
  getThirdPartyAuthProviderMessageKey,
  type ThirdPartyAuthErrorResult,
} from "@/lib/auth/thirdPartyAuthQuery";

type Translate = (key: string, values?: Record<string, string>) => string;

/**
 * The text of a failed Apple or Google attempt (namespace `ThirdPartyAuth`), with the code in
 * brackets after the generic failure when development details are on.
 */
export function thirdPartyErrorMessage(
  result: ThirdPartyAuthErrorResult,
  t: Translate,
  devDetails: boolean,
): { key: string; text: string } {
  const key = getThirdPartyAuthErrorMessageKey(result.error);
  let text = t(key, { provider: t(getThirdPartyAuthProviderMessageKey(result.provider)) });
  const code = result.error.trim();
  if (key === "errors.failed" && devDetails && code) text += ` (${code})`;
  return { key, text };
}
