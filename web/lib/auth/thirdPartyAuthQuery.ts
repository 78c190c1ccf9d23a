// The result of an Apple or Google attempt as it comes back in the address, and the pages a failure
// is reported on.
export {
  APPLE_PROVIDER,
  GOOGLE_PROVIDER,
  buildLoginFailurePath,
  buildRegisterFailurePath,
  getThirdPartyAuthError,
  getThirdPartyAuthErrorMessageKey,
  getThirdPartyAuthProviderMessageKey,
  isThirdPartyAuthProvider,
  type ThirdPartyAuthErrorResult,
  type ThirdPartyAuthProvider,
} from "@/components/third-party-auth";
