import { apiRequest, jsonBody } from "../client";
import { isPlainObject } from "../ApiError";
import { invoke, mobile_platform, native_runtime_available } from "@/native/bridge";
import { clearRuntimeUserSettings } from "../runtimePreferences";
import type { User } from "@/model/types";

const post = (body: unknown) => ({ method: "POST", body: jsonBody(body) });

/** Cuts a leading "/api/v1" from a path constant (the prefix alone becomes "/"). */
export function stripApiPrefix(path: string): string {
  if (path === "/api/v1") return "/";
  return path.startsWith("/api/v1/") ? path.slice("/api/v1".length) : path;
}

export const NATIVE_APPLE_EXCHANGE_PATH = "/api/v1/auth/apple/native/exchange";
export const NATIVE_GOOGLE_EXCHANGE_PATH = "/api/v1/auth/google/native/exchange";
export const DESKTOP_SESSION_REDEEM_PATH = "/api/v1/auth/desktop/session/redeem";

/** The user of a sign-in reply: its `user` member when that is an object, else the reply itself. */
export function unwrapUser(reply: unknown): User {
  if (isPlainObject(reply) && isPlainObject(reply.user)) return reply.user as User;
  return reply as User;
}

export interface RegisterResult {
  user: User | undefined;
  email_verification_sent: boolean;
  email_verification_required: boolean;
}

export interface PhoneChallenge {
  challenge_id: string;
  expires_in_seconds: number;
  resend_after_seconds: number;
}

function phoneChallenge(reply: unknown): PhoneChallenge {
  if (
    !isPlainObject(reply) ||
    typeof reply.challenge_id !== "string" ||
    typeof reply.expires_in_seconds !== "number" ||
    typeof reply.resend_after_seconds !== "number"
  ) {
    throw new Error("Invalid phone auth challenge response");
  }
  return {
    challenge_id: reply.challenge_id,
    expires_in_seconds: reply.expires_in_seconds,
    resend_after_seconds: reply.resend_after_seconds,
  };
}

function registerResult(reply: unknown): RegisterResult {
  if (!isPlainObject(reply) || !("email_verification_sent" in reply) || !("email_verification_required" in reply)) {
    throw new Error("Invalid register response");
  }
  return {
    user: isPlainObject(reply.user) ? (reply.user as User) : undefined,
    email_verification_sent: Boolean(reply.email_verification_sent),
    email_verification_required: Boolean(reply.email_verification_required),
  };
}

/** Clears the phones' native Google sign-in state; nothing to do elsewhere. */
async function clearNativeGoogleCredentialState(): Promise<void> {
  if (!native_runtime_available() || !mobile_platform()) return;
  await invoke("mobile_auth_clear_google_credential_state");
}

export const authApi = {
  async register(body: { email: string; password: string; display_name: string; invite_code?: string }) {
    const { invite_code, ...rest } = body;
    const payload = invite_code ? { ...rest, invite_code } : rest;
    return registerResult(await apiRequest("/auth/register", post(payload)));
  },
  async login(body: { identifier: string; password: string }): Promise<User> {
    return unwrapUser(await apiRequest("/auth/login", post(body)));
  },
  async logout(): Promise<void> {
    try {
      await apiRequest("/auth/logout", { method: "POST" });
      clearRuntimeUserSettings();
    } finally {
      try {
        await clearNativeGoogleCredentialState();
      } catch (err) {
        console.error("Failed to clear native Google credential state", err);
      }
    }
  },
  async me(): Promise<User> {
    return unwrapUser(await apiRequest("/auth/me"));
  },
  async forgotPassword(email: string): Promise<void> {
    await apiRequest("/auth/forgot-password", post({ email }));
  },
  verifyEmail(token: string) {
    return apiRequest<{ ok: boolean; email?: string }>("/auth/verify-email", post({ token }));
  },
  validateResetToken(token: string) {
    return apiRequest<{ ok: boolean; email?: string }>("/auth/validate-reset-token", post({ token }));
  },
  resetPassword(token: string, password: string) {
    return apiRequest<{ ok: boolean }>("/auth/reset-password", post({ token, new_password: password }));
  },
  async getNativeAuthProviders() {
    const reply = await apiRequest<unknown>("/auth/native/providers");
    if (!isPlainObject(reply)) throw new Error("Invalid native auth providers response");
    const apple = isPlainObject(reply.apple) ? reply.apple : {};
    const google = isPlainObject(reply.google) ? reply.google : {};
    return {
      apple: { enabled: Boolean(apple.enabled) },
      google: {
        enabled: Boolean(google.enabled),
        serverClientId: typeof google.server_client_id === "string" ? google.server_client_id : undefined,
      },
    };
  },
  async exchangeNativeApple(p: {
    idToken: string;
    nonce?: string;
    inviteCode?: string;
    authorizationCode?: string;
    firstName?: string;
    lastName?: string;
    email?: string;
  }): Promise<User> {
    const body = {
      id_token: p.idToken,
      nonce: p.nonce,
      invite_code: p.inviteCode,
      authorization_code: p.authorizationCode,
      first_name: p.firstName,
      last_name: p.lastName,
      email: p.email,
    };
    return unwrapUser(await apiRequest(stripApiPrefix(NATIVE_APPLE_EXCHANGE_PATH), post(body)));
  },
  async exchangeNativeGoogle(p: { idToken: string; nonce?: string; inviteCode?: string }): Promise<User> {
    const body = { id_token: p.idToken, nonce: p.nonce, invite_code: p.inviteCode };
    return unwrapUser(await apiRequest(stripApiPrefix(NATIVE_GOOGLE_EXCHANGE_PATH), post(body)));
  },
  async redeemDesktopSession(p: { grant: string; codeVerifier: string }): Promise<User> {
    const body = { grant: p.grant, code_verifier: p.codeVerifier };
    return unwrapUser(await apiRequest(stripApiPrefix(DESKTOP_SESSION_REDEEM_PATH), post(body)));
  },
  // Offered by the service; no page calls these.
  resendVerification(body: Record<string, unknown> = {}) {
    return apiRequest("/auth/resend-verification", post(body));
  },
  async requestPhoneLoginCode(phone_number: string) {
    return phoneChallenge(await apiRequest("/auth/phone/login/request-code", post({ phone_number })));
  },
  async requestPhoneAuthCode(phone_number: string, invite_code?: string) {
    return phoneChallenge(await apiRequest("/auth/phone/auth/request-code", post({ phone_number, invite_code })));
  },
  async requestPhoneRegisterCode(phone_number: string, invite_code?: string) {
    return phoneChallenge(await apiRequest("/auth/phone/register/request-code", post({ phone_number, invite_code })));
  },
  async verifyPhoneLogin(body: {
    challenge_id: string;
    phone_number: string;
    verification_code: string;
  }): Promise<User> {
    return unwrapUser(await apiRequest("/auth/phone/login/verify", post(body)));
  },
  async verifyPhoneAuth(body: {
    challenge_id: string;
    phone_number: string;
    verification_code: string;
    display_name?: string;
    invite_code?: string;
  }): Promise<User> {
    return unwrapUser(await apiRequest("/auth/phone/auth/verify", post(body)));
  },
  async verifyPhoneRegister(body: {
    challenge_id: string;
    phone_number: string;
    verification_code: string;
    display_name?: string;
    invite_code?: string;
  }) {
    return registerResult(await apiRequest("/auth/phone/register/verify", post(body)));
  },
};
