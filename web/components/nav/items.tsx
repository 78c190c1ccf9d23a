import type { ReactNode } from "react";
import { BarChart3, Inbox, Settings, Sun, User } from "lucide-react";

export interface NavigationItem {
  key: string;
  label: string;
  href: string;
  icon: ReactNode;
}

type T = (key: string) => string;

export function defaultSidebarItems(t: T): NavigationItem[] {
  return [
    { key: "today", label: t("nav.today"), href: "/today", icon: <Sun className="h-5 w-5" /> },
    { key: "inbox", label: t("nav.inbox"), href: "/inbox", icon: <Inbox className="h-5 w-5" /> },
    { key: "review", label: t("nav.review"), href: "/review", icon: <BarChart3 className="h-5 w-5" /> },
    { key: "settings", label: t("nav.settings"), href: "/settings", icon: <Settings className="h-5 w-5" /> },
  ];
}

export function defaultBottomLeftItems(t: T): NavigationItem[] {
  return [
    { key: "today", label: t("left.today"), href: "/today", icon: <Sun className="h-5 w-5" /> },
    { key: "inbox", label: t("left.inbox"), href: "/inbox", icon: <Inbox className="h-5 w-5" /> },
  ];
}

export function defaultBottomRightItems(t: T): NavigationItem[] {
  return [
    { key: "review", label: t("right.review"), href: "/review", icon: <BarChart3 className="h-5 w-5" /> },
    { key: "me", label: t("right.me"), href: "/settings", icon: <User className="h-5 w-5" /> },
  ];
}
