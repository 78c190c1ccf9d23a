import { ChevronRight, ExternalLink, LifeBuoy, Shield, Info, Cpu } from "lucide-react";
import { useTranslations } from "use-intl";

export function GeneralSection({ appVersion, onPrivacy }: { appVersion: string; onPrivacy: () => void }) {
  const t = useTranslations("GeneralSection");
  const row = "flex w-full items-center gap-3 py-3 text-left text-sm";
  return (
    <section className="rounded-3xl bg-white/80 px-5 py-2 shadow-sm dark:bg-stone-900/80" data-testid="general-section">
      <h2 className="pt-3 text-base font-semibold">{t("sectionTitle")}</h2>
      <div className="divide-y divide-stone-100 dark:divide-stone-800">
        <a href="/crisis" className={row} data-testid="general-crisis">
          <LifeBuoy className="h-5 w-5 text-rose-500" aria-hidden="true" />
          <span className="flex-1">{t("crisis")}</span>
          <ChevronRight className="h-4 w-4 text-stone-400" aria-hidden="true" />
        </a>
        <button type="button" onClick={onPrivacy} className={row}>
          <Shield className="h-5 w-5 text-stone-500" aria-hidden="true" />
          <span className="flex-1">{t("privacy")}</span>
          <ExternalLink className="h-4 w-4 text-stone-400" aria-hidden="true" />
        </button>
        <div className={row}>
          <Info className="h-5 w-5 text-stone-500" aria-hidden="true" />
          <span className="flex-1">{t("version")}</span>
          <span className="text-stone-500" data-testid="general-version">{`${appVersion} (${t("alpha")})`}</span>
        </div>
      </div>
    </section>
  );
}

export function LocalRuntimeOverviewCard() {
  const t = useTranslations("OverviewCards");
  return (
    <a
      href="/settings/local-runtime"
      data-testid="local-runtime-card"
      className="flex items-center gap-4 rounded-3xl bg-white/80 p-5 shadow-sm hover:bg-white dark:bg-stone-900/80 dark:hover:bg-stone-900"
    >
      <span className="flex h-11 w-11 shrink-0 items-center justify-center rounded-2xl bg-sky-100 text-sky-600 dark:bg-sky-900/40 dark:text-sky-300">
        <Cpu className="h-5 w-5" aria-hidden="true" />
      </span>
      <span className="min-w-0 flex-1">
        <span className="block text-sm font-semibold">{t("localRuntimeTitle")}</span>
        <span className="block text-xs text-stone-500">{t("localRuntimeDescription")}</span>
      </span>
      <ChevronRight className="h-5 w-5 shrink-0 text-stone-400" aria-hidden="true" />
    </a>
  );
}
