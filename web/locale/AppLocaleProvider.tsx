import {
  createContext,
  useCallback,
  useContext,
  useMemo,
  useRef,
  useState,
  useTransition,
  type ReactNode,
} from "react";
import { IntlProvider, type IntlError } from "use-intl";
import { loadMessages, type Catalog } from "./catalogs";
import { DEFAULT_APP_TIME_ZONE, normalizeAppLocale, setAppLocaleCookie, type AppLocale } from "./locales";

export interface AppLocaleController {
  locale: AppLocale;
  isPending: boolean;
  setLocale: (locale: string) => Promise<void>;
}

const LocaleContext = createContext<AppLocaleController | null>(null);

export function useAppLocaleController(): AppLocaleController {
  const value = useContext(LocaleContext);
  if (!value) throw new Error("useAppLocaleController must be used inside AppLocaleProvider");
  return value;
}

/** The controller when there is a provider above, else none (for parts also used on their own). */
export function useOptionalAppLocaleController(): AppLocaleController | null {
  return useContext(LocaleContext);
}

function onIntlError(error: IntlError): void {
  console.error(error.message);
}

function messageFallback({ namespace, key }: { namespace?: string; key: string }): string {
  return namespace ? `${namespace}.${key}` : key;
}

export function AppLocaleProvider({
  children,
  initialLocale,
  initialMessages,
}: {
  children: ReactNode;
  initialLocale: string;
  initialMessages: Catalog;
}) {
  const [state, setState] = useState(() => ({ locale: normalizeAppLocale(initialLocale), messages: initialMessages }));
  const [isPending, startTransition] = useTransition();
  const applied = useRef(state.locale);
  // Every call takes a new number; only the latest call may apply its catalog.
  const latestRequest = useRef(0);

  const setLocale = useCallback(async (value: string) => {
    const locale = normalizeAppLocale(value);
    setAppLocaleCookie(locale);
    const request = ++latestRequest.current;
    if (locale === applied.current) return;
    const messages = await loadMessages(locale);
    if (request !== latestRequest.current) return;
    applied.current = locale;
    startTransition(() => setState({ locale, messages }));
  }, []);

  const controller = useMemo(
    () => ({ locale: state.locale, isPending, setLocale }),
    [state.locale, isPending, setLocale],
  );

  return (
    <LocaleContext.Provider value={controller}>
      <IntlProvider
        locale={state.locale}
        messages={state.messages as never}
        timeZone={DEFAULT_APP_TIME_ZONE}
        onError={onIntlError}
        getMessageFallback={messageFallback}
      >
        {children}
      </IntlProvider>
    </LocaleContext.Provider>
  );
}
