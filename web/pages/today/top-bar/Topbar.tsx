// The Today page's header: greeting and status, companion link, low-energy switch, the bell and
// the avatar menu. It also hosts the native sync bridge, which so runs exactly while Today shows.
import { useState } from "react";
import { Link } from "react-router";
import { useTranslations } from "use-intl";
import { BatteryLow, HeartHandshake } from "lucide-react";
import { NativeSyncBridge } from "@/components/native-sync";
import { NotificationDropdown, NotificationListModal } from "@/components/notifications";
import { AvatarMenu } from "./AvatarMenu";

export interface TodayTopbarProps {
  greetingTitle: string;
  statusLabel: string;
  avatarUrl?: string | null;
  companionHref: string;
  onEnergyToggle: () => void;
  uiLocale?: string;
  onLocaleChange?: (locale: string) => void;
  isLocaleUpdating?: boolean;
}

const ROUND =
  "flex h-10 w-10 shrink-0 items-center justify-center rounded-full border border-stone-200 bg-white text-stone-600 shadow-sm transition hover:bg-stone-50 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-300 dark:hover:bg-stone-800";

export function Topbar({
  greetingTitle,
  statusLabel,
  avatarUrl,
  companionHref = "/companion",
  onEnergyToggle,
  uiLocale,
  onLocaleChange,
  isLocaleUpdating = false,
}: Partial<TodayTopbarProps> & { onEnergyToggle?: () => void }) {
  const t = useTranslations("Topbar");
  const [listOpen, setListOpen] = useState(false);
  const [listClosed, setListClosed] = useState(0);
  return (
    <header
      className="flex flex-col-reverse gap-3 pb-2 sm:flex-row sm:items-start sm:justify-between"
      data-testid="today-topbar"
    >
      <NativeSyncBridge />
      <div className="min-w-0 flex-1">
        <p
          className="break-words text-2xl font-semibold tracking-tight text-stone-900 sm:text-3xl dark:text-stone-50"
          data-testid="today-greeting"
        >
          {greetingTitle ?? t("defaultGreeting")}
        </p>
        <p className="mt-1 text-sm text-stone-500 dark:text-stone-400">{statusLabel ?? t("defaultStatus")}</p>
      </div>
      <div className="flex shrink-0 items-center justify-end gap-2">
        <Link to={companionHref} title={t("companionTitle")} aria-label={t("companionAria")} className={ROUND}>
          <HeartHandshake className="h-[18px] w-[18px]" />
        </Link>
        <button
          type="button"
          id="energyBtn"
          title={t("energyTitle")}
          aria-label={t("energyTitle")}
          onClick={onEnergyToggle}
          className={ROUND}
        >
          <BatteryLow className="h-[18px] w-[18px]" />
        </button>
        <NotificationDropdown onOpenList={() => setListOpen(true)} reloadToken={listClosed} />
        <AvatarMenu
          avatarUrl={avatarUrl}
          uiLocale={uiLocale}
          onLocaleChange={onLocaleChange}
          isLocaleUpdating={isLocaleUpdating}
        />
      </div>
      <NotificationListModal
        open={listOpen}
        onClose={() => {
          setListOpen(false);
          setListClosed((n) => n + 1);
        }}
      />
    </header>
  );
}
