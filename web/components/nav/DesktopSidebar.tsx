import { Link } from "react-router";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { defaultSidebarItems, type NavigationItem } from "./items";

export function DesktopSidebar({
  brandInitial,
  brandName,
  activeKey = "today",
  items,
}: {
  brandInitial?: string;
  brandName?: string;
  activeKey?: string;
  items?: NavigationItem[];
}) {
  const t = useTranslations("DesktopSidebar");
  const name = brandName ?? t("brandName");
  const list = items ?? defaultSidebarItems(t);
  return (
    <aside
      className="hidden w-56 shrink-0 flex-col gap-6 border-r border-amber-100 p-4 md:flex dark:border-stone-800"
      data-testid="desktop-sidebar"
    >
      <div className="flex items-center gap-3">
        <span className="flex h-9 w-9 items-center justify-center rounded-full bg-amber-500 font-semibold text-stone-950">
          {brandInitial ?? name.charAt(0)}
        </span>
        <span className="font-semibold">{name}</span>
      </div>
      <nav className="flex flex-col gap-1">
        {list.map((item) => (
          <Link
            key={item.key}
            to={item.href}
            aria-current={item.key === activeKey ? "page" : undefined}
            className={clsx(
              "flex items-center gap-3 rounded-lg px-3 py-2 text-sm",
              item.key === activeKey
                ? "bg-amber-100 font-medium text-amber-900 dark:bg-amber-900/40 dark:text-amber-100"
                : "hover:bg-amber-50 dark:hover:bg-stone-800",
            )}
          >
            {item.icon}
            {item.label}
          </Link>
        ))}
      </nav>
    </aside>
  );
}
