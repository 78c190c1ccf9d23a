export * from "./providers";
export * from "./urls";
export * from "./pendingFlows";
export { markCallbackHandled, HANDLED_CALLBACKS_STORAGE_KEY } from "./handledCallbacks";
export { handleDesktopAuthCallbackUrl } from "./desktopCallback";
export { startAppleLogin, startGoogleLogin } from "./start";
export { DesktopAuthDeepLinkListener } from "./DesktopAuthDeepLinkListener";
export {
  getExternalBrowserAuthPlatform,
  getNativeAuthPlatform,
  getDesktopAuthErrorCode,
  openDesktopAuthInSystemBrowser,
  startMacOsAppleDesktopAuthSession,
  signInWithNativeApple,
  signInWithNativeGoogle,
} from "./nativeAuth";
