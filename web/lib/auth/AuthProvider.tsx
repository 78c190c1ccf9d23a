import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { authApi, type RegisterResult } from "@/api/operations/auth";
import { settingsApi } from "@/api/operations/settings";
import { useOptionalAppLocaleController } from "@/locale/AppLocaleProvider";
import { syncPreAuthLocale } from "@/locale/preAuthSync";
import { journalAccount, setJournalAccount } from "@/lib/saving/journalAccount";
import { runStartReplays } from "@/lib/saving/startReplays";
import type { User } from "@/model/types";

export interface AuthContextValue {
  user: User | undefined;
  loading: boolean;
  login: (identifier: string, password: string) => Promise<void>;
  register: (email: string, password: string, displayName: string, inviteCode?: string) => Promise<RegisterResult>;
  completeDesktopAuth: (grant: string, codeVerifier: string) => Promise<void>;
  logout: () => Promise<void>;
  refreshUser: () => Promise<void>;
}

const signedOut: AuthContextValue = {
  user: undefined,
  loading: true,
  login: async () => {},
  register: async () => ({ user: undefined, email_verification_sent: false, email_verification_required: false }),
  completeDesktopAuth: async () => {},
  logout: async () => {},
  refreshUser: async () => {},
};

const AuthContext = createContext<AuthContextValue>(signedOut);

const keepLocale = async () => {};

// What the account typed and the service has not confirmed is read as it signs in, before any of
// its fields mounts; signed out, it stays on disk for the account's next sign-in.
// The journal's code loads here, after the first commit (the first page with a field loads it
// sooner); the account is set at once, and the journal opens with it as it loads.
function journalFor(user: User | undefined): User | undefined {
  const account = user?.id ? String(user.id) : null;
  setJournalAccount(account);
  if (account !== null) {
    void import("@/lib/saving/replayAtStart")
      .then(({ replayAtStart }) => (journalAccount() === account ? replayAtStart(account) : undefined))
      .catch((err: unknown) => console.error("Failed to load the journal:", err));
    // The entries whose save follows a page's own rules (the Today text view's draft).
    runStartReplays(account, () => journalAccount() === account);
  }
  return user;
}

export function useAuth(): AuthContextValue {
  return useContext(AuthContext);
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<{ user: User | undefined; loading: boolean }>({
    user: undefined,
    loading: true,
  });
  // A newer change of the session always wins over an older request still in flight.
  const generation = useRef(0);

  const becomeSignedIn = useCallback((user: User | undefined) => {
    generation.current += 1;
    setSession({ user: journalFor(user), loading: false });
  }, []);

  const refreshUser = useCallback(async () => {
    const mine = ++generation.current;
    try {
      const user = await authApi.me();
      if (generation.current === mine) {
        journalFor(user);
        setSession((s) => ({ ...s, user }));
      }
    } catch {
      if (generation.current === mine) {
        journalFor(undefined);
        setSession((s) => ({ ...s, user: undefined }));
      }
    } finally {
      if (generation.current === mine) setSession((s) => ({ ...s, loading: false }));
    }
  }, []);

  useEffect(() => {
    void refreshUser();
  }, [refreshUser]);

  const login = useCallback(
    async (identifier: string, password: string) => becomeSignedIn(await authApi.login({ identifier, password })),
    [becomeSignedIn],
  );

  const register = useCallback(
    async (email: string, password: string, displayName: string, inviteCode?: string) => {
      const reply = await authApi.register({
        email,
        password,
        display_name: displayName,
        invite_code: inviteCode || undefined,
      });
      becomeSignedIn(reply.user);
      return reply;
    },
    [becomeSignedIn],
  );

  const completeDesktopAuth = useCallback(
    async (grant: string, codeVerifier: string) =>
      becomeSignedIn(await authApi.redeemDesktopSession({ grant, codeVerifier })),
    [becomeSignedIn],
  );

  const logout = useCallback(async () => {
    await authApi.logout();
    generation.current += 1;
    setSession({ user: journalFor(undefined), loading: false });
  }, []);

  // A language picked before sign-in is saved to the preferences once someone is signed in; one
  // only adopted from the system gives way to the language stored in the account.
  const userId = session.user?.id;
  const setLocale = useOptionalAppLocaleController()?.setLocale ?? keepLocale;
  useEffect(() => {
    if (!userId) return;
    syncPreAuthLocale({
      getPreferences: () => settingsApi.getPreferences(),
      updatePreferences: (changes) => settingsApi.updatePreferences(changes),
      setLocale,
    }).catch((err) => console.error("Failed to sync pre-auth locale after authentication:", err));
  }, [userId, setLocale]);

  const value = useMemo(
    () => ({ ...session, login, register, completeDesktopAuth, logout, refreshUser }),
    [session, login, register, completeDesktopAuth, logout, refreshUser],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
