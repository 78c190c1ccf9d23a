// The native sign-in commands: the phone's own Apple and Google sign-in, the desktop
// web-authentication session and the system browser.
import { desktopNativeLayersPlatform, desktop_platform, invoke, mobile_platform } from "@/native/bridge";
import { getNativeBridgeErrorCode } from "@/native/errorCode";

export type ExternalBrowserAuthPlatform = "windows" | "macos" | "linux" | "android";

export function getNativeAuthPlatform(): "android" | "ios" | undefined {
  return mobile_platform();
}

/**
 * The platform whose attempts go through the system browser and come back as a deep link. The
 * Linux desktop carries the same web-authentication session as macOS and counts as one.
 */
export function getExternalBrowserAuthPlatform(): ExternalBrowserAuthPlatform | undefined {
  return (
    desktop_platform() ?? desktopNativeLayersPlatform() ?? (mobile_platform() === "android" ? "android" : undefined)
  );
}

/** True where Apple runs in the desktop web-authentication session (macOS, and Linux alike). */
export function usesDesktopAppleSession(platform: ExternalBrowserAuthPlatform | undefined): boolean {
  return platform === "macos" || platform === "linux";
}

export async function startMacOsAppleDesktopAuthSession(
  startUrl: string,
  callbackScheme = "norvanta",
): Promise<string> {
  return invoke<string>("desktop_auth_sign_in_with_apple", { payload: { startUrl, callbackScheme } });
}

export async function openDesktopAuthInSystemBrowser(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}

export function getDesktopAuthErrorCode(error: unknown): string {
  return getNativeBridgeErrorCode(error);
}

export interface NativeAppleResult {
  idToken: string;
  authorizationCode?: string | null;
  firstName?: string | null;
  lastName?: string | null;
  email?: string | null;
}

export function signInWithNativeApple(nonce: string): Promise<NativeAppleResult> {
  return invoke<NativeAppleResult>("mobile_auth_sign_in_with_apple", { payload: { nonce } });
}

export function signInWithNativeGoogle(serverClientId: string, nonce: string): Promise<{ idToken: string }> {
  return invoke<{ idToken: string }>("mobile_auth_sign_in_with_google", { payload: { serverClientId, nonce } });
}
