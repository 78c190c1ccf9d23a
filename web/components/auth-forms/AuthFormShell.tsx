import type { FormHTMLAttributes, ReactNode } from "react";
import { BrandLogo } from "@/components/ui/pieces";
import { PreAuthFloatingControls } from "@/locale/PreAuthFloatingControls";
import { usePreAuthLocaleSelection } from "@/locale/hooks";

/** The signed-out language and theme controls (or one `part` of them), bound to the pre-sign-in language choice. */
export function SignedOutControls({ part }: { part?: "languages" | "theme" }) {
  const localeSelection = usePreAuthLocaleSelection();
  return (
    <PreAuthFloatingControls
      part={part}
      locale={localeSelection.locale}
      onLocaleChange={(l) =>
        void localeSelection.setLocale(l).catch((err) => console.error("Failed to switch language:", err))
      }
      isLocalePending={localeSelection.isPending}
    />
  );
}

/**
 * The frame of the signed-out pages: the language controls, an optional line above the card, a
 * centred card (with the logo unless told otherwise) and an optional line below it. A page that
 * places the language controls in its own keyboard order says `controls={false}` and renders
 * `SignedOutControls` itself (they show in the window's corner wherever they stand).
 */
export function AuthFormShell({
  children,
  above,
  below,
  logo = true,
  controls = true,
}: {
  children: ReactNode;
  above?: ReactNode;
  below?: ReactNode;
  logo?: boolean;
  controls?: boolean;
}) {
  return (
    <main className="flex min-h-screen flex-col items-center justify-center bg-amber-50 px-4 pb-10 pt-24 text-stone-900 sm:px-6 sm:pt-16 dark:bg-stone-950 dark:text-stone-100">
      {controls ? <SignedOutControls /> : null}
      <div className="w-full max-w-sm space-y-4">
        {above ? <div>{above}</div> : null}
        <div className="space-y-6 rounded-3xl bg-white p-5 shadow-xl sm:p-8 dark:bg-stone-900">
          {logo ? (
            <div className="flex justify-center">
              <BrandLogo size="md" />
            </div>
          ) : null}
          {children}
        </div>
        {below ? <div className="text-center text-sm text-stone-600 dark:text-stone-300">{below}</div> : null}
      </div>
    </main>
  );
}

/**
 * The form of the signed-out pages. It always posts to its own page: before the interface has
 * started, a submitted form must not put the password into the address (as a GET would).
 */
export function AuthForm(props: Omit<FormHTMLAttributes<HTMLFormElement>, "method" | "action">) {
  return <form {...props} method="post" />;
}
