import type { FormHTMLAttributes, ReactNode } from "react";
import { BrandLogo } from "@/app/ui/pieces";
import { PreAuthFloatingControls } from "@/locale/PreAuthFloatingControls";
import { usePreAuthLocaleSelection } from "@/locale/hooks";

/** The frame of the signed-out forms: the language controls and a centred card under the logo. */
export function AuthFormShell({ children }: { children: ReactNode }) {
  const localeSelection = usePreAuthLocaleSelection();
  return (
    <main className="flex min-h-screen items-center justify-center bg-amber-50 p-6 dark:bg-stone-950">
      <PreAuthFloatingControls
        locale={localeSelection.locale}
        onLocaleChange={(l) => void localeSelection.setLocale(l).catch((err) => console.error("Failed to switch language:", err))}
        isLocalePending={localeSelection.isPending}
      />
      <div className="w-full max-w-sm space-y-6 rounded-3xl bg-white p-8 shadow-xl dark:bg-stone-900">
        <div className="flex justify-center">
          <BrandLogo />
        </div>
        {children}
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
