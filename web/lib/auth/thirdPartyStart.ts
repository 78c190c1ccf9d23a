// Starting an Apple or Google attempt from the signed-out pages: the native sign-in of a phone,
// the system browser with a desktop flow that comes back as a deep link, or the service's web
// start in an ordinary browser.
export {
  appendThirdPartyAuthError,
  buildThirdPartyAuthStartHref,
  startAppleLogin,
  startGoogleLogin,
  type ThirdPartyStartOptions,
} from "@/components/third-party-auth";
