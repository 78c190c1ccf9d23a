import { Link } from "react-router";
import type { ReactNode } from "react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { defaultBottomLeftItems, defaultBottomRightItems, type NavigationItem } from "./items";

function Item({ item, active }: { item: NavigationItem; active: boolean }) {
  return (
    <Link
      to={item.href}
      aria-current={active ? "page" : undefined}
      className={clsx(
        "flex flex-1 flex-col items-center gap-1 py-2 text-xs",
        active ? "text-amber-700 dark:text-amber-400" : "text-stone-600 dark:text-stone-400",
      )}
    >
      {item.icon}
      {item.label}
    </Link>
  );
}

export function MobileBottomNav({
  activeKey = "today",
  leftItems,
  rightItems,
  center,
}: {
  activeKey?: string;
  leftItems?: NavigationItem[];
  rightItems?: NavigationItem[];
  center?: ReactNode;
}) {
  const t = useTranslations("MobileBottomNav");
  const left = leftItems ?? defaultBottomLeftItems(t);
  const right = rightItems ?? defaultBottomRightItems(t);
  return (
    <nav
      data-testid="mobile-bottom-nav"
      className="fixed inset-x-0 bottom-0 z-40 flex items-center border-t border-amber-100 bg-white/95 pb-[env(safe-area-inset-bottom)] md:hidden dark:border-stone-800 dark:bg-stone-900/95"
    >
      {left.map((item) => (
        <Item key={item.key} item={item} active={item.key === activeKey} />
      ))}
      {center ? <div className="flex flex-1 justify-center">{center}</div> : null}
      {right.map((item) => (
        <Item key={item.key} item={item} active={item.key === activeKey} />
      ))}
    </nav>
  );
}
